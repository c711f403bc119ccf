// What Present hands the platform that shows frames: the front buffer's picture, the
// device's window and how many vertical blanks to wait for, from the present parameters.
#include "platform/d3d8gl/GlSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace gl_present_test {

namespace {

// Draws on the offscreen context and keeps what it was asked to show.
class RecordingPlatform final : public d3d8gl::GlPlatform {
 public:
  // Keeps a reference and not ownership, so the inner platform has to outlive this one.
  explicit RecordingPlatform(d3d8gl::GlPlatform& inner) : inner_(inner) {}
  bool makeCurrent() override { return inner_.makeCurrent(); }
  void release() override { inner_.release(); }
  // Stores a copy of the frame and does not pass it on, so nothing is shown and the test can look
  // at it after Present returns.
  void showFrame(const d3d8gl::PresentedFrame& frame) override { frames.push_back(frame); }
  std::string describe() const override { return inner_.describe(); }

  std::vector<d3d8gl::PresentedFrame> frames;

 private:
  d3d8gl::GlPlatform& inner_;
};

// Creates a device for each set of present parameters, presents once and checks the one frame that
// reached the platform.
TEST(GlPresent, TheFrameCarriesTheWindowAndTheSwapIntervalOfThePresentParameters) {
  std::string whyNot;
  d3d8gl::GlPlatform* offscreen = d3d8gl::offscreenPlatform(&whyNot);
  if (offscreen == nullptr) GTEST_SKIP() << "EGL cannot make an OpenGL context here: " << whyNot;
  RecordingPlatform platform(*offscreen);
  d3d8gl::GlSystem system(platform);
  // The back end is a local that holds the recording platform, so it is taken out again at the end
  // of the test, before either is destroyed.
  d3d8::installSystemBackEnd(&system);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  HWND window = reinterpret_cast<HWND>(&platform);  // only passed on

  // In a window the swap effect decides: 1 for D3DSWAPEFFECT_COPY_VSYNC, 0 for the discard case.
  // In full screen the interval decides: immediate gives 0, default and one give 1, two gives 2.
  const struct {
    bool windowed;
    D3DSWAPEFFECT effect;
    UINT interval;
    int swapInterval;
  } cases[] = {
      {true, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_DEFAULT, 0},
      {true, D3DSWAPEFFECT_COPY_VSYNC, D3DPRESENT_INTERVAL_DEFAULT, 1},
      {false, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_IMMEDIATE, 0},
      {false, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_DEFAULT, 1},
      {false, D3DSWAPEFFECT_DISCARD, D3DPRESENT_INTERVAL_ONE, 1},
      {false, D3DSWAPEFFECT_FLIP, D3DPRESENT_INTERVAL_TWO, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "windowed " << c.windowed << ", interval " << c.interval);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = c.effect;
    p.hDeviceWindow = window;
    p.Windowed = c.windowed ? TRUE : FALSE;
    p.FullScreen_PresentationInterval = c.interval;
    IDirect3DDevice8* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
    // Drops the frames of the case before and of device creation, so that the count of 1 below
    // speaks for this Present alone.
    platform.frames.clear();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(platform.frames.size(), 1u);
    const d3d8gl::PresentedFrame& frame = platform.frames[0];
    EXPECT_EQ(frame.window, window);
    EXPECT_EQ(frame.swapInterval, c.swapInterval);
    EXPECT_EQ(frame.width, 640u);
    EXPECT_EQ(frame.height, 480u);
    EXPECT_NE(frame.texture, 0u);
    // Released within the pass, so the next case creates its device without this one still in
    // place.
    device->Release();
  }
  d3d->Release();
  d3d8::installSystemBackEnd(nullptr);
}

}  // namespace

}  // namespace gl_present_test
