// The sample level's units: the definitions load with the level, the roaming animals and the
// instance script's units stand in the animal manager's lists, the level's step moves them
// once something asks them to move, and a soldier shot dead leaves its corpse fading.
#include "Fenwold/flow/GameLogic.h"
#include "LevelLoadFixture.h"

#include "Effects/CEffectManager.h"
#include "Effects/DynamicMeshParticles.h"
#include "Effects/EffectSort.h"
#include "Effects/ParticleSystem.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AnimalDefReader.h"
#include "ai/WreckMgr.h"
#include "GameObjects/CollisionObject.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/Actuator.h"
#include "ai/Brain.h"
#include "ai/Motion.h"
#include "ai/GenericStaticObject.h"
#include "ai/Spawner.h"
#include "platform/crt/Crt.h"
#include "ai/WorldMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace sample_level_units_test {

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
  // The roaming units' places and the brains' choices are drawn with rand(): the same level
  // whichever tests ran before in this program.
  crt::srand(1);
  ASSERT_TRUE(LoadLevel());
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
  CGlobal* proj = getProjData();
  CAnimalMgr* mgr = proj->peekWorldMgr()->d_pAnimalMgr;
  ASSERT_NE(mgr, nullptr);
  EXPECT_TRUE(mgr->d_enabled);
  EXPECT_EQ(mgr->d_def.d_numTypes, 15);  // the unit kinds and the four players' machine slots
  // The computer-driven walker's slot: its legs and torso animated, no unit of it placed.
  const TAnimalDefSlot& walker = mgr->d_def.d_animalDef[26];
  EXPECT_EQ(walker.typeId, 0x200000Du);
  EXPECT_NE(walker.animGroups[0], nullptr);
  EXPECT_NE(walker.animGroups[1], nullptr);
  EXPECT_TRUE(walker.units.empty());
  // Beside the script's nine units and the tank the carrier drives, the roaming ones: half of
  // each share of the level's twenty, three grazers in the first herd (with the script's
  // grazer in their slot), three civilians and four grazers of the second herd; and the
  // player's machine.
  EXPECT_EQ(mgr->d_def.d_animalDef[0].units.size(), 4u);
  EXPECT_EQ(mgr->d_def.d_animalDef[3].units.size(), 3u);
  EXPECT_EQ(mgr->d_def.d_animalDef[10].units.size(), 4u);
  EXPECT_EQ(mgr->d_def.d_animalDef[9].units.size(), 1u);
  EXPECT_EQ(mgr->countAnimals(), 21);
  EXPECT_EQ(CAnimal::s_numEnemies, 3);  // the raider, the hunter and the glider
  // The herds' grazers share their herd; the civilians roam alone.
  CHerd* firstHerd = nullptr;
  for (std::size_t i = 1; i < mgr->d_def.d_animalDef[0].units.size(); ++i) {
    auto* grazer = dynamic_cast<CAnimal*>(mgr->d_def.d_animalDef[0].units[i]);
    ASSERT_TRUE(grazer && grazer->d_pMyHerd);
    if (!firstHerd) firstHerd = grazer->d_pMyHerd;
    EXPECT_EQ(grazer->d_pMyHerd, firstHerd);
  }
  for (CGameObject* unit : mgr->d_def.d_animalDef[10].units) {
    auto* grazer = dynamic_cast<CAnimal*>(unit);
    ASSERT_TRUE(grazer && grazer->d_pMyHerd);
    EXPECT_NE(grazer->d_pMyHerd, firstHerd);
  }
  for (CGameObject* unit : mgr->d_def.d_animalDef[3].units) {
    auto* civilian = dynamic_cast<CAnimal*>(unit);
    ASSERT_TRUE(civilian);
    EXPECT_EQ(civilian->d_pMyHerd, nullptr);
  }

  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  const struct {
    const char* name;
    std::uint32_t slot;
    std::uint32_t type;
  } placed[] = {{"vale grazer", 0, ANIMAL_STEG},
                {"vale tank", 2, 0x2000006},
                {"vale guard", 5, 0x2000001},
                {"vale raider", 1, 0x2000004},
                {"vale hunter", 6, 0x2000005},
                {"vale sentry", 5, 0x2000001},
                {"vale escort", 7, 0x2000006},
                {"vale gunship", 8, 0x2000008},
                {"vale glider", 4, 0x2000009}};
  for (const auto& p : placed) {
    CAnimal* unit = unitNamed(objects, p.name);
    ASSERT_NE(unit, nullptr) << p.name;
    EXPECT_EQ(unit->GetType(), p.type) << p.name;
    EXPECT_TRUE(listed(mgr, p.slot, unit)) << p.name;
    EXPECT_NE(unit->motion(), nullptr) << p.name;
  }
  EXPECT_GE(unitNamed(objects, "vale grazer")->d_pathIdx, 0);
  EXPECT_GE(unitNamed(objects, "vale hunter")->d_pathIdx, 0);
  EXPECT_NE(unitNamed(objects, "vale hunter")->d_pathIdx, unitNamed(objects, "vale grazer")->d_pathIdx);
  // The tank collides by its model's shapes, which ride on its body; the walkers by a sphere.
  CCollisionObject* tankShape = unitNamed(objects, "vale tank")->d_pCollisionObject;
  ASSERT_NE(tankShape, nullptr);
  EXPECT_EQ(tankShape->getType(), CCollisionObject::COLLISION_SIMPLEHIERARCHY);
  EXPECT_EQ(tankShape->getPositionPointer(), &unitNamed(objects, "vale tank")->motion()->d_physical.position);
  ASSERT_NE(unitNamed(objects, "vale guard")->d_pCollisionObject, nullptr);
  EXPECT_EQ(unitNamed(objects, "vale guard")->d_pCollisionObject->getType(), CCollisionObject::COLLISION_SPHERE);

  // The tank ordered east and the guard knocked back by a blast: the level's steps carry
  // both on.
  CAnimal* tank = unitNamed(objects, "vale tank");
  CAnimal* guard = unitNamed(objects, "vale guard");
  Vector3 tankBefore, guardBefore;
  ASSERT_TRUE(tank->GetCurrentPosition(tankBefore));
  ASSERT_TRUE(guard->GetCurrentPosition(guardBefore));
  // The order goes through its actuator: a body steered by hand is steered again by the
  // actuator's own order (standing, turned to the bunker above it) in the same step.
  ASSERT_NE(tank->getBrain(), nullptr);
  auto* tankActuator = dynamic_cast<CActuator*>(tank->getBrain()->d_pActuator);
  ASSERT_NE(tankActuator, nullptr);
  tankActuator->moveTo(Vector3(1.0f, 0.0f, 0.0f), 2000, 0);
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

  // The components: a gun bunker with its turret, a re-energiser for the players, and a
  // carrier driving its tank along the patrol path with a spawner riding on it.
  auto* bunker = CGenericStaticObject::from(objects->findInNameTable("vale bunker"));
  auto* reenergiser = CGenericStaticObject::from(objects->findInNameTable("vale reenergiser"));
  auto* carrier = CGenericStaticObject::from(objects->findInNameTable("vale carrier"));
  auto* spawner = dynamic_cast<CSpawner*>(objects->findInNameTable("vale carrier spawner"));
  ASSERT_TRUE(bunker);
  ASSERT_TRUE(reenergiser);
  ASSERT_TRUE(carrier);
  ASSERT_TRUE(spawner);
  EXPECT_TRUE(bunker->d_pTurretController && bunker->d_pWeapons && bunker->getBrain());
  EXPECT_EQ(reenergiser->d_kind, CGenericStaticObject::KIND_REENERGISER);
  EXPECT_TRUE(reenergiser->regeneratesTeam(3));
  ASSERT_TRUE(carrier->getVehicle());
  EXPECT_GE(carrier->d_routeIdx, 0);
  EXPECT_EQ(spawner->getParentComponent(), carrier);
  EXPECT_EQ(spawner->d_totalResources, 2);
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

