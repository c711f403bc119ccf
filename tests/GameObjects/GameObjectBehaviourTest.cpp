/*
 * Checks what game objects do without a specialised class: health messages, crushing, default
 * message replies, velocity, kill reports, fresh values and pool storage. Objects are created with
 * new and deleted by the test itself, since their slots come from a pool whose free count is
 * checked. Several paths run through shared state rather than arguments: the crush rule reads the
 * global contact pair, the assertion observer writes to g_seen, and kills are counted in the world
 * manager. That state has to be set before the call under test. Expected assertions are captured
 * and compared by text, so rewording one breaks a test.
 */
#include "TestKinds.h"
#include "ai/PathFollower.h"
#include "support/AssertCapture.h"
#include "utility/Assert.h"
#include "utility/collision.h"
#include "ai/AnimalTypes.h"
#include "ai/KillWarnings.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace game_object_behaviour_test {

using namespace game_object_test;
using testing_support::AssertCapture;

class GameObjectBehaviour : public GameObjectFixture {};

// The loss is measured as a fraction of the reference health, not of full health. From 100, a drop
// to 75 loses 25/100 = 0.25 and fires, while 76 loses 0.24 and does not. The reference moves down
// only on firing, so small losses add up until they reach the trigger. With a trigger of 1.0 even
// 100 to 1 loses only 0.99.
TEST_F(GameObjectBehaviour, CheckHealthFiresOnceTheTriggerFractionIsLost) {
  struct Step {
    std::int32_t health;
    bool fires;
    std::int32_t reference;  // d_lastDamageMssgHealth afterwards
  };
  struct Case {
    const char* name;
    float trigger;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"25 % from 100: 70 fires, 65 is only 7 % more", 0.25f, {{100, false, 100}, {70, true, 70}, {65, false, 70}}},
      {"exactly 25 % fires", 0.25f, {{100, false, 100}, {75, true, 75}}},
      {"just under 25 % does not", 0.25f, {{100, false, 100}, {76, false, 100}}},
      {"no trigger key never fires", 1.0f, {{100, false, 100}, {50, false, 100}, {1, false, 100}}},
      {"dead objects report nothing", 0.25f, {{0, false, -1}, {-5, false, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object per case starts with no reference (-1). The steps inside a case share the
    // object, because each result depends on the reference left by the step before.
    PlainObject* object = new PlainObject;
    object->d_damageTrigger = c.trigger;
    for (const Step& s : c.steps) {
      object->d_health = s.health;
      EXPECT_EQ(object->checkHealth(), s.fires) << s.health;
      EXPECT_EQ(object->d_lastDamageMssgHealth, s.reference) << s.health;
    }
    delete object;
  }
}

TEST_F(GameObjectBehaviour, CheckHealthReportsRisingHealth) {
  PlainObject* object = new PlainObject;
  // Six characters and the terminator fill the array exactly. The name must be on the heap because
  // the object frees it when deleted.
  object->pInstanceName = new char[7]{"tank_3"};
  object->d_damageTrigger = 0.25f;
  object->d_health = 70;
  // The first check only adopts 70 as the reference. Without it there would be no earlier value
  // for 80 to exceed, and no assertion.
  object->checkHealth();
  object->d_health = 80;
  AssertCapture capture;
  EXPECT_FALSE(object->checkHealth());
  ASSERT_EQ(capture.count(), 1u);
  EXPECT_EQ(capture.failures()[0].expression, "health<=d_lastDamageMssgHealth");
  EXPECT_EQ(capture.failures()[0].message, "Object tank_3 appears to have increasing health?? Last =70 current=80");
  // The rise is reported but not adopted: later losses are still measured from 70, not from 80.
  EXPECT_EQ(object->d_lastDamageMssgHealth, 70);
  delete object;
}

namespace {

struct CrushCase {
  const char* name;
  std::uint32_t firstType;
  std::uint32_t secondType;
  bool firstCrushed;
  bool secondCrushed;
};

// Animals die when crushed, the player machine loses its health, other kinds are untouched.
bool wasCrushed(UnitObject* o) { return o->dieCalls > 0 || o->d_health == 0; }

}  // namespace

// The pair is trapped when a swept test of the collision geometry meets values
// it cannot resolve; the installed rule then crushes the weaker object.
TEST_F(GameObjectBehaviour, CrushTableThroughTheCollisionGeometry) {
  // Most pairs appear with the player machine or the static object on either side, so the outcome
  // must depend on the types and not on which object comes first. Two AI units crush each other,
  // and the rows around ANIMAL_TYPE_LAST pin the upper end of the animal range as inclusive.
  const CrushCase cases[] = {
      {"player machine against a generic static object", ANIMAL_VADAD, COMPONENT_GENERIC_STATIC, true, false},
      {"generic static object against the player machine", COMPONENT_GENERIC_STATIC, ANIMAL_VADAD, false, true},
      {"two AI units", ANIMAL_BLOKE_ISC, ANIMAL_CIVILIAN, true, true},
      {"AI unit against the player machine", ANIMAL_BLOKE_EF, ANIMAL_VADAD, true, false},
      {"player machine against an AI unit", ANIMAL_VADAD, ANIMAL_DOODLEBUG, false, true},
      {"last animal type against a static object", ANIMAL_TYPE_LAST, COMPONENT_GENERIC_STATIC, true, false},
      {"two other kinds", 0x01000000, 0x0100000E, false, false},
      {"one past the animals", ANIMAL_TYPE_LAST + 1, ANIMAL_BLOKE_ISC, false, true},
      {"player machine against another kind", ANIMAL_VADAD, 0x01000009, false, false},
  };
  // The rule has to be in place before the first query, since the sphere test itself is given no
  // objects and can crush only through what is installed.
  installCrushRule();
  for (const CrushCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnitObject* first = new UnitObject(c.firstType);
    UnitObject* second = new UnitObject(c.secondType);
    first->d_health = second->d_health = 100;
    // These globals are the only link between the geometry query and the two units, so they are
    // set again for each case before the query runs.
    collisionPairObject = first;
    collisionPairOther = second;
    // Comparisons with NaN are false, so the ray test can neither accept nor reject the hit by
    // ordinary range checks. This is what brings it to the trapped state while still returning
    // false.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vector3 point, normal;
    float t = 0;
    EXPECT_FALSE(intersectFiniteRaySphere(Vector3(nan, 0, 0), Vector3(1, 0, 0), Vector3(), 1.0f, t, point, normal));
    EXPECT_EQ(wasCrushed(first), c.firstCrushed);
    EXPECT_EQ(wasCrushed(second), c.secondCrushed);
    // wasCrushed accepts any number of die calls, so the upper bound is checked separately: one
    // contact may send an object to die once at most.
    EXPECT_LE(first->dieCalls, 1);
    EXPECT_LE(second->dieCalls, 1);
    if (first->dieCalls) {
      EXPECT_EQ(first->lastDieData, nullptr);
    }
    // The player machine is never sent to die; animals keep their health when they die.
    if (c.firstType == ANIMAL_VADAD) {
      EXPECT_EQ(first->dieCalls, 0);
    } else {
      EXPECT_EQ(first->d_health, 100);
    }
    delete first;
    delete second;
  }
}

TEST_F(GameObjectBehaviour, CrushWithOnlyOneObjectKnownSettlesThatObject) {
  installCrushRule();
  UnitObject* unit = new UnitObject(ANIMAL_BLOKE_ISC);
  // With one side null the rule must still act on the other. It is called directly here, so the
  // result does not depend on the geometry code.
  collisionPairObject = nullptr;
  collisionPairOther = unit;
  crushCurrentContactPair();
  EXPECT_EQ(unit->dieCalls, 1);
  delete unit;
}

namespace {

// Holds copies of the texts, so the records stay valid whatever happens to the pointers passed to
// the observer.
struct SeenAssertion {
  std::string message, expression, file;
};
// The observer is a plain function pointer with no context argument, so its results have to go to
// a variable at namespace scope.
std::vector<SeenAssertion> g_seen;
void remember(const char* message, const char* expression, const char* file, int) {
  g_seen.push_back({message ? message : "", expression, file});
}

}  // namespace

// Each default asserts its own text and leaves every byte of the object as it was.
TEST_F(GameObjectBehaviour, MessageDefaultsAssertTheirTextAndChangeNothing) {
  struct Case {
    const char* text;
    // A call through a pointer to a virtual member still dispatches on the object's real type, so
    // a PlainObject override would be run here in place of the default.
    void (CGameObject::*operation)(void*);
  };
  const Case cases[] = {
      {"I cannot die", &CGameObject::die},
      {"I cannot hide", &CGameObject::hide},
      {"I cannot reveal myself to the watchers", &CGameObject::reveal},
      {"I cannot stop", &CGameObject::stop},
      {"I cannot go", &CGameObject::go},
      {"I cannot respond to invulnerability messages", &CGameObject::onInvulnerability},
      {"I can't wakeup", &CGameObject::wakeUp},
      {"I can't goto sleep", &CGameObject::goToSleep},
  };
  PlainObject* object = new PlainObject;
  object->d_health = 40;
  // The defaults get a real record with a nonzero value, so an unchanged object shows that the
  // data was ignored and not merely absent.
  std::uint32_t data[2] = {CGameObject::SCRIPT_TYPE_FILTER, 1};
  std::vector<unsigned char> before(sizeof(PlainObject));
  // The snapshot covers the raw bytes of the whole object, padding included. It must be taken
  // after d_health is set, and nothing but the operations may touch the object until the
  // comparisons are done.
  std::memcpy(before.data(), static_cast<void*>(object), before.size());
  setAssertObserver(&remember);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    g_seen.clear();
    (object->*c.operation)(data);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, c.text);
    EXPECT_EQ(g_seen[0].expression, "0");
    EXPECT_TRUE(g_seen[0].file.ends_with("GameObjectBase.h")) << g_seen[0].file;
    EXPECT_EQ(std::memcmp(before.data(), static_cast<void*>(object), before.size()), 0);
  }
  // Detach the observer before the object is deleted, so that later assertions are not added to
  // g_seen.
  setAssertObserver(nullptr);
  delete object;
}

