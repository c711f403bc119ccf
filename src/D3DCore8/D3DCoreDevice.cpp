// Device choice, creation and release, display-mode changes and present settings.
#include "D3DCore8/D3DCore.h"

#include "D3DCore8/EnumLookup.h"
#include "D3DCore8/FVFFormat.h"
#include "utility/CpuInfo.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Strings.h"
#include "platform/win32/Win32Kernel.h"

#include <cstdio>

namespace {

// Both buffers made with this usage sit in the default pool, because Direct3D takes no dynamic
// resource in the managed pool. They are therefore lost with the device and must be released
// before a Reset. Write-only means nothing may read vertices or indices back through a lock.
constexpr DWORD DYNAMIC_USAGE = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;

// Brings the device's window to the front, letting the window handle what that sends
// it after each step.
void activateWindow() {
  HWND window = WinCore.MainWindowHandle;
  SetForegroundWindow(window);
  WinCore.processMessages(true);
  SetActiveWindow(WinCore.MainWindowHandle);  // null when a close was taken meanwhile
  WinCore.processMessages(true);
}

// Turns the two settings into one present flag. Without vsync the interval is ignored; with it, 2,
// 3 and 4 have their own flags and anything else, 0 or 7 included, presents at each vertical
// blank. The result is for full screen only: both callers give a windowed device the default
// interval.
UINT presentationInterval(bool vsync, std::uint32_t interval) {
  if (!vsync) return D3DPRESENT_INTERVAL_IMMEDIATE;
  switch (interval) {
    case 2: return D3DPRESENT_INTERVAL_TWO;
    case 3: return D3DPRESENT_INTERVAL_THREE;
    case 4: return D3DPRESENT_INTERVAL_FOUR;
    default: return D3DPRESENT_INTERVAL_ONE;
  }
}

// Decides which depth formats FindDepthFormatFor accepts. Any format other than these two, such as
// R5G6B5, is paired with a 16-bit depth buffer.
bool is32BitBackBuffer(D3DFORMAT format) { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8; }

}  // namespace

// ---- device choice ----