// The level's units think: the walkers wear their flip animations, and over a few seconds of
// logic steps the brains switch on, the walkers (the roaming herd among them) walk by their
// animations and the vehicles drive, and nothing reports a failure.
TEST_F(LevelLoadTest, SampleLevelUnitsThinkAndWalkByTheirAnimations) {
  AssertCapture asserts;
  crt::srand(1);  // the roaming units' places are drawn with rand()
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  CAnimalMgr* mgr = proj->peekWorldMgr()->d_pAnimalMgr;
  ASSERT_NE(mgr, nullptr);
  for (std::uint32_t slot : {0u, 1u, 3u, 5u, 10u}) {
    ASSERT_NE(mgr->getAnimGroupByDef(slot), nullptr) << slot;
    for (CGameObject* unit : mgr->d_def.d_animalDef[slot].units) {
      auto* animal = dynamic_cast<CAnimal*>(unit);
      ASSERT_TRUE(animal && animal->motion()) << slot;
      EXPECT_NE(animal->motion()->d_pAnimInstance, nullptr) << slot;
    }
  }
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  // By handle: a unit may be shot and removed on the way.
  struct Start {
    std::uint32_t handle;
    Vector3 at;
  };
  std::vector<Start> starts;
  for (const TAnimalDefSlot& slot : mgr->d_def.d_animalDef)
    for (CGameObject* unit : slot.units) {
      auto* animal = dynamic_cast<CAnimal*>(unit);
      Vector3 at;
      if (animal && animal->GetCurrentPosition(at)) starts.push_back({animal->getResourceHandle(), at});
    }
  int walkedByAnimation = 0;
  std::map<std::uint32_t, int> walkedBySlot;
  for (int step = 0; step < 300; ++step) {
    proj->advanceGameTime();
    objects->update();
    for (const TAnimalDefSlot& slot : mgr->d_def.d_animalDef)
      for (CGameObject* unit : slot.units) {
        auto* animal = dynamic_cast<CAnimal*>(unit);
        CAnimInstance* look = animal && animal->motion() ? animal->motion()->d_pAnimInstance : nullptr;
        if (!look) continue;
        const std::int32_t id = look->getAnimationParam().currentAnimId;
        const bool walks = (id == 0 || id == 1) && animal->motion()->d_physical.currentSpeed > 0.0f;
        walkedByAnimation += walks;
        walkedBySlot[slot.index] += walks;
      }
  }
  EXPECT_GT(walkedByAnimation, 0);
  // The roaming ones too: the second herd's grazers (only roaming units stand in its slot).
  EXPECT_GT(walkedBySlot[10], 0);
  EXPECT_GT(CAnimalMgr::s_numActiveBrains, 0);
  int moved = 0;
  for (Start& start : starts) {
    CResource* resource = nullptr;
    auto* unit = objects->acquireResource(start.handle, &resource) ? dynamic_cast<CAnimal*>(resource) : nullptr;
    Vector3 now;
    if (unit && unit->GetCurrentPosition(now) && (now - start.at).length() > 50.0f) ++moved;
  }
  EXPECT_GE(moved, 5);
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace

namespace {

// The fading-corpse effects alive in the effect manager: particle systems of model pieces.
std::vector<DynamicMeshParticles*> fadingCorpses() {
  std::vector<DynamicMeshParticles*> found;
  if (!pTheEffectManager) return found;
  const EffectSortEntry* entries = pTheEffectManager->GetSortArray();
  for (std::uint32_t i = 0; i < pTheEffectManager->GetLiveEffectCount(); ++i) {
    auto* system = dynamic_cast<ParticleSystem*>(entries[i].effect);
    auto* pieces = system ? dynamic_cast<DynamicMeshParticles*>(system->GetParticles()) : nullptr;
    if (pieces) found.push_back(pieces);
  }
  return found;
}

// A soldier shot dead (not blown apart) lies still for its corpse delay, then goes and leaves
// its corpse model fading where it lay, once.
TEST_F(LevelLoadTest, AShotSoldierLeavesItsCorpseModelFading) {
  AssertCapture asserts;
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  CAnimal* guard = unitNamed(objects, "vale guard");
  ASSERT_NE(guard, nullptr);
  const std::uint32_t corpseId = guard->d_pDef->aiDef.d_corpseWreckId;
  ASSERT_LT(corpseId, CWreckMgr::Instance()->getNumCorpseTypes()) << "the soldier's corpsemodelfile";
  auto* models = dynamic_cast<CModelObjectResourceManager*>(
      objects->getResourceManager(CModelObjectResourceManager::MANAGER_ID));
  ASSERT_NE(models, nullptr);
  CModel* corpseModel = models->getModel(CWreckMgr::Instance()->getCorpseType(corpseId));
  ASSERT_NE(corpseModel, nullptr);
  EXPECT_TRUE(fadingCorpses().empty());

  const std::uint32_t handle = guard->getResourceHandle();
  guard->takeDamage(150.0f, nullptr);  // above its health, below the gibbing threshold
  ASSERT_TRUE(guard->isDead());
  bool gone = false;
  for (int step = 0; step < 600 && !gone; ++step) {
    proj->advanceGameTime();
    objects->update();
    CResource* resource = nullptr;
    std::uint32_t h = handle;
    gone = !objects->acquireResource(h, &resource) || !resource;
  }
  ASSERT_TRUE(gone) << "the body is removed after its corpse delay";
  const std::vector<DynamicMeshParticles*> corpses = fadingCorpses();
  ASSERT_EQ(corpses.size(), 1u);
  ASSERT_NE(corpses[0]->GetInstance(0), nullptr) << "the corpse effect draws a model";
  EXPECT_EQ(corpses[0]->GetInstance(0)->GetModel(), corpseModel);
  // It fades once and is gone, not born again.
  for (int step = 0; step < 400 && !fadingCorpses().empty(); ++step) pTheEffectManager->Update();
  EXPECT_TRUE(fadingCorpses().empty());
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

}  // namespace

}  // namespace sample_level_units_test
