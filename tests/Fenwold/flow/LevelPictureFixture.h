#pragma once
// The sample level drawn through EGL for tests that look at its pictures: loaded as a program
// starts it (seed 1, one frame a logic step, the sun on, the level's guns harmless), each
// picture written and read back, and the world held still between pictures so that two of
// them differ only by what the test changed. Where QUARNEL_PICTURE_DIR names a folder, every
// picture is also kept there as a PNG (named after the test) for a person to look at.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Screenshot.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "ai/WorldMgr.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"
#include "support/PngFile.h"
#include "support/TgaPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

class LevelPictureTest : public EglLevelLoadTest {
 protected:
  void TearDown() override {
    if (surface) releaseScreenshotSurface();
    D3DCore.FreezeAnimTime = 0;
    D3DCore.SetTextMode(textMode);
    getProjData()->freezeEffects = false;
    platform::resetClock();
    EglLevelLoadTest::TearDown();
  }

  static CGameCamera* camera() { return getProjData()->getGameLogic()->players[0].gameCamera; }

  // The level loaded and its first frame ready to draw; a fatal failure when it cannot be.
  void loadLevel() {
    platform::setClock(&clock);
    resetInGameFrameState();
    CGlobal* proj = getProjData();
    proj->variableUpdate = 0;
    // The generator as a program starts it: the spawn point, shuffled by it, is the same
    // whichever test of the program runs first.
    crt::srand(1);
    ASSERT_TRUE(LoadLevel());
    // The in-game front end switches the sun on as play starts; without it every lit model
    // is black.
    proj->peekWorldMgr()->enableSunLight();
    // What is looked at must not be ended by the level's guns while the test waits.
    proj->peekWorldMgr()->setDamageEnabled(false);
    ASSERT_TRUE(surface = createScreenshotSurface());
    proj->realClock.start();
    ASSERT_NE(camera(), nullptr);
  }

  // Objects, cameras, effects, animations and the clock stopped, so that the next pictures
  // show the same moment: a pass still runs a logic step, whose effects (smoke, dust) move
  // unless frozen, and the clouds and the river move by the clock, not by the steps.
  void holdStill() {
    CGlobal* proj = getProjData();
    CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
    objects->m_objectsRunning = false;
    objects->m_camerasRunning = false;
    proj->freezeEffects = true;
    D3DCore.FreezeAnimTime = 1;
    heldAt = clock.milliseconds();
    held = true;
  }

  // The debug text's boxes off, as the game runs without debug output (until the test ends).
  static void hideDebugText() { D3DCore.SetTextMode(2); }

  // One frame, not kept.
  bool frame() {
    if (held) clock.set(heldAt);
    return InGameFrame();
  }

  // One frame written out; the file's path.
  std::string shotFile() {
    char name[64];
    nextScreenshotName(name, sizeof name);
    const std::string path = dir.path() + "/" + name;
    getProjData()->dumpDemoAnim = 1;
    EXPECT_TRUE(frame());
    getProjData()->dumpDemoAnim = 0;
    keepAsPng(path);
    return path;
  }

  // One frame's pixels.
  testing_support::TgaPixels shot() { return testing_support::readTga(shotFile()); }

  // A frame drawn the same as the one before it: nothing the last different frame left
  // behind (its lights) shows in it.
  testing_support::TgaPixels settledShot() {
    EXPECT_TRUE(frame());
    return shot();
  }

  // The game camera at `eye`, looking at `target`, its left level (no roll).
  static void lookAt(const Vector3& eye, const Vector3& target) {
    Vector3 forward = target - eye;
    forward.normalise();
    Vector3 left(-forward.y, forward.x, 0.0f);
    left.normalise();
    CGameCamera* view = camera();
    view->m_position = eye;
    view->m_orientation.setRow(0, forward);
    view->m_orientation.setRow(1, left);
    view->m_orientation.setRow(2, forward.cross(left));
  }

  bool surface = false;
  platform::VirtualClock clock{5000};

 private:
  void keepAsPng(const std::string& tga) {
    const char* folder = std::getenv("QUARNEL_PICTURE_DIR");
    if (!folder || !*folder) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + std::to_string(kept++);
    for (char& c : name)
      if (c == '/') c = '_';
    const std::string png = std::string(folder) + "/" + name + ".png";
    EXPECT_TRUE(testing_support::writePng(png, testing_support::readTga(tga))) << "the picture cannot be kept as " << png;
  }

  const std::uint32_t textMode = D3DCore.TextMode;
  bool held = false;
  DWORD heldAt = 0;
  std::uint32_t kept = 0;
};