void D3DCore::SelectDevice(std::int32_t RAdapter, std::int32_t RDevice, std::int32_t RMode, std::int32_t RFormat,
                           std::int32_t RRefresh, std::int32_t RZBuf, bool RFullScreen, std::uint8_t option1,
                           std::uint8_t option2, D3DMULTISAMPLE_TYPE multisample) {
  // Looks up each index in the enumerated lists and writes nothing until every lookup has
  // succeeded, so an early return leaves the previous selection whole. The asserts report a bad
  // index; the null checks after them are what stop the function. The running device is not
  // touched: CreateDevice puts the selection into effect.
  ASSERT_TEXT(RAdapter >= 0 && RAdapter < static_cast<std::int32_t>(DXSetup.Adapters.Objects),
              "RAdapter >= 0 && RAdapter < DXSetup.Adapters.Objects");
  Adapter* Adapter = nth(DXSetup.Adapters, RAdapter);
  if (Adapter == nullptr) return;
  ASSERT_TEXT(RDevice >= 0 && RDevice < static_cast<std::int32_t>(Adapter->Devices.Objects),
              "RDevice >= 0 && RDevice < Adapter->Devices.Objects");
  Device* Device = nth(Adapter->Devices, RDevice);
  if (Device == nullptr) return;
  ASSERT_TEXT(RMode >= 0 && RMode < static_cast<std::int32_t>(Device->Modes.Objects),
              "RMode >= 0 && RMode < Device->Modes.Objects");
  Mode* Mode = nth(Device->Modes, RMode);
  if (Mode == nullptr) return;

  ::ModeType* ModeType = nullptr;
  RefreshRate* Refresh = nullptr;
  ZBuffer* ZBuf = nullptr;
  ZBuffer* SearchList = nullptr;
  // A window shares the desktop's format, so its depth buffers come from the desktop mode, and
  // RFormat and RRefresh are ignored. ModeType and Refresh then stay null, and later code may read
  // them only for full screen. RMode still counts, as it gives the size.
  if (!RFullScreen) {
    ::ModeType& Desktop = Device->DesktopMode;
    if (Desktop.ZBuffers.Objects == 0 || Desktop.TextureFormats.Objects == 0) {
      ReportDXError(D3DCORE_E_DESKTOP);
      fatalStop("The desktop mode offers no depth buffer or texture format for a windowed device",
                FatalLog::alreadyWritten);
    }
    ASSERT_TEXT(RZBuf >= 0 && RZBuf < static_cast<std::int32_t>(Device->DesktopMode.ZBuffers.Objects),
                "RZBuf >= 0 && RZBuf < Device->DesktopMode.ZBuffers.Objects");
    ZBuf = nth(Desktop.ZBuffers, RZBuf);
    SearchList = Desktop.ZBuffers.Head;
    ASSERT(RFullScreen || Device->CanDoWindowed);
  } else {
    ASSERT_TEXT(RFormat >= 0 && RFormat < static_cast<std::int32_t>(Mode->ModeTypes.Objects),
                "RFormat >= 0 && RFormat < Mode->ModeTypes.Objects");
    ModeType = nth(Mode->ModeTypes, RFormat);
    if (ModeType == nullptr) return;
    ASSERT_TEXT(RRefresh >= 0 && RRefresh < static_cast<std::int32_t>(ModeType->RefreshRates.Objects),
                "RRefresh >= 0 && RRefresh < ModeType->RefreshRates.Objects");
    Refresh = nth(ModeType->RefreshRates, RRefresh);
    ASSERT_TEXT(RZBuf >= 0 && RZBuf < static_cast<std::int32_t>(ModeType->ZBuffers.Objects),
                "RZBuf >= 0 && RZBuf < ModeType->ZBuffers.Objects");
    ZBuf = nth(ModeType->ZBuffers, RZBuf);
    SearchList = ModeType->ZBuffers.Head;
    if (Refresh == nullptr) return;
  }
  if (ZBuf == nullptr) return;

  Selection.RFullScreen = RFullScreen ? 1 : 0;
  Selection.SAdapter = Adapter;
  Selection.SDevice = Device;
  Selection.SMode = Mode;
  Selection.SModeType = ModeType;
  Selection.SRefreshRate = Refresh;
  Selection.SZBuffer = ZBuf;
  // Holds the head of the list, not the chosen entry, so that a later mode change can search all
  // of it. CreateWithDepthFallback starts at the chosen entry instead.
  ZBufferSearchList = SearchList;
  ScreenWidth = Mode->Width;
  ScreenHeight = Mode->Height;
  Option1 = option1;
  Option2 = option2;
  DisplayOption = option1;
  RequestedMultiSample = multisample;
}

// ---- device creation and release ----

bool D3DCore::CreateDevice(bool multithreaded, bool vsync, std::uint32_t interval) {
  VSync = vsync ? 1 : 0;
  Interval = interval;
  // The old device goes before the new one is made. The release clears the Current fields but not
  // Selection, which the rest of this function reads. With no active device it does nothing.
  ReleaseDevice();
  ASSERT(Interval >= 1 && Interval <= 4);
  ASSERT(Selection.SDevice != NULL);
  if (Selection.SDevice == nullptr || DXInterface.ID3D == nullptr) return false;

  D3DPRESENT_PARAMETERS pp = SelectedPresentParams(vsync, interval);
  DropUnavailableMultiSample(pp);
  ChooseVertexProcessing(*Selection.SDevice);
  // The multithreaded flag is added for this call only; BehaviourFlags keeps just the vertex
  // processing choice.
  const HRESULT Err = CreateWithDepthFallback(pp, BehaviourFlags | (multithreaded ? D3DCREATE_MULTITHREADED : 0));
  if (Err != D3D_OK) {
    ReleaseDevice();
    ReportDXError(Err);
    return false;
  }

  // By now pp holds the depth format that worked and the antialiasing that was accepted. Later
  // Resets reuse this copy, so it is taken after creation and not before.
  PresentParams = pp;
  DXInterface.ID3DDevice->SetPixelShader(0);
  // Must be set before CreateDebugPrintBuffer, since GetDynamicVB adds no record while the device
  // is inactive. ReleaseDevice also relies on it to know that there is something to release.
  DeviceActive = 1;
  NoteVertexProcessing(MixedVertexProcessing, 1);
  ShaderTexCoordsSet = 0;
  EmptyShaderConstRanges();
  // Read before any new buffer is made: GetDynamicVB takes its vertex count and
  // CreateDynamicIBObject its index count from these sizes. Records that already exist keep the
  // MaxVertices they were given.
  BufferSizes.ReadBufferConfig("data\\VBIBConfig.txt");
  // Buffer records that outlived an earlier device get buffers on this one.
  for (std::uint32_t i = 0; i < TotalDynamicVertexBuffers8; ++i) {
    if (DynamicVertexBuffer8[i].VB != nullptr) continue;
    const HRESULT created = CreateDynamicVBObject(i);
    if (created != D3D_OK) ReportDXError(created);
  }

  // The order matters here. ShowDeviceWindow reads FullScreen and CurrentDevice, which
  // AdoptSelection sets. The debug print buffer comes after the loop above because GetDynamicVB
  // returns a known record as it is, without making its missing buffer.
  AdoptSelection();
  CreateDebugPrintBuffer();
  ShowDeviceWindow();
  CreateDynamicIBObject();
  ResetFrameState();
  return true;
}

void D3DCore::DropUnavailableMultiSample(D3DPRESENT_PARAMETERS& pp) {
  // The mode list records the antialiasing full screen takes; a window may take less, and a
  // setting chosen for full screen must not keep the device from being made.
  if (pp.MultiSampleType == D3DMULTISAMPLE_NONE) return;
  const HRESULT check = DXInterface.ID3D->CheckDeviceMultiSampleType(
      Selection.SAdapter->AdapterOrdinal, Selection.SDevice->DeviceType, pp.BackBufferFormat, pp.Windowed,
      pp.MultiSampleType);
  if (check == D3D_OK) return;
  char line[128];
  std::snprintf(line, sizeof line, "%d-sample antialiasing is not available %s: drawing without",
                static_cast<int>(pp.MultiSampleType), pp.Windowed ? "in a window" : "in this mode");
  LogMessage(line);
  pp.MultiSampleType = D3DMULTISAMPLE_NONE;
  // Lowered together with pp, so that the next device made from this selection does not ask for
  // the refused setting again.
  RequestedMultiSample = D3DMULTISAMPLE_NONE;
}

// Builds the parameters from Selection alone, apart from the antialiasing and the window. The
// depth format is left at zero for CreateWithDepthFallback to fill in. For full screen, SModeType
// and SRefreshRate must not be null.
D3DPRESENT_PARAMETERS D3DCore::SelectedPresentParams(bool vsync, std::uint32_t interval) const {
  const bool full = Selection.RFullScreen != 0;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = Selection.SMode->Width;
  pp.BackBufferHeight = Selection.SMode->Height;
  pp.BackBufferFormat = full ? Selection.SModeType->Format : Selection.SDevice->DesktopMode.Format;
  pp.BackBufferCount = 1;
  pp.MultiSampleType = RequestedMultiSample;
  // Direct3D 8 allows multisampling only with the discard swap effect. The back buffer's contents
  // are undefined after a present, so each frame has to be drawn in full.
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = WinCore.MainWindowHandle;
  pp.Windowed = full ? FALSE : TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.Flags = 0;
  if (full) {
    pp.FullScreen_RefreshRateInHz = Selection.SRefreshRate->Rate;
    pp.FullScreen_PresentationInterval = presentationInterval(vsync, interval);
  } else {
    // A windowed device must have a refresh rate of zero and the default interval, or its creation
    // fails.
    pp.FullScreen_RefreshRateInHz = 0;
    pp.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  }
  return pp;
}

