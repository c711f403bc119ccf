// The cloud layer image, the scroll with its wrap, the edge and distance fades, and how each
// cloud part is placed and faded in front of the camera.
#include "D3DCore8/D3DCore.h"
#include "Fenwold/lights/Volume.h"
#include "MatCoreFixture.h"
#include "R3Adudez/SceneCore.h"
#include "VolumeModels.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Clock.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace volume_update_test {

namespace {

// A 256 x 256 TGA: true colour (32 bits, blue = pattern) or colour-mapped (index = pattern),
// stored top row first or bottom row first. pattern(row, column) names the top-down image.
std::string cloudTga(bool colourMapped, bool topFirst, std::uint32_t size = 256) {
  std::string file(18, '\0');
  file[1] = colourMapped ? 1 : 0;
  file[2] = colourMapped ? 1 : 2;
  if (colourMapped) {
    file[5] = 0;
    file[6] = 1;  // 256 entries
    file[7] = 24;
  }
  file[12] = static_cast<char>(size & 0xFF);
  file[13] = static_cast<char>(size >> 8);
  file[14] = static_cast<char>(size & 0xFF);
  file[15] = static_cast<char>(size >> 8);
  file[16] = colourMapped ? 8 : 32;
  file[17] = static_cast<char>((topFirst ? 0x20 : 0) | (colourMapped ? 0 : 8));
  if (colourMapped)
    for (int i = 0; i < 256; ++i) file += std::string{char(i), char(255 - i), char(i / 2)};
  for (std::uint32_t r = 0; r < size; ++r) {
    const std::uint32_t row = topFirst ? r : size - 1 - r;
    for (std::uint32_t c = 0; c < size; ++c) {
      const auto v = static_cast<char>((row * 7 + c * 13 + (row * c) / 5) & 0xFF);
      if (colourMapped)
        file += v;
      else
        file += std::string{v, char(c), char(row), char(200)};
    }
  }
  return file;
}

}  // namespace

// The cloud models are drawn on the headless device, through the scene's view.
class VolumeUpdateTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    // No loading screen: model and image loads would draw its text without a font.
    D3DCore.Loading.LoadingScreenOn = 0;
    D3DCore.FontLoaded = 0;
    resetVolume();
    ResetSceneState();
    ASSERT_TRUE(volume_test::startModels());
    resetProjData();
    platform::setClock(&clock);
    D3DCore.CameraRotation.setIdentity();
    for (float& c : D3DCore.CameraPosition) c = 0.0f;
    dir.writeFile("data/models/volumefog/puff.rsm", volume_test::nodeModelFile(1.0f));
  }
  void TearDown() override {
    resetVolume();
    EXPECT_TRUE(volume_test::nothingLeft());
    volume_test::stopModels();
    resetProjData();
    platform::resetClock();
    ResetSceneState();
    MatCoreTest::TearDown();
  }

  // One model with the given part offsets and one instance at P.
  void loadOne(const Vector3& P, const std::string& data = "pos 0 0 0\n", int vertices = 1,
               const std::string& model = "data\\models\\volumefog\\puff.rsm") {
    char instance[96];
    std::snprintf(instance, sizeof instance, "pos %.9g %.9g %.9g\n", P.x, P.y, P.z);
    dir.writeFile("data/clouds.txt", "nummodels 1\n[model]\nname " + model + "\nvertices " +
                                         std::to_string(vertices) + "\ninstances 1\n[data]\n" + data +
                                         "[end]\n[instances]\n" + instance + "[end]\n[end]\n");
    std::snprintf(Volume.FileName, sizeof Volume.FileName, "data\\clouds.txt");
    Volume.Load();
    ASSERT_EQ(Volume.Models, 1);
  }

  platform::VirtualClock clock{1000};
};

#ifdef QUARNEL_CLOUD_ORACLE
TEST_F(VolumeUpdateTest, CloudLayerIsTheImageTurnedAQuarterAsPillowAndNumpyTurnIt) {
  std::snprintf(getProjData()->currentworldpath, 256, "data\\worlds\\north\\");
  struct Case {
    bool colourMapped, topFirst;
  };
  for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.colourMapped ? "colour-mapped" : "true colour");
    dir.writeFile("data/worlds/north/models/volumefog/cloudlevel.tga", cloudTga(c.colourMapped, c.topFirst));
    testing_support::AssertCapture asserts;
    Volume.LoadCloudLayer();
    EXPECT_EQ(asserts.count(), 0u);
    const std::string command = std::string(QUARNEL_FENWOLD_PYTHON) + " " + QUARNEL_CLOUD_ORACLE + " " + dir.path() +
                                "/data/worlds/north/models/volumefog/cloudlevel.tga " + dir.path() + "/layer.bin";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string expected = dir.readFile("layer.bin");
    ASSERT_EQ(expected.size(), 65536u);
    int mismatches = 0;
    for (int j = 0; j < 256; ++j)
      for (int k = 0; k < 256; ++k)
        if (Volume.CloudLayer[j][k] != static_cast<std::uint8_t>(expected[j * 256 + k])) ++mismatches;
    EXPECT_EQ(mismatches, 0);
  }
}
#endif

