// How units answer contacts, collision notices and damage: the player machine crushes the
// walkers and meets machines with the impact response, refused shots change nothing, heavy
// hits blow infantry apart, and doodlebugs take damage by their own rules.
#include "AnimalFixture.h"
#include "GameObjects/CollisionSphere.h"
#include "ai/AnimalClasses.h"
#include "Fenwold/flow/GameLogic.h"
#include "support/AssertCapture.h"
#include "support/TraceCapture.h"
#include "ai/KillTrace.h"
#include "utility/intersection.h"
#include "weapons/WeaponElement.h"
#include "support/BareVadad.h"
#include "ai/AnimalTypes.h"

namespace animal_contact_test {

using namespace animal_fixture;
using testing_support::AssertCapture;

namespace {

CountingSenses* sensesOf(CAnimal* unit) { return static_cast<CountingSenses*>(unit->getBrain()->d_pSenses); }

}  // namespace

class AnimalContactTest : public AnimalWorld {
 protected:
  void SetUp() override {
    AnimalWorld::SetUp();
    define(0, ANIMAL_BLOKE_EF);
    define(1, ANIMAL_STEG);
    define(2, ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE);
    define(3, ANIMAL_DOODLEBUG, MOTION_FLIGHT);
    define(9, ANIMAL_VADAD);
    mgr->d_def.d_animalDef[0].aiDef.d_gibEffectId = 3;
    mgr->d_def.d_animalDef[1].aiDef.d_gibEffectId = 3;
  }

  // The player's machine with a sphere of radius 50 where the test puts it.
  AnimalVadad* machine(const Vector3& at) {
    std::uint32_t handle = 0;
    if (!objects->instantiateByTypeId(0x02000000, ANIMAL_VADAD, &handle)) return nullptr;
    CResource* resource = nullptr;
    objects->acquireResource(handle, &resource);
    auto* vadad = dynamic_cast<AnimalVadad*>(resource);
    if (!vadad) return nullptr;
    giveBareBrain(vadad)->motion->worldPos() = at;
    machinePosition = at;
    vadad->d_pCollisionObject = sphere(&machinePosition, 50.0f);
    return vadad;
  }
  CCollisionSphere* sphere(Vector3* at, float radius) {
    std::uint32_t handle = 0;
    if (!objects->instantiateByTypeId(0x81000000, CCollisionObject::COLLISION_SPHERE, &handle)) return nullptr;
    CResource* resource = nullptr;
    objects->acquireResource(handle, &resource);
    auto* s = static_cast<CCollisionSphere*>(resource);
    s->position = at;
    s->radius = radius;
    return s;
  }

