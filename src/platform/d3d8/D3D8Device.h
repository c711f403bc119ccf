/*
 * Declares the two reference-counted objects an application works with: a root object that answers
 * adapter questions and makes devices, and the device itself. CreateDevice builds a Device around
 * a back end, opens it and hands it out only when that worked. The device keeps the application's
 * state, shaders, lights and palettes, while its back end does the clearing, drawing and
 * presenting. Resources enter themselves in the device's register, and word of their changes and
 * their end passes through the device to the back end.
 */
#pragma once
// The device of the Direct3D 8 front. It owns the rules of the calls: scene nesting,
// buffer ranges and locks at draw time, Reset refused while default-pool resources
// live, shader handles that never look like FVF codes. Pictures are the back end's job.
#include "platform/d3d8/CountedState.h"
#include "platform/d3d8/D3D8BackEnd.h"
#include "platform/d3d8/D3D8Resources.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace d3d8 {

// Each class refers to the other: the device keeps a pointer to its maker, so the name is needed
// before Device.
class Direct3D8Object;

class Device final : public IDirect3DDevice8 {
 public:
  // Takes over the back end and copies the description, so the caller's reference need not outlive
  // the call. A constructed device is not yet usable: CreateDevice calls open next.
  Device(Direct3D8Object* owner, UINT adapter, const AdapterDescription& description, DWORD behaviour,
         std::unique_ptr<DeviceBackEnd> backEnd);
  ~Device();

  // Checks present parameters against the adapter; D3D_OK or D3DERR_INVALIDCALL.
  static HRESULT checkPresentParameters(const AdapterDescription& adapter, const D3DPRESENT_PARAMETERS& params);
  // Second half of creation, split from the constructor because it can fail. On failure
  // CreateDevice calls Release on the device, so open must leave an object that can still be
  // destroyed.
  HRESULT open(const D3DPRESENT_PARAMETERS& params);

