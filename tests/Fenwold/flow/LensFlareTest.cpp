// The sun glare and the lens flare on the headless device: the base gamma tables and the
// device's ramp after glare steps, the terrain hiding the sun, and the flare's quads as the
// device records them, against a numpy model of both.
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/lights/LensFlare.h"
#include "MatCoreFixture.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AIMap.h"
#include "ai/LevelEnvironment.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "platform/d3d8/D3D8Headless.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lens_flare_test {

namespace {

struct Quad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
  float z, rhw;
};

// The six vertices of each recorded draw as one quad: the first and the fifth corner.
std::vector<Quad> recordedQuads() {
  std::vector<Quad> quads;
  for (const auto& d : d3d8::headless().lastDevice()->draws()) {
    const auto& stream = d.state.streams[0];
    if (!stream.data || stream.stride != 24 || d.call.vertexCount != 6) continue;
    float a[6], b[6];
    std::memcpy(a, stream.data + static_cast<std::size_t>(d.call.startVertex) * stream.stride, sizeof a);
    std::memcpy(b, stream.data + static_cast<std::size_t>(d.call.startVertex + 4) * stream.stride, sizeof b);
    quads.push_back({a[0], a[1], b[0], b[1], a[4], a[5], b[4], b[5], a[2], a[3]});
  }
  return quads;
}

std::vector<std::string> oracle(const std::string& arguments) {
  std::vector<std::string> lines;
#if defined(QUARNEL_NUMPY_PYTHON)
  const std::string command = std::string(QUARNEL_NUMPY_PYTHON) + " " + QUARNEL_SUN_ORACLE + " " + arguments;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return lines;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) lines.emplace_back(buffer);
#else
  (void)arguments;
#endif
  return lines;
}

// The model's table for each strength; empty without Python.
std::vector<std::vector<int>> oracleTables(const std::vector<float>& strengths) {
  std::string arguments = "table";
  for (float k : strengths) {
    char value[32];
    std::snprintf(value, sizeof value, " %.9g", static_cast<double>(k));
    arguments += value;
  }
  std::vector<std::vector<int>> out;
  for (const std::string& line : oracle(arguments)) {
    std::istringstream in(line);
    out.emplace_back();
    for (int v; in >> v;) out.back().push_back(v);
  }
  return out;
}

class SunEffectsTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    namespace fs = std::filesystem;
    const char* extras = "data/sampleworld/vale/extras";
    fs::create_directories(fs::path(dir.path()) / extras);
    fs::copy(fs::path(QUARNEL_GAME_FOLDER) / extras, fs::path(dir.path()) / extras,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    D3DCore.Loading.LoadingScreenOn = 0;
    resetProjData();
    resetFELink();
    resetLensFlare();
    ResetSceneState();
    std::snprintf(getProjData()->currentlevelpath, sizeof getProjData()->currentlevelpath, "data\\sampleworld\\vale\\");
    CFEGameLink& link = feLink();
    link.Brightness = 5;  // no offset on top of the glare
    link.levelLensFlare = link.levelSunGlare = true;
    link.glareValues[0] = 40.0f;   // outer angle
    link.glareValues[1] = 12.0f;   // inner angle
    link.glareValues[2] = 180.0f;  // maximum
    CWorldMgr* world = getWorldMgr();
    world->setAIMap(std::make_unique<CAIMap>(64));
    SetProjection(1.0f, 1.0e9f, 1.0f, 0.75f);
    // Standing over the middle of the map looking along +x, level.
    look(Vector3(1.0f, 0.0f, 0.0f));
    setSun(Vector3(1.0f, 0.0f, 0.0f));
    D3DCore.AnimTime = 0.0;
  }

  void TearDown() override {
    ReleaseLensFlare();
    resetLensFlare();
    // The glare lifts the device's gamma ramp: left lifted, a later test's pictures of the
    // level come out washed towards white.
    D3DCore.ResetGammaRamp();
    resetWorldMgr();
    resetFELink();
    resetProjData();
    MatCoreTest::TearDown();
  }

  // The camera at the map's middle looking along forward (level, x-y plane).
  static void look(const Vector3& forward) {
    Vector3 f = forward;
    f.normalise();
    const Vector3 up(0.0f, 0.0f, 1.0f);
    const Vector3 left = up.cross(f);
    Matrix3x3 R;
    R.set(f.x, f.y, f.z, left.x, left.y, left.z, up.x, up.y, up.z);
    SetCameraPositionOrientation(Vector3(32.0f * 100.0f, 32.0f * 100.0f, 200.0f), R);
  }

  // toSun: where the sun stands, seen from anywhere.
  static void setSun(const Vector3& toSun) {
    Vector3 d = -toSun;
    d.normalise();
    getWorldMgr()->d_sun.d_pSunProperties->direction = d;
  }

  static std::array<std::uint16_t, 256> baseTable(int channel) {
    std::array<std::uint16_t, 256> t{};
    std::copy(D3DCore.GammaRamp[channel], D3DCore.GammaRamp[channel] + 256, t.begin());
    return t;
  }

  std::vector<Quad> drawFlare() {
    d3d8::headless().lastDevice()->clearRecords();
    D3DCore.BeginScene(false, true);
    DrawLensFlare();
    std::vector<Quad> quads = recordedQuads();
    D3DCore.EndScene(false);
    return quads;
  }
};

