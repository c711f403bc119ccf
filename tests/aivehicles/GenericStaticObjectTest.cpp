// Generic static objects: their keys, AI load, driven unit, saved health and destruction, and
// what they do each update: engagement hysteresis, the carrier's credit, hit highlights,
// collision rules, the cached direction and speed, and how their senses sort what they see.
#include "StaticObjectFixture.h"
#include "Fenwold/flow/GameLogic.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/InertGameObject.h"
#include "ai/AnimalClasses.h"
#include "ai/PathFollower.h"
#include "ai/StaticObjectAI.h"
#include "ai/ScriptPlace.h"
#include "ai/TurretController.h"
#include "ai/WorldState.h"
#include "support/AssertCapture.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <functional>

namespace generic_static_object_test {

using namespace static_object_fixture;
using testing_support::AssertCapture;

namespace {

constexpr std::uint32_t TANK = 3;

// An object of a type and team that hands out a damage record.
class Hitter : public CInertGameObject {
 public:
  Hitter(std::uint32_t type, std::int32_t team, float damage) : CInertGameObject(type), damage(damage) {
    d_team = team;
  }
  const char* getTypeName() const override { return "Hitter"; }
  bool getDamageRecord(DamageRecord* out) override {
    out->MaxDamageValue = damage;
    return true;
  }
  void takeDamage(float amount, CGameObject*) override { taken += amount; }
  float damage;
  float taken = 0.0f;
};

// An object that notes the contacts others tell it of.
class ContactRecorder : public CInertGameObject {
 public:
  using CInertGameObject::CInertGameObject;
  const char* getTypeName() const override { return "ContactRecorder"; }
  void onCollision(CGameObject* other, const Vector3& point, const Vector3&, LList*) override {
    ++told;
    by = other;
    at = point;
  }
  int told = 0;
  CGameObject* by = nullptr;
  Vector3 at;
};

}  // namespace

class GenericStaticObjectTest : public StaticObjectWorld {
 protected:
  void SetUp() override {
    StaticObjectWorld::SetUp();
    define(TANK, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
  }
  // A thinking bunker with a control-linked child, its brain switched on and no senses of
  // its own: the tests write the world state.
  std::pair<CGenericStaticObject*, CGenericStaticObject*> bunkerWithChild(int activation, int shutdown) {
    GsoKeys parent;
    parent.set("Activation_Range", std::to_string(activation)).set("Shutdown_Range", std::to_string(shutdown));
    GsoKeys child;
    child.set("instancename", "child").set("Control_Parent", "gso");
    CGenericStaticObject* p = gso(parent);
    CGenericStaticObject* c = gso(child);
    if (!p || !c) return {nullptr, nullptr};
    c->postLoad();
    p->postLoad();
    return {p, c};
  }
  // The brain's closest enemy: an EF tank at the squared distance.
  void enemyAt(CGenericStaticObject* g, CAnimal* enemy, std::uint32_t distanceSq) {
    CWorldState& ws = *g->d_pBrain->d_pWorldState;
    ws.d_enemies[0] = vehicle_fixture::VehicleWorld::entryFor(enemy, distanceSq);
    ws.d_numEnemies = 1;
    ws.d_pClosestEnemy = &ws.d_enemies[0];
    ws.d_enemySeen = true;
    ws.d_enemyHeard = true;
  }
};

TEST_F(GenericStaticObjectTest, KeysAsOneTable) {
  struct Case {
    std::string what;
    std::function<void(GsoKeys&)> keys;
    bool made;
    std::function<void(CGenericStaticObject&)> check;
  };
  auto reenergiser = [](GsoKeys& k) {
    k.set("Is_reenergiser", "0");
    for (int i = 1; i <= 3; ++i)
      k.set("OnOff_matID_" + std::to_string(i), "onoff").set("Variable_matID_" + std::to_string(i), "level");
  };
  const std::vector<Case> cases = {
      {"defaults", [](GsoKeys&) {}, true,
       [](CGenericStaticObject& g) {
         EXPECT_EQ(g.d_kind, CGenericStaticObject::KIND_ORDINARY);
         EXPECT_EQ(g.d_health, 100);
         EXPECT_EQ(g.d_fadeDistance, -1.0f);
         EXPECT_FLOAT_EQ(g.mass, 100000.0f);
         EXPECT_EQ(g.passThru, CGameObject::PENETRABLE_NO);
         EXPECT_EQ(g.d_engineMinDistance, 1000.0f);
         EXPECT_TRUE(g.canAutoaim() && g.canMissileLock() && g.d_radarVisible && g.isStatic());
         EXPECT_EQ(g.d_pBrain, nullptr);
       }},
      {"Is_reenergiser 0 still makes a re-energiser", reenergiser, true,
       [](CGenericStaticObject& g) {
         EXPECT_EQ(g.d_kind, CGenericStaticObject::KIND_REENERGISER);
         ASSERT_TRUE(g.d_pEnergyMats);
         EXPECT_STREQ(g.d_pEnergyMats[2].variableId, "level");
       }},
      {"a re-energiser needs its material keys", [](GsoKeys& k) { k.set("Is_reenergiser", "1"); }, false, nullptr},
      {"a material id of 16 characters is refused",
       [&](GsoKeys& k) {
         reenergiser(k);
         k.set("OnOff_matID_2", "sixteen_chars_id");
       },
       false, nullptr},
      {"a material id of 15 characters fits",
       [&](GsoKeys& k) {
         reenergiser(k);
         k.set("OnOff_matID_2", "fifteen_chars_i");
       },
       true, [](CGenericStaticObject& g) { EXPECT_STREQ(g.d_pEnergyMats[1].onOffId, "fifteen_chars_i"); }},
      {"Fade 0 means no limit, Draw 0.5 is kept",
       [](GsoKeys& k) { k.set("Fade_distance", "0").set("Draw_distance", "0.5"); }, true,
       [](CGenericStaticObject& g) {
         EXPECT_EQ(g.getFadeDistance(), -1.0f);
         EXPECT_EQ(g.getDrawDistance(), 0.5f);
       }},
      {"without movable, Can_collide 1 moves", [](GsoKeys&) {}, true,
       [](CGenericStaticObject& g) { EXPECT_TRUE(g.movable && g.d_collisionFlags.d_collidable); }},
      {"without movable, Can_collide 0 stands", [](GsoKeys& k) { k.set("Can_collide", "0"); }, true,
       [](CGenericStaticObject& g) { EXPECT_FALSE(g.movable || g.d_collisionFlags.d_collidable); }},
      {"movable 0 wins over Can_collide", [](GsoKeys& k) { k.set("movable", "0").set("maxvelocity", "7"); }, true,
       [](CGenericStaticObject& g) {
         EXPECT_FALSE(g.movable);
         EXPECT_FLOAT_EQ(g.maxKnockbackVelocity, 14.0f);
       }},
      {"Regenerate 5 still gives the full charge", [](GsoKeys& k) { k.set("Regenerate", "5"); }, true,
       [](CGenericStaticObject& g) { EXPECT_EQ(g.getRegenerate(), 9999999); }},
      {"Can_Regen 2, 1, 7 set only team 1",
       [](GsoKeys& k) { k.set("Can_Regen_0", "2").set("Can_Regen_1", "1").set("Can_Regen_2", "7"); }, true,
       [](CGenericStaticObject& g) {
         EXPECT_TRUE(g.regenTeam1);
         EXPECT_FALSE(g.regenTeam0 || g.regenPlayers);
         EXPECT_TRUE(g.regeneratesTeam(3) && g.regeneratesTeam(1) && !g.regeneratesTeam(0));
       }},
      {"optional flags", [](GsoKeys& k) {
         k.set("Radar_visible", "0").set("Health_bar", "0").set("Can_autoaim", "0").set("Ammo_on_death", "1");
       }, true,
       [](CGenericStaticObject& g) {
         EXPECT_FALSE(g.d_radarVisible || g.showEnergyBar || g.canAutoaim());
         EXPECT_TRUE(g.canMissileLock() && g.givesAmmoOnDeath());
       }},
      {"Health is required", [](GsoKeys& k) { k.set("Health", "-"); }, false, nullptr},
      {"Can_collide is required", [](GsoKeys& k) { k.set("Can_collide", "-"); }, false, nullptr},
      {"a vehicle type above 50 is refused",
       [](GsoKeys& k) { k.motion = "Is_moving\t1\nVehicle_type\t51\nVehicle_route\troute\n"; }, false, nullptr},
      {"a negative vehicle type is refused",
       [](GsoKeys& k) { k.motion = "Is_moving\t1\nVehicle_type\t-1\nVehicle_route\troute\n"; }, false, nullptr},
      {"a route name of 32 characters is refused",
       [](GsoKeys& k) { k.motion = "Is_moving\t1\nVehicle_type\t3\nVehicle_route\t" + std::string(32, 'r') + "\n"; },
       false, nullptr},
      {"a route name of 31 characters is kept",
       [](GsoKeys& k) { k.motion = "Is_moving\t1\nVehicle_type\t3\nVehicle_route\t" + std::string(31, 'r') + "\n"; },
       true, [](CGenericStaticObject& g) {
         EXPECT_TRUE(g.d_isMoving);
         EXPECT_FALSE(g.isStatic());
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GsoKeys k;
    k.set("instancename", "g" + std::to_string(n++));
    c.keys(k);
    AssertCapture asserts;
    CGenericStaticObject* g = gso(k);
    ASSERT_EQ(g != nullptr, c.made);
    if (g && c.check) c.check(*g);
  }
}

TEST_F(GenericStaticObjectTest, AILoadComesOffExactlyAsItWentOn) {
  struct Case {
    std::string mesh;
    int range;
    bool moving;
    int load;
  };
  for (const Case& c : {Case{"bunker.mdl", 0, false, 50}, Case{"bunker.mdl", 800, false, 100},
                        Case{"turret.mdl", 800, false, 150}, Case{"turret.mdl", 0, false, 50},
                        Case{"bunker.mdl", 0, true, 100}}) {
    SCOPED_TRACE(c.mesh + " range " + std::to_string(c.range));
    GsoKeys k;
    k.set("Mesh", c.mesh).set("Activation_Range", std::to_string(c.range)).set("Shutdown_Range", "1000");
    if (c.moving) k.motion = "Is_moving\t1\nVehicle_type\t3\nVehicle_route\tSYS_NONE\n";
    // The turret's own keys (a bunker model ignores them).
    k.set("Pitch_speed", "60").set("Yaw_speed", "60").set("Default_pitch", "0").set("Default_yaw", "0");
    k.set("Aim_tolerance", "10").set("Constrain_pitch", "0").set("Constrain_yaw", "0");
    k.set("Hold_fire_outside_constraints", "0");
    const std::int32_t before = mgr->d_aiLoadCount;
    AssertCapture asserts;
    CGenericStaticObject* g = gso(k);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->d_pTurretController != nullptr, c.mesh == "turret.mdl");
    EXPECT_EQ(mgr->d_aiLoadCount - before, c.load);
    remove(g);
    EXPECT_EQ(mgr->d_aiLoadCount, before);
  }
}

// Read from a level's script, a damaged static object is reported with the script's file, its
// name and the key with its value; the object still stands.
TEST_F(GenericStaticObjectTest, DamagedKeysNameTheScriptTheObjectAndTheKey) {
  const char* const SCRIPT = "data\\levels\\vale\\instancescript1.txt";
  const struct {
    const char* key;
    const char* value;
    const char* report;  // after "<script>: Generic_Static_Object <name>: "
  } cases[] = {
      {"Pitch_speed", "fast", "Pitch_speed fast: not a number; the object has no turret"},
      {"Aim_tolerance", "-", "Aim_tolerance: missing; the object has no turret"},
      {"Position_Parent", "nobody",
       "Position_Parent nobody: Cannot find pos/ctl parent, no object has this name; the object stands on its own"},
      {"Activation_Range", "70000", "Activation_Range 70000 is outside 0 to 65535; taken as 65535"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.value);
    GsoKeys k;
    const std::string name = "damaged" + std::to_string(n++);
    k.set("instancename", name).set("Mesh", "turret.mdl").set("Activation_Range", "800").set("Shutdown_Range", "1000");
    k.set("Pitch_speed", "60").set("Yaw_speed", "60").set("Default_pitch", "0").set("Default_yaw", "0");
    k.set("Aim_tolerance", "10").set("Constrain_pitch", "0").set("Constrain_yaw", "0");
    k.set("Hold_fire_outside_constraints", "0");
    k.set(c.key, c.value);
    AssertCapture asserts;
    CGenericStaticObject* g = nullptr;
    {
      const CInstanceScriptReading reading(SCRIPT);
      g = gso(k);
      if (g) g->postLoad();  // the parents are linked once the whole script is read
    }
    ASSERT_TRUE(g);
    EXPECT_TRUE(asserts.sawMessage(std::string(SCRIPT) + ": Generic_Static_Object " + name + ": " + c.report)) << [&] {
      std::string all;
      for (const auto& f : asserts.failures()) all += f.message + "\n";
      return all;
    }();
    remove(g);
  }
}

// Ranges are squared in 32 bits: one beyond 65535 is held there (a range of 70000 must not
// wrap into one of about 24,600), a negative one at 0; both reported with the object and key.
TEST_F(GenericStaticObjectTest, RangesAreHeldToWhatTheirSquaresHold) {
  const struct {
    const char* activation;
    const char* shutdown;
    std::int32_t heldActivation, heldShutdown;
    std::uint32_t rangeSq;
    std::size_t reports;
  } cases[] = {{"800", "1000", 800, 1000, 1000u * 1000u, 0},
               {"70000", "1000", 65535, 1000, 65535u * 65535u, 1},
               {"500", "-20", 500, 0, 500u * 500u, 1}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.activation) + " " + c.shutdown);
    GsoKeys k;
    const std::string name = "ranged" + std::to_string(n++);
    k.set("instancename", name).set("Activation_Range", c.activation).set("Shutdown_Range", c.shutdown);
    AssertCapture asserts;
    CGenericStaticObject* g = gso(k);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->d_activationRange, c.heldActivation);
    EXPECT_EQ(g->d_shutdownRange, c.heldShutdown);
    ASSERT_TRUE(g->d_pBrain);
    EXPECT_EQ(g->d_pBrain->d_activationRangeSq, c.rangeSq);
    std::size_t named = 0;
    for (const auto& f : asserts.failures()) named += f.message.rfind("Generic_Static_Object " + name + ": ", 0) == 0;
    EXPECT_EQ(named, c.reports);
    remove(g);
  }
}

