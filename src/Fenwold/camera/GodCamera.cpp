/*
 * Steers a debug camera that flies freely on a pad or rides with the machine at a captured offset.
 * Each update picks one of the two from the attached flag and the frame's free-flight switch, then
 * writes the new pose to both the camera's record and the game camera. Drawing is separate: the
 * view matrix is built from the record alone, so it shows the pose of the last update. Attaching
 * stores the pose in the machine's frame, and following turns it back into world space.
 */
#include "Fenwold/camera/GodCamera.h"

#include "Fenwold/camera/CameraManager.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/GameCameraMachine.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/InputFrame.h"
#include "R3Adudez/SceneCore.h"
#include "utility/Assert.h"

#include <cmath>
#include <new>

namespace {

// Full stick deflection (500) reads as 1.
constexpr float STICK_SCALE = 0.002f;
// Counted in full stick deflections: a button alone moves forward 2 * 50 = 100 units a step, and
// 150 with the stick fully pushed as well.
constexpr float BUTTON_MOVE = 2.0f;
constexpr float VERTICAL_STEP = 50.0f;
constexpr float CREEP = 0.125f;
constexpr float TURN_PER_STEP = 0.034906585f;  // two degrees
constexpr float FULL_TURN = 6.2831855f;
constexpr float FORWARD_STEP = 50.0f, STRAFE_STEP = 40.0f;

enum PadButton { FORWARD = 0, UP = 1, STRAFE_LEFT = 2, BACK = 3, DOWN = 4, STRAFE_RIGHT = 5, ATTACH = 6, SLOW = 7 };

bool held(const JoystickState& pad, int button) { return pad.rgbButtons[button] != 0; }

// The remainder keeps the sign of the angle, so a turn to the left stays negative.
float wrapTurn(float angle) { return std::fmod(angle, FULL_TURN); }

Vector3 newestOf(const CHistoryBuffer<Vector3>& buffer) {
  Vector3 out;
  buffer.getTailItem(out);
  return out;
}

Matrix3x3 newestOf(const CHistoryBuffer<Matrix3x3>& buffer) {
  Matrix3x3 out;
  buffer.getTailItem(out);
  return out;
}

Vector3 row(const Matrix3x3& m, int r) { return Vector3(m(r, 0), m(r, 1), m(r, 2)); }

// The inverse of the capture in fly(). Yaw and pitch are left alone, so free flight resumes with
// the angles it had before attaching.
void follow(CGodCameraState& s, CGameCamera& camera) {
  const Vector3 Pn = newestOf(camera.m_mechPositionBuffer);
  const Matrix3x3 On = newestOf(camera.m_mechOrientationBuffer);
  s.position = Pn + row(On, 0) * s.attachOffset.x + row(On, 1) * s.attachOffset.y + row(On, 2) * s.attachOffset.z;
  s.orientation = s.relativeOrientation.multiply(On);
  camera.m_position = s.position;
  camera.m_orientation = s.orientation;
}

void fly(CGodCameraState& s, CGameCamera& camera, const JoystickState& pad) {
  float F = static_cast<float>(pad.lRy) * STICK_SCALE;
  if (held(pad, FORWARD)) F += BUTTON_MOVE;
  if (held(pad, BACK)) F -= BUTTON_MOVE;
  float S = static_cast<float>(pad.lRx) * STICK_SCALE;
  if (held(pad, STRAFE_LEFT)) S -= BUTTON_MOVE;
  if (held(pad, STRAFE_RIGHT)) S += BUTTON_MOVE;
  float V = 0.0f;
  if (held(pad, UP)) V = VERTICAL_STEP;
  if (held(pad, DOWN)) V -= VERTICAL_STEP;
  float Y = static_cast<float>(pad.lX) * STICK_SCALE;
  float X = static_cast<float>(pad.lY) * STICK_SCALE;
  // Creep scales the turns too: a full stick then turns a quarter of a degree a step, not two.
  if (held(pad, SLOW)) {
    F *= CREEP, S *= CREEP, V *= CREEP, Y *= CREEP, X *= CREEP;
  }
  s.yaw = wrapTurn(s.yaw + Y * TURN_PER_STEP);
  s.pitch = wrapTurn(s.pitch + X * TURN_PER_STEP);

  // Rebuilt from the two angles every step, so rounding does not build up in the matrix.
  Matrix3x3 pitchTurn, yawTurn;
  pitchTurn.setRotationY(s.pitch);
  yawTurn.setRotationZ(s.yaw);
  s.orientation = pitchTurn.multiply(yawTurn);
  const Vector3 r = row(s.orientation, 1);
  // Row 1 turned a quarter in the ground plane, (0, 1, 0) giving (1, 0, 0). Its z is zero, so
  // flying forward never climbs, however the camera is pitched.
  const Vector3 h(r.y, -r.x, 0.0f);
  s.position = s.position + h * (F * FORWARD_STEP) + r * (S * STRAFE_STEP) + Vector3(0.0f, 0.0f, V);
  camera.m_position = s.position;
  camera.m_orientation = s.orientation;

  if (held(pad, ATTACH)) {
    s.attached = true;
    const Vector3 Pn = newestOf(camera.m_mechPositionBuffer);
    const Matrix3x3 On = newestOf(camera.m_mechOrientationBuffer);
    const Vector3 d = s.position - Pn;
    // Dot products with the machine's axes undo the sum in follow(); this relies on the rows being
    // perpendicular and of unit length.
    s.attachOffset = Vector3(d.dot(row(On, 0)), d.dot(row(On, 1)), d.dot(row(On, 2)));
    Matrix3x3 back = On;
    back.transpose();
    s.relativeOrientation = s.orientation.multiply(back);
  }
}

}  // namespace