TEST_F(SunEffectsTest, GammaTablesLiftTheMiddleTonesAsTheModelDoesAndNeverWrap) {
  const std::vector<float> strengths = {0.0f, 14.0f, 8.3333f, 100.0f, 128.0f, 181.5f, 252.0f, 400.0f};
  const std::vector<std::vector<int>> models = oracleTables(strengths);
  for (std::size_t n = 0; n < strengths.size(); ++n) {
    const float k = strengths[n];
    SCOPED_TRACE(k);
    std::uint16_t table[256];
    fillSunGlareTable(table, k);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    for (int i = 0; i < 256; ++i) ASSERT_LE(table[i], 255) << i;
    if (models.empty()) GTEST_SKIP() << "no Python with numpy";
    ASSERT_EQ(models.size(), strengths.size());
    const std::vector<int>& model = models[n];
    ASSERT_EQ(model.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(table[i], model[static_cast<std::size_t>(i)]) << i;
  }
}

TEST_F(SunEffectsTest, LookingAtAClearSunRaisesTheGlareAtTheStepRateRedMostBlueLeast) {
  // 100 ms of animation time: a step of 10 towards the maximum, then the decay.
  D3DCore.AnimTime = 100.0;
  UpdateSunGlare();
  EXPECT_TRUE(lensFlareState().sunVisible);
  EXPECT_FLOAT_EQ(lensFlareState().glare, 10.0f * 0.8333333f);
  const float strengths[3] = {14.0f, 11.0f, 10.0f * 0.8333333f};
  for (int c = 0; c < 3; ++c) {
    std::uint16_t expected[256];
    fillSunGlareTable(expected, strengths[c]);
    const auto table = baseTable(c);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), expected)) << c;
  }
  EXPECT_GT(D3DCore.GammaRamp[0][128], D3DCore.GammaRamp[1][128]);
  EXPECT_GT(D3DCore.GammaRamp[1][128], D3DCore.GammaRamp[2][128]);
  // The brightness setting builds the device's ramp from the base tables.
  const D3DGAMMARAMP& ramp = d3d8::headless().lastDevice()->gammaRamp();
  EXPECT_EQ(ramp.red[128], (D3DCore.GammaRamp[0][128] << 8) | D3DCore.GammaRamp[0][128]);
  EXPECT_EQ(ramp.blue[64], (D3DCore.GammaRamp[2][64] << 8) | D3DCore.GammaRamp[2][64]);

  // Time running backwards moves nothing but the decay; a long wait reaches the maximum.
  D3DCore.AnimTime = 50.0;
  const float before = lensFlareState().glare;
  UpdateSunGlare();
  EXPECT_FLOAT_EQ(lensFlareState().glare, before * 0.8333333f);
  D3DCore.AnimTime = 100000.0;
  UpdateSunGlare();
  EXPECT_FLOAT_EQ(lensFlareState().glare, 180.0f * 0.8333333f);
  EXPECT_EQ(D3DCore.GammaRamp[0][0], 0);
  EXPECT_EQ(D3DCore.GammaRamp[0][255], 255);
  EXPECT_EQ(D3DCore.GammaRamp[0][127], 255);  // 1.4 x 150 lifts the middle to the top
}

