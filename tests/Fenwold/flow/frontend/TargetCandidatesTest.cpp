// The player weapon's target candidates on the sample level, through the object manager's
// real destruction of an object: the step that releases it takes it out of the candidates,
// and no later step reports a missing object or aims at the next object made in its slot.
#include "SampleLevelFixture.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "support/AssertCapture.h"
#include "weapons/WeaponDesc.h"

#include <gtest/gtest.h>

namespace {

bool holds(const TargetObjectsBuffer& candidates, std::uint32_t handle) {
  for (std::int32_t i = 0; i < candidates.count; ++i)
    if (candidates.entries[i].handle == handle) return true;
  return false;
}

TEST_F(SampleLevelTest, AnObjectDestroyedWhileACandidateLeavesTheLancersCandidates) {
  AnimalVadad* machine = logic->playerMachine(0);
  ASSERT_NE(machine, nullptr);
  CVadadBrain* brain = machine->GetVadadBrain();
  ASSERT_TRUE(brain && brain->d_pWeaponSet);
  WeaponDesc* lancer = brain->d_pWeaponSet->currentMechWeapon();
  ASSERT_NE(lancer, nullptr);
  // The machine starts facing the mission's target: its candidates fill from the radar.
  for (int i = 0; i < 30 && lancer->candidates.count == 0; ++i) step();
  ASSERT_GT(lancer->candidates.count, 0) << "nothing in the lancer's sights at the start";

  CGameObjectManager* objects = logic->theObjectManager;
  const std::uint32_t handle = lancer->candidates.entries[0].handle;
  CResource* resource = nullptr;
  ASSERT_TRUE(objects->acquireResource(const_cast<std::uint32_t&>(handle), &resource));
  auto* object = static_cast<CGameObject*>(resource);

  testing_support::AssertCapture asserts;
  objects->queueDelete(object);
  EXPECT_TRUE(holds(lancer->candidates, handle));  // queued, not yet released
  step();  // the update that releases it
  EXPECT_FALSE(holds(lancer->candidates, handle));
  // Up to and past the next refresh: no step reads the released handle.
  for (int i = 0; i < 20; ++i) step();
  EXPECT_FALSE(asserts.sawExpression("pResource"));
  EXPECT_FALSE(asserts.sawExpression("pResourceObscuringObject"));
}

}  // namespace
