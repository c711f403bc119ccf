// The device wrapper drawing with OpenGL in the SDL window on an X server: a cleared
// colour and a triangle reach the window by a swap and the game's screenshot, in a mode
// of the display and in one shown scaled; a focus loss in full screen loses the device
// and the picture comes back after the reset.
#include "DXSetup8/DXSetup.h"
#include "XCoreFixture.h"
#include "platform/sdlgl/BackEndChoice.h"
#include "platform/sdlgl/SdlGlPlatform.h"

#include <cstring>

namespace sdl_gl_render_test {

namespace {

struct Vertex {
  float x, y, z, rhw;
  DWORD colour;
};

constexpr DWORD kClear = 0xFF2040C0;     // what BeginScene clears to
constexpr DWORD kTriangle = 0xFFE0C020;  // the triangle's vertices

// A TGA's pixel (32 bits, rows from the top) as A8R8G8B8.
DWORD tgaPixel(const std::string& file, int width, int x, int y) {
  DWORD pixel = 0;
  std::memcpy(&pixel, file.data() + 18 + (static_cast<std::size_t>(y) * width + x) * 4, 4);
  return pixel;
}

bool near(DWORD got, DWORD want) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (a - b > 3 || b - a > 3) return false;
  }
  return true;
}

class SdlGlRenderTest : public XCoreTest {
 protected:
  void startBackEnds() override {
    const platform::BackEndChoice choice = platform::startBackEnds(nullptr, nullptr);
    started = true;
    ASSERT_EQ(choice.windows, platform::sdl::WindowBackEndKind::Sdl) << choice.lines[1];
    ASSERT_EQ(choice.renderer, d3d8gl::RendererKind::Window) << choice.lines[0];
  }

  void stopBackEnds() override { platform::stopBackEnds(); }

  // Frames swapped onto the window so far; -1 when the window's context is not the one in use.
  static int swaps() {
    const auto* gl = dynamic_cast<const platform::sdl::SdlGlPlatform*>(d3d8gl::currentPlatform());
    return gl ? gl->swapCount() : -1;
  }

  // Clears and draws a triangle from a vertex buffer over the left half, top to bottom.
  void frame(UINT width, UINT height) {
    IDirect3DDevice8* device = DXInterface.ID3DDevice;
    D3DCore.SetClearColour(true, (kClear >> 16) & 0xFF, (kClear >> 8) & 0xFF, kClear & 0xFF);
    D3DCore.BeginScene(true, false);
    if (D3DCore.BegunScene) {
      const float w = static_cast<float>(width), h = static_cast<float>(height);
      const Vertex triangle[3] = {{0, 0, 0.5f, 1, kTriangle}, {w / 2, 0, 0.5f, 1, kTriangle},
                                  {0, h, 0.5f, 1, kTriangle}};
      IDirect3DVertexBuffer8* buffer = nullptr;
      ASSERT_EQ(device->CreateVertexBuffer(sizeof triangle, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW | D3DFVF_DIFFUSE,
                                           D3DPOOL_MANAGED, &buffer),
                D3D_OK);
      BYTE* bytes = nullptr;
      ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
      std::memcpy(bytes, triangle, sizeof triangle);
      buffer->Unlock();
      device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      device->SetRenderState(D3DRS_FOGENABLE, FALSE);
      device->SetTexture(0, nullptr);
      device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
      device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
      device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
      device->SetStreamSource(0, buffer, sizeof(Vertex));
      EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
      device->SetStreamSource(0, nullptr, 0);
      buffer->Release();
      D3DCore.EndScene(true);
    }
    D3DCore.Present(false);
  }

  // The game's screenshot: a TGA of the screen with the clear colour on the right and the
  // triangle on the left (below the wrapper's debug text at the top).
  void expectScreenshot(int width, int height) {
    ASSERT_TRUE(createScreenshotSurface());
    ASSERT_EQ(takeScreenshot(), D3D_OK);
    const std::string bytes = dir.readFile("Quarnel_00000.tga");
    ASSERT_EQ(bytes.size(), 18u + static_cast<std::size_t>(width) * height * 4);
    const char size[6] = {static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                          static_cast<char>(height & 0xFF), static_cast<char>(height >> 8), 32, 0x20};
    EXPECT_EQ(bytes.substr(12, 6), std::string(size, 6));
    const struct {
      int x, y;
      DWORD colour;
    } probes[] = {{width / 8, height / 2, kTriangle},
                  {width * 3 / 4, height / 2, kClear},
                  {width - 1, height - 1, kClear},
                  {width / 2 - 2, height * 7 / 8, kClear}};
    for (const auto& p : probes)
      EXPECT_TRUE(near(tgaPixel(bytes, width, p.x, p.y), p.colour))
          << std::hex << tgaPixel(bytes, width, p.x, p.y) << " at " << std::dec << p.x << ", " << p.y;
    releaseScreenshotSurface();
  }

  // A full-screen device in that mode: three frames swapped onto the GL window, then the
  // screenshot.
  void drawFullScreen(UINT width, UINT height) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(createDevice(width, height, 32, true));
    ASSERT_TRUE(D3DCore.FullScreen);
    SDL_Window* sdl = platform::sdl::sdlWindowOf(window);
    ASSERT_NE(sdl, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
    const int swapsBefore = swaps();
    ASSERT_GE(swapsBefore, 0);
    for (int i = 0; i < 3; ++i) {
      WinCore.processMessages(true);
      frame(width, height);
    }
    EXPECT_EQ(swaps(), swapsBefore + 3);
    expectScreenshot(static_cast<int>(width), static_cast<int>(height));
  }

  // Takes what the X server has to say first (mapping, its own focus events), so that a
  // pushed focus event is the last word.
  void settle() {
    for (int i = 0; i < 10; ++i) {
      Sleep(20);
      WinCore.processMessages(true);
    }
  }

};

TEST_F(SdlGlRenderTest, InADisplayModeTheDeviceDrawsInTheWindowAndTheScreenshotHasThePicture) {
  drawFullScreen(1024, 768);  // Xvfb's own mode
}

TEST_F(SdlGlRenderTest, InAModeTheDisplayLacksThePictureIsScaledAndTheScreenshotHasTheModeSize) {
  drawFullScreen(640, 480);
}

TEST_F(SdlGlRenderTest, AfterAFocusLossInFullScreenTheResetDeviceDrawsAgain) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(1024, 768, 32, true));
  frame(1024, 768);
  const int swapped = swaps();

  settle();
  pushFocus(false);
  WinCore.processMessages(true);
  EXPECT_FALSE(WinCore.active);
  frame(1024, 768);
  EXPECT_TRUE(D3DCore.DeviceLost);
  EXPECT_EQ(swaps(), swapped);  // nothing shown while lost

  pushFocus(true);
  WinCore.processMessages(true);
  EXPECT_TRUE(WinCore.active);
  frame(1024, 768);
  EXPECT_FALSE(D3DCore.DeviceLost);
  frame(1024, 768);
  EXPECT_GT(swaps(), swapped);
  expectScreenshot(1024, 768);
}

}  // namespace

// SDL's session-bus client keeps a block for the life of the process; Mesa's software
// rasteriser keeps caches it frees only when the driver is unloaded.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n";
}

}  // namespace sdl_gl_render_test
