// Pickups: where they stand and how they are drawn turning (against numpy), collection by the player
// machine alone, the respawn of weapon pickups, ammo pickups and their rotating models, the
// collision object a model gives, the looping animation, and refusals that leave the level
// going.
#include "PickupWreckFixture.h"

#include "GameObjects/CollisionSimpleHierarchy.h"
#include "Fenwold/flow/GameLogic.h"
#include "ai/AnimalMgr.h"
#include "animation/ModelAnim.h"
#include "utility/blockFile.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace pickup_wreck::pickup_test {
namespace {

class PickupTest : public Level {
 protected:
  // The handle of a destroyed object that leaves an ammo pickup.
  static constexpr std::uint32_t OWNER_HANDLE = 0x04000007;

  void SetUp() override {
    Level::SetUp();
    if (!live) return;
    rules = getMultiplayerInfo();
  }
  // Types made from the writer's models; their order is the types' order.
  void addTypes(std::initializer_list<const char*> modelFiles, const char* anim = "") {
    for (const char* file : modelFiles) ASSERT_TRUE(rules->addPickupType(file, anim, "weapon")) << file;
  }

  // A machine of the object manager seated as the player's machine, so the rules can hand it
  // a pickup's weapon; the object manager deletes it.
  Machine& seat(std::uint32_t player) {
    if (!seats) {
      seats = new CTestResourceManager(0x02000000, 8, false);
      seats->addKind("vadad", 2, [](std::uint32_t) -> CResource* { return new Machine; });
      EXPECT_TRUE(objects->registerResourceManager(seats));
    }
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    EXPECT_TRUE(objects->instantiateByTypeId(0x02000000, AnimalVadad::TYPE_ID, &handle) &&
                objects->acquireResource(handle, &r));
    auto* machine = static_cast<Machine*>(r);
    machine->brain()->d_playerIndex = static_cast<std::int32_t>(player);
    CGameLogic* game = getProjData()->getGameLogic();
    game->numPlayers = CGameLogic::MAX_PLAYERS;
    game->players[player].vadadHandle = handle;
    return *machine;
  }

