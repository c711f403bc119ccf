// What a player sees once the level has started: the sample level drawn through EGL after the
// start camera's dolly shot has handed over to the machine-following camera. Two frames of
// the same still moment (objects and cameras stopped), with the machine drawn and with it
// hidden, give the pixels the machine changes (its model and its shadow); an independent
// Pillow check finds them drawn lit in the middle of the view, below its centre line, with the ground
// around them, not the sky.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/GameCameraPlacements.h"
#include "Fenwold/camera/MechCameraState.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "LevelPictureFixture.h"
#include "R3Adudez/SceneCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace follow_view_shot_test {

namespace {

class FollowViewShotTest : public LevelPictureTest {
 protected:
  static CMechCameraState* mechRecord() {
    TCameraStateEntry* e = camera() ? camera()->currentEntry() : nullptr;
    return e && e->pState && e->pState->GetType() == CCameraState::CAMSTATE_MECH
               ? static_cast<CMechCameraState*>(e->pState)
               : nullptr;
  }

  // Frames until the follow camera has settled behind the walking machine (or the cap).
  bool runUntilFollowing(std::uint32_t maxFrames) {
    for (std::uint32_t i = 0; i < maxFrames; ++i) {
      if (!frame()) return false;
      const CMechCameraState* r = mechRecord();
      if (r && !r->startSpin && r->mode == CMechCameraState::MODE_WALKER && r->modeBlend >= 1.0f &&
          !camera()->m_holdsControl && r->walkPlacement == CMechCameraState::WALK_FOLLOW && r->freeAimBlend <= 0.0f)
        ++settled;
      if (settled > 20) return true;
    }
    return false;
  }

  Vector3 machineAt() {
    Vector3 at;
    if (camera() && camera()->m_pMyVadad) camera()->m_pMyVadad->GetCurrentPosition(at);
    return at;
  }

  // The level loaded and played until the follow camera has settled behind the machine.
  void startFollowing() {
    loadLevel();
    if (HasFatalFailure()) return;
    ASSERT_NE(camera()->m_pMyVadad, nullptr);
    const bool following = runUntilFollowing(1500);
    const CMechCameraState* r = mechRecord();
    ASSERT_TRUE(following) << "the start camera never handed over to a settled follow"
                           << (r ? "" : " (no camera record)") << " startSpin " << (r && r->startSpin) << " mode "
                           << (r ? r->mode : -1) << " blend " << (r ? r->modeBlend : -1.0f) << " holds "
                           << camera()->m_holdsControl << " placement " << (r ? r->walkPlacement : -1)
                           << " freeAim " << (r ? r->freeAimBlend : -1.0f) << " machine at " << machineAt().x
                           << ", " << machineAt().y << ", " << machineAt().z;
  }

  // The view looks out over the land, not down at the machine: its direction lies within half
  // the view's height of level, so the horizon is in the frame.
  void expectHorizonInView() {
    const float halfHeight = std::atan2(mechRecord()->nearPlaneHeight * 0.5f, getProjData()->nearZ);
    EXPECT_LT(std::fabs(camera()->m_orientation.getRow(0).z), std::sin(halfHeight))
        << "the view looks too steeply up or down";
  }

  // The same still moment with the machine and without it, checked by the Pillow script.
  // `beside`: the camera stands to the machine's side (the free-aim place).
  void expectMachineInLowerMiddle(bool beside = false) {
    holdStill();
    CVadadBrain* brain = camera()->m_pMyVadad->GetVadadBrain();
    const std::string with = shotFile();
    brain->hideModel = 1;
    const std::string without = shotFile();
    brain->hideModel = 0;
    releaseScreenshotSurface();
    surface = false;
#ifdef QUARNEL_HUD_SHOT_PYTHON
    const std::string command = std::string(QUARNEL_HUD_SHOT_PYTHON) + " " + QUARNEL_FOLLOW_SHOT_CHECK + " " +
                                without + " " + with + " " + std::to_string(GetScreenWidth()) + " " +
                                std::to_string(GetScreenHeight()) + (beside ? " beside" : "");
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
  }

