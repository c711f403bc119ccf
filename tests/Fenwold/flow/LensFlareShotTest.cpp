// The sample level drawn through EGL facing the sun, shot with the level's lens flare and
// glare sprite and again without: an independent Pillow check finds the picture below the
// sky brightened on the flare's line and nothing darkened.
#include "D3DCore8/Screenshot.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/lights/LensFlare.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "platform/d3d8gl/RendererChoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace lens_flare_shot_test {

namespace {

class LensFlareShotTest : public EglLevelLoadTest {};

TEST_F(LensFlareShotTest, TheFlareBrightensTheViewTowardsTheSun) {
#ifndef QUARNEL_PIL_PYTHON
  GTEST_SKIP() << "no Python with Pillow";
#else
  ASSERT_TRUE(LoadLevel());
  // The level switches both on; the fixture's user settings may not.
  feLink().levelLensFlare = feLink().levelSunGlare = true;
  CGlobal* proj = getProjData();
  ASSERT_TRUE(createScreenshotSurface());
  proj->dumpDemoAnim = 1;
  // Facing the sun's way over the vale, a little upwards: the sun stands just above the
  // picture (in front, so the flare is drawn) and the reflections fall across the lower half.
  const Vector3 toSun = sunToward(*proj->peekWorldMgr());
  CGamePlayer& player = proj->getGameLogic()->players[0];
  // The picture is the overview camera's: the player's machine and its camera are set aside.
  player.gameCamera = nullptr;
  player.vadadHandle = 0;
  player.overviewCamera = Vector3(2000.0f, 4000.0f, 400.0f);
  player.overviewTarget = player.overviewCamera + Vector3(toSun.x, toSun.y, 0.15f) * 1000.0f;
  // Only the flare may differ between the two frames: the level's objects (a gun firing, units
  // on the move) are held and left out of the picture.
  proj->getGameLogic()->theObjectManager->m_objectsRunning = false;
  inGameFrameState().drawObjects = false;
  ASSERT_TRUE(InGameFrame());
  Vector3 sun;
  WorldToScreen(toSun * 10000000.0f, &sun);
  feLink().levelLensFlare = feLink().levelSunGlare = false;
  ASSERT_TRUE(InGameFrame());
  releaseScreenshotSurface();
  ASSERT_TRUE(dir.exists("Quarnel_00000.tga"));
  ASSERT_TRUE(dir.exists("Quarnel_00001.tga"));
  const std::string command = std::string(QUARNEL_PIL_PYTHON) + " " + QUARNEL_FLARE_CHECK + " " + dir.path() +
                              "/Quarnel_00000.tga " + dir.path() + "/Quarnel_00001.tga " + std::to_string(sun.x) +
                              " " + std::to_string(sun.y) + " " + std::to_string(GetScreenWidth()) + " " +
                              std::to_string(GetScreenHeight());
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  UnloadLevel();
#endif
}

}  // namespace

}  // namespace lens_flare_shot_test