TEST_F(GenericStaticObjectTest, AMovingObjectDrivesOneUnitAlongItsRouteAndTakesItAway) {
  ASSERT_TRUE(loadPaths({component_fixture::pathText("route", {"", "", ""})}));
  GsoKeys k;
  k.set("Shutdown_Range", "1500");
  k.motion = "Is_moving\t1\nVehicle_type\t3\nVehicle_route\troute\n";
  AssertCapture asserts;
  CGenericStaticObject* g = gso(k);
  ASSERT_TRUE(g);
  EXPECT_EQ(mgr->countAnimals(), 0);
  g->postLoad();
  ASSERT_EQ(mgr->countAnimals(), 1);
  CAnimal* unit = g->getVehicle();
  ASSERT_TRUE(unit);
  EXPECT_EQ(g->getBrain(), unit->getBrain());
  EXPECT_EQ(unit->d_ownerHandle, g->getResourceHandle());
  EXPECT_FALSE(unit->d_collisionFlags.d_collidable);
  EXPECT_EQ(unit->d_pCollisionObject, g->d_pCollisionObject);
  ASSERT_TRUE(unit->getPathFollower());
  EXPECT_EQ(unit->getPathFollower()->d_pathIdx, g->d_routeIdx);
  EXPECT_NE(g->d_routeIdx, -1);
  EXPECT_EQ(unit->getBrain()->getSenses()->d_sightRange, 1500u);
  // The unit carries the object's name; a lookup of it still finds the object.
  ASSERT_TRUE(unit->getInstanceName());
  EXPECT_STREQ(unit->getInstanceName(), "gso");
  EXPECT_EQ(named("gso"), g);

  // The unit moves; the object takes its place on the unit's step.
  unit->motion()->d_physical.position = Vector3(250.0f, 40.0f, 0.0f);
  g->positionAndAnimationStep(33);
  Vector3 at;
  g->GetCurrentPosition(at);
  EXPECT_FLOAT_EQ(at.x, 250.0f);
  EXPECT_FLOAT_EQ(g->d_pModelInst->transform.translation.y, 40.0f);

  remove(g);
  EXPECT_EQ(components->liveCount(), 0u);
  objects->update();  // the unit was queued by the object's deletion
  EXPECT_EQ(mgr->countAnimals(), 0);
}

