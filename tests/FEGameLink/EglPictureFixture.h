#pragma once
// A sample front-end script drawn on EGL and read back as a picture: the EGL renderer installed
// (the test skipped without an EGL context), the sample world's front-end folders copied, an
// engine for the script and draw(), which renders one frame and returns its screenshot.
//
//   void SetUp() override {
//     setUpEglPictures("data/frontend/ig_frontend/ig_frontend.fe");
//     if (IsSkipped() || HasFatalFailure()) return;
//     ASSERT_TRUE(fe.Load(...));
//   }
#include "../FrontEnd/SampleScriptFixture.h"

#include "D3DCore8/Screenshot.h"
#include "platform/d3d8gl/RendererChoice.h"
#include "support/TgaPixels.h"

#include <string>

namespace fe_test {

class EglPictureTest : public SampleScriptTest {
 protected:
  // probe: the script the sample world must hold, as setUpSampleScripts takes it.
  void setUpEglPictures(const char* probe) {
    const d3d8gl::InstalledRenderer r = d3d8gl::installRenderer("egl", nullptr);
    installed = true;
    if (r.kind != d3d8gl::RendererKind::Offscreen) GTEST_SKIP() << "no EGL context: " << r.line;
    setUpSampleScripts(probe, {"data/frontend", "classdef"});
  }
  // The renderer goes last: the screenshot surface and the engine's textures are its own.
  void TearDown() override {
    if (surface) releaseScreenshotSurface();
    if (fe.IsInitialised()) fe.Unload();
    SampleScriptTest::TearDown();
    if (installed) d3d8gl::uninstallRenderer();
  }

  // One frame of the engine as it stands; empty when the screenshot fails.
  testing_support::TgaPixels draw() {
    D3DCore.BeginScene(true, false);
    fe.Render();
    D3DCore.EndScene(true);
    D3DCore.Present(false);
    if (!surface) surface = createScreenshotSurface();
    char name[64];
    nextScreenshotName(name, sizeof name);
    if (takeScreenshot() != D3D_OK) return {};
    return testing_support::readTga(dir.path() + "/" + name);
  }

  CFrontEnd fe;
  bool installed = false, surface = false;
};

}  // namespace fe_test