// Without hardware transform and lighting everything runs in software. With it but without
// hardware vertex shaders, the device is made mixed, so that shaders can run in software while
// fixed-function vertices stay on the hardware. With both, it is pure hardware processing.
void D3DCore::ChooseVertexProcessing(const Device& device) {
  MixedVertexProcessing = 0;
  if (!device.HWTnL) {
    BehaviourFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  } else if (!device.VertexShaders) {
    BehaviourFlags = D3DCREATE_MIXED_VERTEXPROCESSING;
    MixedVertexProcessing = 1;
  } else {
    BehaviourFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  }
  NoteBindingChange();
}

HRESULT D3DCore::CreateWithDepthFallback(D3DPRESENT_PARAMETERS& pp, DWORD flags) {
  // The chosen depth format first, then the rest of the same list in order.
  HRESULT Err = D3DERR_NOTAVAILABLE;
  ActualZFormat = nullptr;
  // Entries before the chosen one are not tried. With a list of D16, D24X8, D32 and D24X8 chosen,
  // the attempts are D24X8 and then D32. On success pp keeps the format that worked, and
  // ActualZFormat may differ from the selected buffer. If all fail, the last error is returned.
  for (ZBuffer* z = Selection.SZBuffer; z; z = z->Next) {
    pp.AutoDepthStencilFormat = z->Format;
    Err = DXInterface.ID3D->CreateDevice(Selection.SAdapter->AdapterOrdinal, Selection.SDevice->DeviceType,
                                         WinCore.MainWindowHandle, flags, &pp, &DXInterface.ID3DDevice);
    if (Err == D3D_OK) {
      ActualZFormat = z;
      return D3D_OK;
    }
  }
  return Err;
}

void D3DCore::AdoptSelection() {
  CurrentAdapter = Selection.SAdapter;
  CurrentDevice = Selection.SDevice;
  CurrentMode = Selection.SMode;
  CurrentModeType = Selection.SModeType;
  CurrentRefreshRate = Selection.SRefreshRate;
  // This is the depth buffer that was asked for; ActualZFormat names the one the device really
  // got.
  CurrentZBuffer = Selection.SZBuffer;
  FullScreen = Selection.RFullScreen;
  NoteBindingChange();
}

void D3DCore::ShowDeviceWindow() {
  // Comes first because the client size below is taken from LastViewPort.
  SetFullScreenViewport();
  if (!FullScreen) {
    // AdoptSelection left this null for a window, which has no mode type of its own; the desktop's
    // stands in.
    CurrentModeType = &CurrentDevice->DesktopMode;
    WinCore.setClientSize(static_cast<int>(LastViewPort.Width), static_cast<int>(LastViewPort.Height));
  }
  WinCore.setCursorVisible(!FullScreen);
  FrameCount = 0;
  activateWindow();
  // Set after activateWindow, so the messages handled in there still see the previous value.
  WinCore.fullScreen = FullScreen != 0;
}

// Brings the cached bindings into line with a fresh device, which has no streams or shaders bound,
// and restarts the counters, buffer positions and timing. It needs a live device, because loading
// the palette calls it.
void D3DCore::ResetFrameState() {
  for (auto& stream : CurrentStreams) stream = nullptr;
  CurrentVertexShader = 0;
  CurrentPixelShader = 0;
  NoteBindingChange();
  SetWorldMatrix(IdentityMatrix);
  LoadDefaultPalette();
  Counters = FrameCounters{};
  StatSums = FrameCounters{};
  StatFrames = 0;
  for (DynamicVB& vb : DynamicVertexBuffer8) vb.Consumed = vb.Consumed2 = 0;
  DynamicIndexBuffer8.Consumed = DynamicIndexBuffer8.Consumed2 = 0;
  ClearMBlocks();
  readTimeStampCounter(TimeStampStart);
  getTimeStampFrequency(TimeStampFrequency);
}

// LastViewPort is updated in either case. With onDevice false the device is not called, and
// RestoreDeviceResources sets the noted viewport after a successful Reset.
void D3DCore::SetFullScreenViewport(bool onDevice) {
  LastViewPort = D3DVIEWPORT8{0, 0, GetScreenWidth(), GetScreenHeight(), 0.0f, 1.0f};
  ASSERT(LastViewPort.Height != 478);
  FullViewPortWidth = LastViewPort.Width;
  FullViewPortHeight = LastViewPort.Height;
  if (!onDevice) return;
  const HRESULT Err = DXInterface.ID3DDevice->SetViewport(&LastViewPort);
  ASSERT(Err == D3D_OK);
}

void D3DCore::LoadDefaultPalette() {
  PALETTEENTRY white[256];
  // Direct3D reads the fourth byte of an entry as alpha, so all 256 entries are opaque white. A
  // paletted texture drawn with palette 0 shows plain white until another palette is loaded.
  for (PALETTEENTRY& e : white) e = PALETTEENTRY{0xFF, 0xFF, 0xFF, 0xFF};
  HRESULT Err = DXInterface.ID3DDevice->SetPaletteEntries(0, white);
  ASSERT(Err == D3D_OK);
  Err = DXInterface.ID3DDevice->SetCurrentTexturePalette(0);
  ASSERT(Err == D3D_OK);
  CurrentPalette = 0;
  NoteStateChange();
}

void D3DCore::ReleaseDevice() {
  if (!DeviceActive) return;
  DebugPrintVertexBuffer = -1;
  // Must run before DeviceLost and ResourcesReleased are cleared below: it reads them to tell
  // whether the buffers are already gone. It also comes before the device's own Release, since a
  // Direct3D resource holds a reference to its device and would keep it alive.
  ReleaseDynamicBuffers();
  DeleteAllDisplayLists();
  for (auto& stream : CurrentStreams) stream = nullptr;
  for (auto& texture : TextureCache) texture = nullptr;
  if (DXInterface.ID3DDevice) DXInterface.ID3DDevice->Release();
  DXInterface.ID3DDevice = nullptr;
  CurrentAdapter = nullptr;
  CurrentDevice = nullptr;
  CurrentMode = nullptr;
  CurrentModeType = nullptr;
  CurrentRefreshRate = nullptr;
  CurrentZBuffer = nullptr;
  ActualZFormat = nullptr;
  DeviceActive = 0;
  NoteBindingChange();
  // A released device is not lost any more: the window must not keep waiting for it.
  DeviceLost = 0;
  ResourcesReleased = 0;
  WinCore.deviceLost = false;
  FontLoaded = 0;
  WinCore.fullScreen = false;
  FontBlock = -1;
  ASSERTMSG(GenericMaterials == 0,
            concatStrings(intToString(static_cast<std::int32_t>(GenericMaterials)), "generic materials not freed"));
}

// ---- dynamic buffers ----

bool D3DCore::DefaultPoolUnavailable() const { return DeviceLost || ResourcesReleased; }

// Makes the buffer for a record whose FVF, VertexSize and MaxVertices are already filled in.
// ReleaseDynamicVB frees the name, so it is rebuilt here from the vertex format. The size is in
// bytes: 1000 vertices of 32 bytes need 32000.
HRESULT D3DCore::CreateDynamicVBObject(std::uint32_t i) {
  DynamicVB& vb = DynamicVertexBuffer8[i];
  if (vb.Name == nullptr) {
    char name[64];
    fvfDescription(vb.FVF, name, sizeof name);
    vb.SetName(name);
  }
  vb.Locked = 0;
  vb.ResetPositions();
  // A buffer that is still there is used again: making another over it would lose it
  // and keep every later Reset refused.
  if (vb.VB != nullptr) return D3D_OK;
  return DXInterface.ID3DDevice->CreateVertexBuffer(vb.MaxVertices * vb.VertexSize, DYNAMIC_USAGE, vb.FVF,
                                                    D3DPOOL_DEFAULT, &vb.VB);
}

// Also rewinds every vertex buffer's positions, even when the index buffer itself is kept. A
// changed configured size replaces the buffer.
bool D3DCore::CreateDynamicIBObject() {
  DynamicIB& ib = DynamicIndexBuffer8;
  ib.Locked = 0;
  ib.ResetPositions();
  for (DynamicVB& vb : DynamicVertexBuffer8) vb.ResetPositions();
  const std::uint32_t size = static_cast<std::uint32_t>(BufferSizes.DynamicIB8Size);
  if (ib.IB != nullptr && ib.MaxIndices == size) return true;  // still there: used again
  SafeRelease(&ib.IB);
  ib.MaxIndices = size;
  // Indices are 16-bit, hence two bytes each: 10000 indices take 20000 bytes.
  const HRESULT Err = DXInterface.ID3DDevice->CreateIndexBuffer(2 * ib.MaxIndices, DYNAMIC_USAGE, D3DFMT_INDEX16,
                                                                D3DPOOL_DEFAULT, &ib.IB);
  ASSERT(Err == D3D_OK);
  return Err == D3D_OK;
}

// Finds the record for a vertex format or adds one, so each format has a single shared buffer. The
// index stays valid across device loss and re-creation, until FreeDynamicVertexBuffers. The result
// is -1 when the table is full or no device is active. An index does not promise a buffer: VB may
// still be null.
std::int32_t D3DCore::GetDynamicVB(std::uint32_t FVF) {
  for (std::uint32_t i = 0; i < TotalDynamicVertexBuffers8; ++i)
    if (DynamicVertexBuffer8[i].FVF == FVF) return static_cast<std::int32_t>(i);
  ASSERT(TotalDynamicVertexBuffers8 < MAXDYNAMICVERTEXBUFFERS);
  if (TotalDynamicVertexBuffers8 >= MAXDYNAMICVERTEXBUFFERS || !DeviceActive) return -1;
  const std::uint32_t i = TotalDynamicVertexBuffers8;
  DynamicVB& vb = DynamicVertexBuffer8[i];
  FVFFormat format;
  format.D3DFlags = FVF;
  format.Analyse();
  vb.FVF = FVF;
  vb.VertexSize = format.Size;
  vb.MaxVertices = static_cast<std::uint32_t>(BufferSizes.VertexCountFor(FVF));
  vb.FreeName();
  // Counted before the buffer exists, so that a record left waiting, or one whose creation failed,
  // is still found by the next search and by the loop in CreateDevice.
  ++TotalDynamicVertexBuffers8;
  // While the default pool is given up (a lost device, or released for a reset), the
  // record waits: the restore after the Reset makes its buffer with the others. A
  // buffer made now would keep that Reset refused.
  if (DefaultPoolUnavailable()) return static_cast<std::int32_t>(i);
  const HRESULT Err = CreateDynamicVBObject(i);
  ASSERT(Err == D3D_OK);
  return static_cast<std::int32_t>(i);
}

void D3DCore::CreateDebugPrintBuffer() {
  ASSERT(DebugPrintVertexBuffer == -1);
  DebugPrintVertexBuffer = GetDynamicVB(DEBUG_PRINT_FVF);
}

// Gives up buffer i and its name; the record keeps its format and size.
void D3DCore::ReleaseDynamicVB(std::uint32_t i) {
  // Keeping FVF, VertexSize and MaxVertices lets CreateDynamicVBObject make the same buffer again
  // under the same index.
  DynamicVB& vb = DynamicVertexBuffer8[i];
  ASSERT(DynamicVertexBuffer8[i].VB != NULL);
  if (vb.VB) vb.VB->Release();
  vb.VB = nullptr;
  vb.FreeName();
}

void D3DCore::ReleaseDynamicBuffers() {
  // Buffers given up with the default pool are gone already.
  if (DeviceLost || ResourcesReleased) return;
  for (std::uint32_t i = 0; i < TotalDynamicVertexBuffers8; ++i) ReleaseDynamicVB(i);
  ASSERT(DynamicIndexBuffer8.IB != NULL);
  if (DynamicIndexBuffer8.IB) DynamicIndexBuffer8.IB->Release();
  DynamicIndexBuffer8.IB = nullptr;
}

// Unlike ReleaseDynamicBuffers, this forgets the records too, so every index handed out by
// GetDynamicVB becomes invalid. It does not test for a lost device and expects each record to have
// its buffer.
void D3DCore::FreeDynamicVertexBuffers() {
  for (std::uint32_t i = 0; i < TotalDynamicVertexBuffers8; ++i) {
    ReleaseDynamicVB(i);
    DynamicVertexBuffer8[i].FVF = 0;
  }
  TotalDynamicVertexBuffers8 = 0;
}

// ---- display-mode change ----

ZBuffer* D3DCore::FindDepthFormatFor(D3DFORMAT backBufferFormat) const {
  // Takes the first match in list order, not the deepest. With D16, D24X8, D32 in the list, an
  // X8R8G8B8 back buffer gets D24X8 and an R5G6B5 one gets D16. Null means that no entry fits.
  for (ZBuffer* z = ZBufferSearchList; z; z = z->Next) {
    if (is32BitBackBuffer(backBufferFormat)) {
      if (z->Format == D3DFMT_D32 || z->Format == D3DFMT_D24X8 || z->Format == D3DFMT_D24S8) return z;
    } else if (z->Format == D3DFMT_D16) {
      return z;
    }
  }
  return nullptr;
}

// The step chooses what follows a refused Reset: zero gives up, a positive value goes straight to
// no antialiasing, a negative one lowers the type by one at a time. From 4 that tries 3, 2, 1 and
// finally 0, which is none. Default-pool resources must be released beforehand, or every attempt
// fails.
HRESULT D3DCore::ResetWithMultiSampleFallback(std::int32_t multisampleStep) {
  HRESULT Err = DXInterface.ID3DDevice->Reset(&PresentParams);
  if (Err != D3D_OK && PresentParams.MultiSampleType != D3DMULTISAMPLE_NONE) {
    if (multisampleStep > 0) {
      PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
      Err = DXInterface.ID3DDevice->Reset(&PresentParams);
    } else if (multisampleStep < 0) {
      while (Err != D3D_OK && PresentParams.MultiSampleType != D3DMULTISAMPLE_NONE) {
        PresentParams.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(PresentParams.MultiSampleType - 1);
        Err = DXInterface.ID3DDevice->Reset(&PresentParams);
      }
    }
  }
  // Noted even when all attempts failed, so it matches the parameters that a later Reset will use.
  RequestedMultiSample = PresentParams.MultiSampleType;
  ASSERT(Err == D3D_OK);
  return Err;
}

// Resets the running device to another mode and returns the antialiasing now requested, which may
// be lower than before. A refused change returns the same value as an unchanged one, so the result
// does not tell whether the mode changed.
D3DMULTISAMPLE_TYPE D3DCore::ChangeDisplayMode(std::int32_t adapter, std::int32_t device, std::int32_t RMode,
                                               std::int32_t format, std::int32_t multisampleStep) {
  ASSERT(DeviceActive);
  Device* Device = enumeratedDevice(adapter, device);
  if (!DeviceActive || Device == nullptr) return RequestedMultiSample;
  ASSERT_TEXT(RMode < static_cast<std::int32_t>(Device->Modes.Objects), "RMode < Device->Modes.Objects");
  Mode* mode = nth(Device->Modes, RMode);
  ModeType* modeType = mode ? nth(mode->ModeTypes, format) : nullptr;
  ASSERT(modeType != NULL);
  if (mode == nullptr || modeType == nullptr) return RequestedMultiSample;

  D3DFORMAT backBuffer = modeType->Format;
  // A windowed back buffer must match the desktop's present format, so the device is asked for it
  // and the mode type's format is not used.
  if (!FullScreen) {
    D3DDISPLAYMODE current{};
    const HRESULT Err = DXInterface.ID3DDevice->GetDisplayMode(&current);
    ASSERT(Err == D3D_OK);
    backBuffer = current.Format;
  }
  // Without a depth format for the new back buffer there is nothing to reset with: the
  // change is refused before anything is released, and the current mode stays.
  ZBuffer* depth = FindDepthFormatFor(backBuffer);
  if (depth == nullptr) {
    assertFailed("ActualZFormat != NULL", __FILE__, __LINE__);
    return RequestedMultiSample;
  }

  PresentParams.BackBufferWidth = mode->Width;
  PresentParams.BackBufferHeight = mode->Height;
  // Reset fails while default-pool resources exist. The test keeps them from being released twice
  // when the device was already lost.
  if (!DeviceLost && !ResourcesReleased) ReleaseDeviceResources();
  PresentParams.BackBufferFormat = backBuffer;
  ActualZFormat = depth;
  PresentParams.AutoDepthStencilFormat = depth->Format;

  const HRESULT resetResult = ResetWithMultiSampleFallback(multisampleStep);

  CurrentMode = mode;
  CurrentModeType = modeType;
  ScreenWidth = mode->Width;
  ScreenHeight = mode->Height;
  if (ProjectionParams[2] != 0.0f && ProjectionParams[3] != 0.0f)
    SetProjection(ProjectionParams[0], ProjectionParams[1], ProjectionParams[2], ProjectionParams[3]);
  // After a failed Reset the device keeps its old size, which the new viewport would
  // not fit: it is only noted, and set by the restore.
  SetFullScreenViewport(resetResult == D3D_OK);
  SavedViewPort = LastViewPort;

  if (resetResult != D3D_OK) {
    // The device is lost after a failed Reset: the resources wait for the Reset of a
    // later cooperative-level check, which restores them with these parameters.
    MarkDeviceLost();
  } else {
    RestoreDeviceResources();
  }
  InvalidateStateCaches();
  WinCore.setClientSize(static_cast<int>(mode->Width), static_cast<int>(mode->Height));
  return RequestedMultiSample;
}

// ---- present settings ----

void D3DCore::SetPresentInterval(bool vsync, std::uint32_t interval, std::uint8_t option1, std::uint8_t option2,
                                 D3DMULTISAMPLE_TYPE multisample) {
  // Only records the settings and edits PresentParams; the device is not called, so they take
  // effect at the next Reset.
  ASSERT_TEXT(interval >= 1 && interval <= 4, "Interval >= 1 && Interval <= 4");
  const std::uint8_t v = vsync ? 1 : 0;
  if (v == VSync && interval == Interval && option1 == Option1 && option2 == Option2 &&
      multisample == RequestedMultiSample)
    return;
  VSync = v;
  Interval = interval;
  Option1 = option1;
  Option2 = option2;
  DisplayOption = option1;
  CurrentViewportInfo.DisplayOption = option1;
  RequestedMultiSample = multisample;
  PresentParams.Flags = 0;
  PresentParams.MultiSampleType = multisample;
  // A windowed device only takes the default interval: anything else would make every
  // later Reset fail.
  PresentParams.FullScreen_PresentationInterval =
      PresentParams.Windowed ? D3DPRESENT_INTERVAL_DEFAULT : presentationInterval(vsync, interval);
}

void D3DCore::ResetDeviceOptions(D3DMULTISAMPLE_TYPE multisample) {
  // Passes the current values back, so only the antialiasing can differ. Despite its name it
  // resets nothing itself, and an unchanged multisample makes it a no-op.
  SetPresentInterval(VSync != 0, Interval, Option1, Option2, multisample);
}