TEST_F(GenericStaticObjectTest, HealthIsSavedOnlyWhenDamagedAndPersistent) {
  struct Case {
    int canPersist;
    int health;
    bool saved;
  };
  int n = 0;
  for (const Case& c : {Case{1, 60, true}, Case{1, 100, false}, Case{0, 60, false}}) {
    GsoKeys k;
    k.set("instancename", "s" + std::to_string(n++)).set("Can_persist", std::to_string(c.canPersist));
    CGenericStaticObject* g = gso(k);
    ASSERT_TRUE(g);
    g->d_health = c.health;
    std::unique_ptr<CBlock> saved(g->saveState());
    ASSERT_EQ(saved != nullptr, c.saved) << c.canPersist << " " << c.health;
    if (!saved) continue;
    g->d_health = 100;
    EXPECT_TRUE(g->loadState(saved.get()));
    EXPECT_EQ(g->d_health, c.health);
  }
}

TEST_F(GenericStaticObjectTest, EngagementFollowsTheEnemyOutToTheShutdownRange) {
  auto [g, child] = bunkerWithChild(1000, 2000);
  ASSERT_TRUE(g && child);
  ASSERT_TRUE(g->d_pBrain);
  EXPECT_TRUE(dynamic_cast<CStaticObjectAI*>(g->d_pBrain->getSenses()));
  CAnimal* enemy = make(TANK, Vector3(5000.0f, 0.0f, 0.0f));
  ASSERT_TRUE(enemy);
  g->d_enabled = true;
  struct Step {
    std::uint32_t distance;
    bool awake;
  };
  // Between the two ranges only an engaged object keeps its children awake.
  for (const Step& s : {Step{1500, false}, Step{500, true}, Step{1500, true}, Step{1999, true}, Step{2500, false},
                        Step{1500, false}, Step{999, true}}) {
    enemyAt(g, enemy, s.distance * s.distance);
    g->update(33);
    EXPECT_EQ(child->d_isAwake, s.awake) << s.distance;
    EXPECT_EQ(g->d_engaged, s.awake) << s.distance;
  }
  // Nothing seen or heard and nothing remembered: disengaged at once.
  enemyAt(g, enemy, 100);
  g->d_pBrain->d_pWorldState->d_enemySeen = g->d_pBrain->d_pWorldState->d_enemyHeard = false;
  g->update(33);
  EXPECT_FALSE(g->d_engaged || child->d_isAwake);
}

