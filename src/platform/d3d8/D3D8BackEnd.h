#pragma once
// The seam behind the Direct3D 8 front: the front checks every call against the rules
// and keeps all state and resource memory; a back end only describes the adapters and
// turns clears, draws and presents into pictures. The headless back end
// (D3D8Headless.h) keeps its pictures in memory; a rasterising one can replace it.
#include "platform/d3d8/D3D8.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace d3d8 {

class ResourceBase;

// What an adapter reports. The front answers every IDirect3D8 query from this record.
struct AdapterDescription {
  D3DADAPTER_IDENTIFIER8 identifier{};
  D3DCAPS8 caps{};                               // of the HAL device, the only device type offered
  std::vector<D3DDISPLAYMODE> modes;             // in the order the adapter lists them
  D3DDISPLAYMODE desktop{};                      // the current display mode
  std::vector<D3DFORMAT> renderTargetFormats;    // display, back-buffer and render-target formats
  std::vector<D3DFORMAT> depthFormats;
  std::vector<D3DFORMAT> textureFormats;         // plain and cube textures, image surfaces
  std::vector<D3DMULTISAMPLE_TYPE> multiSampleTypes;  // beyond NONE, full screen only
  UINT textureMemory = 64u << 20;
};

struct StreamBinding {
  const BYTE* data = nullptr;  // the buffer's memory, for a back end that reads vertices
  UINT length = 0;
  UINT stride = 0;
  IDirect3DVertexBuffer8* buffer = nullptr;  // identity only; not a reference
};

// The index buffer bound, as the vertex streams are.
struct IndexBinding {
  const BYTE* data = nullptr;
  UINT length = 0;
  D3DFORMAT format = D3DFMT_INDEX16;
  IDirect3DIndexBuffer8* buffer = nullptr;  // identity only; not a reference
};

constexpr UINT D3D8_MAX_ACTIVE_LIGHTS = 8;
constexpr UINT D3D8_BLEND_MATRICES = 4;

// Everything bound on the device that a draw depends on.
struct DeviceState {
  std::array<DWORD, D3D8_RENDERSTATE_COUNT> renderStates{};
  std::array<std::array<DWORD, D3D8_STAGESTATE_COUNT>, D3D8_STAGE_COUNT> stageStates{};
  std::array<IDirect3DBaseTexture8*, D3D8_STAGE_COUNT> textures{};
  std::array<StreamBinding, 16> streams{};
  IDirect3DIndexBuffer8* indices = nullptr;
  UINT baseVertexIndex = 0;
  DWORD vertexShader = 0;  // shader handle or FVF code
  DWORD pixelShader = 0;
  D3DVIEWPORT8 viewport{};
  D3DMATRIX world{}, view{}, projection{};
  std::array<D3DMATRIX, D3D8_STAGE_COUNT> textureTransforms{};
  std::array<std::array<float, 4>, 96> vertexConstants{};
  std::array<std::array<float, 4>, 8> pixelConstants{};
  D3DMATERIAL8 material{};
  UINT currentPalette = 0;
  IndexBinding indexData;  // the buffer `indices` names
  // World matrices 0..3 (vertex blending); worldMatrices[0] equals `world`.
  std::array<D3DMATRIX, D3D8_BLEND_MATRICES> worldMatrices{};
  // The enabled lights in index order; the first `lightCount` are valid.
  std::array<D3DLIGHT8, D3D8_MAX_ACTIVE_LIGHTS> lights{};
  UINT lightCount = 0;
};

// A change to the memory of a resource, sent when the application gives it back
// (Unlock, UnlockRect, AddDirtyRect) or the front copies into it.
struct ResourceChange {
  ResourceBase* resource = nullptr;
  UINT face = 0;   // cube textures
  UINT level = 0;  // textures
  RECT rect{};     // textures and surfaces: the pixels changed
  UINT offset = 0; // buffers: the bytes changed
  UINT size = 0;
  DWORD flags = 0; // the lock flags (D3DLOCK_DISCARD, D3DLOCK_NOOVERWRITE, ...)
  bool wholeResource = false;  // every level (AddDirtyRect, UpdateTexture)
};

// A vertex or pixel shader as the front accepted it.
struct ShaderRecord {
  DWORD handle = 0;
  bool pixel = false;
  const DWORD* declaration = nullptr;  // vertex shaders; ends with D3DVSD_END()
  std::size_t declarationLength = 0;
  const DWORD* function = nullptr;     // null for a vertex shader without a function
  std::size_t functionLength = 0;
};

enum class DrawKind { Primitive, IndexedPrimitive, PrimitiveUP, IndexedPrimitiveUP };

