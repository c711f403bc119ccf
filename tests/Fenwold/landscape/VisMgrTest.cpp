// The level's visibility settings: validation, model distances, the front end's draw-distance
// choice, the visible range and the device fog as a recording device sees it.
#include "LandDeviceFixture.h"
#include "R3Adudez/Model.h"
#include "RecordingDevice.h"
#include "ai/VisMgr.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "utility/iniManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace vis_mgr_test {

namespace {

class VisMgrTest : public LandDeviceTest {
 protected:
  void SetUp() override {
    LandDeviceTest::SetUp();
    real = DXInterface.ID3DDevice;
    recorder = std::make_unique<RecordingDevice>(real);
    recorder->recordStates = true;
    DXInterface.ID3DDevice = recorder.get();
  }
  void TearDown() override {
    if (real) DXInterface.ID3DDevice = real;
    recorder.reset();
    LandDeviceTest::TearDown();
  }
  std::vector<std::string> fogCalls() const {
    std::vector<std::string> out;
    for (const std::string& c : recorder->calls) {
      for (int state : {D3DRS_FOGENABLE, D3DRS_FOGCOLOR, D3DRS_FOGSTART, D3DRS_FOGEND})
        if (c.rfind("SetRenderState " + std::to_string(state) + " ", 0) == 0) out.push_back(c);
    }
    return out;
  }
  static std::string state(int s, DWORD v) { return "SetRenderState " + std::to_string(s) + " " + std::to_string(v); }
  static DWORD bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
  }

  IDirect3DDevice8* real = nullptr;
  std::unique_ptr<RecordingDevice> recorder;
  CVisMgr vis;
};

TEST_F(VisMgrTest, LevelFileSettingsAreReadAndValidated) {
  dir.writeFile("level.txt",
                "[VISIBILITY]\nfogenabled = <int> 1\nfogstart = <float> 6000\nfogend = <float> 5000\n"
                "fogr = <int> 300\nfogg = <int> -4\nfogb = <int> 17\ncloudfogstart = <float> 9000\n"
                "cloudfogend = <float> 7000\ncloudfogr = <int> 256\nfogcolouredsky = <int> 0\n"
                "defaultfadedistance = <float> 4000\ndefaultdrawdistance = <float> 9000\n");
  CIniManager ini;
  vis.registerItems(&ini);
  ASSERT_TRUE(ini.load("level.txt"));
  vis.applySettings();
  EXPECT_EQ(vis.fogenabled, 1);
  EXPECT_EQ(vis.fogr, 255);
  EXPECT_EQ(vis.fogg, 0);
  EXPECT_EQ(vis.fogb, 17);
  EXPECT_EQ(vis.fogstart, 5000.0f);
  EXPECT_EQ(vis.fogend, 5000.0f);
  EXPECT_EQ(vis.cloudfogstart, 7000.0f);
  EXPECT_EQ(vis.cloudfogr, 255);
  EXPECT_EQ(vis.fogcolouredsky, 0);
  EXPECT_FALSE(vis.d_fogOn);
  EXPECT_EQ(Scene.minVisZ, 4000.0f);
  EXPECT_EQ(Scene.maxVisZ, 9000.0f);
}