TEST_F(GenericStaticObjectTest, AGunOnACarrierShootsForTheCarrierInTheFirstTenUpdates) {
  GsoKeys carrierKeys;
  carrierKeys.set("instancename", "carrier");
  GsoKeys gunKeys;
  gunKeys.set("instancename", "gun").set("Position_Parent", "carrier").set("Control_Parent", "carrier");
  CGenericStaticObject* carrier = gso(carrierKeys);
  CGenericStaticObject* gun = gso(gunKeys);
  ASSERT_TRUE(carrier && gun);
  gun->postLoad();
  gun->d_pWeapons = makeWeapon();
  ASSERT_TRUE(gun->d_pWeapons);
  struct Case {
    std::uint32_t update;
    bool carrierCredited;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{10, true}, Case{11, false}}) {
    gun->d_pWeapons->owner = gun->getResourceHandle();
    getWorldMgr()->d_updateCount = c.update;
    gun->update(33);
    EXPECT_EQ(gun->d_pWeapons->owner == carrier->getResourceHandle(), c.carrierCredited) << c.update;
  }
  // A gun standing on its own is its own shooter.
  gun->d_pParent->removeChild(gun);
  gun->d_pParent = nullptr;
  gun->d_pWeapons->owner = gun->getResourceHandle();
  getWorldMgr()->d_updateCount = 2;
  gun->update(33);
  EXPECT_EQ(gun->d_pWeapons->owner, gun->getResourceHandle());
}