TEST_F(GameObjectBehaviour, OnDefaultTakesTheFlashRadarByteOfATypeFilterRecord) {
  struct Case {
    const char* name;
    bool hasData;
    std::uint32_t typeId;
    unsigned char value;
    bool before;
    bool after;
  };
  // Each row starts from the value that would expose a mistake. The ignored record carries 1 while
  // the flag is false, so reading it would turn the flag on; the row without data starts true, so
  // a reset to false would show.
  const Case cases[] = {
      {"type filter sets", true, 0x84000004, 1, false, true},
      {"type filter clears", true, 0x84000004, 0, true, false},
      {"other record ignored", true, 0x84000003, 1, false, false},
      {"no data ignored", false, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainObject* object = new PlainObject;
    object->d_flashRadar = c.before;
    unsigned char record[8] = {};
    // The record is a four-byte type id followed by the value in byte 4. Copying avoids writing an
    // integer through a byte array pointer.
    std::memcpy(record, &c.typeId, 4);
    record[4] = c.value;
    AssertCapture capture;
    object->onDefault(c.hasData ? record : nullptr);
    EXPECT_EQ(object->d_flashRadar, c.after);
    EXPECT_EQ(capture.count(), 0u);
    delete object;
  }
}

TEST_F(GameObjectBehaviour, VelocityIsDirectionTimesSpeedOrZeroWhenAQueryFails) {
  // Both overrides fill their output even when they report failure. A velocity that ignored the
  // return value would therefore come out as (0, 3, 4), which is 5 * (0, 0.6, 0.8), and not as
  // zero.
  struct Moving : PlainObject {
    bool speedWorks = true;
    bool directionWorks = true;
    bool GetCurrentSpeed(float& out) override {
      out = 5.0f;
      return speedWorks;
    }
    bool GetCurrentDirection(Vector3& out) override {
      out.set(0.0f, 0.6f, 0.8f);
      return directionWorks;
    }
  };
  PlainObject* still = new PlainObject;
  Vector3 v(9, 9, 9);
  EXPECT_TRUE(still->GetCurrentVelocity(v));  // default speed 0 along (1, 0, 0)
  EXPECT_EQ(v.x, 0.0f);
  Vector3 direction;
  float speed = -1;
  EXPECT_TRUE(still->GetCurrentDirection(direction));
  EXPECT_EQ(direction.x, 1.0f);
  EXPECT_TRUE(still->GetCurrentSpeed(speed));
  EXPECT_EQ(speed, 0.0f);
  // A non-null marker that is never dereferenced: it shows that getOrientation writes null itself
  // when it returns false, rather than leaving the caller's pointer alone.
  const Matrix3x3* orientation = reinterpret_cast<const Matrix3x3*>(1);
  EXPECT_FALSE(still->getOrientation(&orientation));
  EXPECT_EQ(orientation, nullptr);
  delete still;

  Moving* moving = new Moving;
  EXPECT_TRUE(moving->GetCurrentVelocity(v));
  EXPECT_FLOAT_EQ(v.y, 3.0f);
  EXPECT_FLOAT_EQ(v.z, 4.0f);
  moving->speedWorks = false;
  v.set(9, 9, 9);
  // A failed query is not passed on to the caller: the call still returns true and the vector is
  // cleared. The nines set beforehand prove that the zeros were written.
  EXPECT_TRUE(moving->GetCurrentVelocity(v));
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);
  // Speed is restored first, so that the direction query is the only one failing in this last
  // part.
  moving->speedWorks = true;
  moving->directionWorks = false;
  v.set(9, 9, 9);
  EXPECT_TRUE(moving->GetCurrentVelocity(v));
  EXPECT_EQ(v.y, 0.0f);
  delete moving;
}

