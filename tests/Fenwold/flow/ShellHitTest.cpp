// One shell, one hit: an autocannon shell (the sample data's) fired at the sample level's
// field gun from 400 units off, through the in-game frame. The gun loses health in one step
// of the shell's flight, the step in which it reaches the gun's shape; its explosion may hurt
// after that, as explosions do.
#include "GameObjects/CollisionObject.h"
#include "InGameLevelFixture.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/GenericStaticObject.h"
#include "ai/WorldMgr.h"
#include "weapons/ElementDrawData.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"
#include "weapons/WeaponsCreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace shell_hit_test {

namespace {

// Everything else that fights or spawns in the level: held, so that only the test's shell
// reaches the gun.
const char* const HELD[] = {"vale bunker", "vale escort", "vale glider",  "vale grazer",
                            "vale guard",  "vale gunship", "vale hunter", "vale raider",
                            "vale sentry", "vale tank",    "vale carrier", "vale walker spawner",
                            "vale carrier spawner"};

class ShellHitTest : public InGameLevelTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(loadForPlay());
  }
  void TearDown() override {
    if (weapon) {
      weapon->~Weapon();
      freeWeapon(weapon);
    }
    InGameLevelTest::TearDown();
  }
  void holdAllBut(CGameObject* kept) {
    for (const char* name : HELD)
      if (CGameObject* object = objects->findInNameTable(name); object && object != kept) object->d_enabled = false;
    for (const TAnimalDefSlot& slot : proj->peekWorldMgr()->d_pAnimalMgr->d_def.d_animalDef)
      for (CGameObject* unit : slot.units)
        if (unit != machine && unit != kept) unit->d_enabled = false;
  }
  // The live elements fired by the machine.
  std::vector<WeaponElement*> shells() {
    std::vector<WeaponElement*> found;
    for (LList* list : {objects->activeObjects, objects->partialObjects, objects->updateLastObjects})
      for (LListElement* e = list ? list->pHead : nullptr; e; e = e->next)
        if (auto* shell = dynamic_cast<WeaponElement*>(static_cast<CGameObject*>(e->pData));
            shell && shell->d_ownerHandle == machine->getResourceHandle() && shell->getDrawData())
          found.push_back(shell);
    return found;
  }

  Weapon* weapon = nullptr;
};

TEST_F(ShellHitTest, AnAutocannonShellHitsTheGunOnceWhereItReachesIt) {
  for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(frame());
  auto* gun = CGenericStaticObject::from(objects->findInNameTable("vale gun"));
  ASSERT_NE(gun, nullptr);
  ASSERT_TRUE(gun->d_pModelInst && gun->d_pModelInst->GetModel());
  holdAllBut(gun);
  weapon = createAIWeapon("data\\weapons\\autocannon.txt", 1, machine->getResourceHandle());
  ASSERT_NE(weapon, nullptr);
  weapon->infiniteAmmo = 1;
  weapon->setElementAccuracy(1.0f, 0);

  // At the middle of the gun's model, level, from 400 units off on the valley's side (the
  // hillside behind the gun rises above it).
  CModelInst* model = gun->d_pModelInst;
  Vector3 target =
      model->transform.translation + model->transform.rotation.transformRowVector(model->GetModel()->centre);
  const Vector3 launch = target + Vector3(400.0f, 0.0f, 0.0f);
  const std::int32_t healthBefore = gun->d_health;
  ASSERT_GT(healthBefore, 0);
  ASSERT_TRUE(weapon->fireAtObject(launch, target, 0.0f, 0, gun->getResourceHandle(), nullptr));
  weapon->update(STEP_MS);

  WeaponElement* shell = nullptr;
  std::uint32_t shellHandle = 0;
  // The gun's shape, as far as the shell can tell: its bounding sphere.
  Vector3 centre;
  float radius = 0.0f;
  ASSERT_TRUE(gun->d_pCollisionObject && gun->d_pCollisionObject->getCentre(&centre) &&
              gun->d_pCollisionObject->getBoundingRadius(&radius));
  int hitsInFlight = 0;
  float firstHitFrom = -1.0f;  // how far the shell was from the gun's shape, the step it hit
  for (int step = 0; step < 90; ++step) {
    if (!shell) {
      const std::vector<WeaponElement*> fired = shells();
      if (!fired.empty()) {
        ASSERT_EQ(fired.size(), 1u) << "one trigger, one shell";
        shell = fired.front();
        shellHandle = shell->getResourceHandle();
      }
    }
    CResource* resource = nullptr;
    const bool live = shell && objects->acquireResource(shellHandle, &resource) && resource == shell;
    const bool inFlight = live && !shell->getDrawData()->expired;
    const Vector3 from = live ? shell->getDrawData()->position : Vector3();
    const std::int32_t health = gun->d_health;
    ASSERT_NO_FATAL_FAILURE(frame());
    if (gun->d_health < health && inFlight) {
      ++hitsInFlight;
      if (firstHitFrom < 0.0f) firstHitFrom = (centre - from).length() - radius;
    }
    if (shell && !(objects->acquireResource(shellHandle, &resource) && resource == shell)) break;
  }
  ASSERT_NE(shell, nullptr) << "no shell was fired";
  EXPECT_LT(gun->d_health, healthBefore) << "the shell never hit the gun";
  EXPECT_EQ(hitsInFlight, 1) << "steps of the shell's flight in which the gun lost health";
  // 900 units a second: 29.7 a step, and a hit no further off than that (and the shell's size).
  EXPECT_GE(firstHitFrom, -2.0f);
  EXPECT_LE(firstHitFrom, 900.0f * STEP_MS / 1000.0f + 2.0f) << "the shell hit from afar";
}

}  // namespace

}  // namespace shell_hit_test