// The gun's own brain and its weapon step both run each update: the weapon's timers still
// move on by the game time that passed, once, so that a recoil lasts as long as its weapons
// file says. A gun on a carrier, whose brain is the driven unit's, is aged by its step alone.
TEST_F(GenericStaticObjectTest, AGunsWeaponAgesByTheGameTimeOnce) {
  auto [carrier, gunOnCarrier] = bunkerWithChild(500, 800);
  GsoKeys k;
  k.set("instancename", "gun").set("Activation_Range", "500").set("Shutdown_Range", "800");
  CGenericStaticObject* standing = gso(k);
  ASSERT_TRUE(carrier && standing && standing->d_pBrain);
  CAnimal* unit = make(TANK, Vector3(2000.0f, 0.0f, 0.0f));
  ASSERT_TRUE(unit && unit->getBrain());
  // The carrier's gun thinks with the unit's brain, as a driven unit's objects do.
  CBrain* own = gunOnCarrier->d_pBrain;
  gunOnCarrier->d_pBrain = unit->getBrain();
  for (CGenericStaticObject* g : {standing, gunOnCarrier}) {
    SCOPED_TRACE(g == standing ? "standing" : "on the carrier");
    g->d_pWeapons = makeWeapon();
    ASSERT_TRUE(g->d_pWeapons);
    Element_PROJECTILE* e = element(0.0f, 1000.0f);
    g->d_pWeapons->elements[0] = e;
    g->update(33);  // the clocks start together
    e->recoilTimer = 0;
    for (int i = 0; i < 30; ++i) {
      getProjData()->setTime(getProjData()->getGameTime() + 33);
      g->update(33);
    }
    EXPECT_EQ(e->recoilTimer, 30u * 33u);
  }
  gunOnCarrier->d_pBrain = own;
}

