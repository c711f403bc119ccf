// Screenshots: a 32-bit TGA of the front buffer at the next free number, checked byte by
// byte and by an independent reader; failures are returned and leave no file.
#include "CoreFixture.h"
#include "D3DCore8/Screenshot.h"

#include <cstdlib>
#include <filesystem>

namespace screenshot_test {

using testing_support::AssertCapture;

class ScreenshotTest : public CoreTest {
 protected:
  void TearDown() override {
    if (psurface || pfrontBuffer) releaseScreenshotSurface();
    CoreTest::TearDown();
  }

  // A picture on screen: the back buffer cleared in two colours (left half, a strip on
  // the right) and presented.
  void showPicture() {
    IDirect3DDevice8* device = DXInterface.ID3DDevice;
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80102030, 1.0f, 0), D3D_OK);
    const D3DRECT strip{600, 0, 640, 480};
    ASSERT_EQ(device->Clear(1, &strip, D3DCLEAR_TARGET, 0xFFC0B0A0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
};

TEST_F(ScreenshotTest, FullScreenShotIsA32BitTopDownTga) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, true));
  showPicture();
  ASSERT_TRUE(createScreenshotSurface());
  EXPECT_EQ(takeScreenshot(), D3D_OK);

  const std::string bytes = dir.readFile("Quarnel_00000.tga");
  ASSERT_EQ(bytes.size(), 18u + 640 * 480 * 4);
  const std::string header(bytes, 0, 18);
  EXPECT_EQ(header, std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\x80\x02\xE0\x01\x20\x20", 18));
  // Blue, green, red, alpha: the surface's own memory order.
  EXPECT_EQ(bytes.substr(18, 4), "\x30\x20\x10\xFF");  // an X8R8G8B8 screen reads as opaque
  EXPECT_EQ(bytes.substr(18 + 639 * 4, 4), "\xA0\xB0\xC0\xFF");

#ifdef QUARNEL_PIL_PYTHON
  const std::string command = std::string("\"") + QUARNEL_PIL_PYTHON + "\" \"" + QUARNEL_TGA_CHECK + "\" \"" +
                              dir.path() + "/Quarnel_00000.tga\" 640 480 0 0 16 32 48 255 639 479 192 176 160 255";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#else
  GTEST_SKIP() << "no Python with Pillow: the independent check did not run";
#endif
}

TEST_F(ScreenshotTest, NumbersFillTheFirstGap) {
  char name[32];
  nextScreenshotName(name, sizeof name);
  EXPECT_STREQ(name, "Quarnel_00000.tga");
  dir.writeFile("Quarnel_00000.tga", "");
  dir.writeFile("Quarnel_00001.tga", "");
  nextScreenshotName(name, sizeof name);
  EXPECT_STREQ(name, "Quarnel_00002.tga");
  std::filesystem::remove(dir.path() + "/Quarnel_00000.tga");
  nextScreenshotName(name, sizeof name);
  EXPECT_STREQ(name, "Quarnel_00000.tga");

  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, true));
  ASSERT_TRUE(createScreenshotSurface());
  EXPECT_EQ(takeScreenshot(), D3D_OK);
  EXPECT_EQ(dir.readFile("Quarnel_00000.tga").size(), 18u + 640 * 480 * 4);
  EXPECT_EQ(takeScreenshot(), D3D_OK);
  EXPECT_EQ(dir.readFile("Quarnel_00002.tga").size(), 18u + 640 * 480 * 4);
}

TEST_F(ScreenshotTest, AFileThatCannotBeWrittenIsAFailure) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, true));
  ASSERT_TRUE(createScreenshotSurface());
  std::filesystem::create_directory(dir.path() + "/taken");
  EXPECT_EQ(writeSurfaceTGA(DXInterface.ID3DDevice, "taken", 640, 480, psurface), E_FAIL);
  // The surface was given back: the next shot can lock it.
  EXPECT_EQ(writeSurfaceTGA(DXInterface.ID3DDevice, "shot.tga", 640, 480, psurface), D3D_OK);
  // Larger sizes are cut to the surface.
  EXPECT_EQ(writeSurfaceTGA(DXInterface.ID3DDevice, "big.tga", 4000, 3000, psurface), D3D_OK);
  EXPECT_EQ(dir.readFile("big.tga").size(), 18u + 2048u * 2048u * 4);
}

TEST_F(ScreenshotTest, AScreenLargerThan2048IsCutTo2048) {
  const struct {
    UINT desktopWidth, desktopHeight;
    std::uint32_t fileWidth, fileHeight;
  } cases[] = {{2560, 1600, 2048, 1600}, {1600, 2560, 1600, 2048}, {3000, 2500, 2048, 2048}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desktopWidth << " x " << c.desktopHeight);
    // Windowed, the front buffer is the whole desktop, larger than the capture surface.
    d3d8::headless().adapters[0].desktop = {c.desktopWidth, c.desktopHeight, 60, D3DFMT_X8R8G8B8};
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(640, 480, 32, false));
    showPicture();
    ASSERT_TRUE(createScreenshotSurface());
    EXPECT_EQ(takeScreenshot(), D3D_OK);

    const std::string bytes = dir.readFile("Quarnel_00000.tga");
    ASSERT_EQ(bytes.size(), 18u + std::size_t{c.fileWidth} * c.fileHeight * 4);
    EXPECT_EQ(static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8, c.fileWidth);
    EXPECT_EQ(static_cast<unsigned char>(bytes[14]) | static_cast<unsigned char>(bytes[15]) << 8, c.fileHeight);
    // The window's picture at the desktop's corner, rows of the cut width.
    EXPECT_EQ(bytes.substr(18, 4), "\x30\x20\x10\xFF");
    EXPECT_EQ(bytes.substr(18 + 639 * 4, 4), "\xA0\xB0\xC0\xFF");
    const std::size_t row1 = 18 + std::size_t{c.fileWidth} * 4;
    EXPECT_EQ(bytes.substr(row1, 4), "\x30\x20\x10\xFF");
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\0\0\0\xFF", 4));  // desktop outside the window

    releaseScreenshotSurface();
    std::filesystem::remove(dir.path() + "/Quarnel_00000.tga");
    D3DCore.ReleaseDevice();
    D3DCore.Shutdown();
    EXPECT_EQ(d3d8::liveObjectCount(), 0) << "the screen-sized surface is given back";
  }
}

TEST_F(ScreenshotTest, MissingCaptureBuffersAreReported) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, false));
  AssertCapture asserts;
  EXPECT_NE(takeScreenshot(), D3D_OK);
  EXPECT_TRUE(asserts.sawExpression("psurface"));
  EXPECT_TRUE(asserts.sawExpression("pfrontBuffer"));
  EXPECT_FALSE(dir.exists("Quarnel_00000.tga"));
}

}  // namespace screenshot_test
