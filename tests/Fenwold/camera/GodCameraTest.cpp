// The god camera on the live pad table: free flight speeds and turns, the buttons that climb,
// sink and creep, attaching to the machine and letting go, and the cases that leave the
// camera alone.
#include "CameraFixture.h"
#include "Fenwold/camera/GodCamera.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/InputFrame.h"

#include "R3Adudez/SceneCore.h"

#include <cstring>

namespace god_camera_test {

namespace {

class GodCameraTest : public CameraFixture {
 protected:
  void SetUp() override {
    CameraFixture::SetUp();
    resetInGameFrameState();
    std::memset(&g_livePads, 0, sizeof g_livePads);
    placeMachine(Vector3(2000.0f, 3000.0f, 100.0f), 0.7f);
    camera = makeCamera();
    ASSERT_NE(camera, nullptr);
    step(camera);  // the machine's pose into the camera's history
    camera->switchToGodCam();
    ASSERT_EQ(camera->currentEntry()->handler->GetType(), CCameraState::CAMSTATE_GOD);
  }
  void TearDown() override {
    std::memset(&g_livePads, 0, sizeof g_livePads);
    resetInGameFrameState();
    CameraFixture::TearDown();
  }

  CGodCameraState* god() { return static_cast<CGodCameraState*>(camera->currentEntry()->pState); }
  static JoystickState& pad(int player = 0) { return g_livePads.pads[player]; }
  static void press(int button, bool down = true, int player = 0) { pad(player).rgbButtons[button] = down ? 0x80 : 0; }