  CMultiplayerInfo* rules = nullptr;
  CTestResourceManager* seats = nullptr;
};

// Reads the oracle's output lines.
std::vector<std::string> oracle(const std::string& arguments) {
  std::vector<std::string> lines;
#if defined(QUARNEL_NUMPY_PYTHON) && defined(QUARNEL_PICKUP_WRECK_ORACLE)
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_PICKUP_WRECK_ORACLE + " " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char line[256];
  while (std::fgets(line, sizeof line, pipe)) lines.emplace_back(line);
  pclose(pipe);
#else
  (void)arguments;
#endif
  return lines;
}

TEST_F(PickupTest, AWeaponPickupStandsAHundredAboveTheGroundAndIsDrawnTurningWithTheGameTime) {
  addTypes({GEM});
  ground.height = 40.0f;
  const Vector3 point(500.0f, -200.0f, 0.0f);
  Vector3 record = point;
  Matrix3x3 orientation;
  std::uint32_t handle = 0;
  ASSERT_TRUE(objects->createObjectOfTypeWithHandle(&handle, CPickup::TYPE_ID, 0, 0u, &record, &orientation));
  CPickup* pickup = object<CPickup>(handle);
  ASSERT_NE(pickup, nullptr);
  // The caller's record is left as it was: pickup points keep their height.
  EXPECT_EQ(record.z, 0.0f);
  Vector3 at;
  ASSERT_TRUE(pickup->GetCurrentPosition(at));
  EXPECT_EQ(at.x, 500.0f);
  EXPECT_EQ(at.y, -200.0f);
  EXPECT_EQ(at.z, 140.0f);
  EXPECT_EQ(pickup->d_team, 2);
  EXPECT_TRUE(pickup->d_enabled && pickup->d_collisionFlags.d_collidable && pickup->d_collisionFlags.d_alwaysMoving);
  EXPECT_EQ(pickup->getPassThru(), CGameObject::PENETRABLE_YES);
  EXPECT_FALSE(pickup->isMovable());
  EXPECT_FALSE(pickup->getShowEnergyBar());

  const std::vector<std::uint32_t> times = {0, 250, 500, 1000, 1999, 123456, 3600000};
  std::string arguments = "spin 0.5";
  for (std::uint32_t t : times) arguments += " " + std::to_string(t);
  const std::vector<std::string> expected = oracle(arguments);
  if (expected.size() != times.size()) GTEST_SKIP() << "no numpy for the turn's reference";
  for (std::size_t i = 0; i < times.size(); ++i) {
    SCOPED_TRACE(times[i]);
    getProjData()->setTime(times[i]);
    const auto draws = drawsOf(*pickup, Vector3(0.0f, -200.0f, 140.0f));
    ASSERT_FALSE(draws.empty());
    float c = 0.0f, s = 0.0f;
    std::istringstream(expected[i]) >> c >> s;
    // The turn is only drawn: the pickup keeps the orientation it was placed with, so the
    // world is the same whether a pass draws it or not.
    const Matrix3x3* placed = nullptr;
    ASSERT_TRUE(pickup->getOrientation(&placed));
    for (int k = 0; k < 9; ++k) EXPECT_EQ(placed->M[k], orientation.M[k]) << k;
    // The world matrix the device drew with: the turn and the place.
    const D3DMATRIX& w = draws.front().state.world;
    EXPECT_NEAR(w._11, c, 1e-6f);
    EXPECT_NEAR(w._12, -s, 1e-6f);
    EXPECT_NEAR(w._21, s, 1e-6f);
    EXPECT_EQ(w._41, 500.0f);
    EXPECT_EQ(w._42, -200.0f);
    EXPECT_EQ(w._43, 140.0f);
  }
  EXPECT_TRUE(reports().empty());
}

TEST_F(PickupTest, AMachineTakesTheWeaponOnceAndAgainAfterTheRespawnTime) {
  addTypes({BALL, GEM});
  rules->d_pickupRespawnTime = 300;
  CPickup* pickup = weaponPickup(1, Vector3(0.0f, 0.0f, 0.0f));
  ASSERT_NE(pickup, nullptr);
  Machine& machine = seat(3);
  machine.position = Vector3(0.0f, 0.0f, 100.0f);  // inside the gem's sphere of 30

  pickup->onContact(&machine);
  ASSERT_EQ(machine.pickupsGiven().size(), 1u);
  EXPECT_STREQ(machine.pickupsGiven()[0].pickup.modelName, rules->getPickupType(1)->modelName);
  EXPECT_FALSE(machine.pickupsGiven()[0].isPlaneWeapon);
  EXPECT_FALSE(pickup->isAvailable());
  // Away: untouchable and not drawn.
  pickup->onContact(&machine);
  pickup->onCollision(&machine, Vector3(), Vector3(), nullptr);
  EXPECT_EQ(machine.pickupsGiven().size(), 1u);
  EXPECT_TRUE(drawsOf(*pickup, Vector3(-500.0f, 0.0f, 100.0f)).empty());

  const struct {
    std::uint32_t stepMs;
    bool availableAfter;
  } steps[] = {{100, false}, {199, false}, {1, true}};
  for (const auto& step : steps) {
    pickup->update(step.stepMs);
    EXPECT_EQ(pickup->isAvailable(), step.availableAfter) << step.stepMs;
  }
  EXPECT_FALSE(drawsOf(*pickup, Vector3(-500.0f, 0.0f, 100.0f)).empty());
  pickup->onContact(&machine);
  EXPECT_EQ(machine.pickupsGiven().size(), 2u);
  // A weapon pickup stays in the level.
  objects->update();
  EXPECT_NE(object<CPickup>(pickup->getResourceHandle()), nullptr);
}

TEST_F(PickupTest, AnAmmoPickupRefillsHalfOnceAndGoesButAFullMachineWalksThrough) {
  addTypes({GEM});
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full);
    Unit owner(0x04000000);
    owner.setResourceHandle(OWNER_HANDLE);
    owner.position = Vector3(10.0f, 20.0f, 0.0f);
    owner.d_team = 1;
    ASSERT_TRUE(CAnimalMgr::spawnAmmoPickup(&owner));
    std::uint32_t handle = 0;
    ASSERT_TRUE(objects->findHandleByName("sp-ammo pickup", &handle));
    CPickup* pickup = object<CPickup>(handle);
    ASSERT_NE(pickup, nullptr);
    EXPECT_TRUE(pickup->isAmmoPickup());
    EXPECT_EQ(pickup->d_ownerHandle, OWNER_HANDLE);
    EXPECT_EQ(pickup->d_team, 2);  // whoever left it, anyone may take it
    Machine machine;
    machine.weapons()->weaponsFull = full;
    machine.position = Vector3(10.0f, 20.0f, 100.0f);
    pickup->onContact(&machine);
    pickup->onCollision(&machine, Vector3(), Vector3(), nullptr);
    EXPECT_TRUE(machine.pickupsGiven().empty());
    objects->update();
    if (full) {
      EXPECT_TRUE(machine.weapons()->ammoAdded.empty());
      EXPECT_TRUE(pickup->isAvailable());
      EXPECT_EQ(object<CPickup>(handle), pickup);
      objects->queueDelete(pickup);
      objects->update();
    } else {
      EXPECT_EQ(machine.weapons()->ammoAdded, std::vector<float>{0.5f});
      EXPECT_EQ(object<CPickup>(handle), nullptr);
    }
  }
  EXPECT_EQ(liveObjects(), 0u);
}

