// The melee weapon: its blow timelines, its pose along hand and tip, and whom its cylinder
// hits.
#include "VadadWeaponsFixture.h"

#include "Fenwold/vadad/MechData.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"

#include <cmath>

namespace melee_weapon_test {

using namespace vadad_weapons_test;

namespace {

// Durations 100 (first), 50 (return), 120 (second), 150 (third); delays 40 and 60.
CMeleeAttackSequencer timedSequencer() {
  CMechData data;
  data.MeleeAttack1Duration = 100;
  data.MeleeAttack1ReturnDuration = 50;
  data.MeleeAttack2Duration = 120;
  data.MeleeAttack3Duration = 150;
  data.MeleeAttack2Delay = 40;
  data.MeleeAttack3Delay = 60;
  CMeleeAttackSequencer s;
  // The sequencer is returned by value, so each test or case starts from its own idle one.
  s.setTimings(data);
  return s;
}

// One update of 20 ms per entry: 'p' press before the update, 'h' button held, 'b' both,
// '.' neither. The state after each update.
std::vector<std::int32_t> run(const std::string& script, CMeleeAttackSequencer& s) {
  // The press comes before the update of the same entry, so it is judged by what the previous
  // update left behind. The starting state is not recorded: the first element is already the state
  // after 20 ms.
  std::vector<std::int32_t> states;
  for (char c : script) {
    if (c == 'p' || c == 'b') s.press();
    s.advance(20, c == 'h' || c == 'b');
    states.push_back(s.state);
  }
  return states;
}

std::vector<std::int32_t> repeat(std::int32_t state, std::size_t n) { return std::vector<std::int32_t>(n, state); }

// Builds an expected timeline from runs of equal states, so that a case reads as a list of blows
// and their lengths in updates.
std::vector<std::int32_t> join(std::initializer_list<std::vector<std::int32_t>> parts) {
  std::vector<std::int32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

}  // namespace

TEST(MeleeAttackSequencer, BlowTimelines) {
  struct Case {
    const char* what;
    std::string script;
    // States 0, 1 and 2 are the first, second and third blow, 4 is the return after a lone first
    // blow, and 3 is idle. The second press counts in "p..p", where 60 ms have passed against a
    // delay of 40, but not in "p.p", where exactly 40 have. The third blow also needs the button
    // still held when the second ends.
    std::vector<std::int32_t> states;
  };
  // Idle takes the request on the first update; the first blow then lasts 6 updates
  // (stateTime 120 > 100), its return 4 (60 > 50, tested before adding), a second blow 7
  // (140 > 120), a third 9 (160 > 150, tested before adding). A press reads the button as
  // the last update left it.
  const Case cases[] = {
      {"one press", "p" + std::string(12, '.'), join({repeat(0, 6), repeat(4, 4), repeat(3, 3)})},
      {"a second press after the delay", "p..p" + std::string(14, '.'),
       join({repeat(0, 6), repeat(1, 7), repeat(3, 5)})},
      {"a second press too early", "p.p" + std::string(10, '.'), join({repeat(0, 6), repeat(4, 4), repeat(3, 3)})},
      {"a third press while held", "p..p.hhb" + std::string(22, 'h'),
       join({repeat(0, 6), repeat(1, 7), repeat(2, 9), repeat(3, 8)})},
      {"a third press then released", "p..p.hhb" + std::string(22, '.'),
       join({repeat(0, 6), repeat(1, 7), repeat(3, 17)})},
      {"a third press without holding", "p..p..p" + std::string(23, '.'),
       join({repeat(0, 6), repeat(1, 7), repeat(3, 17)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMeleeAttackSequencer s = timedSequencer();
    // Whole timelines are compared, so a blow that lasts one update too long fails even if the
    // order is right.
    EXPECT_EQ(run(c.script, s), c.states);
  }
}

TEST(MeleeAttackSequencer, AnEarlyPressIsIgnoredAndLeavesThePressReady) {
  CMeleeAttackSequencer s = timedSequencer();
  s.press();
  // The combo counts accepted presses. Accepting one clears the ready flag, and an update without
  // the button held sets it again.
  EXPECT_EQ(s.combo, 1);
  EXPECT_EQ(s.ready, 0);
  s.advance(20, false);
  s.advance(20, false);
  EXPECT_EQ(s.ready, 1);
  s.press();  // 40 ms after the request: not more than the delay
  EXPECT_EQ(s.combo, 1);
  EXPECT_EQ(s.ready, 1);
  // A third update makes 60 ms, the first total above the delay of 40, so the same press is now
  // accepted.
  s.advance(20, false);
  s.press();
  EXPECT_EQ(s.combo, 2);
  EXPECT_EQ(s.ready, 0);
  // Two presses in one update count once.
  s.press();
  EXPECT_EQ(s.combo, 2);
}

namespace {

// A sphere that records what hit it.
class HitRecorder : public CInertGameObject {
 public:
  HitRecorder() : CInertGameObject(0x03000001) {}
  const char* getTypeName() const override { return "HitRecorder"; }
  // Keeps the pointer of whoever hit it, so a test can check both the number of hits and who is
  // named as the striker.
  void onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) override { hits.push_back(other); }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position;
  std::vector<CGameObject*> hits;
};

}  // namespace

class MeleeWeaponTest : public VadadWeaponsTest {
 protected:
  void SetUp() override {
    VadadWeaponsTest::SetUp();
    // Must be registered before target() runs, since that asks this manager for its spheres by
    // name.
    ASSERT_TRUE(objects->registerResourceManager(new CCollisionObjectResourceManager));
    auto* recorders = new CTestResourceManager(0x03000000, 8, false);
    recorders->addKind("HitRecorder", 1, [](std::uint32_t) -> CResource* { return new HitRecorder; });
    ASSERT_TRUE(objects->registerResourceManager(recorders));
  }
  // The weapon's type has to be known to the factory before make() can create one by its type id.
  void registerFactoryKinds() override { ASSERT_TRUE(MeleeWeapon::registerWithFactory()); }
  // Creating gives only a handle, and a second step turns it into a pointer. Either step failing
  // gives null, and so does an object of another type, through the dynamic cast.
  template <typename T>
  T* make(std::uint32_t managerId, std::uint32_t typeId, std::uint32_t* handle) {
    CResource* resource = nullptr;
    if (!objects->instantiateByTypeId(managerId, typeId, handle) || !objects->acquireResource(*handle, &resource))
      return nullptr;
    return dynamic_cast<T*>(resource);
  }
  HitRecorder* target(const Vector3& at) {
    std::uint32_t handle = 0, sphereHandle = 0;
    auto* r = make<HitRecorder>(0x03000000, 0x03000001, &handle);
    EXPECT_TRUE(r) << "recorder";
    if (!r) return nullptr;
    r->position = at;
    CResource* resource = nullptr;
    if (!objects->instantiateByName(CCollisionObjectResourceManager::MANAGER_ID, "CollisionSphere", &sphereHandle) ||
        !objects->acquireResource(sphereHandle, &resource)) {
      ADD_FAILURE() << "sphere";
      return nullptr;
    }
    auto* sphere = dynamic_cast<CCollisionSphere*>(resource);
    // The sphere points at the recorder's own position, so moving the recorder moves the sphere,
    // and the recorder must live as long as the sphere is in use.
    sphere->position = &r->position;
    sphere->radius = 30.0f;
    r->d_pCollisionObject = sphere;
    return r;
  }
  MeleeWeapon* weapon(std::uint32_t owner) {
    std::uint32_t handle = 0;
    auto* w = make<MeleeWeapon>(CSampleObjectResourceManager::MANAGER_ID, MeleeWeapon::TYPE_ID, &handle);
    if (!w) return nullptr;
    // There are no further arguments to pass, so the list pointer is null; an owner of 0 makes a
    // weapon without an owner.
    std::va_list* none = nullptr;
    return w->initialise(owner, none) ? w : nullptr;
  }
};

TEST_F(MeleeWeaponTest, TheCylinderRunsFromHandToTipAndKeepsItsDirectionAtZeroLength) {
  MeleeWeapon* w = weapon(0);
  ASSERT_TRUE(w);
  EXPECT_STREQ(w->getTypeName(), "MeleeWeapon");
  EXPECT_EQ(w->d_health, 100);
  ASSERT_TRUE(w->cylinder);
  EXPECT_EQ(w->cylinder->radius, 50.0f);
  EXPECT_EQ(w->cylinder->height, 100.0f);
  Vector3 p;
  ASSERT_TRUE(w->GetCurrentPosition(p));
  // Before its first update the weapon has a fixed starting pose: far out along x, pointing along
  // x, with a length of 100.
  EXPECT_EQ(p.x, 15000.0f);
  EXPECT_EQ(w->direction.x, 1.0f);

  // The tip is 300 and 400 away from the hand on two axes, which gives a length of 500 and the
  // direction (0, 0.6, 0.8).
  w->update(16, Vector3(10.0f, 20.0f, 30.0f), Vector3(10.0f, 20.0f + 300.0f, 30.0f + 400.0f), false);
  EXPECT_FLOAT_EQ(w->length, 500.0f);
  EXPECT_FLOAT_EQ(w->cylinder->height, 500.0f);
  EXPECT_FLOAT_EQ(w->direction.y, 0.6f);
  EXPECT_FLOAT_EQ(w->direction.z, 0.8f);
  // The cylinder's axis is the weapon's direction.
  w->cylinder->updateWorldTransform();
  const Vector3 axis = w->cylinder->axis();
  // A product of 1 in size means that the two lines are parallel; the absolute value accepts an
  // axis pointing either way.
  EXPECT_NEAR(std::fabs(axis.y * 0.6f + axis.z * 0.8f), 1.0f, 1e-4f);

  // With hand and tip at one point there is no direction to compute, and dividing by the length of
  // 0 would give NaN. The last direction is kept, so the orientation stays usable.
  w->update(16, Vector3(5.0f, 5.0f, 5.0f), Vector3(5.0f, 5.0f, 5.0f), false);
  EXPECT_EQ(w->length, 0.0f);
  EXPECT_FLOAT_EQ(w->direction.y, 0.6f);
  EXPECT_FLOAT_EQ(w->direction.z, 0.8f);
  EXPECT_FALSE(std::isnan(w->orientation.getRow(0).x));
}

TEST_F(MeleeWeaponTest, TheOwnerIsNeverHitOthersTouchingTheCylinderAre) {
  // Owner and other stand at the same point, so only the owner's handle can explain why one is
  // spared and the other hit.
  HitRecorder* owner = target(Vector3(0.0f, 0.0f, 0.0f));
  HitRecorder* other = target(Vector3(0.0f, 0.0f, 0.0f));
  HitRecorder* far = target(Vector3(5000.0f, 0.0f, 0.0f));
  ASSERT_TRUE(owner && other && far);
  MeleeWeapon* w = weapon(owner->getResourceHandle());
  ASSERT_TRUE(w);
  // Lays the cylinder along x from -100 to 100 through both bodies at the origin, far short of the
  // one at 5000.
  w->update(16, Vector3(-100.0f, 0.0f, 0.0f), Vector3(100.0f, 0.0f, 0.0f), false);
  w->onContact(owner);
  w->onContact(other);
  // A reported contact is not enough for a hit: the weapon tests its cylinder against the body's
  // sphere itself, and this one is out of reach.
  w->onContact(far);
  EXPECT_TRUE(owner->hits.empty());
  ASSERT_EQ(other->hits.size(), 1u);
  // The struck body is told of the weapon, not of the weapon's owner.
  EXPECT_EQ(other->hits[0], w);
  EXPECT_TRUE(far->hits.empty());
}

}  // namespace melee_weapon_test