TEST_F(GenericStaticObjectTest, HitsWithinTwoUpdatesHighlightOnce) {
  GsoKeys k;
  k.set("Team", "0");
  CGenericStaticObject* g = gso(k);
  ASSERT_TRUE(g);
  g->d_enabled = true;
  Hitter shot(CGenericStaticObject::WEAPON_ELEMENT_TYPE, 3, 1.0f);
  AssertCapture asserts;  // the highlight material is not loaded here
  struct Step {
    std::uint32_t update;
    bool hit;
    bool shown;
  };
  for (const Step& s : {Step{5, true, true}, Step{6, true, false}, Step{7, false, false}, Step{8, false, true},
                        Step{9, false, false}}) {
    getWorldMgr()->d_updateCount = s.update;
    if (s.hit) g->onCollision(&shot, Vector3(), Vector3(), nullptr);
    g->render();
    EXPECT_EQ(g->d_highlightShown, s.shown) << s.update;
  }
  EXPECT_EQ(g->d_health, 98);
}

TEST_F(GenericStaticObjectTest, DestroyWaitsWithCollisionActsAtOnceOtherwiseAndOnlyOnce) {
  struct Case {
    int canCollide;
    bool immediate;
    bool pending;
  };
  int n = 0;
  for (const Case& c : {Case{1, false, true}, Case{1, true, false}, Case{0, false, false}}) {
    SCOPED_TRACE(testing::Message() << "collide " << c.canCollide << " immediate " << c.immediate);
    GsoKeys k;
    k.set("instancename", "d" + std::to_string(n++)).set("Can_collide", std::to_string(c.canCollide));
    CGenericStaticObject* g = gso(k);
    ASSERT_TRUE(g);
    g->d_enabled = true;
    const std::uint32_t start = getProjData()->getGameTime();
    g->destroy(c.immediate);
    EXPECT_EQ(g->isDestroyed(), !c.pending);
    if (c.pending) {
      EXPECT_GE(g->d_deathTime, start + 500);
      EXPECT_LE(g->d_deathTime, start + 999);
      const std::uint32_t due = g->d_deathTime;
      g->destroy(false);  // a second call changes nothing
      EXPECT_EQ(g->d_deathTime, due);
      getProjData()->setTime(due - 1);
      g->animate(33);
      EXPECT_FALSE(g->isDestroyed());
      getProjData()->setTime(due);
      g->animate(33);
      EXPECT_TRUE(g->isDestroyed());
    }
    g->destroy(true);  // already destroyed: nothing
    objects->update();
    EXPECT_FALSE(named(k.keys[0].second.c_str()));
    getProjData()->setTime(start);
  }
}

TEST_F(GenericStaticObjectTest, DestroyingAParentDestroysItsChildren) {
  auto [g, child] = bunkerWithChild(0, 0);
  ASSERT_TRUE(g && child);
  std::uint32_t childHandle = child->getResourceHandle();
  g->destroy(true);
  EXPECT_TRUE(g->d_children.empty());
  EXPECT_EQ(child->d_pParent, nullptr);
  EXPECT_NE(child->d_deathTime, 0u);  // the child has collision: it goes a moment later
  getProjData()->setTime(getProjData()->getGameTime() + 1000);
  child->animate(33);
  objects->update();
  CResource* r = nullptr;
  EXPECT_FALSE(objects->acquireResource(childHandle, &r));
}

TEST_F(GenericStaticObjectTest, CollideOnlyRulesChooseWhatCounts) {
  struct Case {
    bool mechOnly, weaponOnly;
    bool machineCounts, elementCounts, otherCounts;
  };
  Hitter machine(CGenericStaticObject::PLAYER_MACHINE_TYPE, 3, 10.0f);
  Hitter element(CGenericStaticObject::WEAPON_ELEMENT_TYPE, 3, 10.0f);
  Hitter other(0x01000001, 3, 10.0f);
  int n = 0;
  for (const Case& c : {Case{false, false, true, true, true}, Case{true, false, true, false, false},
                        Case{false, true, false, true, false}, Case{true, true, true, true, false}}) {
    SCOPED_TRACE(testing::Message() << "mech only " << c.mechOnly << " weapon only " << c.weaponOnly);
    GsoKeys k;
    k.set("instancename", "c" + std::to_string(n++)).set("Activation_Range", "500").set("Shutdown_Range", "500");
    k.set("Mech_collide_only", c.mechOnly ? "1" : "0").set("Weapon_collide_only", c.weaponOnly ? "1" : "0");
    k.set("Hurt_mech_on_collide", "1").set("Damage_per_frame", "4");
    AssertCapture asserts;
    CGenericStaticObject* g = gso(k);
    ASSERT_TRUE(g && g->d_pBrain);
    // A hit by a player's object stamps the brain's last-attacked time; an element also hurts.
    const struct {
      Hitter* object;
      bool counts;
    } contacts[] = {{&machine, c.machineCounts}, {&element, c.elementCounts}, {&other, c.otherCounts}};
    for (const auto& contact : contacts) {
      g->d_pBrain->d_playerHitTime = 0;
      const std::int32_t health = g->d_health;
      machine.taken = 0.0f;
      g->onCollision(contact.object, Vector3(), Vector3(), nullptr);
      EXPECT_EQ(g->d_pBrain->d_playerHitTime != 0, contact.counts) << std::hex << contact.object->GetType();
      const bool isElement = contact.object == &element;
      EXPECT_EQ(g->d_health, health - (isElement && contact.counts ? 10 : 0));
      if (contact.object == &machine) {
        EXPECT_EQ(machine.taken, c.machineCounts ? 4.0f : 0.0f);
      }
    }
  }
}