TEST_F(VolumeUpdateTest, CloudLayerOfAnotherSizeIsReportedAndLeftAlone) {
  dir.writeFile("models/volumefog/cloudlevel.tga", cloudTga(false, true, 128));
  testing_support::AssertCapture asserts;
  Volume.LoadCloudLayer();
  EXPECT_TRUE(asserts.sawExpression("SizeX == 256"));
  EXPECT_TRUE(asserts.sawExpression("SizeY == 256"));
  for (const auto& row : Volume.CloudLayer)
    for (std::uint8_t v : row) ASSERT_EQ(v, 0);
}

TEST_F(VolumeUpdateTest, FirstUpdateScrollsByTheTimeSinceTheCloudLayerWasRead) {
  dir.writeFile("models/volumefog/cloudlevel.tga", cloudTga(false, true));
  loadOne(Vector3(30000.0f, 30000.0f, 0.0f));
  Volume.LoadCloudLayer();
  EXPECT_EQ(Volume.LastUpdateTime, 1000u);
  clock.advance(80);  // 10 units at 0.125 per ms
  Volume.Update();
  EXPECT_FLOAT_EQ(Volume.Model[0].Instance[0].x, 29990.0f);
  EXPECT_FLOAT_EQ(Volume.Model[0].Instance[0].y, 30010.0f);
  EXPECT_EQ(Volume.Model[0].Instance[0].z, 0.0f);
  clock.advance(16);
  Volume.Update();
  EXPECT_FLOAT_EQ(Volume.Model[0].Instance[0].x, 29988.0f);
  EXPECT_EQ(Volume.LastUpdateTime, 1096u);
}

TEST_F(VolumeUpdateTest, WithoutTheCloudLayerTheFirstUpdateDoesNotScroll) {
  loadOne(Vector3(30000.0f, 30000.0f, 0.0f));
  Volume.Update();
  EXPECT_EQ(Volume.Model[0].Instance[0].x, 30000.0f);
}

TEST_F(VolumeUpdateTest, ScrollWrapsAtTheEdgesOfTheSquare) {
  struct Case {
    Vector3 from;
    std::uint32_t dt;
    float x, y;
  };
  const Case cases[] = {
      {{30000, 76799, 5}, 16, 29998, 1},     // y passes 76800 and comes back just above 0
      {{1, 30000, 5}, 16, 76799, 30002},     // x goes below 0 and gains 76800
      {{0, 76798, 5}, 16, 76798, 0},         // exactly 76800 wraps to 0
      {{100, 100, 5}, 614400 + 8, 99, 101},  // a long pause: 76800 units and one more
  };
  for (const Case& c : cases) {
    Vector3 p = c.from;
    CVolume::Scroll(p, c.dt);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.from.x;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.from.y;
    EXPECT_EQ(p.z, 5.0f);
  }
}

TEST_F(VolumeUpdateTest, FadesNearTheEdgesAndWithDistance) {
  const Vector3 camera(38400.0f, 38400.0f, 0.0f);
  struct Case {
    Vector3 P;
    float fade;  // negative: not drawn
  };
  const Case cases[] = {
      {{38400, 38400, 3000}, 1.0f},
      {{38400, 38400, 18000}, 0.5f},               // 3.5 - 18000 / 6000
      {{38400, 38400, 21000}, 0.0f},               // where the distance fade reaches 0
      {{38400, 38400, 21001}, -1.0f},              // beyond 21000: skipped
      {{1, 38400, 0}, -1.0f},                      // in the fade zone, but far from this camera
  };
  for (const Case& c : cases) EXPECT_NEAR(CVolume::InstanceFade(c.P, camera), c.fade, 1e-6f) << c.P.z;
  // Near an edge the camera is near too.
  EXPECT_NEAR(CVolume::InstanceFade(Vector3(1, 3000, 0), Vector3(0, 0, 0)), 1.0f / 6000.0f, 1e-9f);
  EXPECT_NEAR(CVolume::InstanceFade(Vector3(73800, 76000, 0), Vector3(76000, 76000, 0)), 800.0f / 6000.0f, 1e-6f);
  EXPECT_NEAR(CVolume::InstanceFade(Vector3(72000, 1500, 0), Vector3(76000, 1500, 0)), 0.25f, 1e-6f);
}

