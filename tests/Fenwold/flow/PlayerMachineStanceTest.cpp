// The player machine as the sample level places it and as its camera reads it: the walker's
// body stands at the centre of its model's root bounds with the model drawn from its feet on
// the ground, and the follow camera's look target is the machine's aim point out ahead of it,
// not the machine's own base.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/GameCameraMachine.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "GameManagement/TreeInterface.h"
#include "LevelLoadFixture.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "animation/BonedAnim.h"

#include <gtest/gtest.h>

namespace player_machine_stance_test {

namespace {

class PlayerMachineStanceTest : public LevelLoadTest {
 protected:
  void SetUp() override {
    LevelLoadTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(LoadLevel());
    CGameCamera* camera = getProjData()->getGameLogic()->players[0].gameCamera;
    ASSERT_NE(camera, nullptr);
    machine = camera->m_pMyVadad;
    ASSERT_NE(machine, nullptr);
    motion = machine->GetVadadBrain()->motion;
    ASSERT_NE(motion, nullptr);
  }

  // The root element of the model the legs' current animation draws.
  const CModelElement* walkerRoot() const {
    auto* legs = dynamic_cast<CBonedAnimInstance*>(motion->d_pAnimInstance);
    CBonedAnim* anim = legs ? legs->GetCurrentAnim() : nullptr;
    const CModel* model = anim && anim->modelInst ? anim->modelInst->GetModel() : nullptr;
    return model ? model->GetRootLodModel(0) : nullptr;
  }

  AnimalVadad* machine = nullptr;
  CVadadMotion* motion = nullptr;
};

TEST_F(PlayerMachineStanceTest, TheBodyStandsAtItsModelsCentreWithTheFeetOnTheGround) {
  const CModelElement* root = walkerRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_GT(root->boundsCentre.z, 0.0f) << "the sample walker stands on its model origin";
  EXPECT_FLOAT_EQ(motion->modelOffset.x, root->boundsCentre.x);
  EXPECT_FLOAT_EQ(motion->modelOffset.y, root->boundsCentre.y);
  EXPECT_FLOAT_EQ(motion->modelOffset.z, root->boundsCentre.z);
  EXPECT_FLOAT_EQ(motion->modelRadius, root->boundsRadius);

  // Drawn from the reference point: the feet on the ground, the body above them.
  const Vector3 feet = motion->getReferencePoint();
  Vector3 normal;
  const float ground = getProjData()->getTree()->getGroundHeight(&feet, 0, &normal);
  EXPECT_NEAR(feet.z, ground, 1.0f);
  EXPECT_NEAR(motion->worldPos().z - feet.z, root->boundsCentre.z, 1e-3f);
}

TEST_F(PlayerMachineStanceTest, TheCameraLooksAtTheAimPointAheadOfTheMachine) {
  // A second of logic steps: the torso places the aim point every step.
  CGlobal* proj = getProjData();
  for (int i = 0; i < 30; ++i) {
    proj->advanceGameTime();
    proj->peekWorldMgr()->update();
    proj->getGameLogic()->theObjectManager->update();
  }
  TCameraMachineView view;
  ASSERT_TRUE(readCameraMachine(machine, view));
  const Vector3 aim = motion->freeAimMovement.getPosition();
  EXPECT_EQ(view.steeringPosition.x, aim.x);
  EXPECT_EQ(view.steeringPosition.y, aim.y);
  EXPECT_EQ(view.steeringPosition.z, aim.z);
  EXPECT_EQ(view.modelPosition.z, motion->worldPos().z);
  // Out ahead along the machine's front, far beyond the machine itself.
  const Vector3 ahead = view.steeringPosition - view.modelPosition;
  const Vector3 front = view.modelOrientation.getRow(0);
  EXPECT_GT(ahead.x * front.x + ahead.y * front.y, 10.0f * motion->modelRadius);
}

}  // namespace

}  // namespace player_machine_stance_test