struct DrawCall {
  DrawKind kind = DrawKind::Primitive;
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT startVertex = 0;
  UINT primitiveCount = 0;
  UINT minIndex = 0;
  UINT numVertices = 0;
  UINT startIndex = 0;
  UINT indexCount = 0;   // indices read (indexed draws)
  UINT vertexCount = 0;  // vertices read (plain draws)
  const void* userVertices = nullptr;  // the UP draws
  UINT userStride = 0;
  const void* userIndices = nullptr;
  UINT userIndexSize = 2;  // bytes per index of userIndices
  const DeviceState* state = nullptr;
  // The front's counts of writes to the state (CountedState): while both equal those of
  // the last draw, the state is the same. Zero when not counted.
  std::uint64_t stateChanges = 0;
  std::uint64_t textureChanges = 0;
};

struct ClearCall {
  std::vector<RECT> rects;  // in target pixels, already cut to the viewport
  DWORD flags = 0;
  D3DCOLOR colour = 0;
  float z = 1.0f;
  DWORD stencil = 0;
};

// One per device.
class DeviceBackEnd {
 public:
  virtual ~DeviceBackEnd() = default;
  // Makes the targets for these (already checked) parameters; fails like CreateDevice.
  virtual HRESULT open(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) = 0;
  // D3D_OK, D3DERR_DEVICELOST or D3DERR_DEVICENOTRESET.
  virtual HRESULT cooperativeLevel() = 0;
  // Whether the device is lost now (Present then fails), without counting as a check.
  virtual bool lost() const = 0;
  virtual HRESULT reset(const D3DPRESENT_PARAMETERS& params, const D3DDISPLAYMODE& desktop) = 0;
  virtual void clear(const ClearCall& call) = 0;
  virtual void draw(const DrawCall& call) = 0;
  virtual void present() = 0;
  // The picture on screen as A8R8G8B8, copied into rows of `pitch` bytes (the whole
  // desktop when windowed). The front has checked that the destination is large enough.
  virtual void readFrontBuffer(BYTE* dest, INT pitch) = 0;
  virtual UINT frontBufferWidth() const = 0;
  virtual UINT frontBufferHeight() const = 0;
  // Result of ValidateDevice for the current state.
  virtual HRESULT validate(const DeviceState& state, DWORD* passes) = 0;
  virtual void setGammaRamp(const D3DGAMMARAMP& ramp) = 0;

  // What a caching back end needs; a back end that keeps no copies ignores them.
  // A texture, cube texture, vertex or index buffer was made.
  virtual void resourceCreated(ResourceBase& resource) { (void)resource; }
  // Part of a resource's memory changed.
  virtual void resourceChanged(const ResourceChange& change) { (void)change; }
  // A resource is being destroyed; its memory goes with it.
  virtual void resourceReleased(ResourceBase& resource) { (void)resource; }
  // The 256 entries of a palette were set (the current palette is in DeviceState).
  virtual void paletteChanged(UINT palette, const PALETTEENTRY* entries) { (void)palette, (void)entries; }
  // A shader was accepted by the front; a failure makes its creation fail with that code.
  virtual HRESULT shaderCreated(const ShaderRecord& shader) { (void)shader; return D3D_OK; }
  virtual void shaderDeleted(DWORD handle, bool pixel) { (void)handle, (void)pixel; }
  // The window the device presents into and the native window behind it (null when
  // the window layer has none, e.g. headless windows).
  virtual void windowChanged(HWND window, void* nativeWindow) { (void)window, (void)nativeWindow; }
};

// The machine: its adapters and the devices it can make.
class SystemBackEnd {
 public:
  virtual ~SystemBackEnd() = default;
  // False makes Direct3DCreate8 return null (no usable runtime).
  virtual bool available() = 0;
  virtual UINT adapterCount() = 0;
  virtual const AdapterDescription& adapter(UINT ordinal) = 0;
  // Null with a result code when the device cannot be made.
  virtual std::unique_ptr<DeviceBackEnd> createDevice(UINT adapter, D3DDEVTYPE type, HRESULT* result) = 0;
};

// The back end Direct3DCreate8 uses; the headless one unless another was installed.
SystemBackEnd& systemBackEnd();
void installSystemBackEnd(SystemBackEnd* backEnd);  // null puts the headless one back

// The native window behind a window handle, answered by the window layer that made it.
using NativeWindowLookup = void* (*)(HWND window);
void setNativeWindowLookup(NativeWindowLookup lookup);  // null: no native windows
void* nativeWindowOf(HWND window);

// Front objects alive (interfaces, devices, resources), for leak checks in tests.
int liveObjectCount();

}  // namespace d3d8