  Vector3 machinePosition;
};

TEST_F(AnimalContactTest, ThePlayerMachineCrushesWalkersAndMeetsMachinesWithTheImpactResponse) {
  AnimalVadad* vadad = machine(Vector3(0.0f, 0.0f, 0.0f));
  ASSERT_TRUE(vadad);
  EXPECT_EQ(vadad->d_team, UNIT_TEAM_PLAYER);
  CAnimal* bloke = make(0);
  CAnimal* steg = make(1);
  CAnimal* tank = make(2);
  ASSERT_TRUE(bloke && steg && tank);
  ASSERT_TRUE(bloke->d_pCollisionObject && steg->d_pCollisionObject && tank->d_pCollisionObject);
  testing_support::TraceCapture trace;

  bloke->onContact(vadad);
  EXPECT_EQ(bloke->d_health, 0);
  EXPECT_TRUE(bloke->isDead());
  EXPECT_EQ(sensesOf(bloke)->hits, 0);
  EXPECT_EQ(currentContactPair.first, bloke);
  EXPECT_EQ(currentContactPair.second, vadad);

  steg->onCollision(vadad, Vector3(), Vector3(0, 0, 1), nullptr);
  EXPECT_EQ(steg->d_health, 0);
  // Both kills are the machine's: each was traced to nothing and credited to nobody.
  const std::string kills = trace.lines();
  for (CAnimal* victim : {bloke, steg})
    EXPECT_NE(kills.find("destroyed " + traceNameOf(victim) + " by " + traceNameOf(vadad) + "\n"), std::string::npos)
        << kills;

  tank->onContact(vadad);
  EXPECT_FALSE(tank->isDead());
  EXPECT_EQ(sensesOf(tank)->hits, 1);
  EXPECT_EQ(sensesOf(tank)->lastHit, vadad);
  tank->onCollision(vadad, Vector3(), Vector3(0, 0, 1), nullptr);
  EXPECT_EQ(sensesOf(tank)->hits, 2);
  EXPECT_FALSE(tank->isDead());
}

// A unit meets the machine where the machine stands, as the machine's own test of the pair
// holds it: a machine reaches no unit beyond its own shape, however far ahead it faces or
// however far its step would carry it (the unit's own motion is what both tests sweep).
TEST_F(AnimalContactTest, AStandingMachineMeetsOnlyTheUnitsItTouches) {
  const Vector3 at(2000.0f, 0.0f, 0.0f);
  AnimalVadad* vadad = machine(at);
  ASSERT_TRUE(vadad);
  ASSERT_TRUE(vadad->motion());
  vadad->motion()->d_physical.position = at;
  vadad->motion()->d_physical.heading = Vector3(1.0f, 0.0f, 0.0f);
  CVadadMotion& motion = *vadad->GetVadadBrain()->motion;
  // The point AI units aim at and sense from is the machine's body, not a point ahead of it.
  EXPECT_LT((vadad->getAimPoint() - at).length(), 1.0f);
  struct Case {
    std::uint32_t def;
    Vector3 where;
    float step;  // the machine's motion this step, towards the unit
    bool met;
  };
  const Case cases[] = {
      {0, at + Vector3(30.0f, 0.0f, 0.0f), 0.0f, true},      // a soldier inside the machine's shape
      {0, at + Vector3(600.0f, 0.0f, 0.0f), 0.0f, false},    // one in front, well clear
      {0, at + Vector3(2500.0f, 0.0f, 0.0f), 0.0f, false},   // one far beyond its aim
      {2, at + Vector3(900.0f, 0.0f, 0.0f), 0.0f, false},    // a tank in front, well clear
      {2, at + Vector3(900.0f, 0.0f, 0.0f), 850.0f, false},  // the machine striding at it
      {0, at + Vector3(600.0f, 0.0f, 0.0f), 600.0f, false},
  };
  for (const Case& c : cases) {
    CAnimal* unit = make(c.def, c.where);
    ASSERT_TRUE(unit && unit->d_pCollisionObject);
    motion.OISVelocity = Vector3(c.step, 0.0f, 0.0f);
    unit->onContact(vadad);
    const Vector3 knocked = motion.OISVelocity - Vector3(c.step, 0.0f, 0.0f);
    const bool met = unit->isDead() || sensesOf(unit)->hits > 0;
    EXPECT_EQ(met, c.met) << c.def << " at " << c.where.x << " stepped at by " << c.step;
    if (!c.met) {
      EXPECT_EQ(knocked.lengthSquared(), 0.0f) << "the machine was knocked by a unit " << c.where.x - at.x << " away";
    }
  }
}

TEST_F(AnimalContactTest, RefusedShotsChangeNothing) {
  CAnimal* bloke = make(0);
  CAnimal* tank = make(2);
  ASSERT_TRUE(bloke && tank);
  // An element without a definition may hurt nobody.
  WeaponElement shot;
  Vector3 at;
  shot.d_pCollisionObject = sphere(&at, 50.0f);
  for (CAnimal* unit : {bloke, tank}) {
    const std::int32_t health = unit->d_health;
    unit->onContact(&shot);
    unit->onCollision(&shot, Vector3(), Vector3(0, 0, 1), nullptr);
    EXPECT_EQ(unit->d_health, health);
    EXPECT_EQ(sensesOf(unit)->hits, 0);
    EXPECT_FALSE(unit->d_knockback);
    EXPECT_EQ(unit->motion()->getStatus()->highlightRequest, 0);
  }
  objects->releaseResource(shot.d_pCollisionObject->getResourceHandle());
  shot.d_pCollisionObject = nullptr;
}

TEST_F(AnimalContactTest, HeavyHitsBlowWalkersApartAndLighterOnesLeaveACorpse) {
  struct Case {
    float first, second;
    bool gibbed;
    std::uint32_t sound;  // the last sample asked for, plus one (0: none)
  };
  const Case cases[] = {
      {250.0f, 0.0f, true, CAnimalDefReader::SAMPLE_GIB + 1},    // above 200 while alive
      {200.0f, 0.0f, false, 0},                                   // at the threshold
      {150.0f, 60.0f, true, CAnimalDefReader::SAMPLE_GIB + 1},   // dead, then above 50
      {150.0f, 50.0f, false, 0},                                  // dead, at the threshold
  };
  for (std::uint32_t def : {0u, 1u}) {
    for (const Case& c : cases) {
      crt::srand(7);
      auto* unit = make<CAnimalWalker>(def);
      ASSERT_TRUE(unit);
      unit->takeDamage(c.first, nullptr);
      if (c.second > 0.0f) unit->takeDamage(c.second, nullptr);
      EXPECT_EQ(unit->d_health, 0);
      EXPECT_TRUE(unit->isDead());
      EXPECT_EQ(unit->skipRemovalDelay(), c.gibbed) << def << " " << c.first << " " << c.second;
      EXPECT_EQ(unit->getRemovalDelay(), 5000u);
      if (c.gibbed) {
        EXPECT_EQ(unit->d_lastSound, c.sound);
      }
      EXPECT_FALSE(unit->d_knockback);
    }
  }
  // Without a gib effect the sample still plays but the unit stays whole.
  mgr->d_def.d_animalDef[0].aiDef.d_gibEffectId = -1;
  auto* whole = make<CAnimalWalker>(0);
  whole->takeDamage(250.0f, nullptr);
  EXPECT_FALSE(whole->skipRemovalDelay());
  EXPECT_EQ(whole->d_lastSound, CAnimalDefReader::SAMPLE_GIB + 1u);
  // Machines leave no corpse delay.
  EXPECT_EQ(make(2)->getRemovalDelay(), 0u);
}

TEST_F(AnimalContactTest, DoodlebugsTakeDamageByTheirOwnRules) {
  auto* bug = make<CAnimalDoodlebug>(3);
  auto* other = make<CAnimalDoodlebug>(3);
  CAnimal* bloke = make(0);
  AnimalVadad* vadad = machine(Vector3());
  ASSERT_TRUE(bug && other && bloke && vadad);
  bug->motion()->d_physical.position = Vector3(0.0f, 0.0f, 0.0f);
  const float range = static_cast<float>(bug->getBrain()->getSenses()->d_sightRange);
  CCameraRig& view = getProjData()->getGameLogic()->players[0].cameraRig;

  bug->takeDamage(30.0f, other);
  EXPECT_EQ(bug->d_health, 100);
  view.m_body.setPosition(Vector3(range + 10.0f, 0.0f, 0.0f));
  bug->takeDamage(30.0f, bloke);
  EXPECT_EQ(bug->d_health, 100);
  bug->takeDamage(30.0f, vadad);
  EXPECT_EQ(bug->d_health, 100);
  // Hits without a source deal what they are given, wherever the player is.
  bug->takeDamage(10.0f, nullptr);
  EXPECT_EQ(bug->d_health, 90);
  EXPECT_EQ(bug->d_lastSound, CAnimalDefReader::SAMPLE_PAIN + 1u);
  view.m_body.setPosition(Vector3(range - 10.0f, 0.0f, 0.0f));
  bug->takeDamage(30.0f, vadad);
  EXPECT_EQ(bug->d_health, 60);
  bug->takeDamage(1.0f, bloke);
  EXPECT_EQ(bug->d_health, 0);
  EXPECT_TRUE(bug->isDead());
  EXPECT_EQ(bug->d_lastSound, CAnimalDefReader::SAMPLE_DEATH + 1u);
}

}  // namespace animal_contact_test