  HRESULT QueryInterface(REFIID, void** object) override;
  ULONG AddRef() override;
  // CreateDevice relies on this to dispose of a device whose open failed, at a moment when the
  // only reference is its own.
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(D3DGAMMARAMP* ramp) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest,
                    const POINT* destPoints) override;
  HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) override;
  HRESULT GetFrontBuffer(IDirect3DSurface8* dest) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT ValidateDevice(DWORD* passes) override;
  HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
  HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
  HRESULT SetCurrentTexturePalette(UINT palette) override;
  HRESULT GetCurrentTexturePalette(UINT* palette) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  // In Direct3D 8 minIndex and numVertices describe index values before the base vertex is added.
  // With minIndex 10, numVertices 4 and a base of 100, the draw may read vertices 110 to 113.
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  // The vertices stay the application's memory and are good for the length of the call only, so a
  // back end that wants them later has to copy them.
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override;

  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
  // In Direct3D 8 the one DWORD is either an FVF code or a handle from CreateVertexShader, so the
  // two sets of values must never overlap.
  HRESULT SetVertexShader(DWORD handle) override;
  HRESULT GetVertexShader(DWORD* handle) override;
  HRESULT DeleteVertexShader(DWORD handle) override;
  HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
  // Direct3D 8 sets the base vertex with the index buffer, not with the draw, so every indexed
  // draw that follows uses it until the next SetIndices.
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) override;
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
  HRESULT SetPixelShader(DWORD handle) override;
  HRESULT GetPixelShader(DWORD* handle) override;
  HRESULT DeletePixelShader(DWORD handle) override;
  HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
  HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override;

  // Resource bookkeeping (ResourceBase).
  void registerResource(ResourceBase* resource) { resources_.insert(resource); }
  // Called while the resource is still a whole object, because the back end receives a reference
  // to it and may look at it to drop its copy. The back end is told even if the pointer was not in
  // the register.
  void unregisterResource(ResourceBase* resource) {
    resources_.erase(resource);
    backEnd_->resourceReleased(*resource);
  }
  // Memory of a resource changed; the back end may keep a copy of it.
  void resourceChanged(const ResourceChange& change) { backEnd_->resourceChanged(change); }

 private:
  // One created vertex shader. The vectors own their tokens, so the arrays the application passed
  // in may be freed after creation. parseDeclaration receives it by reference and can fill it in
  // while its return value reports a bad declaration.
  struct VertexShader {
    std::vector<DWORD> declaration;
    std::vector<DWORD> function;
    DWORD usage = 0;
    std::vector<UINT> streams;  // streams the declaration reads
  };
  // The definition and the switch are set by separate calls, SetLight and LightEnable, and so are
  // stored side by side. A new entry is a zeroed light that is off.
  struct Light {
    D3DLIGHT8 light{};
    BOOL enabled = FALSE;
  };

  void setDefaultStates();
  void unbindAll();
  // Lost by the back end, or waiting for a Reset after a failed one: presents fail,
  // clears and draws do nothing.
  bool lost() const;
  // The adapter as the system describes it now (its desktop may have changed).
  const AdapterDescription& liveAdapter() const;
  // Default-pool resources the application still holds (they block Reset).
  int liveDefaultPoolResources() const;
  // The draw checks return an HRESULT so that a draw call can pass the refusal straight on to the
  // application.
  HRESULT checkDrawState(UINT vertexEnd, bool userPointer);
  HRESULT checkStreams(UINT vertexEnd);
  // Returns nothing, and neither does the back end's draw, so a reason to refuse a draw has to be
  // found before this point.
  void sendDraw(DrawCall& call);
  HRESULT parseDeclaration(const DWORD* declaration, VertexShader& shader);
  // Handles are the keys of vertexShaders_ and pixelShaders_, so a value still in use must not be
  // given out again.
  DWORD newShaderHandle();
  void collectLights();
  void announceWindow(const D3DPRESENT_PARAMETERS& params);

  // Starts at one: that reference belongs to whoever asked CreateDevice for the device.
  ULONG refs_ = 1;
  // A plain pointer that keeps nothing alive by itself. The root object must exist for as long as
  // the device asks it for anything.
  Direct3D8Object* owner_;
  // Position in the system's adapter list, which is how the live description is found again; the
  // list must not become shorter than this while the device lives.
  UINT adapterOrdinal_;
  // A copy of the capabilities and formats made at creation: tests may change the
  // system's while a device lives. The display mode and Reset read the live one.
  AdapterDescription description_;
  // CreateDevice has already made sure that exactly one of the three vertex processing flags is
  // set in here.
  DWORD behaviour_;
  // Sole owner of the back end. The resource methods above use it without a null check, which
  // holds because CreateDevice gives up before making a Device when it got no back end.
  std::unique_ptr<DeviceBackEnd> backEnd_;
  D3DPRESENT_PARAMETERS params_{};
  // A flag and not a depth counter, since Direct3D 8 scenes cannot be nested.
  bool inScene_ = false;
  bool resetPending_ = false;  // the last Reset failed

  CountedState state_;  // every write counted: see CountedState.h
  // Direct3D 8 has 256 world matrices, numbered from transform state 256 on: D3DTS_WORLDMATRIX(3)
  // is state 259. The braces make them zero matrices, not identity.
  std::array<D3DMATRIX, 256> worldMatrices_{};
  // A map, because light indices are free numbers chosen by the application: using lights 0 and
  // 5000 costs two entries.
  std::map<DWORD, Light> lights_;
  std::map<UINT, std::array<PALETTEENTRY, 256>> palettes_;
  D3DGAMMARAMP gamma_{};
  std::map<DWORD, VertexShader> vertexShaders_;  // by handle
  std::map<DWORD, std::vector<DWORD>> pixelShaders_;
  // Starts above zero because Direct3D 8 takes pixel shader handle zero to mean no shader.
  DWORD nextShaderHandle_ = 1;
  // Pointers without ownership. A resource must unregister before it is destroyed or a dangling
  // pointer stays here; registering twice is harmless because a set keeps one entry.
  std::set<ResourceBase*> resources_;
};

// Keeps no adapter data of its own. Its queries go to the system back end at the time of the call,
// so a changed adapter description shows in the next answer.
class Direct3D8Object final : public IDirect3D8 {
 public:
  explicit Direct3D8Object(SystemBackEnd* system);
  ~Direct3D8Object();

  HRESULT QueryInterface(REFIID, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSample) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

  // The system's description of an adapter, as it is now.
  const AdapterDescription& adapterDescription(UINT adapter) const { return system_->adapter(adapter); }

 private:
  bool validAdapter(UINT adapter, D3DDEVTYPE type);
  ULONG refs_ = 1;
  // Borrowed and never deleted here, so the system must outlive the root object. It is fixed at
  // construction: installing another back end later does not move existing objects over.
  SystemBackEnd* system_;
};

// Membership test behind the format checks of the root object: taking a format out of an adapter's
// list is enough to make those checks refuse it.
bool listed(const std::vector<D3DFORMAT>& formats, D3DFORMAT format);

}  // namespace d3d8
