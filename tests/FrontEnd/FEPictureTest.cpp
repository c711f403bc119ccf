// A screen with an element of every kind (images, texts in a glyph font drawn by Pillow from
// a DejaVu face, a multitext, a value image, a multi-image, an indirector and a disabled
// model element) drawn by the GL back end on EGL, compared by ImageMagick with the picture
// Pillow paints from the same atlas, picture and rectangles.
#include "D3DCore8/Screenshot.h"
#include "FrontEnd/FrontEnd.h"
#include "MatCoreFixture.h"
#include "platform/d3d8gl/RendererChoice.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fe_picture_test {

namespace {

class FEPictureTest : public MatCoreTest {
 protected:
  void SetUp() override {
#if !defined(QUARNEL_PIL_PYTHON) || !defined(QUARNEL_FE_PICTURE)
    GTEST_SKIP() << "no Pillow, compare or DejaVu face for the reference picture";
#else
    const d3d8gl::InstalledRenderer r = d3d8gl::installRenderer("egl", nullptr);
    installed = true;
    if (r.kind != d3d8gl::RendererKind::Offscreen) GTEST_SKIP() << "no EGL context: " << r.line;
    MatCoreTest::SetUp();
    started = true;
    D3DCore.Loading.LoadingScreenOn = 0;
    D3DCore.StatsOverlay = 0;
    const std::string command = std::string(QUARNEL_PIL_PYTHON) + " " + QUARNEL_FE_PICTURE + " " + dir.path();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    resetFEElementConstructors();
#endif
  }
  void TearDown() override {
    if (fe.IsInitialised()) fe.Unload();
    if (started) MatCoreTest::TearDown();
    if (installed) d3d8gl::uninstallRenderer();
  }

  CFrontEnd fe;
  bool installed = false, started = false;
};

TEST_F(FEPictureTest, EveryKindDrawsAsTheReferencePaintsIt) {
#if defined(QUARNEL_PIL_PYTHON) && defined(QUARNEL_IM_COMPARE)
  ASSERT_TRUE(fe.Load("data\\fe\\picture.fe", nullptr));
  fe.GotoScreen(-1);
  D3DCore.BeginScene(true, false);
  fe.Render();
  D3DCore.EndScene(true);
  D3DCore.Present(false);
  ASSERT_TRUE(createScreenshotSurface());
  ASSERT_EQ(takeScreenshot(), D3D_OK);
  releaseScreenshotSurface();
  ASSERT_TRUE(dir.exists("Quarnel_00000.tga"));
  // Pixels that differ by more than a few levels; an element out of place by one pixel
  // alone would change thousands.
  const std::string shot = dir.path() + "/Quarnel_00000.tga";
  const std::string out = dir.path() + "/compare.txt";
  // The device's 640 x 480 is the top left of the offscreen surface.
  const std::string command = std::string(QUARNEL_IM_COMPARE) + " -metric AE -fuzz 3% '" + shot + "[640x480+0+0]' " +
                              dir.path() +
                              "/reference.png " + dir.path() + "/difference.png 2> " + out;
  const int rc = std::system(command.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_NE(WEXITSTATUS(rc), 2) << text.str();
  const double differing = std::atof(text.str().c_str());
  EXPECT_LE(differing, 40.0) << "pixels differing: " << text.str() << " (" << dir.path() << ")";
#endif
}

}  // namespace

}  // namespace fe_picture_test