TEST_F(GenericStaticObjectTest, DirectionAndSpeedAreTakenOncePerUpdate) {
  CGenericStaticObject* g = gso(GsoKeys());
  CAnimal* unit = make(TANK);
  ASSERT_TRUE(g && unit);
  float speed = -1.0f;
  Vector3 direction;
  ASSERT_TRUE(g->GetCurrentSpeed(speed) && g->GetCurrentDirection(direction));
  EXPECT_EQ(speed, 0.0f);  // standing alone: still, facing x
  EXPECT_EQ(direction.x, 1.0f);
  g->d_pVehicle = unit;
  getWorldMgr()->d_updateCount = 1;
  unit->motion()->d_physical.currentSpeed = 12.0f;
  g->GetCurrentSpeed(speed);
  EXPECT_EQ(speed, 12.0f);
  unit->motion()->d_physical.currentSpeed = 30.0f;
  g->GetCurrentSpeed(speed);
  EXPECT_EQ(speed, 12.0f);  // the same update: the cached answer
  getWorldMgr()->d_updateCount = 2;
  g->GetCurrentSpeed(speed);
  EXPECT_EQ(speed, 30.0f);
  g->d_pVehicle = nullptr;
}

// A driven unit shot dead on its own takes its brain with it: the object lets both go at its
// next update instead of reaching into them (AddressSanitizer watches).
TEST_F(GenericStaticObjectTest, ADrivenUnitDestroyedOnItsOwnIsLetGo) {
  CGenericStaticObject* g = gso(GsoKeys());
  CAnimal* unit = make(TANK);
  ASSERT_TRUE(g && unit);
  CBrain* own = g->d_pBrain;
  g->d_pVehicle = unit;
  g->d_vehicleHandle = unit->getResourceHandle();
  g->d_pBrain = unit->getBrain();
  EXPECT_FALSE(g->dropDestroyedVehicle());
  objects->queueDelete(unit);
  objects->update();
  g->update(33);
  EXPECT_EQ(g->d_pVehicle, nullptr);
  EXPECT_EQ(g->d_pBrain, nullptr);
  EXPECT_EQ(g->d_vehicleHandle, 0u);
  g->d_pBrain = own;
}

// The object manager's update can destroy the unit after the object's own update of the
// pass: the object lets it go before it is drawn, too.
// A driven unit destroyed by the object manager's update after the object's own: the draw
// shows it gone without touching it, and leaves the world as it was (a pass that is not drawn
// must leave the same one); the next update lets it go.
TEST_F(GenericStaticObjectTest, ADrivenUnitDestroyedAfterTheObjectsUpdateIsDrawnGoneAndLetGoByTheNextUpdate) {
  CGenericStaticObject* g = gso(GsoKeys());
  CAnimal* unit = make(TANK);
  ASSERT_TRUE(g && unit);
  CBrain* own = g->d_pBrain;
  CBrain* driven = unit->getBrain();
  g->d_pVehicle = unit;
  g->d_vehicleHandle = unit->getResourceHandle();
  g->d_pBrain = driven;
  g->update(33);
  objects->queueDelete(unit);
  objects->update();
  g->render();
  EXPECT_EQ(g->d_pVehicle, unit);
  EXPECT_EQ(g->d_pBrain, driven);
  g->update(33);
  EXPECT_EQ(g->d_pVehicle, nullptr);
  EXPECT_EQ(g->d_pBrain, nullptr);
  g->d_pBrain = own;
}