TEST_F(PickupTest, OnlyThePlayerMachineCollectsPickups) {
  addTypes({GEM});
  rules->d_pickupRespawnTime = 300;
  Machine& machine = seat(0);
  for (const std::uint32_t type : {ANIMAL_STEG, ANIMAL_BLOKE_ISC, ANIMAL_BLOKE_EF, ANIMAL_LANDVEHICLE_EF,
                                   ANIMAL_LANDVEHICLE_ISC, WEAPON_ELEMENT, CGameCamera::TYPE_ID}) {
    SCOPED_TRACE(type);
    CPickup* pickup = weaponPickup(0, Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(pickup, nullptr);
    Unit unit(type);
    unit.position = Vector3(0.0f, 0.0f, 100.0f);
    pickup->onContact(&unit);
    pickup->onCollision(&unit, Vector3(), Vector3(), nullptr);
    EXPECT_TRUE(pickup->isAvailable());
    EXPECT_TRUE(unit.collisions.empty());
    objects->queueDelete(pickup);
    objects->update();
  }
  EXPECT_TRUE(machine.pickupsGiven().empty());
  // The machine out of reach is not given it by a contact, but a collision needs no test.
  CPickup* pickup = weaponPickup(0, Vector3(0.0f, 0.0f, 0.0f));
  machine.position = Vector3(0.0f, 0.0f, 500.0f);
  pickup->onContact(&machine);
  EXPECT_TRUE(machine.pickupsGiven().empty());
  pickup->onCollision(&machine, Vector3(), Vector3(), nullptr);
  EXPECT_EQ(machine.pickupsGiven().size(), 1u);
}

TEST_F(PickupTest, AmmoPickupsShowTheTypesInTurnStartingWithTheSecond) {
  addTypes({GEM, BALL, HULK});
  std::vector<std::uint32_t> shown, modelsShown;
  for (int i = 0; i < 5; ++i) {
    Unit owner(0x04000000);
    owner.setResourceHandle(OWNER_HANDLE);
    ASSERT_TRUE(CAnimalMgr::spawnAmmoPickup(&owner));
    std::uint32_t handle = 0;
    ASSERT_TRUE(objects->findHandleByName("sp-ammo pickup", &handle));
    CPickup* pickup = object<CPickup>(handle);
    shown.push_back(pickup->d_pickupType);
    modelsShown.push_back(pickup->d_modelTypeId);
    objects->queueDelete(pickup);
    objects->update();
  }
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{1, 2, 0, 1, 2}));
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(modelsShown[i], rules->d_pickupData[shown[i]].modelTypeId);
}

TEST_F(PickupTest, TheModelGivesTheCollisionObjectAndFollowsIt) {
  addTypes({GEM, BALL, EMPTY});
  const struct {
    std::uint32_t type;
    std::uint32_t collisionType;
    float radius;  // of the hierarchy's root, or of the sphere
  } cases[] = {
      {0, CCollisionObject::COLLISION_SIMPLEHIERARCHY, 30.0f},  // the model's own chunk
      {1, CCollisionObject::COLLISION_SIMPLEHIERARCHY, -1.0f},  // the bounding sphere as the root
      {2, CCollisionObject::COLLISION_SPHERE, -1.0f},           // nothing to build from
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CPickup* pickup = weaponPickup(c.type, Vector3(100.0f, 0.0f, 0.0f));
    ASSERT_NE(pickup, nullptr);
    CCollisionObject* shape = pickup->d_pCollisionObject;
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getType(), c.collisionType);
    float radius = 0.0f;
    ASSERT_TRUE(shape->getBoundingRadius(&radius));
    EXPECT_EQ(radius, c.radius >= 0.0f ? c.radius : pickup->d_pModelInst->GetModel()->radius);
    EXPECT_EQ(shape->getPositionPointer(), &pickup->d_pModelInst->transform.translation);
    objects->queueDelete(pickup);
    objects->update();
  }
  // Every shape and model instance went back with its pickup.
  EXPECT_EQ(collision->getNumCollisionObjects() + collision->getNumCollisionSpheres(), 0u);
  EXPECT_EQ(models->getNumInstances(), 0u);
  EXPECT_TRUE(reports().empty());
}

