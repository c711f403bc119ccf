/*
 * Checks how a program reaches Direct3D 8 and what the headless adapter answers before a device
 * exists. Control runs from the module table through GetProcAddress to Direct3DCreate8, then to
 * the capability queries and CreateDevice. The tests steer the adapter through the state behind
 * d3d8::headless(), which outlives a single test, so the fixture restores it on both sides.
 * References must be balanced by the end of a test, because the fixture counts the live objects.
 */
#include "D3D8TestDevice.h"

#include "platform/d3d8/D3D8Module.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Module.h"

namespace d3_d8_interface_test {

using testing_support::windowedParams;

namespace {
using CreateFn = IDirect3D8* (*)(UINT);

class D3D8Interface : public ::testing::Test {
 protected:
  void SetUp() override { d3d8::headless().restoreDefaults(); }
  // The injected load failure is kept outside the headless state and has to be cleared separately.
  // The live count then catches an interface or device that a test did not release.
  void TearDown() override {
    d3d8::headless().restoreDefaults();
    platform::setModuleLoadFailure(nullptr);
    EXPECT_EQ(d3d8::liveObjectCount(), 0);
  }
};
}  // namespace

TEST_F(D3D8Interface, LoadsThroughTheModuleTable) {
  registerD3D8Module();
  HMODULE module = LoadLibraryA("d3d8.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "Direct3DCreate9"), nullptr);
  auto create = reinterpret_cast<CreateFn>(GetProcAddress(module, "Direct3DCreate8"));
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create(D3D_SDK_VERSION - 1), nullptr);
  IDirect3D8* d3d = create(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->Release(), 0u);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_FALSE(FreeLibrary(module)) << "freed once too often";

  // The upper-case name must also stop the lower-case load below, so the match ignores case. Error
  // 126 is the Windows code for a module that was not found.
  platform::setModuleLoadFailure("D3D8.DLL");
  EXPECT_EQ(LoadLibraryA("d3d8.dll"), nullptr);
  EXPECT_EQ(GetLastError(), 126u);
  EXPECT_EQ(LoadLibraryA("missing.dll"), nullptr);
}

TEST_F(D3D8Interface, UnavailableRuntimeGivesNoInterface) {
  d3d8::headless().faults.interfaceUnavailable = true;
  EXPECT_EQ(Direct3DCreate8(D3D_SDK_VERSION), nullptr);
}

TEST_F(D3D8Interface, HeadlessAdapterReportsWhatTheGameRequires) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  D3DCAPS8 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
  // Read again after the refused REF query, so the checks below do not depend on what that call
  // left in the structure.
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
  EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
  EXPECT_GE(caps.MaxStreams, 3u);
  EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
  EXPECT_EQ(caps.MaxActiveLights, 8u);
  EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
  EXPECT_EQ(caps.MaxVertexShaderConst, 96u);
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(1, 4));

  D3DDISPLAYMODE desktop{};
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_P8, D3DFMT_A4R4G4B4})
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, 0, D3DRTYPE_TEXTURE, f), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, 0, D3DRTYPE_TEXTURE, D3DFMT_L8),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   D3DFMT_D24X4S4),
            D3DERR_NOTAVAILABLE);
  D3DDISPLAYMODE mode{};
  // Modes are numbered from 0, so the count itself is the first index past the end.
  EXPECT_EQ(d3d->EnumAdapterModes(0, d3d->GetAdapterModeCount(0), &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->Release(), 0u);
}

TEST_F(D3D8Interface, CreateDeviceChecksParametersAndInjectedFailures) {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  IDirect3DDevice8* device = nullptr;
  D3DPRESENT_PARAMETERS p = windowedParams();
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &p, &device), D3DERR_INVALIDCALL) << "no processing";
  // GetAdapterCount reports one adapter, so index 1 does not exist.
  EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  p.AutoDepthStencilFormat = D3DFMT_D15S1;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  p = windowedParams();
  // The counter covers one call: the first CreateDevice returns the injected error, and the same
  // parameters succeed on the next try.
  d3d8::headless().faults.createDeviceFailures = 1;
  d3d8::headless().faults.createDeviceError = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device, nullptr);
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device), D3D_OK);
  // The program's own reference is gone but the count is still 1. Releasing the device drops that
  // last reference, so the interface must not be released again.
  EXPECT_EQ(d3d->Release(), 1u) << "the device holds its interface";
  EXPECT_EQ(device->Release(), 0u);

  // Without hardware T&L only software vertex processing is possible.
  d3d8::headless().adapters[0].caps.DevCaps &= ~D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  // A new interface is made because the first one went away with its device. Mixed processing
  // includes the hardware path, so it is refused once the adapter lacks that capability.
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &p, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->Release(), 0u);
}

}  // namespace d3_d8_interface_test
