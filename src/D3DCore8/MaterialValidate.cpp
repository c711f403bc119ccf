// Asking the device whether each pass of a material can be drawn: small probe textures
// in the material's formats stand in for its real ones while the pass's states are set.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "utility/Assert.h"

#include <cstring>

namespace {

IDirect3DDevice8* materialValidateDevice() { return DXInterface.ID3DDevice; }

}  // namespace

bool ValidateMaterial(GMaterial* GM, std::uint32_t* Passes, std::uint32_t* DevicePassCount, HRESULT* Result) {
  class D3DCore& core = D3DCore;
  *Passes = GM ? GM->Passes : 0;
  if (GM == nullptr) return false;
  bool Success = true;
  std::uint32_t total = 0;

  if (core.ForceValidate) {
    // The setting trusts every material: the device is not asked at all.
    for (std::uint32_t p = 0; p < GM->Passes; ++p) {
      *Result = D3D_OK;
      ++total;
    }
    *DevicePassCount = total;
    core.CurrentPalette = -1;
  core.NoteStateChange();
    return true;
  }

  IDirect3DBaseTexture8* probe[MAXMATERIALTEXTURES] = {};
  for (std::uint32_t t = 0; t < MAXMATERIALTEXTURES; ++t) {
    if (GM->TexFormat[t] == nullptr) continue;
    HRESULT r;
    if (GM->CubeMap[t]) {
      IDirect3DCubeTexture8* cube = nullptr;
      r = core.CreateCubeTexture(4, 1, 0, GM->TexFormat[t]->Format, D3DPOOL_MANAGED, &cube);
      probe[t] = cube;
    } else {
      IDirect3DTexture8* plain = nullptr;
      r = core.CreateTexture(4, 4, 1, 0, GM->TexFormat[t]->Format, D3DPOOL_MANAGED, &plain);
      probe[t] = plain;
    }
    ASSERT_TEXT(r == D3D_OK, "Result == D3D_OK");
    if (r != D3D_OK) probe[t] = nullptr;
  }

  IDirect3DDevice8* d = materialValidateDevice();
  // While the probes are bound, the device no longer holds the cached textures: a texture
  // whose owner has already let it go would die here and be bound again dangling.
  IDirect3DBaseTexture8* held[MAXSTAGES] = {};
  for (DWORD s = 0; s < MAXSTAGES && d; ++s) {
    held[s] = core.TextureCache[s];
    if (held[s]) held[s]->AddRef();
  }
  for (std::uint32_t p = 0; p < GM->Passes && p < MAXPASSES && d; ++p) {
    for (DWORD s = 0; s < MAXSTAGES; ++s) {
      const std::int32_t index = GM->TextureIndex[p][s];
      const bool valid = index >= 0 && index < static_cast<std::int32_t>(MAXMATERIALTEXTURES);
      IDirect3DBaseTexture8* texture = valid ? probe[index] : nullptr;
      d->SetTexture(s, texture);
      if (texture && GM->CubeMap[index]) {
        core.SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
        const Matrix4x4 identity;
        D3DMATRIX m;
        std::memcpy(&m, identity.M, sizeof m);
        d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s), &m);
      }
    }
    core.ApplyStateList(GM->PassStates[p].First);
    DWORD passes = 0;
    const HRESULT r = d->ValidateDevice(&passes);
    *Result = r;
    total += passes;
    if (r != D3D_OK) Success = false;
    core.RestoreRenderStates();
  }
  if (Success) *DevicePassCount = total;

  core.CurrentPalette = -1;
  core.NoteStateChange();
  // The probes were bound behind the texture cache: the device gets back what the cache
  // says it holds before they go.
  if (d)
    for (DWORD s = 0; s < MAXSTAGES; ++s) d->SetTexture(s, core.TextureCache[s]);
  for (IDirect3DBaseTexture8*& t : held) SafeRelease(&t);
  for (IDirect3DBaseTexture8*& t : probe) SafeRelease(&t);
  return Success;
}
