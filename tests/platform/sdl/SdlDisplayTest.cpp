// The Direct3D adapter as SDL sees the display, and full-screen devices that are lost with
// the focus.
#include "SdlFixture.h"

#include "platform/d3d8/D3D8Headless.h"
#include "platform/sdl/SdlDisplay.h"

// Global, where the lookup of the standard algorithms finds it for the global mode type.
static bool operator==(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate && a.Format == b.Format;
}

namespace sdl_display_test {

namespace {

using platform::sdl::adapterModes;

// SDL_DisplayMode starts with the pixel format; this puts the size first and leaves the driver
// data null.
SDL_DisplayMode mode(int w, int h, Uint32 format, int refresh = 60) { return SDL_DisplayMode{format, w, h, refresh, nullptr}; }

// The display's own modes come first, the depth it really has ahead of the other: 800 x 600 was
// given as RGB565, so R5G6B5 leads there. The two 32-bit formats at 75 Hz fall together into one
// mode, and the empty mode is dropped. 640 x 480 exists only with 8 bits, so it counts as missing
// and is added at the desktop's 75 Hz, not its own 60. 800 x 600 is already there and is not added
// again.
TEST(SdlDisplayModes, EachRealSizeComesInBothDepthsAndMissingClassicSizesAreAddedUpToTheDesktop) {
  const std::vector<SDL_DisplayMode> display = {
      mode(1280, 1024, SDL_PIXELFORMAT_RGB888, 75), mode(1280, 1024, SDL_PIXELFORMAT_ARGB8888, 75),  // one mode
      mode(1280, 1024, SDL_PIXELFORMAT_RGB888, 60), mode(800, 600, SDL_PIXELFORMAT_RGB565, 60),
      mode(640, 480, SDL_PIXELFORMAT_INDEX8, 60),  // no 8-bit modes
      mode(0, 0, SDL_PIXELFORMAT_UNKNOWN, 0)};
  const std::vector<D3DDISPLAYMODE> modes = adapterModes(display, mode(1280, 1024, SDL_PIXELFORMAT_RGB888, 75));
  const std::vector<D3DDISPLAYMODE> expected = {
      {1280, 1024, 75, D3DFMT_X8R8G8B8}, {1280, 1024, 75, D3DFMT_R5G6B5},  {1280, 1024, 60, D3DFMT_X8R8G8B8},
      {1280, 1024, 60, D3DFMT_R5G6B5},   {800, 600, 60, D3DFMT_R5G6B5},    {800, 600, 60, D3DFMT_X8R8G8B8},
      // Classic sizes the display lacks, shown scaled; none beyond 1280 x 1024.
      {640, 480, 75, D3DFMT_X8R8G8B8},   {640, 480, 75, D3DFMT_R5G6B5},    {1024, 768, 75, D3DFMT_X8R8G8B8},
      {1024, 768, 75, D3DFMT_R5G6B5},    {1280, 720, 75, D3DFMT_X8R8G8B8}, {1280, 720, 75, D3DFMT_R5G6B5},
      {1280, 960, 75, D3DFMT_X8R8G8B8},  {1280, 960, 75, D3DFMT_R5G6B5}};
  EXPECT_EQ(modes, expected);
}

// A window focus the test controls. lose() clears the active flag and counts the loss, while a
// test that gives the focus back sets only active, so the count still shows that a loss took
// place.
class FakeFocus final : public platform::sdl::FocusSource {
 public:
  bool applicationActive() const override { return active; }
  std::uint64_t focusLosses() const override { return losses; }
  void lose() {
    active = false;
    ++losses;
  }
  bool active = true;
  std::uint64_t losses = 0;
};

// Puts the focus-aware display system over the headless back end. A case calls create() for its
// device, and TearDown releases whatever was made.
class FocusLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    d3d8::headless().restoreDefaults();
    d3d8::installSystemBackEnd(&system);
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
  }
  // The pointers are checked because SetUp can stop early and create() can fail. The installed
  // system is a member of the fixture, so it is taken out before the fixture goes.
  void TearDown() override {
    if (device) device->Release();
    if (d3d) d3d->Release();
    d3d8::installSystemBackEnd(nullptr);
  }