  std::uint32_t settled = 0;
};

TEST_F(FollowViewShotTest, TheFollowCameraLooksAtTheMachineWithTheGroundInView) {
#ifndef QUARNEL_HUD_SHOT_PYTHON
  GTEST_SKIP() << "no Python with Pillow and numpy";
#else
  startFollowing();
  if (HasFatalFailure()) return;
  expectHorizonInView();
  expectMachineInLowerMiddle();
  UnloadLevel();
#endif
}

// The sky above the land is the dome's blue, seen through the thin cloud layer: the top tenth
// of the view (the camera looks level, so that is sky) holds the dome's colours, bluer than
// red by a margin at every height of its gradient, and nothing there is plain white.
TEST_F(FollowViewShotTest, TheSkyAboveTheLandIsTheDomesBlue) {
  startFollowing();
  if (HasFatalFailure()) return;
  expectHorizonInView();
  holdStill();
  hideDebugText();
  const testing_support::TgaPixels picture = shot();
  ASSERT_TRUE(picture.ok());
  const int w = static_cast<int>(GetScreenWidth()), h = static_cast<int>(GetScreenHeight());
  ASSERT_GE(picture.width, w);
  ASSERT_GE(picture.height, h);
  int blue = 0, white = 0, all = 0;
  for (int y = 0; y < h / 10; ++y)
    for (int x = 0; x < w; ++x) {
      const testing_support::Rgb& p = picture.at(x, y);
      ++all;
      if (p.b >= p.r + 20 && p.b >= p.g) ++blue;
      if (p.r > 250 && p.g > 250 && p.b > 250) ++white;
    }
  // The HUD's panels may cover a little of it.
  const testing_support::Rgb& middle = picture.at(w / 2, h / 20);
  EXPECT_GE(blue, all * 8 / 10) << "of " << all << " sky pixels, " << white << " white; the middle one is "
                                << int(middle.r) << ", " << int(middle.g) << ", " << int(middle.b);
  EXPECT_LE(white, all / 100);
  UnloadLevel();
}

// Aiming freely blends the camera over to the free-aim place (closer behind the machine, to
// its side and higher) within the blend's time, still looking out over the land.
TEST_F(FollowViewShotTest, FreeAimMovesTheCameraToTheFreeAimPlace) {
#ifndef QUARNEL_HUD_SHOT_PYTHON
  GTEST_SKIP() << "no Python with Pillow and numpy";
#else
  startFollowing();
  if (HasFatalFailure()) return;
  AnimalVadad* machine = camera()->m_pMyVadad;
  CVadadBrain* brain = machine->GetVadadBrain();
  brain->d_controlStyle = VADAD_STYLE_SINGLE_STICK;
  // The aim held: half a second of blend (a 33 ms step) and the smoothing's settling after it.
  std::uint32_t frames = 0, blended = 0;
  for (; frames < 240 && blended < 60; ++frames) {
    brain->d_pTorsoActuator->beginFreeAim();
    ASSERT_TRUE(frame());
    const CMechCameraState* r = mechRecord();
    if (r->walkPlacement == CMechCameraState::WALK_FREE_AIM && r->freeAimBlend >= 1.0f) ++blended;
  }
  ASSERT_EQ(blended, 60u) << "free aim never took the camera over";
  EXPECT_TRUE(machine->isAimLockShown());

  // Where the free-aim placement puts the camera, in the machine's own frame (front, side,
  // up): its place P, drawn in toward its collision point L by the pull-in when something
  // near the camera blocks it.
  const TCameraSetup& s = cameraSetup();
  CVadadMotion* motion = brain->motion;
  const Vector3 d = camera()->m_position - motion->worldPos();
  const Matrix3x3& O = motion->d_physical.orientation;
  const Vector3 P(-s.freeAimDistance, s.freeaimoffset, s.freeaimheight);
  const Vector3 L(-s.walkercollisiondistance, s.walkercollisionoffset, s.walkercollisionheight);
  const Vector3 want = L + (P - L) * (1.0f - mechRecord()->pullIn);
  EXPECT_NEAR(d.dot(O.getRow(0)), want.x, 10.0f);
  EXPECT_NEAR(d.dot(O.getRow(1)), want.y, 10.0f);
  // Where the land behind the machine rises, the camera keeps its height above that land.
  const float landLift = cameraGroundHeight(camera()->m_position.x, camera()->m_position.y, nullptr) +
                         s.heightaboveland - motion->worldPos().z;
  EXPECT_NEAR(d.dot(O.getRow(2)), std::max(want.z, landLift), 10.0f)
      << "machine at " << motion->worldPos().x << ", " << motion->worldPos().y << ", " << motion->worldPos().z;
  expectHorizonInView();
  brain->d_pTorsoActuator->beginFreeAim();
  expectMachineInLowerMiddle(/*beside=*/true);
  UnloadLevel();
#endif
}

}  // namespace

}  // namespace follow_view_shot_test