TEST_F(GameObjectBehaviour, ReportKillHandsVictimAndKillerToTheWorldManager) {
  PlainObject* killer = new PlainObject;
  PlainObject* victim = new PlainObject;
  killer->d_team = 3;  // the player's machine
  victim->d_team = 7;  // a civilian
  CKillWarnings& warnings = getWorldMgr()->d_warnings;
  warnings.d_limits[CKillWarnings::MECH_CIVILIANS].track = 1;
  killer->reportKill(victim);
  EXPECT_EQ(warnings.d_counters[CKillWarnings::MECH_CIVILIANS], 1);
  // The world reads the roles: the civilian does not count a kill of the machine.
  victim->reportKill(killer);
  EXPECT_EQ(warnings.d_counters[CKillWarnings::MECH_CIVILIANS], 1);
  delete killer;
  delete victim;
}

TEST_F(GameObjectBehaviour, FreshObjectDefaults) {
  PlainObject* object = new PlainObject(0x02000003);
  EXPECT_EQ(object->getResourceType(), CResource::RESOURCETYPE_GAMEOBJECT);
  EXPECT_EQ(object->GetType(), 0x02000003u);
  EXPECT_EQ(object->getNetworkKey(), 0u);
  TCollisionFlags* flags = object->getCollisionFlags();
  EXPECT_TRUE(flags->d_collidable);
  EXPECT_TRUE(flags->d_updateWhenActive);
  EXPECT_FALSE(flags->d_alwaysMoving);
  EXPECT_TRUE(flags->d_inDynamicTree);
  EXPECT_TRUE(object->isActiveKind());
  EXPECT_TRUE(object->isPartialKind());
  EXPECT_TRUE(object->isTargetable());
  EXPECT_FALSE(object->isTrackable());
  EXPECT_EQ(object->d_renderKey, 0u);
  EXPECT_EQ(object->getMssgHandler(), nullptr);
  EXPECT_EQ(object->saveState(), nullptr);
  EXPECT_TRUE(object->initialise(0x01000007, nullptr));
  // The first argument of initialise ends up as the owner handle; the null second argument is
  // accepted.
  EXPECT_EQ(object->d_ownerHandle, 0x01000007u);
  delete object;
}