TEST_F(PickupTest, TheTypesAnimationLoopsWhileThePickupIsThere) {
  ASSERT_TRUE(rules->addPickupType(GEM, GEM_TURN, "weapon"));
  ASSERT_TRUE(rules->addPickupType(STRANGE, GEM_TURN, "weapon"));
  CPickup* pickup = weaponPickup(0, Vector3(0.0f, 0.0f, 0.0f));
  ASSERT_NE(pickup, nullptr);
  ASSERT_NE(pickup->d_pAnim, nullptr);
  EXPECT_EQ(pickup->d_pAnim->loopMode, 1u);
  ASSERT_NE(pickup->d_pModelInst->animNodes, nullptr);
  const Matrix3x3& arm = pickup->d_pModelInst->animNodes[1].rotation;
  // A quarter of a second turns the arm a quarter turn; 1.25 s later (looping) the same again.
  for (const std::uint32_t step : {250u, 1000u}) {
    EXPECT_FALSE(pickup->animate(step));
    EXPECT_NEAR(arm.M[0], 0.0f, 1e-5f) << step;
    EXPECT_NEAR(std::fabs(arm.M[1]), 1.0f, 1e-5f) << step;
  }
  // Collected, it stands still until it is back.
  Machine machine;
  machine.position = Vector3(0.0f, 0.0f, 100.0f);
  pickup->onContact(&machine);
  const Matrix3x3 before = arm;
  pickup->animate(250);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(arm.M[k], before.M[k]);

  // A class without the animation's nodes: reported, the pickup has no animation.
  CPickup* strange = weaponPickup(1, Vector3(0.0f, 0.0f, 0.0f));
  ASSERT_NE(strange, nullptr);
  EXPECT_EQ(strange->d_pAnim, nullptr);
  EXPECT_TRUE(asserts->sawMessage("Failed to attach anim to pickup model"));
}

TEST_F(PickupTest, APickupThatCannotBeMadeIsRefusedAndTheLevelGoesOn) {
  addTypes({GEM});
  const std::uint32_t before = liveObjects();
  // No model to instantiate.
  rules->d_pickupData[0].modelTypeId = 0x830001FF;
  EXPECT_EQ(weaponPickup(0, Vector3()), nullptr);
  EXPECT_TRUE(asserts->sawMessage("Failed to instantiate model"));
  rules->d_pickupData[0].modelTypeId = 0x83000000;
  // A type the level does not have.
  EXPECT_EQ(weaponPickup(5, Vector3()), nullptr);
  EXPECT_TRUE(asserts->sawExpression("type < d_numPickupTypes"));
  // An ammo pickup in a level without types.
  rules->d_numPickupTypes = 0;
  Unit owner(0x04000000);
  owner.setResourceHandle(OWNER_HANDLE);
  EXPECT_FALSE(CAnimalMgr::spawnAmmoPickup(&owner));
  EXPECT_TRUE(asserts->sawMessage("trying to add ammo pickup but level has no pickup types?"));
  EXPECT_EQ(liveObjects(), before);
  EXPECT_EQ(models->getNumInstances(), 0u);
  // The level goes on: the next pickup is made.
  rules->d_numPickupTypes = 1;
  EXPECT_NE(weaponPickup(0, Vector3()), nullptr);
}

TEST_F(PickupTest, PickupPointsDealTheTypesInTurn) {
  addTypes({GEM, BALL});
  CBlock points("class_Weapon_pickup_point");
  for (int i = 0; i < 3; ++i) {
    auto* point = new CBlock(("point" + std::to_string(i)).c_str());
    point->addVector("Position", Vector3(100.0f * static_cast<float>(i), 0.0f, 0.0f));
    points.addParameter(point);
  }
  ASSERT_TRUE(rules->LoadPickupPoints(&points));
  std::vector<std::uint32_t> types;
  std::vector<float> heights;
  for (std::uint32_t i = 0; i < CSampleObjectResourceManager::MAX_SAMPLE_OBJECTS; ++i) {
    auto* pickup = object<CPickup>(CSampleObjectResourceManager::MANAGER_ID | i);
    if (!pickup) continue;
    types.push_back(pickup->d_pickupType);
    Vector3 at;
    pickup->GetCurrentPosition(at);
    heights.push_back(at.z);
  }
  EXPECT_EQ(types, (std::vector<std::uint32_t>{0, 1, 0}));
  EXPECT_EQ(heights, (std::vector<float>{100.0f, 100.0f, 100.0f}));
}

}  // namespace
}  // namespace pickup_wreck::pickup_test