TEST_F(SunEffectsTest, GlareFallsAcrossTheAnglesAndIsNeverNotANumber) {
  const struct {
    float angle, expected;
  } cases[] = {{0.0f, 180.0f}, {11.9f, 180.0f}, {12.0f, 180.0f}, {26.0f, 90.0f}, {40.0f, 0.0f}, {41.0f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(sunGlareTarget(c.angle, 12.0f, 40.0f, 180.0f), c.expected, 1e-3f) << c.angle;
  EXPECT_EQ(sunGlareTarget(20.0f, 20.0f, 20.0f, 50.0f), 50.0f);

  // Looking exactly at the sun with vectors a hair longer than one.
  look(Vector3(1.0f, 1e-4f, 0.0f));
  setSun(Vector3(1.0f, 1e-4f, 0.0f));
  D3DCore.AnimTime = 1000.0;
  UpdateSunGlare();
  EXPECT_FALSE(std::isnan(lensFlareState().glare));
  EXPECT_GT(lensFlareState().glare, 0.0f);
}

TEST_F(SunEffectsTest, TerrainBetweenCameraAndSunDropsTheGlareAndHidesTheFlare) {
  LoadLensFlare();
  D3DCore.AnimTime = 100000.0;
  UpdateSunGlare();
  ASSERT_GT(lensFlareState().glare, 0.0f);
  ASSERT_FALSE(drawFlare().empty());
  // A ridge across the view between the camera and the sun.
  CAIMap* map = getWorldMgr()->getAIMap();
  for (std::uint32_t y = 0; y < 64; ++y) map->setCell(40, y, 5000);
  D3DCore.AnimTime = 200000.0;
  UpdateSunGlare();
  EXPECT_FALSE(lensFlareState().sunVisible);
  EXPECT_EQ(lensFlareState().glare, 0.0f);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) ASSERT_EQ(D3DCore.GammaRamp[c][i], i);
  EXPECT_TRUE(drawFlare().empty());
}

TEST_F(SunEffectsTest, SwitchesChooseTheSpritesAndTheQuadsSitOnTheLineThroughTheCentre) {
  LoadLensFlare();
  // The sun up and to the right of the view's centre.
  setSun(Vector3(1.0f, -0.3f, 0.2f));
  Vector3 q;
  const Vector3 toSun = sunToward(*getWorldMgr());
  WorldToScreen(toSun * 10000000.0f, &q);
  const float w = static_cast<float>(D3DCore.GetScreenWidth()), h = static_cast<float>(D3DCore.GetScreenHeight());
  ASSERT_GT(q.x, w / 2.0f);
  ASSERT_LT(q.y, h / 2.0f);
  const struct {
    bool lens, glare;
    std::vector<int> sprites;
  } cases[] = {
      {true, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {true, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {false, true, {0}},
      {false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("lens ") + (c.lens ? "on" : "off") + ", glare " + (c.glare ? "on" : "off"));
    feLink().levelLensFlare = c.lens;
    feLink().levelSunGlare = c.glare;
    const std::vector<Quad> quads = drawFlare();
    ASSERT_EQ(quads.size(), c.sprites.size());
    for (const Quad& quad : quads) {
      EXPECT_FLOAT_EQ(quad.z, 0.01f);
      EXPECT_FLOAT_EQ(quad.rhw, 100.0f);
      EXPECT_EQ(quad.u0, 0.0f);
      EXPECT_EQ(quad.v0, 0.0f);
      EXPECT_EQ(quad.u1, 1.0f);
      EXPECT_EQ(quad.v1, 1.0f);
    }
    char arguments[160];
    std::snprintf(arguments, sizeof arguments, "quads %g %g %.6f %.6f %d %d", static_cast<double>(w),
                  static_cast<double>(h), static_cast<double>(q.x), static_cast<double>(q.y), c.lens ? 1 : 0,
                  c.glare ? 1 : 0);
    const std::vector<std::string> model = oracle(arguments);
    if (model.empty() && !c.sprites.empty()) GTEST_SKIP() << "no Python with numpy";
    ASSERT_EQ(model.size(), quads.size());
    for (std::size_t i = 0; i < model.size(); ++i) {
      std::istringstream in(model[i]);
      int sprite = -1;
      Quad m{};
      in >> sprite >> m.x0 >> m.y0 >> m.x1 >> m.y1;
      EXPECT_EQ(sprite, c.sprites[i]);
      EXPECT_NEAR(quads[i].x0, m.x0, 0.01f) << i;
      EXPECT_NEAR(quads[i].y0, m.y0, 0.01f) << i;
      EXPECT_NEAR(quads[i].x1, m.x1, 0.01f) << i;
      EXPECT_NEAR(quads[i].y1, m.y1, 0.01f) << i;
    }
  }
}

TEST_F(SunEffectsTest, ASunBehindTheCameraDrawsNothing) {
  LoadLensFlare();
  setSun(Vector3(-1.0f, 0.2f, 0.3f));
  EXPECT_TRUE(drawFlare().empty());
  setSun(Vector3(1.0f, 0.2f, 0.3f));
  EXPECT_EQ(drawFlare().size(), LENS_FLARE_SPRITES);
}

}  // namespace

}  // namespace lens_flare_test
