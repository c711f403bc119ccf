// The sample level's units: the definitions load with the level, the roaming animals and the
// instance script's units stand in the animal manager's lists, and the level's step moves
// them once something asks them to move.
#include "Fenwold/GameLogic.h"
#include "LevelLoadFixture.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/Motion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testing_support::AssertCapture;

CAnimal* unitNamed(CGameObjectManager* objects, const char* name) {
  return dynamic_cast<CAnimal*>(objects->findInNameTable(name));
}

bool listed(CAnimalMgr* mgr, std::uint32_t slot, CAnimal* unit) {
  const auto& units = mgr->d_def.d_animalDef[slot].units;
  return std::find(units.begin(), units.end(), unit) != units.end();
}

TEST_F(LevelLoadTest, SampleLevelLoadsItsUnitDefinitionsAndPlacesItsUnits) {
  AssertCapture asserts;
  ASSERT_TRUE(LoadLevel());
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
  CGlobal* proj = getProjData();
  CAnimalMgr* mgr = proj->peekWorldMgr()->d_pAnimalMgr;
  ASSERT_NE(mgr, nullptr);
  EXPECT_TRUE(mgr->d_enabled);
  EXPECT_EQ(mgr->d_def.d_numTypes, 7);  // the unit kinds and the player machine's slot
  // Six roaming animals, half grazers in a herd and half civilians, beside the script's four,
  // and the player's machine in its own slot.
  EXPECT_EQ(mgr->d_def.d_animalDef[0].units.size(), 4u);
  EXPECT_EQ(mgr->d_def.d_animalDef[3].units.size(), 3u);
  EXPECT_EQ(mgr->d_def.d_animalDef[9].units.size(), 1u);
  EXPECT_EQ(mgr->countAnimals(), 11);
  EXPECT_EQ(CAnimal::s_numEnemies, 1);

  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  const struct {
    const char* name;
    std::uint32_t slot;
    std::uint32_t type;
  } placed[] = {{"vale grazer", 0, ANIMAL_STEG},
                {"vale tank", 2, 0x2000006},
                {"vale guard", 5, 0x2000001},
                {"vale raider", 1, 0x2000004}};
  for (const auto& p : placed) {
    CAnimal* unit = unitNamed(objects, p.name);
    ASSERT_NE(unit, nullptr) << p.name;
    EXPECT_EQ(unit->GetType(), p.type) << p.name;
    EXPECT_TRUE(listed(mgr, p.slot, unit)) << p.name;
    EXPECT_NE(unit->motion(), nullptr) << p.name;
  }
  EXPECT_GE(unitNamed(objects, "vale grazer")->d_pathIdx, 0);
  // The tank collides by its model's shapes, which ride on its body; the walkers by a sphere.
  CCollisionObject* tankShape = unitNamed(objects, "vale tank")->d_pCollisionObject;
  ASSERT_NE(tankShape, nullptr);
  EXPECT_EQ(tankShape->getType(), CCollisionObject::COLLISION_SIMPLEHIERARCHY);
  EXPECT_EQ(tankShape->getPositionPointer(), &unitNamed(objects, "vale tank")->motion()->d_physical.position);
  ASSERT_NE(unitNamed(objects, "vale guard")->d_pCollisionObject, nullptr);
  EXPECT_EQ(unitNamed(objects, "vale guard")->d_pCollisionObject->getType(), CCollisionObject::COLLISION_SPHERE);

  // The tank steered east, as its actuator will, and the guard knocked back by a
  // blast: the level's steps carry both on.
  CAnimal* tank = unitNamed(objects, "vale tank");
  CAnimal* guard = unitNamed(objects, "vale guard");
  Vector3 tankBefore, guardBefore;
  ASSERT_TRUE(tank->GetCurrentPosition(tankBefore));
  ASSERT_TRUE(guard->GetCurrentPosition(guardBefore));
  tank->motion()->steer(Vector3(1.0f, 0.0f, 0.0f), 20.0f);
  float push[3] = {0.0f, 8.0f, 0.0f};
  guard->addVelocity(push);
  for (int step = 0; step < 30; ++step) {
    proj->advanceGameTime();
    objects->update();
  }
  Vector3 tankAfter, guardAfter;
  ASSERT_TRUE(tank->GetCurrentPosition(tankAfter));
  ASSERT_TRUE(guard->GetCurrentPosition(guardAfter));
  EXPECT_GT((tankAfter - tankBefore).length(), 10.0f);
  EXPECT_GT(guardAfter.y - guardBefore.y, 10.0f);
  Vector3 shapeAt;
  ASSERT_TRUE(tankShape->getPosition(&shapeAt));
  EXPECT_LT((shapeAt - tankAfter).length(), 1e-3f);
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace
