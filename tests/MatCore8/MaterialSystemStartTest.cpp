// The material system's two-stage start on the headless device with the game's own
// start-up materials, a device loss survived, and the end leaving nothing behind.
#include "MatCoreFixture.h"

#include <cstring>

namespace material_system_start_test {

namespace {

// Opened in binary mode because font.tga goes through here too and its bytes must not be changed.
// A file that cannot be opened gives an empty string and no error.
std::string gameData(const std::string& relative) {
  std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A byte comparison works here because D3DMATERIAL8 consists of floats only, without padding. It
// is exact, so even 0.0f and -0.0f would count as different.
bool sameMaterial(const D3DMATERIAL8& a, const D3DMATERIAL8& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

class MaterialSystemStart : public CoreTest {
 protected:
  // The start-up files have to be in the data folder before a test calls Init or InitDevice. The
  // enumeration filter is set before LoadD3D so that it is in place when Direct3D is loaded.
  void SetUp() override {
    CoreTest::SetUp();
    for (const char* f : {"renderdefault.txt", "letterbox.mtl", "fallbackmaterials/vc.mtl", "font.mtl", "font.tga"})
      dir.writeFile(std::string("data/") + f, gameData(f));
    DXSetup.SetEnumFilter(gameEnumFilter());
    ASSERT_TRUE(DXSetup.LoadD3D());
  }

  // A test may end at any stage of the start, so each step is undone only if its flag says it was
  // reached. The device part goes first, then the system, then the base fixture.
  void TearDown() override {
    if (::MatCore.Initialised) {
      if (D3DCore.DeviceActive) ::MatCore.ShutdownDevice();
      if (D3DCore.Initialised) ::MatCore.Shutdown();
    }
    ::MatCore.Initialised = false;
    resetMatCore();
    CoreTest::TearDown();
  }

  // Init comes first, then the choice of device, then InitDevice. Each lookup narrows the one
  // before: the 640x480 mode gives an index, that index a 32-bit format, and both a refresh rate.
  bool startBoth() {
    if (!::MatCore.Init()) return false;
    const std::int32_t mode = D3DCore.FindMode(0, 0, 640, 480);
    const std::int32_t format = D3DCore.FindModeDepth(0, 0, mode, 32);
    D3DCore.SelectDevice(0, 0, mode, format, D3DCore.FindRefreshRate(0, 0, mode, format, 0), 0, false, 0, 0,
                         D3DMULTISAMPLE_NONE);
    return ::MatCore.InitDevice(true, false, 1);
  }

  static IDirect3DDevice8* dev() { return DXInterface.ID3DDevice; }
};

TEST_F(MaterialSystemStart, StartsWithTheLetterboxAndDefaultMaterial) {
  testing_support::AssertCapture asserts;
  ASSERT_TRUE(startBoth());
  EXPECT_TRUE(::MatCore.Initialised);
  // LetterboxBlock is a signed index that holds -1 when there is none. The cast turns that into a
  // very large handle.
  const StateBlock* letterbox = GetSB(static_cast<std::uint32_t>(D3DCore.LetterboxBlock));
  ASSERT_NE(letterbox, nullptr);
  EXPECT_EQ(letterbox->GMaterial->FVFFormat.D3DFlags, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
  const StateBlock* font = GetSB(static_cast<std::uint32_t>(D3DCore.FontBlock));
  ASSERT_NE(font, nullptr) << "the debug font";
  EXPECT_EQ(font->GMaterial->FVFFormat.D3DFlags, static_cast<DWORD>(D3DFVF_XYZRHW | D3DFVF_TEX1));
  D3DMATERIAL8 m{};
  dev()->GetMaterial(&m);
  EXPECT_TRUE(sameMaterial(m, ::MatCore.DefaultMaterial));
  EXPECT_EQ(m.Diffuse.r, 1.0f);
  EXPECT_EQ(m.Specular.a, 1.0f);
  EXPECT_EQ(m.Emissive.r, 0.0f);
  EXPECT_EQ(m.Power, 10.0f);
  EXPECT_GE(::MatCore.ReleaseCallback.Index, 0);
  EXPECT_GE(::MatCore.RestoreCallback.Index, 0);
  // The message indexes failures()[0], which exists only if something failed. GoogleTest evaluates
  // the streamed part only when the check fails, so an empty list is never indexed.
  EXPECT_EQ(asserts.count(), 0u) << asserts.failures()[0].expression;
}

// Records the device's defaults, spoils them directly on the device, then loses and regains the
// device. States, material and lights must all come back from what the system remembers, as the
// device no longer holds the right values.
TEST_F(MaterialSystemStart, DefaultsAndMaterialComeBackAfterALoss) {
  ASSERT_TRUE(startBoth());
  const D3DRENDERSTATETYPE probes[] = {D3DRS_ZENABLE, D3DRS_CULLMODE, D3DRS_LIGHTING, D3DRS_ALPHABLENDENABLE,
                                       D3DRS_FOGENABLE};
  DWORD before[std::size(probes)];
  // The expected values are read from the device after the start, so the test does not repeat the
  // defaults here.
  for (std::size_t i = 0; i < std::size(probes); ++i) dev()->GetRenderState(probes[i], &before[i]);
  // Scrambled behind the caches' back, as a Reset leaves the device.
  for (D3DRENDERSTATETYPE s : probes) dev()->SetRenderState(s, 0x1234);
  D3DMATERIAL8 other{};
  other.Power = 3.0f;
  dev()->SetMaterial(&other);

  // Two lights described, one of them on.
  CLight lamp;
  lamp.Type = D3DLIGHT_POINT;
  lamp.Colour[0] = 1.0f;
  lamp.Range = 50.0f;
  const std::uint32_t on = ::MatCore.Lights.Allocate();
  const std::uint32_t off = ::MatCore.Lights.Allocate();
  ::MatCore.Lights.Set(on, lamp);
  ::MatCore.Lights.Set(off, lamp);
  ::MatCore.Lights.Enable(on, true);

  d3d8::headless().lastDevice()->loseDevice(1);
  // The device is set to stay lost for one check: the first call reports it as not ready, and the
  // second restores it and succeeds.
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  BOOL enabled = FALSE;
  EXPECT_EQ(dev()->GetLightEnable(on, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  D3DLIGHT8 light{};
  EXPECT_EQ(dev()->GetLight(on, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_POINT);
  EXPECT_EQ(light.Range, 50.0f);
  // Set to TRUE beforehand, so the check below passes only if the call really writes FALSE.
  enabled = TRUE;
  dev()->GetLightEnable(off, &enabled);
  EXPECT_FALSE(enabled);
  ::MatCore.Lights.Free(on);
  ::MatCore.Lights.Free(off);
  for (std::size_t i = 0; i < std::size(probes); ++i) {
    DWORD now = 0;
    dev()->GetRenderState(probes[i], &now);
    EXPECT_EQ(now, before[i]) << "state " << probes[i];
  }
  D3DMATERIAL8 m{};
  dev()->GetMaterial(&m);
  EXPECT_TRUE(sameMaterial(m, ::MatCore.DefaultMaterial));
}

// After both shutdown steps the counters, the handles, the live Direct3D objects and the callback
// table must all be empty. The material loaded here is released first, so anything left over
// belongs to the system itself.
TEST_F(MaterialSystemStart, EndLeavesNothingBehind) {
  ASSERT_TRUE(startBoth());
  TextureNames none;
  std::uint32_t h = NO_STATEBLOCK_HANDLE;
  ::MatCore.LoadMaterial("data\\fallbackmaterials\\vc.mtl", none, &h);
  D3DCore.StateBlocks.Release(h);
  testing_support::AssertCapture asserts;
  ::MatCore.ShutdownDevice();
  ::MatCore.Shutdown();
  EXPECT_EQ(D3DCore.GenericMaterials, 0u);
  EXPECT_EQ(D3DCore.LetterboxBlock, -1);
  EXPECT_EQ(D3DCore.StateBlocks.SlotsUsed, 0u);
  EXPECT_EQ(d3d8::liveObjectCount(), 0);
  // A callback left registered would be called in a system that has already ended.
  for (const auto& kind : D3DCore.D3DCoreFunc)
    for (D3DCoreCallback f : kind) EXPECT_EQ(f, nullptr);
  EXPECT_EQ(asserts.count(), 0u) << asserts.failures()[0].expression;
}

}  // namespace material_system_start_test
