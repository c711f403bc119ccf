// A lost device: what is released when it goes, and the fixed order in which it all
// comes back after a successful Reset. Managed-pool resources survive on their own.
#include "D3DCore8/D3DCore.h"

#include "utility/Assert.h"
#include "utility/InputDevices.h"

namespace {

// A windowed device leaves the window's client area stale; the window procedure paints
// its lost-device picture on the device context it is given.
void paintLostWindow() {
  HWND window = WinCore.MainWindowHandle;
  if (window == nullptr) return;
  HDC dc = GetDC(window);
  SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  ReleaseDC(window, dc);
}

}  // namespace

bool D3DCore::CheckDeviceState() {
  ASSERT(DeviceActive);
  if (!DeviceActive || DXInterface.ID3DDevice == nullptr) return false;
  const HRESULT Err = DXInterface.ID3DDevice->TestCooperativeLevel();
  ResetFailed = 0;
  if (Err == D3D_OK) return true;

  // Whatever the failure, the default pool goes once, before anything else: a failure
  // that leaves the device neither lost nor waiting for a reset must not release again
  // at every later check.
  if (!DeviceLost && !ResourcesReleased) ReleaseDeviceResources();

  if (Err == D3DERR_DEVICELOST) {
    MarkDeviceLost();
    return false;
  }
  if (Err == D3DERR_DEVICENOTRESET) {
    DXSetup.RefreshDesktopMode(CurrentAdapter, CurrentDevice);
    if (!ReadyDesktopForReset()) {
      MarkDeviceLost();
      return false;
    }
    if (DXInterface.ID3DDevice->Reset(&PresentParams) != D3D_OK) {
      ASSERT(false);
      ResetFailed = 1;
      MarkDeviceLost();
      return false;
    }
    RestoreDeviceResources();
    // The input was given up when the device went; the window is usable again.
    keyboardAcquire();
    mouseAcquire();
    return true;
  }
  return true;
}

void D3DCore::MarkDeviceLost() {
  const bool newlyLost = !DeviceLost;
  DeviceLost = 1;
  // The window now waits for messages instead of spinning, and paints its lost picture;
  // it must know before it is asked to paint.
  WinCore.deviceLost = true;
  if (newlyLost) {
    mouseUnacquire();
    keyboardUnacquire();
    if (!FullScreen) paintLostWindow();
  }
}

bool D3DCore::ReadyDesktopForReset() {
  // The desktop's depth list was just rebuilt: nothing may keep pointing into the old one.
  ModeType& desktop = CurrentDevice->DesktopMode;
  if (!FullScreen) {
    ZBufferSearchList = desktop.ZBuffers.Head;
    CurrentZBuffer = desktop.ZBuffers.Head;
    ActualZFormat = desktop.ZBuffers.Head;
    if (Selection.RFullScreen == 0) Selection.SZBuffer = desktop.ZBuffers.Head;
    if (desktop.ZBuffers.Objects == 0 || desktop.TextureFormats.Objects == 0) return false;
    PresentParams.BackBufferFormat = desktop.Format;
    PresentParams.AutoDepthStencilFormat = desktop.ZBuffers.Head->Format;
  }
  return true;
}

void D3DCore::ReleaseDeviceResources() {
  ResourcesReleased = 1;
  DebugPrintVertexBuffer = -1;
  ReleaseVertexListBuffers();
  ReleaseShaders();
  RunCallbacks(D3DCORE_RELEASE);
}

void D3DCore::ReleaseShaders() {
  VertexShaderTable.Invalidate();
  PixelShaderTable.Invalidate();
}

void D3DCore::RestoreShaders() {
  PixelShaderTable.Restore();
  VertexShaderTable.Restore();
}

void D3DCore::RestoreDeviceResources() {
  RestoreShaders();
  RestoreVertexListBuffers();
  DebugPrintVertexBuffer = GetDynamicVB(DEBUG_PRINT_FVF);
  ResourcesReleased = 0;
  DeviceLost = 0;
  WinCore.deviceLost = false;
  HRESULT Err = DXInterface.ID3DDevice->SetViewport(&LastViewPort);
  ASSERT(Err == D3D_OK);
  if (ProjectionParams[2] != 0.0f && ProjectionParams[3] != 0.0f)
    SetProjection(ProjectionParams[0], ProjectionParams[1], ProjectionParams[2], ProjectionParams[3]);
  SetDeviceTransform(D3DTS_WORLD, WorldMatrix);
  SetDeviceTransform(D3DTS_VIEW, ViewMatrix);
  RunCallbacks(D3DCORE_RESTORE);
  // A reset device holds its default states and no textures: the caches must not
  // claim otherwise, or the next setting of a cached value would never arrive.
  InvalidateStateCaches();
  for (auto& texture : TextureCache) texture = nullptr;
  CurrentVertexShader = 0;
  CurrentPixelShader = 0;
  NoteBindingChange();
  LastPassStates = nullptr;
  std::int32_t last = -1;
  if (Textures.ReloadPalettes(&last)) {
    DXInterface.ID3DDevice->SetCurrentTexturePalette(static_cast<UINT>(last));
    CurrentPalette = last;
    NoteStateChange();
  } else {
    LoadDefaultPalette();
  }
  ForceRestoreRenderStates();
}