  D3DPRESENT_PARAMETERS parameters(bool windowed) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 640;
    p.BackBufferHeight = 480;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = windowed ? TRUE : FALSE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    return p;
  }

  void create(bool windowed) {
    D3DPRESENT_PARAMETERS p = parameters(windowed);
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
              D3D_OK);
  }

  // system is built from a reference to focus, so focus is declared first and destroyed after it.
  FakeFocus focus;
  platform::sdl::SdlDisplaySystem system{d3d8::headless(), focus, nullptr};
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// Walks a full-screen device through its states: lost while the focus is away, ready for a reset
// once it is back, and working again only after Reset. Present reports the device as lost in both
// of the first two states; only TestCooperativeLevel tells them apart.
TEST_F(FocusLossTest, AFullScreenDeviceIsLostWhileInactiveAndNeedsAResetOnceActiveAgain) {
  create(false);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  focus.lose();
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS p = parameters(false);
  EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);  // not while inactive

  focus.active = true;
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// By the first check the active flag is true again, so only the count of losses, gone from 0 to 1,
// can show that the focus was away.
TEST_F(FocusLossTest, AFocusLostAndRegainedBetweenTwoChecksStillLosesTheDevice) {
  create(false);
  focus.lose();
  focus.active = true;
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

TEST_F(FocusLossTest, AWindowedDeviceKeepsWorkingWithoutTheFocus) {
  create(true);
  focus.lose();
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The focus never changes here. The loss is set on the headless device beneath the wrapper, and
// its answers must come through: one check sees the device lost, the next one ready for a reset.
TEST_F(FocusLossTest, TheBackEndsOwnLossComesFirst) {
  create(false);
  d3d8::headless().lastDevice()->loseDevice(1);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

// A back end that keeps GPU copies hears of every resource, palette, shader and window
// through the focus-loss wrapper.
class SeamRecorder final : public d3d8::SystemBackEnd {
 public:
  // Kept in the recorder and shared by reference with its devices, so the recorder must outlive
  // them.
  struct Counts {
    int created = 0, changed = 0, released = 0, palettes = 0, shaders = 0, shadersDeleted = 0, windows = 0;
  };
  // Passes drawing, state and reset calls on to the inner device. The news of resources, palettes,
  // shaders and windows ends here: it is counted and not passed on.
  class Device final : public d3d8::DeviceBackEnd {
   public:
    Device(std::unique_ptr<d3d8::DeviceBackEnd> inner, Counts& counts) : inner_(std::move(inner)), counts_(counts) {}
    HRESULT open(const D3DPRESENT_PARAMETERS& p, const D3DDISPLAYMODE& d) override { return inner_->open(p, d); }
    HRESULT cooperativeLevel() override { return inner_->cooperativeLevel(); }
    bool lost() const override { return inner_->lost(); }
    HRESULT reset(const D3DPRESENT_PARAMETERS& p, const D3DDISPLAYMODE& d) override { return inner_->reset(p, d); }
    void clear(const d3d8::ClearCall& call) override { inner_->clear(call); }
    void draw(const d3d8::DrawCall& call) override { inner_->draw(call); }
    void present() override { inner_->present(); }
    void readFrontBuffer(BYTE* dest, INT pitch) override { inner_->readFrontBuffer(dest, pitch); }
    UINT frontBufferWidth() const override { return inner_->frontBufferWidth(); }
    UINT frontBufferHeight() const override { return inner_->frontBufferHeight(); }
    HRESULT validate(const d3d8::DeviceState& s, DWORD* passes) override { return inner_->validate(s, passes); }
    void setGammaRamp(const D3DGAMMARAMP& ramp) override { inner_->setGammaRamp(ramp); }
    void resourceCreated(d3d8::ResourceBase&) override { ++counts_.created; }
    void resourceChanged(const d3d8::ResourceChange&) override { ++counts_.changed; }
    void resourceReleased(d3d8::ResourceBase&) override { ++counts_.released; }
    void paletteChanged(UINT, const PALETTEENTRY*) override { ++counts_.palettes; }
    HRESULT shaderCreated(const d3d8::ShaderRecord&) override {
      ++counts_.shaders;
      return D3DERR_INVALIDCALL;  // the back end's refusal reaches the caller
    }
    void shaderDeleted(DWORD, bool) override { ++counts_.shadersDeleted; }
    void windowChanged(HWND window, void*) override { counts_.windows += window != nullptr; }

   private:
    std::unique_ptr<d3d8::DeviceBackEnd> inner_;
    Counts& counts_;
  };

  bool available() override { return true; }
  UINT adapterCount() override { return d3d8::headless().adapterCount(); }
  const d3d8::AdapterDescription& adapter(UINT ordinal) override { return d3d8::headless().adapter(ordinal); }
  std::unique_ptr<d3d8::DeviceBackEnd> createDevice(UINT adapter, D3DDEVTYPE type, HRESULT* result) override {
    return std::make_unique<Device>(d3d8::headless().createDevice(adapter, type, result), counts);
  }
  Counts counts;
};

// Calls go from the Direct3D device through the focus-loss wrapper to the recorder's device, and
// from there to the headless one. Each count checked must be exactly 1: a 0 would mean that the
// news was swallowed on the way, a 2 that it was sent twice.
TEST(FocusLossWrapper, PassesResourcePaletteShaderAndWindowNewsToTheBackEnd) {
  d3d8::headless().restoreDefaults();
  SeamRecorder recorder;
  FakeFocus focus;
  platform::sdl::SdlDisplaySystem system{recorder, focus, nullptr};
  d3d8::installSystemBackEnd(&system);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 640;
  p.BackBufferHeight = 480;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = reinterpret_cast<HWND>(&recorder);  // only passed on, never used
  p.Windowed = TRUE;
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  // The window handle is not null, so creating the device is enough to bring one notice.
  EXPECT_EQ(recorder.counts.windows, 1);

  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer), D3D_OK);
  BYTE* bytes = nullptr;
  // Locking and unlocking counts as one change even though nothing is written.
  ASSERT_EQ(buffer->Lock(0, 0, &bytes, 0), D3D_OK);
  buffer->Unlock();
  buffer->Release();
  PALETTEENTRY palette[256]{};
  device->SetPaletteEntries(0, palette);
  const DWORD pixelShader[] = {0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF};  // mov r0, v0
  DWORD handle = 0;
  // The recorder refuses every shader, and that refusal must come back through the wrapper as the
  // result of the call.
  EXPECT_EQ(device->CreatePixelShader(pixelShader, &handle), D3DERR_INVALIDCALL);

  EXPECT_EQ(recorder.counts.created, 1);
  EXPECT_EQ(recorder.counts.changed, 1);
  EXPECT_EQ(recorder.counts.released, 1);
  EXPECT_EQ(recorder.counts.palettes, 1);
  EXPECT_EQ(recorder.counts.shaders, 1);
  device->Release();
  d3d->Release();
  // The system and the recorder are local variables, so the installed pointer is cleared before
  // they go, once the device and the Direct3D object are released.
  d3d8::installSystemBackEnd(nullptr);
}

// With the SDL back ends the adapter reports the SDL display (the offscreen driver's
// 1024 x 768 desktop) and a focus loss of the SDL window loses a full-screen device.
class SdlAdapterTest : public SdlTest {};

TEST_F(SdlAdapterTest, TheAdapterReportsTheDisplayAndFullScreenFollowsTheWindowFocus) {
  d3d8::headless().restoreDefaults();
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  D3DDISPLAYMODE desktop{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_EQ(desktop.Width, 1024u);
  EXPECT_EQ(desktop.Height, 768u);
  EXPECT_EQ(desktop.Format, D3DFMT_X8R8G8B8);
  std::vector<std::pair<UINT, UINT>> sizes;
  for (UINT i = 0; i < d3d->GetAdapterModeCount(0); ++i) {
    D3DDISPLAYMODE m{};
    ASSERT_EQ(d3d->EnumAdapterModes(0, i, &m), D3D_OK);
    sizes.emplace_back(m.Width, m.Height);
  }
  // Three sizes, each listed twice for its two depths. None is larger than the 1024 x 768 desktop,
  // so the 1280 sizes are absent.
  EXPECT_EQ(sizes, (std::vector<std::pair<UINT, UINT>>{
                       {640, 480}, {640, 480}, {800, 600}, {800, 600}, {1024, 768}, {1024, 768}}));

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "SdlAdapterTest";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, "SdlAdapterTest", "SdlAdapterTest", WS_OVERLAPPEDWINDOW, 0, 0, 328, 263, nullptr,
                                nullptr, nullptr, nullptr);
  ShowWindow(window, SW_SHOW);
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 800;
  p.BackBufferHeight = 600;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = window;
  p.Windowed = FALSE;
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  EXPECT_TRUE(SDL_GetWindowFlags(platform::sdl::sdlWindowOf(window)) & SDL_WINDOW_FULLSCREEN);

  // The message loop has to run after each pushed event, before the device is asked, so that the
  // focus change has been handled.
  pushWindowEvent(sdlId(window), SDL_WINDOWEVENT_FOCUS_LOST);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  pushWindowEvent(sdlId(window), SDL_WINDOWEVENT_FOCUS_GAINED);
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);

  // The device uses the window for full screen, so it is released before the window is destroyed.
  device->Release();
  d3d->Release();
  DestroyWindow(window);
}

}  // namespace

}  // namespace sdl_display_test