// Objects take their slots from the pool and give them back when deleted, with
// everything they own (path follower and its bit sets, instance name) freed.
TEST_F(GameObjectBehaviour, PoolObjectsReturnTheirSlotOnDelete) {
  std::vector<PlainObject*> objects;
  for (std::uint32_t i = 0; i < TEST_POOL_SLOTS; ++i) {
    PlainObject* o = new UnitObject(ANIMAL_BLOKE_ISC);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(pool.ownsBlock(o));
    auto* follower = new CPathFollower(o);
    follower->setOverrides(0x12, i);
    o->setPathFollower(follower);
    objects.push_back(o);
  }
  // When the pool has no slot left the new expression yields null and no constructor runs, so code
  // that creates objects has to test the pointer.
  EXPECT_EQ(new PlainObject, nullptr);  // the pool is full
  EXPECT_EQ(pool.getNumFree(), 0u);

  // The address is kept before the delete. As the pool was full, this is the only free slot, and
  // the next object must land exactly there.
  void* freed = objects[3];
  delete objects[3];
  EXPECT_EQ(pool.getNumFree(), 1u);
  PlainObject* again = new PlainObject;
  EXPECT_EQ(static_cast<void*>(again), freed);
  // The replacement goes back into the list so that the final loop frees every slot; otherwise the
  // free count would end one short.
  objects[3] = again;

  for (PlainObject* o : objects) delete o;
  EXPECT_EQ(pool.getNumFree(), TEST_POOL_SLOTS);
  pool.validateMemory();  // guard words intact
}

TEST_F(GameObjectBehaviour, SetPathFollowerReportsANullRecord) {
  PlainObject* object = new PlainObject;
  AssertCapture capture;
  object->setPathFollower(nullptr);
  EXPECT_TRUE(capture.sawExpression("pPathFollower"));
  EXPECT_EQ(object->getPathFollower(), nullptr);
  delete object;
}

}  // namespace game_object_behaviour_test
