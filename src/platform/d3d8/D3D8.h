/*
 * Declares the abstract interfaces through which render code reaches the Direct3D 8 objects.
 * Direct3DCreate8 gives an IDirect3D8, whose CreateDevice gives an IDirect3DDevice8; the device in
 * turn makes textures, buffers, surfaces and shaders, takes state and bindings, and draws with
 * them. Created objects come back through out-pointers, with an HRESULT for the outcome. Every
 * interface derives from IUnknown, so lifetimes go by reference count. Textures and buffers also
 * carry a small non-virtual mark by which the implementation knows its own objects.
 */
#pragma once
// Direct3D 8 interfaces for the subset the render core uses. The objects behind them
// are this program's own (D3D8Device.h, D3D8Resources.h); Direct3DCreate8 makes the
// root interface.
#include "platform/d3d8/D3D8Caps.h"
#include "platform/d3d8/D3D8Results.h"
#include "platform/d3d8/D3D8StateValues.h"
#include "platform/d3d8/D3D8States.h"
#include "platform/d3d8/D3D8Types.h"
#include "platform/com/Unknown.h"

// Declared ahead because the interfaces name each other: a resource returns its device, and the
// device creates resources.
struct IDirect3D8;
struct IDirect3DDevice8;
struct IDirect3DSurface8;

// Common base of textures and buffers. Surfaces derive from IUnknown directly, so they have no
// priority, PreLoad or GetType here.
struct IDirect3DResource8 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual DWORD SetPriority(DWORD priority) = 0;
  virtual DWORD GetPriority() = 0;
  virtual void PreLoad() = 0;
  virtual D3DRESOURCETYPE GetType() = 0;

 protected:
  // Protected, so deleting through an interface pointer does not compile and Release stays the way
  // to let go. Each derived interface repeats this, because the destructor it would get implicitly
  // is public.
  ~IDirect3DResource8() = default;
};

namespace d3d8 {
// Named but not defined here: this header can pass the pointer along, while code that follows it
// needs the full class.
class ResourceBase;
}

// Lets one SetTexture, GetTexture or UpdateTexture signature serve both flat and cube textures.
struct IDirect3DBaseTexture8 : IDirect3DResource8 {
  virtual DWORD SetLOD(DWORD lod) = 0;
  virtual DWORD GetLOD() = 0;
  virtual DWORD GetLevelCount() = 0;
  // Null but in this library's own textures, where it is the texture's resource record:
  // binding a texture finds it by one load instead of a run-time type test.
  d3d8::ResourceBase* ownResource() const { return ownResource_; }

 protected:
  ~IDirect3DBaseTexture8() = default;
  // Protected, so just the implementing classes can set it; one that never does is seen as
  // foreign.
  d3d8::ResourceBase* ownResource_ = nullptr;
};

// Level 0 is the largest image and each further level halves both sides, down to 1: level 2 of a
// 256 x 128 texture is 64 x 32.
struct IDirect3DTexture8 : IDirect3DBaseTexture8 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // By the COM rule the returned surface carries a reference that the caller must release.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
  // In Direct3D a null rect locks the whole level. Step between rows by the returned pitch, which
  // may be larger than the row's own bytes.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect(UINT level) = 0;
  virtual HRESULT AddDirtyRect(const RECT* rect) = 0;

 protected:
  ~IDirect3DTexture8() = default;
};

// Each face has its own chain of levels, so a lock is undone with the same face and level it was
// made with.
struct IDirect3DCubeTexture8 : IDirect3DBaseTexture8 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) = 0;
  virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                           DWORD flags) = 0;
  virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
  virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) = 0;

 protected:
  ~IDirect3DCubeTexture8() = default;
};

struct IDirect3DSurface8 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;

 protected:
  ~IDirect3DSurface8() = default;
};

struct IDirect3DVertexBuffer8 : IDirect3DResource8 {
  // Offset and size are in bytes, not vertices; in Direct3D 8, zero for both locks the whole
  // buffer.
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
  // Null but in this library's own buffers: binding tells them from other implementations
  // by one load instead of a run-time type test.
  const void* implementationTag() const { return implementationTag_; }

 protected:
  ~IDirect3DVertexBuffer8() = default;
  // Untyped, so it can tell whose buffer this is but gives no access to the object behind it.
  const void* implementationTag_ = nullptr;
};