TEST_F(GenericStaticObjectTest, SensesSortByTeamAndStopAtACloseEnemy) {
  struct Case {
    int ownerTeam, otherTeam;
    bool remembered;
    const char* table;  // "enemy", "friend", "neutral" or "none"
    bool held = false;  // the target of the last sensing
  };
  // A remembered target waits, unless it is the one the gun holds: dropped as well, a lone
  // enemy would be let go one sensing after it was taken, and the gun would never fire.
  const Case cases[] = {
      {1, 7, false, "neutral"}, {1, 2, false, "neutral"}, {1, 1, false, "friend"},  {1, 3, false, "friend"},
      {1, 6, false, "friend"},  {1, 0, false, "enemy"},   {0, 0, false, "friend"},  {0, 3, false, "enemy"},
      {5, 5, false, "none"},    {1, 0, true, "neutral"},  {1, 0, true, "enemy", true}, {0, 3, true, "enemy", true},
  };
  CAnimal* other = make(TANK, Vector3(100.0f, 0.0f, 0.0f));
  ASSERT_TRUE(other);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "owner " << c.ownerTeam << " other " << c.otherTeam << " held " << c.held);
    GsoKeys k;
    k.set("instancename", "e" + std::to_string(n++)).set("Team", std::to_string(c.ownerTeam));
    k.set("Activation_Range", "400").set("Shutdown_Range", "600");
    CGenericStaticObject* g = gso(k);
    ASSERT_TRUE(g && g->d_pBrain);
    other->d_team = c.otherTeam;
    g->d_rememberedTargets.clear();
    if (c.remembered) g->d_rememberedTargets.push_back(other->getResourceHandle());
    CWorldState& ws = *g->d_pBrain->d_pWorldState;
    ws.d_targetHandle = c.held ? other->getResourceHandle() : 0;
    auto* senses = g->d_pBrain->getSenses();
    const Vector3 direction(1.0f, 0.0f, 0.0f);
    const bool goOn = senses->notice(other->getResourceHandle(), 100u * 100u, &direction);
    const std::string table = ws.d_numEnemies ? "enemy" : ws.d_numFriends ? "friend" : ws.d_numObjects ? "neutral" : "none";
    EXPECT_EQ(table, c.table);
    // An enemy inside the larger range ends the scan; one beyond it does not.
    EXPECT_EQ(goOn, table != "enemy");
    if (table == "enemy") {
      EXPECT_TRUE(senses->notice(other->getResourceHandle(), 700u * 700u, &direction));
    }
  }
}

// A player machine that runs into the object is told of the contact, as every other solid
// body tells it: untold, its walker would walk and its jet fly
// on through the object, hurt by the interaction solver at every step inside. Other objects
// are only pushed and hurt by the solver, as before.
TEST_F(GenericStaticObjectTest, AMachineThatRunsIntoItIsToldOfTheContact) {
  GsoKeys k;
  k.set("instancename", "mast").set("Activation_Range", "500").set("Shutdown_Range", "500");
  CGenericStaticObject* g = gso(k);
  ASSERT_TRUE(g);
  auto sphere = [&](Vector3* at, float radius) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!objects->instantiateByTypeId(0x81000000, CCollisionObject::COLLISION_SPHERE, &handle) ||
        !objects->acquireResource(handle, &resource))
      return static_cast<CCollisionSphere*>(nullptr);
    auto* s = static_cast<CCollisionSphere*>(resource);
    s->position = at;
    s->radius = radius;
    return s;
  };
  Vector3 mastAt(0.0f, 0.0f, 0.0f), otherAt;
  CCollisionObject* own = g->d_pCollisionObject;
  g->d_pCollisionObject = sphere(&mastAt, 50.0f);
  ASSERT_TRUE(g->d_pCollisionObject);

  struct Case {
    std::uint32_t type;
    float x;
    int told;
  } cases[] = {{CGenericStaticObject::PLAYER_MACHINE_TYPE, 60.0f, 1},
               {CGenericStaticObject::PLAYER_MACHINE_TYPE, 300.0f, 0},
               {0x01000001, 60.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.type << std::dec << " at " << c.x);
    ContactRecorder other(c.type);
    other.d_team = 3;
    otherAt = Vector3(c.x, 0.0f, 0.0f);
    other.d_pCollisionObject = sphere(&otherAt, 20.0f);
    ASSERT_TRUE(other.d_pCollisionObject);
    g->onContact(&other);
    EXPECT_EQ(other.told, c.told);
    if (c.told) {
      EXPECT_EQ(other.by, g);
      EXPECT_NEAR(other.at.x, 50.0f, 20.0f);  // on the surfaces between the two
    }
    objects->releaseResource(other.d_pCollisionObject->getResourceHandle());
    other.d_pCollisionObject = nullptr;
  }
  objects->releaseResource(g->d_pCollisionObject->getResourceHandle());
  g->d_pCollisionObject = own;
}

}  // namespace generic_static_object_test
