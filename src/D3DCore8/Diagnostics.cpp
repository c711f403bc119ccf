// Reports of device errors, the names of the model and material being loaded for
// messages, the multi-material name blocks, and thin resource-creation wrappers.
#include "D3DCore8/D3DCore.h"

#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cstdio>

// Gathers the wrapper's error reports, the labels added to messages and the table of
// multi-material names, along with guarded calls that create device resources. ReportDXError turns
// a result code into a failed assertion and is what the texture creators call on failure. The name
// table is filled through AddMBlock, searched by FindMBlock and emptied by ClearMBlocks, with
// NumBlocks marking the used part.
void D3DCore::ReportDXError(HRESULT code) {
  char message[1024];
  std::snprintf(message, sizeof message, "DX ERROR: %8X\n%s", static_cast<unsigned>(code), DXErrorText(code));
  ASSERTMSG(false, message);
}

// ---- debug names ----

void D3DCore::SetDebugRSMName(const char* text) { boundedCopy(DebugRSMName, sizeof DebugRSMName, text ? text : ""); }

void D3DCore::SetDebugMaterialName(const char* text) {
  boundedCopy(DebugMaterialName, sizeof DebugMaterialName, text ? text : "");
}

const char* D3DCore::GetDebugRSMText() const {
  // The buffer is static: the returned text holds until the next call overwrites it, so it must
  // not be kept or freed.
  static char Buffer[300];
  if (!HasDebugRSMName()) return "";
  std::snprintf(Buffer, sizeof Buffer, "\nRSM: %s", DebugRSMName);
  return Buffer;
}

const char* D3DCore::GetDebugMaterialText() const {
  static char Buffer[300];
  if (!HasDebugMaterialName()) return "";
  std::snprintf(Buffer, sizeof Buffer, "\nMaterial: %s", DebugMaterialName);
  return Buffer;
}

// ---- multi-material name blocks ----

MBlockEntry* D3DCore::AddMBlock() {
  ASSERTMSG(NumBlocks < MAXMBLOCKS, "Too many multi-materials - increase MAXMBLOCKS and recompile");
  // A full table hands out nothing: the caller has no entry to fill.
  if (NumBlocks >= MAXMBLOCKS) return nullptr;
  // The entry counts as used at once, so the caller must give it a Name before the next
  // FindMBlock, which asserts on a null one.
  return &MBlock[NumBlocks++];
}

// Ignores case and returns the first match. The out pointer is optional and is left untouched when
// nothing matches.
bool D3DCore::FindMBlock(const char* name, MBlockEntry** out) {
  if (name == nullptr) return false;
  for (std::int32_t i = 0; i < NumBlocks; ++i) {
    ASSERT(MBlock[i].Name != NULL);
    if (MBlock[i].Name && crt::stricmp(MBlock[i].Name, name) == 0) {
      if (out) *out = &MBlock[i];
      return true;
    }
  }
  return false;
}

void D3DCore::ClearMBlocks() {
  // Walks the whole array, not just the used part. The table owns its strings, which must come
  // from new[] to match the delete[] here.
  for (MBlockEntry& entry : MBlock) {
    delete[] entry.Name;
    entry.Name = nullptr;
    for (char*& mat : entry.Mat) {
      delete[] mat;
      mat = nullptr;
    }
    entry.MaterialCount = 0;
    entry.TransparentIndex = 0;
  }
  NumBlocks = 0;
}

// ---- resource creation ----

HRESULT LockVertexBuffer(IDirect3DVertexBuffer8* buffer, UINT offset, UINT size, BYTE** data, DWORD flags) {
  if (buffer == nullptr) return D3DERR_INVALIDCALL;
  return buffer->Lock(offset, size, data, flags);
}

HRESULT D3DCore::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                    IDirect3DVertexBuffer8** buffer) {
  // A missing device yields an error code and no report; the buffer creators leave reporting to
  // their caller.
  if (DXInterface.ID3DDevice == nullptr) return D3DERR_INVALIDCALL;
  return DXInterface.ID3DDevice->CreateVertexBuffer(length, usage, fvf, pool, buffer);
}

HRESULT D3DCore::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DIndexBuffer8** buffer) {
  if (DXInterface.ID3DDevice == nullptr) return D3DERR_INVALIDCALL;
  return DXInterface.ID3DDevice->CreateIndexBuffer(length, usage, format, pool, buffer);
}

HRESULT D3DCore::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                               IDirect3DTexture8** texture) {
  const HRESULT Err = DXInterface.ID3DDevice
                          ? DXInterface.ID3DDevice->CreateTexture(width, height, levels, usage, format, pool, texture)
                          : D3DERR_INVALIDCALL;
  // Unlike the buffer creators, the texture creators report a failure themselves and still return
  // the code.
  if (Err != D3D_OK) ReportDXError(Err);
  return Err;
}

HRESULT D3DCore::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DCubeTexture8** texture) {
  const HRESULT Err = DXInterface.ID3DDevice
                          ? DXInterface.ID3DDevice->CreateCubeTexture(edge, levels, usage, format, pool, texture)
                          : D3DERR_INVALIDCALL;
  if (Err != D3D_OK) ReportDXError(Err);
  return Err;
}
