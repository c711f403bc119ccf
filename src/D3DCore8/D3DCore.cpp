// The device wrapper object: construction, start and stop, and the look-ups of the
// enumerated modes that the game start-up and the settings screen make.
#include "D3DCore8/D3DCore.h"

#include "D3DCore8/EnumLookup.h"
#include "D3DCore8/PackBuildScreen.h"
#include "utility/VisualRandom.h"
#include "utility/Assert.h"

#include <cmath>
#include <cstring>

class D3DCore D3DCore;

namespace {

void onActivate() { D3DCore.FrameCount = 0; }
void onDeactivate() {}

}  // namespace

void FrameCounters::Add(const FrameCounters& o) {
  DrawCalls += o.DrawCalls;
  Triangles += o.Triangles;
  DegenerateTriangles += o.DegenerateTriangles;
  Vertices += o.Vertices;
  FanTriangles += o.FanTriangles;
  StripTriangles += o.StripTriangles;
  ListTriangles += o.ListTriangles;
  Blocks += o.Blocks;
  FVFChanges += o.FVFChanges;
  MaterialChanges += o.MaterialChanges;
  WorldMatrixChanges += o.WorldMatrixChanges;
  StreamChanges += o.StreamChanges;
}

D3DCore::D3DCore() : Sorted(std::make_unique<SortedObjectStore>()) {
  // The fade ramp: an S-curve from 0 to 255 over half a sine period.
  for (int i = 0; i < 256; ++i) {
    const float angle = (static_cast<float>(i) * 0.70588237f - 90.0f) * 0.017453292f;
    FactorLookup[i] = static_cast<std::int32_t>(((std::sin(angle) + 1.0f) * 255.0f + 1.0f) * 0.5f);
    ASSERT(FactorLookup[i] >= 0 && FactorLookup[i] <= 255);
  }
  std::memset(RenderStateCache, 0xFF, sizeof RenderStateCache);
  std::memset(StageStateCache, 0xFF, sizeof StageStateCache);
  std::memset(SavedRenderStates, 0xFF, sizeof SavedRenderStates);
  std::memset(SavedStageStates, 0xFF, sizeof SavedStageStates);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 256; ++i) GammaRamp[c][i] = static_cast<std::uint16_t>(i);
}

D3DCore::~D3DCore() {
  // The device itself is the callers' to release; only the records' own memory goes here.
  DeleteAllDisplayLists();
  ClearMBlocks();
}

bool D3DCore::Init() {
  ASSERT(!Initialised);
  ASSERT(WinCore.MainWindowHandle != NULL);
  DXSetup.Init();
  if (!DXSetup.Enumerate()) {
    DXSetup.Shutdown();
    return false;
  }
  WinCoreHandles[0] = WinCore.registerCallback(WINCORE_ACTIVATE, onActivate);
  WinCoreHandles[1] = WinCore.registerCallback(WINCORE_DEACTIVATE, onDeactivate);
  FillRandomTables();
  installPackBuildScreen();
  Initialised = 1;
  return true;
}

// The per-object values of animated stages are pictures only: they draw from the visual
// generator, so a renderer that starts up (or not) leaves the game's sequence alone.
void D3DCore::FillRandomTables() {
  for (int i = 0; i < RANDOM_TABLE_SIZE; ++i) {
    RandomFloats[i] = static_cast<float>(visualRand()) * 3.051851e-5f;
    for (int t = 0; t < 4; ++t) RandomBytes[t][i] = static_cast<std::uint8_t>(visualRand() & 0xFF);
  }
}

void D3DCore::Shutdown() {
  ASSERT(Initialised);
  if (DeviceActive) assertFailed("!D3DCore.DeviceActive", __FILE__, __LINE__);
  // Textures are given back through the state blocks that hold them, not here.
  Textures.Shutdown(0, 0, false);

  // A registration refused by a full table holds no slot to give back.
  for (WinCoreHandle& handle : WinCoreHandles) {
    if (handle.Index >= 0) WinCore.removeCallback(handle);
    handle.Index = -1;
  }
  DXSetup.Shutdown();
  CheckCallbacksRemoved();
  removePackBuildScreen();
  Initialised = 0;
}

std::int32_t D3DCore::FindMode(std::int32_t adapter, std::int32_t device, std::uint32_t width,
                               std::uint32_t height) {
  Device* d = enumeratedDevice(adapter, device);
  if (d == nullptr) return -1;
  std::int32_t index = 0;
  for (Mode* m = d->Modes.Head; m; m = m->Next, ++index)
    if (m->Width == width && m->Height == height) return index;
  return -1;
}

std::int32_t D3DCore::FindModeDepth(std::int32_t adapter, std::int32_t device, std::int32_t mode,
                                    std::uint32_t depth) {
  Mode* m = enumeratedMode(adapter, device, mode);
  if (m == nullptr) return -1;
  std::int32_t index = 0;
  for (ModeType* t = m->ModeTypes.Head; t; t = t->Next, ++index)
    if (t->Depth == depth) return index;
  return -1;
}

std::int32_t D3DCore::FindRefreshRate(std::int32_t adapter, std::int32_t device, std::int32_t mode,
                                      std::int32_t format, std::uint32_t rate) {
  Mode* m = enumeratedMode(adapter, device, mode);
  ModeType* t = m ? nth(m->ModeTypes, format) : nullptr;
  if (t == nullptr) return -1;
  std::int32_t index = 0;
  for (RefreshRate* r = t->RefreshRates.Head; r; r = r->Next, ++index)
    if (r->Rate == rate) return index;
  return -1;
}

std::int32_t D3DCore::GetModeCount(std::int32_t adapter, std::int32_t device, bool limit) {
  Device* d = enumeratedDevice(adapter, device);
  if (d == nullptr) return 0;
  std::int32_t count = 0;
  for (Mode* m = d->Modes.Head; m; m = m->Next)
    if (!limit || (m->Width <= 1600 && m->Height <= 1200)) ++count;
  return count;
}

void D3DCore::GetModeSize(std::int32_t adapter, std::int32_t device, std::int32_t Index, std::uint32_t* width,
                          std::uint32_t* height) {
  Device* Device = enumeratedDevice(adapter, device);
  ASSERT_TEXT(Device != nullptr && Index < static_cast<std::int32_t>(Device->Modes.Objects),
              "Index < Device->Modes.Objects");
  Mode* m = Device ? nth(Device->Modes, Index) : nullptr;
  if (m == nullptr) return;
  if (width) *width = m->Width;
  if (height) *height = m->Height;
}

std::uint32_t D3DCore::GetScreenWidth() const {
  return FullScreen && CurrentMode ? CurrentMode->Width : ScreenWidth;
}

std::uint32_t D3DCore::GetScreenHeight() const {
  return FullScreen && CurrentMode ? CurrentMode->Height : ScreenHeight;
}
