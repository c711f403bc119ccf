// The HUD radar's disc drawn through EGL over the sample level: an independent Pillow check
// compares a frame drawn with the radar's three models against the same moment without them,
// and finds every changed pixel inside the radar's square viewport, the changes spanning a disc.
#include "D3DCore8/Screenshot.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/hud/Hud.h"
#include "Fenwold/hud/HudLayout.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/flow/InGameFrame.h"
#include "GameManagement/GameObjectManager.h"
#include "LevelLoadFixture.h"
#include "platform/d3d8gl/RendererChoice.h"
#include "R3Adudez/ModelInst.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace radar_shot_test {

namespace {

class RadarShotTest : public EglLevelLoadTest {
 protected:
  void TearDown() override {
    D3DCore.FreezeAnimTime = 0;
    EglLevelLoadTest::TearDown();
  }

  // One frame with the world and its animations held still and the HUD fully faded in.
  std::string stillShot(int number) {
    CHud* h = hudAt(0);
    h->opacity = 255;
    h->fadingIn = h->fadingOut = false;
    getProjData()->dumpDemoAnim = 1;
    EXPECT_TRUE(InGameFrame());
    char name[64];
    std::snprintf(name, sizeof name, "Quarnel_%05d.tga", number);
    return dir.path() + "/" + name;
  }
};

TEST_F(RadarShotTest, TheRadarDiscIsDrawnInItsOwnSquareAtTheTopOfTheHud) {
#ifndef QUARNEL_HUD_SHOT_PYTHON
  GTEST_SKIP() << "no Python with Pillow and numpy";
#else
  CFEGameLink& link = feLink();
  link.numplayers = 1;
  link.gametype = 0;
  resetInGameFrameState();
  ASSERT_TRUE(LoadLevel());
  CGlobal* proj = getProjData();
  ASSERT_TRUE(createScreenshotSurface());
  (void)stillShot(0);
  proj->getGameLogic()->theObjectManager->m_objectsRunning = false;
  proj->getGameLogic()->theObjectManager->m_camerasRunning = false;  // the view holds still too
  // The level's objects (whose effects run on their own clocks) are not drawn: only the disc
  // may change between the two shots.
  inGameFrameState().drawObjects = false;
  D3DCore.FreezeAnimTime = 1;

  CHud* hud = hudAt(0);
  // The level's start spin over: the camera hands the controls (and the HUD) to the player.
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  ASSERT_TRUE(camera && hud->getPlayerMachine());
  camera->m_holdsControl = false;
  HudRadar& radar = hud->radar;
  ASSERT_TRUE(radar.grid && radar.ring && radar.wedge) << "the sample world's radar models";
  const std::string with = stillShot(1);
  ASSERT_FALSE(hud->hidden);
  // The same moment without the disc: only the icons stay.
  CModelInst* models[3] = {radar.grid, radar.ring, radar.wedge};
  radar.grid = radar.ring = radar.wedge = nullptr;
  const std::string without = stillShot(2);
  radar.grid = models[0];
  radar.ring = models[1];
  radar.wedge = models[2];
  releaseScreenshotSurface();
  D3DCore.FreezeAnimTime = 0;

  const HudRadarSquare sq = computeRadarSquare(hud->frame.originX, hud->frame.originY, hud->frame.width,
                                               HudGetViewport(0), hudGlobalScale(), static_cast<float>(GetScreenWidth()));
  ASSERT_GT(sq.side, 0);
  const std::string command = std::string(QUARNEL_HUD_SHOT_PYTHON) + " " + QUARNEL_RADAR_SHOT_CHECK + " " + without +
                              " " + with + " " + std::to_string(sq.x < 0 ? 0 : sq.x) + " " + std::to_string(sq.y) +
                              " " + std::to_string(sq.side);
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  UnloadLevel();
#endif
}

}  // namespace

}  // namespace radar_shot_test