struct IDirect3DIndexBuffer8 : IDirect3DResource8 {
  virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
  // Null but in this library's own buffers: binding tells them from other implementations
  // by one load instead of a run-time type test.
  const void* implementationTag() const { return implementationTag_; }

 protected:
  ~IDirect3DIndexBuffer8() = default;
  const void* implementationTag_ = nullptr;
};

// The device is a state machine: transforms, render states, textures, streams and shaders stay set
// until changed, and a draw uses whatever is set when it is called.
struct IDirect3DDevice8 : IUnknown {
  // Direct3D 8 reports a lost device here. The caller waits until it may be reset, then calls
  // Reset.
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT GetDirect3D(IDirect3D8** d3d) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
  virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
  // params is not const, as Direct3D may write back the values it settled on. Resources in the
  // default pool have to be released before the call.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                          const void* dirtyRegion) = 0;
  virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) = 0;
  virtual void GetGammaRamp(D3DGAMMARAMP* ramp) = 0;

  // In Direct3D, zero levels asks for the full chain: a 256 x 256 texture then gets 9, from 256
  // down to 1.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture8** texture) = 0;
  virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture8** texture) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer8** buffer) = 0;
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer8** buffer) = 0;
  virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;
  // Each destination point goes with the source rectangle of the same index. Only positions are
  // given for the destination, so a copy cannot stretch.
  virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                            IDirect3DSurface8* dest, const POINT* destPoints) = 0;
  virtual HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) = 0;
  virtual HRESULT GetFrontBuffer(IDirect3DSurface8* dest) = 0;

  // Draws belong between BeginScene and EndScene, and the pairs do not nest.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // With a count of zero and null rects, Direct3D clears the whole viewport. The flags choose
  // among colour, depth and stencil, and values for buffers not chosen are ignored.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                        DWORD stencil) = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
  // Describing a light does not switch it on; LightEnable does that for the same index.
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
  // A null texture unbinds the stage.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT ValidateDevice(DWORD* passes) = 0;
  virtual HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) = 0;
  virtual HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) = 0;
  virtual HRESULT SetCurrentTexturePalette(UINT palette) = 0;
  virtual HRESULT GetCurrentTexturePalette(UINT* palette) = 0;

  // The count is of primitives, not vertices: 10 triangles take 30 vertices as a list but 12 as a
  // strip.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  // The base added to each index comes from SetIndices, not from this call: index 5 with a base of
  // 100 reads vertex 105.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                       UINT primitiveCount) = 0;
  // The vertices come from the caller's memory instead of a bound buffer, so the stride is given
  // here.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                  UINT stride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                         const void* vertices, UINT stride) = 0;

  virtual HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                     DWORD usage) = 0;
  // In Direct3D 8 this takes either a handle from CreateVertexShader or a plain FVF code, which
  // selects the fixed vertex pipeline.
  virtual HRESULT SetVertexShader(DWORD handle) = 0;
  virtual HRESULT GetVertexShader(DWORD* handle) = 0;
  virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
  // reg and count are in registers of four floats, so a count of 4 reads 64 bytes from data,
  // enough for one matrix.
  virtual HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
  virtual HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) = 0;
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
  // As with the other getters that return an interface, the COM rule makes the caller release the
  // buffer.
  virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) = 0;
  virtual HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) = 0;
  virtual HRESULT SetPixelShader(DWORD handle) = 0;
  virtual HRESULT GetPixelShader(DWORD* handle) = 0;
  virtual HRESULT DeletePixelShader(DWORD handle) = 0;
  virtual HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
  virtual HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) = 0;

 protected:
  ~IDirect3DDevice8() = default;
};

// Answers questions about adapters, modes and formats before there is any device, so a caller can
// test a setup before it calls CreateDevice.
struct IDirect3D8 : IUnknown {
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) = 0;
  virtual UINT GetAdapterModeCount(UINT adapter) = 0;
  // mode runs from 0 to one less than GetAdapterModeCount gives for the same adapter.
  virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE multiSample) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                               D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) = 0;

 protected:
  ~IDirect3D8() = default;
};

// The exported entry point of "d3d8.dll": null unless sdkVersion is D3D_SDK_VERSION.
extern "C" IDirect3D8* Direct3DCreate8(UINT sdkVersion);