TEST_F(VolumeUpdateTest, CloudPartStepAlphaAndPlace) {
  const Vector3 forward(1.0f, 0.0f, 0.0f);
  const Vector3 camera(0.0f, 0.0f, 0.0f);
  struct Case {
    float qDistance;  // |q - camera|, q = point + 1158 forward
    float fade;
    bool drawn;
    int step, alpha;
  };
  const Case cases[] = {
      {899.0f, 1.0f, false, 0, 0},   {900.0f, 1.0f, true, 0, 0},     {950.0f, 1.0f, true, 12, 17},
      {950.0f, 0.5f, true, 12, 8},   {950.0f, 0.0f, true, 12, 0},    {1616.0f, 1.0f, true, 179, 255},
      {20000.0f, 0.25f, true, 179, 63}, {1e30f, 1.0f, true, 179, 255}, {0.0f, 1.0f, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qDistance);
    const Vector3 point(c.qDistance - 1158.0f, 0.0f, 0.0f);
    const TCloudPartDraw d = CVolume::CloudPartPlacement(point, forward, camera, c.fade);
    EXPECT_EQ(d.drawn, c.drawn);
    if (!c.drawn || c.qDistance > 1e6f) continue;
    EXPECT_EQ(d.step, c.step);
    EXPECT_EQ(d.alpha, c.alpha);
    // p + (358 - 4k) forward
    EXPECT_NEAR(d.place.x, point.x + 358.0f - 4.0f * static_cast<float>(c.step), 1e-2f);
  }
}

TEST_F(VolumeUpdateTest, UpdateDrawsEveryPartFacingTheCamera) {
  if (!volume_test::writeMeshModels(dir)) GTEST_SKIP() << "no Python to write the mesh model";
  // One triangle whose root the file puts at (1, 2, 3) and whose model class names the root
  // (so instances copy its transform): drawn at the part's place all the same.
  loadOne(Vector3(38400.0f, 40000.0f, 1000.0f), "pos 0 0 0\npos 0 0 500\n", 2, "data\\models\\mesh105.rsm");
  // The camera looks along +y from 2000 units south of the instance (rows forward, left, up).
  Matrix3x3 facing;
  facing.setRow(0, Vector3(0.0f, 1.0f, 0.0f));
  facing.setRow(1, Vector3(-1.0f, 0.0f, 0.0f));
  facing.setRow(2, Vector3(0.0f, 0.0f, 1.0f));
  SetProjection(10.0f, 100000.0f, 16.0f, 12.0f);
  auto frame = [&](const Vector3& camera) {
    SetCameraPositionOrientation(camera, facing);
    D3DCore.BeginScene(false, false);
    device()->clearRecords();
    Volume.Update();
    D3DCore.EndScene(false);
    return device()->draws();
  };
  testing_support::AssertCapture asserts;
  const auto draws = frame(Vector3(38400.0f, 38000.0f, 1000.0f));
  EXPECT_EQ(asserts.count(), 0u);
  ASSERT_EQ(draws.size(), 2u);
  for (const d3d8::RecordedDraw& d : draws) {
    // The camera's rotation, each row doubled.
    const D3DMATRIX& w = d.state.world;
    const float turned[3][3] = {{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(w.m[r][c], turned[r][c]) << r << "," << c;
  }
  // First part: q is 2000 + 1158 ahead, k = min(-200 + trunc(3058 / 4), 179) = 179.
  EXPECT_NEAR(draws[0].state.world.m[3][0], 38400.0f, 1e-3f);
  EXPECT_NEAR(draws[0].state.world.m[3][1], 40000.0f + 358.0f - 4.0f * 179.0f, 1e-2f);
  EXPECT_NEAR(draws[0].state.world.m[3][2], 1000.0f, 1e-3f);
  EXPECT_NEAR(draws[1].state.world.m[3][2], 1500.0f, 1e-3f);
  // A camera 21001 units away sees nothing.
  EXPECT_TRUE(frame(Vector3(38400.0f, 40000.0f - 21001.0f, 1000.0f)).empty());
}

}  // namespace volume_update_test
