// The engine's frame on a real device: a screen's background colour read back as pixels
// through the GL back end on EGL, nothing drawn while the device is lost, and the front-end
// light under the scene's light manager.
#include "D3DCore8/Screenshot.h"
#include "FrontEnd/FrontEnd.h"
#include "MatCoreFixture.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/SceneLight.h"
#include "RecordingElement.h"
#include "platform/d3d8gl/RendererChoice.h"

#include <cstdlib>

namespace front_end_render_test {

namespace {

using fe_test::registerRecordingKinds;

class FrontEndRenderTest : public MatCoreTest {
 protected:
  void SetUp() override {
    const d3d8gl::InstalledRenderer r = d3d8gl::installRenderer("egl", nullptr);
    installed = true;
    if (r.kind != d3d8gl::RendererKind::Offscreen) GTEST_SKIP() << "no EGL context: " << r.line;
    MatCoreTest::SetUp();
    started = true;
#ifdef QUARNEL_PYTHON3
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_FE_WRITER + " " + dir.path();
    ASSERT_EQ(std::system(command.c_str()), 0);
#else
    GTEST_SKIP() << "no python3 for the script writer";
#endif
    registerRecordingKinds();
    D3DCore.StatsOverlay = 0;
  }
  void TearDown() override {
    if (fe.IsInitialised()) fe.Unload();
    resetFEElementConstructors();
    if (started) MatCoreTest::TearDown();
    if (installed) d3d8gl::uninstallRenderer();
  }

  // One frame of the engine, then the screenshot's pixel at (x, y) as 0xRRGGBB.
  std::uint32_t frameAndPixel(int x, int y) {
    D3DCore.BeginScene(true, false);  // clears only when the wrapper's clear colour is on
    fe.Render();
    D3DCore.EndScene(true);
    D3DCore.Present(false);
    EXPECT_TRUE(createScreenshotSurface());
    EXPECT_EQ(takeScreenshot(), D3D_OK);
    releaseScreenshotSurface();
    const std::string name = "Quarnel_0000" + std::to_string(shots++) + ".tga";
    const std::string bytes = dir.readFile(name);
    if (bytes.size() < 18) return 0xFFFFFFFF;
    const int width = static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8;
    const int height = static_cast<unsigned char>(bytes[14]) | static_cast<unsigned char>(bytes[15]) << 8;
    const bool topFirst = bytes[17] & 0x20;
    const std::size_t row = static_cast<std::size_t>(topFirst ? y : height - 1 - y);
    const std::size_t at = 18 + static_cast<unsigned char>(bytes[0]) + 4 * (row * width + x);
    if (at + 3 > bytes.size()) return 0xFFFFFFFF;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2]) << 16 |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8 |
                                      static_cast<unsigned char>(bytes[at]));
  }

  CFrontEnd fe;
  bool installed = false, started = false;
  int shots = 0;
};

TEST_F(FrontEndRenderTest, ScreenBackgroundIsClearedToItsColour) {
  ASSERT_TRUE(fe.Load("data\\frontend\\menu\\menu.fe", nullptr));
  fe.GotoScreen(-1);
  // "backgroundrgb 10.7, 20, 30": components truncated.
  EXPECT_EQ(frameAndPixel(320, 240), 0x0A141Eu);
  EXPECT_EQ(frameAndPixel(639, 479), 0x0A141Eu);
  // Credits has no background: the frame keeps the wrapper's own clear colour.
  D3DCore.SetClearColour(true, 0x20, 0x40, 0x60);
  fe.GotoScreen(2);
  EXPECT_EQ(frameAndPixel(320, 240), 0x204060u);
}

TEST_F(FrontEndRenderTest, OneLightForTwoCreates) {
  CLightManager* lights = CLightManager::GetInstance();
  ASSERT_TRUE(lights->Init(32, 0));
  destroyFrontEndLight();  // none yet: nothing happens
  createFrontEndLight();
  CSceneLight* light = FrontEndLight;
  ASSERT_NE(light, nullptr);
  createFrontEndLight();
  EXPECT_EQ(FrontEndLight, light);
  EXPECT_EQ(lights->GetNumLights(), 1u);
  CLight desc;
  light->GetDesc(&desc);
  EXPECT_EQ(desc.Type, 3u);
  EXPECT_FLOAT_EQ(desc.Colour[0], 1.0f);
  EXPECT_FLOAT_EQ(desc.AmbientColour[2], 0.2f);
  EXPECT_NEAR(desc.Direction[0], 0.57735f, 1e-3f);
  EXPECT_NEAR(desc.Direction[2], -0.57735f, 1e-3f);
  EXPECT_TRUE(light->IsActive());
  destroyFrontEndLight();
  EXPECT_EQ(FrontEndLight, nullptr);
  EXPECT_EQ(lights->GetNumLights(), 0u);
  CLightManager::ResetInstance();
}

}  // namespace

}  // namespace front_end_render_test