// fade/draw asked for, the state, and the pair a custom model gets.
TEST_F(VisMgrTest, ModelDistancesTable) {
  const struct {
    const char* what;
    bool limitOn, fogOn;
    float fogend, fade, draw, wantFade, wantDraw;
  } cases[] = {
      {"defaults under the near limit", true, false, 0.0f, -1.0f, -1.0f, 5000.0f, 8000.0f},
      {"draw beyond the near limit", true, false, 0.0f, -1.0f, 20000.0f, 5000.0f, 15000.0f},
      {"fade not below draw", false, false, 0.0f, 900.0f, 900.0f, 899.0f, 900.0f},
      {"fog end caps the draw", false, true, 3000.0f, -1.0f, 20000.0f, 2999.0f, 3000.0f},
      {"no limit", false, false, 0.0f, 7000.0f, 20000.0f, 7000.0f, 20000.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CVisMgr v;
    v.applyDrawDistanceSetting(c.limitOn ? 0 : 2);
    v.fogend = c.fogend;
    v.d_fogOn = c.fogOn;
    CModel model;
    model.visibilityType = CModel::VISIBLE_CUSTOM;
    v.setModelDistances(&model, c.fade, c.draw);
    EXPECT_EQ(model.fadeNear, c.wantFade);
    EXPECT_EQ(model.fadeFar, c.wantDraw);
  }
  // The scene's far clip caps the draw distance too.
  Scene.farZ = 12000.0f;
  float fade = 0.0f, draw = 0.0f;
  vis.computeDistances(-1.0f, 20000.0f, &fade, &draw);
  EXPECT_EQ(draw, 12000.0f);
}

// What the logic decides from (a unit near enough to act) comes from the level's fog and the
// game's far clip, whatever the sky, a render pass or the doors' front end left on the device:
// the same distances with the device fog on or off and any far clip of the moment.
TEST_F(VisMgrTest, PlayDistancesIgnoreTheDeviceStateOfTheMoment) {
  CVisMgr v;
  v.applyDrawDistanceSetting(2);
  v.fogenabled = 1;
  v.fogend = 9000.0f;
  getProjData()->farDistance = 20000.0f;
  float wantFade = 0.0f, wantDraw = 0.0f;
  v.computePlayDistances(-1.0f, 30000.0f, &wantFade, &wantDraw);
  EXPECT_EQ(wantDraw, 9000.0f);
  for (float farZ : {1000.0f, 20000.0f, 640000.0f, 0.0f})
    for (bool fogOn : {false, true}) {
      Scene.farZ = farZ;
      v.d_fogOn = fogOn;
      float fade = 0.0f, draw = 0.0f;
      v.computePlayDistances(-1.0f, 30000.0f, &fade, &draw);
      EXPECT_EQ(fade, wantFade) << farZ << " " << fogOn;
      EXPECT_EQ(draw, wantDraw) << farZ << " " << fogOn;
    }
  // Without fog in the level the game's far clip is the bound.
  v.fogenabled = 0;
  float fade = 0.0f, draw = 0.0f;
  v.computePlayDistances(-1.0f, 30000.0f, &fade, &draw);
  EXPECT_EQ(draw, 20000.0f);
}

TEST_F(VisMgrTest, FrontEndChoicesSetTheLimitAndTheVisibleRange) {
  const struct {
    std::int32_t setting;
    bool on;
    float fadeLimit, drawLimit, minVisZ, maxVisZ;
    bool refused;
  } cases[] = {
      {0, true, 13000.0f, 15000.0f, 8000.0f, 8000.0f, false},
      {1, true, 22000.0f, 25000.0f, 8000.0f, 8000.0f, false},
      {2, false, 8000.0f, 10000.0f, 5000.0f, 8000.0f, false},
      {7, false, 8000.0f, 10000.0f, 1.0f, 2.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    CVisMgr v;
    SetVisibleZRange(1.0f, 2.0f);
    testing_support::AssertCapture capture;
    v.applyDrawDistanceSetting(c.setting);
    EXPECT_EQ(v.d_limitOn, c.on);
    EXPECT_EQ(v.d_fadeLimit, c.fadeLimit);
    EXPECT_EQ(v.d_drawLimit, c.drawLimit);
    EXPECT_EQ(Scene.minVisZ, c.minVisZ);
    EXPECT_EQ(Scene.maxVisZ, c.maxVisZ);
    EXPECT_EQ(capture.sawMessage("Invalid FELink draw distance setting"), c.refused);
  }
  // With the limit on, the range follows the smaller of the default draw distance and the limit.
  CVisMgr v;
  v.defaultdrawdistance = 30000.0f;
  v.applyDrawDistanceSetting(1);
  EXPECT_EQ(Scene.minVisZ, 25000.0f);
  EXPECT_EQ(Scene.maxVisZ, 25000.0f);
}

TEST_F(VisMgrTest, FogReachesTheDeviceOnlyWhenTheLevelHasFog) {
  vis.fogstart = 1000.0f, vis.fogend = 3000.0f, vis.fogr = 10, vis.fogg = 20, vis.fogb = 30;
  vis.cloudfogstart = 4000.0f, vis.cloudfogend = 9000.0f, vis.cloudfogr = 1, vis.cloudfogg = 2, vis.cloudfogb = 3;
  vis.applyFog();  // fogenabled 0: off, and the flag is left alone
  EXPECT_EQ(fogCalls(), (std::vector<std::string>{state(D3DRS_FOGENABLE, 0)}));
  EXPECT_FALSE(vis.d_fogOn);
  recorder->calls.clear();
  vis.fogenabled = 1;
  vis.applyFog();
  EXPECT_EQ(fogCalls(), (std::vector<std::string>{state(D3DRS_FOGENABLE, 1), state(D3DRS_FOGCOLOR, 0xFF0A141E),
                                                  state(D3DRS_FOGSTART, bits(1000.0f)),
                                                  state(D3DRS_FOGEND, bits(3000.0f))}));
  EXPECT_TRUE(vis.d_fogOn);
  recorder->calls.clear();
  vis.applyCloudFog();  // the device has its fog on already
  EXPECT_EQ(fogCalls(), (std::vector<std::string>{state(D3DRS_FOGCOLOR, 0xFF010203),
                                                  state(D3DRS_FOGSTART, bits(4000.0f)),
                                                  state(D3DRS_FOGEND, bits(9000.0f))}));
  recorder->calls.clear();
  vis.fogOff();
  EXPECT_EQ(fogCalls(), (std::vector<std::string>{state(D3DRS_FOGENABLE, 0)}));
  EXPECT_FALSE(vis.d_fogOn);
}

}  // namespace

}  // namespace vis_mgr_test
