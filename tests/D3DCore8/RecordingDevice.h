/*
 * Sits between the code under test and a real device: the calls that make up a frame are first
 * turned into a line of text in one shared list, then passed on with the same arguments, and the
 * inner result is returned unchanged. Because the text is written before the inner call, a call
 * that fails is listed too. A switch adds the noisier calls to the same list, so their order
 * against the draws is kept. Draws from user memory also have their vertex data copied, since that
 * memory belongs to the caller. Nothing here clears the lists, so a test that wants a single frame
 * empties them itself.
 */
#pragma once
// A device that passes every call on to the device under it and writes down the calls
// that make up a frame (scenes, clears, viewports, draws, bindings, present) in order,
// with their main arguments. Put in place of DXInterface.ID3DDevice for the length of a
// test, and taken out again before the device is released.
#include "platform/d3d8/D3D8.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class RecordingDevice final : public IDirect3DDevice8 {
 public:
  // Takes no reference on the device, so the caller must keep it alive for as long as calls go
  // through this object.
  explicit RecordingDevice(IDirect3DDevice8* inner) : inner_(inner) {}

  // One entry per recorded call, in call order: the method name, then the chosen arguments
  // separated by single spaces, as in "DrawPrimitive 4 0 2".
  std::vector<std::string> calls;
  // Also write down state, constant, palette, transform and validation calls.
  bool recordStates = false;
  // One entry per DrawPrimitiveUP, holding x and y in turn for each strip vertex. Other primitive
  // types leave an empty entry, so index i here and in userVertexBytes means the same draw.
  std::vector<std::vector<float>> userPositions;
  // The bytes of each DrawPrimitiveUP's vertices, and each world matrix set.
  std::vector<std::vector<unsigned char>> userVertexBytes;
  // Filled whether or not recordStates is set. Each matrix is copied, so the caller may reuse its
  // own afterwards.
  std::vector<D3DMATRIX> worldMatrices;
  // Called after each DrawPrimitive, while what it drew is still in its buffer.
  std::function<void(UINT startVertex, UINT primitiveCount)> onDrawPrimitive;  // x, y of each vertex of each DrawPrimitiveUP

  // Reference counts are those of the inner device. Releasing through this object can end the
  // inner device but never deletes the recorder, whose lifetime is up to the test that made it.
  HRESULT QueryInterface(REFIID riid, void** object) override { return inner_->QueryInterface(riid, object); }
  ULONG AddRef() override { return inner_->AddRef(); }
  ULONG Release() override { return inner_->Release(); }
  HRESULT TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  UINT GetAvailableTextureMem() override { return inner_->GetAvailableTextureMem(); }
  HRESULT GetDirect3D(IDirect3D8** d3d) override { return inner_->GetDirect3D(d3d); }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return inner_->GetDeviceCaps(caps); }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return inner_->GetDisplayMode(mode); }
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override { return inner_->Reset(params); }
  // Only the name is listed. It marks the end of a frame, so entries after it belong to the next
  // one.
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion) override {
    calls.push_back("Present");
    return inner_->Present(sourceRect, destRect, destWindow, dirtyRegion);
  }
  void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override { inner_->SetGammaRamp(flags, ramp); }
  void GetGammaRamp(D3DGAMMARAMP* ramp) override { inner_->GetGammaRamp(ramp); }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) override {
    // Texture creation is listed only with recordStates on, and only by size; levels, usage,
    // format and pool must be checked some other way.
    if (recordStates) calls.push_back(text("CreateTexture %u %u", width, height));
    return inner_->CreateTexture(width, height, levels, usage, format, pool, texture);
  }
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture8** texture) override {
    if (recordStates) calls.push_back(text("CreateCubeTexture %u", edge));
    return inner_->CreateCubeTexture(edge, levels, usage, format, pool, texture);
  }
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** buffer) override { return inner_->CreateVertexBuffer(length, usage, fvf, pool, buffer); }
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer8** buffer) override { return inner_->CreateIndexBuffer(length, usage, format, pool, buffer); }
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override { return inner_->CreateImageSurface(width, height, format, surface); }
  HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* dest, const POINT* destPoints) override { return inner_->CopyRects(source, sourceRects, count, dest, destPoints); }
  HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* dest) override { return inner_->UpdateTexture(source, dest); }
  HRESULT GetFrontBuffer(IDirect3DSurface8* dest) override { return inner_->GetFrontBuffer(dest); }
  HRESULT BeginScene() override {
    calls.push_back("BeginScene");
    return inner_->BeginScene();
  }
  HRESULT EndScene() override {
    calls.push_back("EndScene");
    return inner_->EndScene();
  }
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override {
    // Flags are decimal and the colour is eight hex digits with leading zeros. Clearing only the
    // target to 0x00102030 gives "Clear 1 00102030". Rectangles, depth and stencil are left out,
    // so a partial clear reads the same as a full one.
    calls.push_back(text("Clear %lu %08lX", static_cast<unsigned long>(flags), static_cast<unsigned long>(colour)));
    return inner_->Clear(count, rects, flags, colour, z, stencil);
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override {
    // The state is written as its number, so the world transform appears as "SetTransform 256".
    if (recordStates) calls.push_back(text("SetTransform %d", static_cast<int>(state)));
    // The null test keeps the copy from reading through a null pointer; the call itself still goes
    // on to the inner device.
    if (matrix && state == D3DTS_WORLD) worldMatrices.push_back(*matrix);
    return inner_->SetTransform(state, matrix);
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override { return inner_->GetTransform(state, matrix); }
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override {
    // A null viewport gets its own text because the fields can't be read. The depth range is not
    // listed.
    calls.push_back(viewport ? text("SetViewport %lu %lu %lu %lu", static_cast<unsigned long>(viewport->X), static_cast<unsigned long>(viewport->Y), static_cast<unsigned long>(viewport->Width), static_cast<unsigned long>(viewport->Height)) : std::string("SetViewport null"));
    return inner_->SetViewport(viewport);
  }
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return inner_->GetViewport(viewport); }
  HRESULT SetMaterial(const D3DMATERIAL8* material) override { return inner_->SetMaterial(material); }
  HRESULT GetMaterial(D3DMATERIAL8* material) override { return inner_->GetMaterial(material); }
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override { return inner_->SetLight(index, light); }
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return inner_->GetLight(index, light); }
  HRESULT LightEnable(DWORD index, BOOL enable) override { return inner_->LightEnable(index, enable); }
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return inner_->GetLightEnable(index, enable); }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    // Unlike texture stage states, render states are listed even when recordStates is off, so a
    // test that compares the whole list has to expect them.
    calls.push_back(text("SetRenderState %d %lu", static_cast<int>(state), static_cast<unsigned long>(value)));
    return inner_->SetRenderState(state, value);
  }
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override { return inner_->GetRenderState(state, value); }
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override { return inner_->GetTexture(stage, texture); }
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override {
    // Only whether a texture is bound is written. A pointer value would change from run to run and
    // make the text impossible to compare.
    calls.push_back(text("SetTexture %lu %s", static_cast<unsigned long>(stage), texture ? "texture" : "null"));
    return inner_->SetTexture(stage, texture);
  }
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override { return inner_->GetTextureStageState(stage, type, value); }
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override {
    if (recordStates)
      calls.push_back(text("SetTextureStageState %lu %d %lu", static_cast<unsigned long>(stage), static_cast<int>(type),
                           static_cast<unsigned long>(value)));
    return inner_->SetTextureStageState(stage, type, value);
  }
  HRESULT ValidateDevice(DWORD* passes) override {
    if (recordStates) calls.push_back("ValidateDevice");
    return inner_->ValidateDevice(passes);
  }
  HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override { return inner_->SetPaletteEntries(palette, entries); }
  HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override { return inner_->GetPaletteEntries(palette, entries); }
  HRESULT SetCurrentTexturePalette(UINT palette) override {
    if (recordStates) calls.push_back(text("SetCurrentTexturePalette %u", palette));
    return inner_->SetCurrentTexturePalette(palette);
  }
  HRESULT GetCurrentTexturePalette(UINT* palette) override { return inner_->GetCurrentTexturePalette(palette); }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override {
    calls.push_back(text("DrawPrimitive %d %u %u", static_cast<int>(type), startVertex, primitiveCount));
    // The inner draw runs before the hook so that the hook can look at a finished draw. The result
    // is held back and returned afterwards, and the hook runs even when the draw failed.
    const HRESULT result = inner_->DrawPrimitive(type, startVertex, primitiveCount);
    // An empty std::function throws when called, so the hook is tested first; tests that don't set
    // it pay nothing.
    if (onDrawPrimitive) onDrawPrimitive(startVertex, primitiveCount);
    return result;
  }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex, UINT primitiveCount) override {
    calls.push_back(text("DrawIndexedPrimitive %d %u %u %u %u", static_cast<int>(type), minIndex, numVertices, startIndex, primitiveCount));
    return inner_->DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
  }
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override {
    calls.push_back(text("DrawPrimitiveUP %d %u", static_cast<int>(type), primitiveCount));
    // The screen positions of a strip, for checks of what user-memory draws covered.
    std::vector<float> positions;
    const auto* bytes = static_cast<const unsigned char*>(vertices);
    // A strip of n triangles has n + 2 vertices, so two triangles give four vertices and eight
    // floats. Null vertices or another primitive type end the loop at once.
    for (UINT i = 0; vertices && type == D3DPT_TRIANGLESTRIP && i < primitiveCount + 2; ++i) {
      float xy[2];
      // Each vertex must begin with two floats, x then y. They are copied with memcpy because the
      // caller's bytes need not be aligned for float access.
      std::memcpy(xy, bytes + i * stride, sizeof xy);
      positions.insert(positions.end(), xy, xy + 2);
    }
    userPositions.push_back(positions);
    // The vertex count follows from the primitive type: two triangles are 6 vertices as a list but
    // 4 as a strip. Types not named here, such as fans and points, keep 0 and store an empty
    // entry.
    UINT count = 0;
    if (type == D3DPT_LINELIST) count = primitiveCount * 2;
    if (type == D3DPT_TRIANGLELIST) count = primitiveCount * 3;
    if (type == D3DPT_TRIANGLESTRIP) count = primitiveCount + 2;
    // The entry is added even when it is empty, which keeps the draws numbered alike in both
    // lists. A strip of two triangles with a stride of 24 stores 4 * 24 = 96 bytes; null vertices
    // give an empty range.
    userVertexBytes.emplace_back(bytes, bytes + (vertices ? count * stride : 0));
    return inner_->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
  }
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount, const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride) override { return inner_->DrawIndexedPrimitiveUP(type, minIndex, numVertices, primitiveCount, indices, indexFormat, vertices, stride); }
  HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override { return inner_->CreateVertexShader(declaration, function, handle, usage); }
  HRESULT SetVertexShader(DWORD handle) override {
    // In Direct3D 8 the handle may also be a vertex format code, which is easier to read in hex:
    // position plus one texture coordinate set shows as "SetVertexShader 102".
    calls.push_back(text("SetVertexShader %lX", static_cast<unsigned long>(handle)));
    return inner_->SetVertexShader(handle);
  }
  HRESULT GetVertexShader(DWORD* handle) override { return inner_->GetVertexShader(handle); }
  HRESULT DeleteVertexShader(DWORD handle) override { return inner_->DeleteVertexShader(handle); }
  HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override {
    if (recordStates)
      calls.push_back(text("SetVertexShaderConstant %lu %lu", static_cast<unsigned long>(reg), static_cast<unsigned long>(count)));
    return inner_->SetVertexShaderConstant(reg, data, count);
  }
  HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override { return inner_->GetVertexShaderConstant(reg, data, count); }
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override {
    // The stride is passed on but not listed.
    calls.push_back(text("SetStreamSource %u %s", stream, buffer ? "buffer" : "null"));
    return inner_->SetStreamSource(stream, buffer, stride);
  }
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override { return inner_->GetStreamSource(stream, buffer, stride); }
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override {
    // Lists only the base vertex index, which Direct3D 8 sets here rather than in the draw call. A
    // null index buffer looks the same as a real one.
    calls.push_back(text("SetIndices %u", baseVertexIndex));
    return inner_->SetIndices(buffer, baseVertexIndex);
  }
  HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) override { return inner_->GetIndices(buffer, baseVertexIndex); }
  HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override { return inner_->CreatePixelShader(function, handle); }
  HRESULT SetPixelShader(DWORD handle) override {
    // Decimal, so taking the pixel shader away reads "SetPixelShader 0".
    calls.push_back(text("SetPixelShader %lu", static_cast<unsigned long>(handle)));
    return inner_->SetPixelShader(handle);
  }
  HRESULT GetPixelShader(DWORD* handle) override { return inner_->GetPixelShader(handle); }
  HRESULT DeletePixelShader(DWORD handle) override { return inner_->DeletePixelShader(handle); }
  HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override {
    if (recordStates)
      calls.push_back(text("SetPixelShaderConstant %lu %lu", static_cast<unsigned long>(reg), static_cast<unsigned long>(count)));
    return inner_->SetPixelShaderConstant(reg, data, count);
  }
  HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override { return inner_->GetPixelShaderConstant(reg, data, count); }

 private:
  // The attribute lets the compiler check arguments against the format. Callers cast DWORD and
  // enum values to the exact type the format names, whatever the platform header makes of them.
  static std::string text(const char* format, ...) __attribute__((format(printf, 1, 2))) {
    char buffer[160];
    va_list args;
    va_start(args, format);
    // vsnprintf stops at the buffer size and always ends the string, so an entry longer than 159
    // characters would be cut short, not overrun.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
  }

  IDirect3DDevice8* inner_;
};