void CGodCameraHandler::enter(CCameraState* pState, CGameCamera* camera) {
  auto* s = static_cast<CGodCameraState*>(pState);
  if (!s || !camera) return;
  // Only the position is taken over; the angles and any attachment stay as the record last had
  // them.
  s->position = camera->m_position;
}

void CGodCameraHandler::applyView(CCameraState* pState, CGameCamera*) {
  auto* s = static_cast<CGodCameraState*>(pState);
  if (!s) return;
  Matrix4x4 view;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) view(r, c) = s->orientation(r, c);
  view.setTranslation(s->position);
  SetCameraMatrix(view);
}

void CGodCameraHandler::update(CCameraState* pState, CGameCamera* camera) {
  auto* s = static_cast<CGodCameraState*>(pState);
  if (!s || !camera) return;
  ASSERT_TEXT(camera->GetType() == CCameraManager::GAME_CAMERA, "pThis->GetType() == CCameraManager::GAME_CAMERA");
  // A camera without a machine flies on player 0's pad (the debug keys are player 0's).
  const std::int32_t machinePlayer = cameraMachinePlayer(camera->m_pMyVadad);
  const std::int32_t playerIdx = machinePlayer < 0 ? 0 : machinePlayer;
  ASSERT_TEXT(playerIdx < 4, "playerIdx < 4");
  // There are only four pads: a player beyond them leaves the camera where it is.
  if (playerIdx >= static_cast<std::int32_t>(TInputFrame::NUM_PADS)) return;
  // DemoInputFrame() fills these before a replay's frame replaces the polled one, so the real pad
  // steers even during a replay. An unpolled pad is all zeros and moves nothing.
  const JoystickState pad = g_livePads.pads[playerIdx];

  // With the switch off button 6 is not read either, so an attached camera stays attached.
  if (!inGameFrameState().godCamFreeFly) {
    if (s->attached) follow(*s, *camera);
    return;
  }
  if (s->attached) {
    // Button 6 lets go; this step still follows.
    if (held(pad, ATTACH)) s->attached = false;
    follow(*s, *camera);
    return;
  }
  fly(*s, *camera, pad);
}

// A failed allocation gives null instead of throwing.
CCameraStateHandler* createGodCameraHandler() { return new (std::nothrow) CGodCameraHandler; }
CCameraState* createGodCameraState() { return new (std::nothrow) CGodCameraState; }