  CGameCamera* camera = nullptr;
};

TEST_F(GodCameraTest, EnteringStartsAtTheMachineCameraPositionWithTheGodOrientation) {
  const Vector3 mechPosition = camera->m_position;
  EXPECT_EQ(god()->position.x, mechPosition.x);
  EXPECT_EQ(god()->position.y, mechPosition.y);
  EXPECT_EQ(god()->position.z, mechPosition.z);
  // A turn in flight, back to the machine camera and in again: the turn stays, the place is new.
  pad().lX = 500;
  step(camera);
  const Matrix3x3 turned = god()->orientation;
  camera->switchToMechCam();
  step(camera);
  camera->m_position = Vector3(10.0f, 20.0f, 30.0f);
  camera->switchToGodCam();
  EXPECT_EQ(god()->position.x, 10.0f);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(god()->orientation.M[i], turned.M[i]);
}

TEST_F(GodCameraTest, ForwardSpeedFollowsTheStickButtonsAndCreep) {
  const struct {
    bool dash, creep;
    float distance;
  } cases[] = {{false, false, 50.0f}, {true, false, 150.0f}, {true, true, 18.75f}, {false, true, 6.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dash " << c.dash << " creep " << c.creep);
    std::memset(&g_livePads, 0, sizeof g_livePads);
    pad().lRy = 500;
    press(0, c.dash);
    press(7, c.creep);
    const Vector3 before = god()->position;
    step(camera);
    const Vector3 moved = god()->position - before;
    EXPECT_NEAR(std::sqrt(moved.lengthSquared()), c.distance, 1e-3f);
    EXPECT_EQ(moved.z, 0.0f);
    // Along h = (r.y, -r.x, 0) of the side row r.
    const Vector3 r(god()->orientation(1, 0), god()->orientation(1, 1), god()->orientation(1, 2));
    EXPECT_NEAR(moved.x, r.y * c.distance, 1e-3f);
    EXPECT_NEAR(moved.y, -r.x * c.distance, 1e-3f);
    EXPECT_EQ(camera->m_position.x, god()->position.x);
  }
}

TEST_F(GodCameraTest, ClimbAndSinkButtonsCancelAndStrafeGoesAlongTheSideRow) {
  const struct {
    bool up, down;
    float dz;
  } cases[] = {{true, false, 50.0f}, {false, true, -50.0f}, {true, true, 0.0f}};
  for (const auto& c : cases) {
    std::memset(&g_livePads, 0, sizeof g_livePads);
    press(1, c.up);
    press(4, c.down);
    const Vector3 before = god()->position;
    step(camera);
    EXPECT_EQ(god()->position.z - before.z, c.dz) << c.up << c.down;
    EXPECT_EQ(god()->position.x, before.x);
  }
  std::memset(&g_livePads, 0, sizeof g_livePads);
  press(5);
  const Vector3 before = god()->position;
  step(camera);
  const Vector3 r(god()->orientation(1, 0), god()->orientation(1, 1), god()->orientation(1, 2));
  const Vector3 moved = god()->position - before;
  EXPECT_NEAR(moved.x, r.x * 80.0f, 1e-3f);
  EXPECT_NEAR(moved.y, r.y * 80.0f, 1e-3f);
}

TEST_F(GodCameraTest, TurningWrapsInsideOneTurnKeepingItsSign) {
  pad().lX = 500;
  pad().lY = -500;
  for (int i = 0; i < 400; ++i) {
    step(camera);
    ASSERT_LT(god()->yaw, 6.2831855f);
    ASSERT_GE(god()->yaw, 0.0f);
    ASSERT_GT(god()->pitch, -6.2831855f);
    ASSERT_LE(god()->pitch, 0.0f);
  }
  // 400 steps of two degrees: 800 degrees, 80 past two turns.
  EXPECT_NEAR(god()->yaw, 80.0f * 0.017453292f, 1e-3f);
  EXPECT_NEAR(god()->pitch, -80.0f * 0.017453292f, 1e-3f);
  // The orientation is the pitch turn times the yaw turn.
  Matrix3x3 pitchTurn, yawTurn;
  pitchTurn.setRotationY(god()->pitch);
  yawTurn.setRotationZ(god()->yaw);
  const Matrix3x3 expected = pitchTurn.multiply(yawTurn);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(god()->orientation.M[i], expected.M[i], 1e-6f) << i;
}

TEST_F(GodCameraTest, AttachingKeepsThePoseAndRidesWithTheMachineUntilLetGo) {
  pad().lX = 200;
  pad().lRy = 300;
  step(camera);
  std::memset(&g_livePads, 0, sizeof g_livePads);
  press(6);
  step(camera);  // flies a step with no input, then attaches
  ASSERT_TRUE(god()->attached);
  const Vector3 where = camera->m_position;
  const Matrix3x3 looking = camera->m_orientation;
  // Holding the button lets go on the next step, which still follows.
  step(camera);
  EXPECT_FALSE(god()->attached);
  EXPECT_NEAR(camera->m_position.x, where.x, 1e-2f);
  // And attaches again on the one after.
  step(camera);
  EXPECT_TRUE(god()->attached);
  press(6, false);
  step(camera);
  EXPECT_TRUE(god()->attached);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(camera->m_orientation.M[i], looking.M[i], 1e-5f) << i;
  EXPECT_NEAR(camera->m_position.x, where.x, 1e-2f);
  EXPECT_NEAR(camera->m_position.y, where.y, 1e-2f);
  EXPECT_NEAR(camera->m_position.z, where.z, 1e-2f);

  // The machine moves and turns: the camera keeps its distance and its view relative to it.
  const Vector3 machineBefore(2000.0f, 3000.0f, 100.0f);
  const float distance = std::sqrt((where - machineBefore).lengthSquared());
  placeMachine(Vector3(2500.0f, 2800.0f, 160.0f), -0.4f, 0.2f);
  step(camera);  // the new pose into the history
  step(camera);  // followed
  const Vector3 machineAfter(2500.0f, 2800.0f, 160.0f);
  EXPECT_NEAR(std::sqrt((camera->m_position - machineAfter).lengthSquared()), distance, 1e-2f);
  const Matrix3x3& O = motion->d_physical.orientation;
  Matrix3x3 expected;
  {
    // relative = looking x transpose(old machine); now relative x new machine.
    Matrix3x3 oldMachine;
    const float c = std::cos(0.7f), s = std::sin(0.7f);
    oldMachine.set(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
    oldMachine.transpose();
    expected = looking.multiply(oldMachine).multiply(O);
  }
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(camera->m_orientation.M[i], expected.M[i], 1e-5f) << i;
}

TEST_F(GodCameraTest, FreeFlightOffLeavesADetachedCameraStillAndAnAttachedOneFollowing) {
  inGameFrameState().godCamFreeFly = false;
  pad().lRy = 500;
  pad().lX = 500;
  press(6);
  const Vector3 where = camera->m_position;
  const Matrix3x3 looking = camera->m_orientation;
  step(camera);
  EXPECT_FALSE(god()->attached);
  EXPECT_EQ(camera->m_position.x, where.x);
  EXPECT_EQ(camera->m_position.y, where.y);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(camera->m_orientation.M[i], looking.M[i]);

  inGameFrameState().godCamFreeFly = true;
  std::memset(&g_livePads, 0, sizeof g_livePads);
  press(6);
  step(camera);
  ASSERT_TRUE(god()->attached);
  inGameFrameState().godCamFreeFly = false;
  placeMachine(Vector3(2100.0f, 3000.0f, 100.0f), 0.7f);
  const Vector3 attachedAt = camera->m_position;
  step(camera);
  step(camera);
  EXPECT_TRUE(god()->attached);  // button 6 lets go only in free flight
  EXPECT_NEAR(camera->m_position.x - attachedAt.x, 100.0f, 1e-2f);
}

TEST_F(GodCameraTest, APlayerBeyondThePadTableLeavesTheCameraAlone) {
  brain->d_playerIndex = 4;
  pad(3).lRy = 500;
  const Vector3 where = camera->m_position;
  step(camera);
  EXPECT_TRUE(reported("playerIdx < 4"));
  EXPECT_EQ(camera->m_position.x, where.x);
  EXPECT_EQ(camera->m_position.y, where.y);
  // Player 3 reads the last record.
  brain->d_playerIndex = 3;
  step(camera);
  EXPECT_NE(camera->m_position.x, where.x);
}

TEST_F(GodCameraTest, TheViewIsTheOrientationRowsAndThePosition) {
  pad().lX = 300;
  pad().lRy = 500;
  step(camera);
  camera->applyView();
  // The scene keeps world to camera: its columns are the orientation's rows.
  const Matrix4x4& view = GetCameraMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(view(r, c), god()->orientation(c, r), 1e-5f) << r << c;
  const Vector3& p = GetCameraPosition();
  EXPECT_NEAR(p.x, god()->position.x, 1e-3f);
  EXPECT_NEAR(p.y, god()->position.y, 1e-3f);
  EXPECT_NEAR(p.z, god()->position.z, 1e-3f);
}

}  // namespace

}  // namespace god_camera_test
