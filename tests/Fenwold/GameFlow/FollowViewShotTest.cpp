// What a player sees once the level has started: the sample level drawn through EGL after the
// start camera's dolly shot has handed over to the machine-following camera. Two frames of
// the same still moment (objects and cameras stopped), with the machine drawn and with it
// hidden, give the pixels the machine changes (its model and its shadow); an independent
// Pillow check finds them drawn lit in the middle of the view, below its centre line, with the ground
// around them, not the sky.
#include "D3DCore8/Screenshot.h"
#include "Fenwold/AnimalVadad.h"
#include "Fenwold/GameCamera.h"
#include "Fenwold/GameLogic.h"
#include "Fenwold/InGameFrame.h"
#include "Fenwold/MechCameraState.h"
#include "Fenwold/VadadBrain.h"
#include "Fenwold/VadadMotion.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

class FollowViewShotTest : public EglLevelLoadTest {
 protected:
  void TearDown() override {
    if (surface) releaseScreenshotSurface();
    D3DCore.FreezeAnimTime = 0;
    platform::resetClock();
    EglLevelLoadTest::TearDown();
  }

  static CGameCamera* camera() { return getProjData()->getGameLogic()->players[0].gameCamera; }
  static CMechCameraState* mechRecord() {
    TCameraStateEntry* e = camera() ? camera()->currentEntry() : nullptr;
    return e && e->pState && e->pState->GetType() == CCameraState::CAMSTATE_MECH
               ? static_cast<CMechCameraState*>(e->pState)
               : nullptr;
  }

  // Frames until the follow camera has settled behind the walking machine (or the cap).
  bool runUntilFollowing(std::uint32_t maxFrames) {
    for (std::uint32_t i = 0; i < maxFrames; ++i) {
      if (!InGameFrame()) return false;
      const CMechCameraState* r = mechRecord();
      if (r && !r->startSpin && r->mode == CMechCameraState::MODE_WALKER && r->modeBlend >= 1.0f &&
          !camera()->m_holdsControl && r->walkPlacement == CMechCameraState::WALK_FOLLOW && r->freeAimBlend <= 0.0f)
        ++settled;
      if (settled > 20) return true;
    }
    return false;
  }

  // One frame of the world held still; the file it was written to.
  std::string shot() {
    const std::uint32_t before = shots++;
    getProjData()->dumpDemoAnim = 1;
    EXPECT_TRUE(InGameFrame());
    getProjData()->dumpDemoAnim = 0;
    char name[64];
    std::snprintf(name, sizeof name, "Quarnel_%05u.tga", before);
    return dir.path() + "/" + name;
  }

  std::uint32_t settled = 0;
  bool surface = false;
  std::uint32_t shots = 0;
  platform::VirtualClock clock{5000};
};

TEST_F(FollowViewShotTest, TheFollowCameraLooksAtTheMachineWithTheGroundInView) {
#ifndef QUARNEL_HUD_SHOT_PYTHON
  GTEST_SKIP() << "no Python with Pillow and numpy";
#else
  platform::setClock(&clock);
  resetInGameFrameState();
  CGlobal* proj = getProjData();
  proj->variableUpdate = 0;
  ASSERT_TRUE(LoadLevel());
  // The in-game front end switches the sun on as play starts; this test loads the level
  // itself, and without the sun every lit model is black.
  proj->peekWorldMgr()->enableSunLight();
  ASSERT_TRUE(surface = createScreenshotSurface());
  proj->realClock.start();
  ASSERT_NE(camera(), nullptr);
  ASSERT_NE(camera()->m_pMyVadad, nullptr);
  const bool following = runUntilFollowing(1500);
  ASSERT_TRUE(following) << "the start camera never handed over to a settled follow";

  // The follow camera looks out at the machine's aim point, not down at the machine: its view
  // direction lies within half the view's height of level, so the horizon is in the frame.
  const CMechCameraState* record = mechRecord();
  const float halfHeight = std::atan2(record->nearPlaneHeight * 0.5f, proj->nearZ);
  EXPECT_LT(std::fabs(camera()->m_orientation.getRow(0).z), std::sin(halfHeight))
      << "the view looks too steeply up or down";

  // The same still moment with the machine and without it.
  proj->getGameLogic()->theObjectManager->m_objectsRunning = false;
  proj->getGameLogic()->theObjectManager->m_camerasRunning = false;
  D3DCore.FreezeAnimTime = 1;
  CVadadBrain* brain = camera()->m_pMyVadad->GetVadadBrain();
  const std::string with = shot();
  brain->hideModel = 1;
  const std::string without = shot();
  brain->hideModel = 0;
  releaseScreenshotSurface();
  surface = false;

  const std::string command = std::string(QUARNEL_HUD_SHOT_PYTHON) + " " + QUARNEL_FOLLOW_SHOT_CHECK + " " + without +
                              " " + with + " " + std::to_string(GetScreenWidth()) + " " +
                              std::to_string(GetScreenHeight());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  UnloadLevel();
#endif
}

}  // namespace
