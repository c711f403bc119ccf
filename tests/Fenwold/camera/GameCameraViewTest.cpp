// The game logic takes the view from the player's game camera: position, orientation and
// the zoomed projection, unless the game-camera switch gives the current view to the rig.
#include "CameraFixture.h"

#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "R3Adudez/SceneCore.h"

namespace game_camera_view_test {

namespace {

class GameCameraViewTest : public CameraFixture {
 protected:
  void TearDown() override {
    if (CGameLogic* logic = getProjData()->getGameLogic()) logic->players[0].gameCamera = nullptr;
    inGameFrameState().gameCameraSwitch = true;
    CameraFixture::TearDown();
  }
};

TEST_F(GameCameraViewTest, TheViewComesThroughTheGameCameraUnlessTheSwitchIsOff) {
  CGameCamera* camera = makeCamera();
  placeMachine(Vector3(2000, 2000, 100), 0.5f);
  for (int i = 0; i < 25; ++i) step(camera);
  CGameLogic* logic = getProjData()->getGameLogic();
  ASSERT_NE(logic, nullptr);
  logic->currentPlayer = 0;
  logic->players[0].gameCamera = camera;
  logic->players[0].cameraRig.m_body.setPosition(Vector3(-5, -5, -5));

  inGameFrameState().gameCameraSwitch = true;
  logic->applyCurrentPlayerCamera();
  EXPECT_FLOAT_EQ(GetCameraPosition().x, camera->m_position.x);
  EXPECT_FLOAT_EQ(GetCameraPosition().z, camera->m_position.z);
  EXPECT_FLOAT_EQ(Scene.viewHeight, mechRecord(camera)->nearPlaneHeight);
  EXPECT_FLOAT_EQ(mechRecord(camera)->nearPlaneHeight, 24.0f);

  // Off: the current view comes from the rig; a view asked for by player still from the camera.
  inGameFrameState().gameCameraSwitch = false;
  logic->applyCurrentPlayerCamera();
  EXPECT_NE(GetCameraPosition().x, camera->m_position.x);
  logic->applyPlayerCamera(0);
  EXPECT_FLOAT_EQ(GetCameraPosition().x, camera->m_position.x);
}

}  // namespace

}  // namespace game_camera_view_test
