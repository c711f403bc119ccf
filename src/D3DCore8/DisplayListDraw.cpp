// Drawing display lists: entries whose material needs no sorting are drawn at once, pass
// by pass, with the texture matrices, stage animations, fades and fog of their material;
// the others are kept as delayed objects for the end of the scene.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/PassInEffect.h"
#include "D3DCore8/SortedObjects.h"
#include "D3DCore8/StageAnimation.h"

#include "utility/Assert.h"
#include "utility/Strings.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

IDirect3DDevice8* device() { return DXInterface.ID3DDevice; }

void reportSingleChoice(const DisplayListEntry* p) {
  std::string text = "Can't set auto-transparency - Multi-material required\n";
  const StateBlock* sb = GetSB(p->MultiBlock.StateBlock[0]);
  text += "Material: ";
  if (sb && sb->GMaterial && sb->GMaterial->Name) text += sb->GMaterial->Name;
  if (sb) {
    for (std::uint32_t t = 0; t < sb->NumDiskTextures && t < MAXMATERIALTEXTURES; ++t) {
      const DiskTexture* disk = D3DCore.Textures.GetDiskTexture(sb->DiskTextures[t]);
      if (disk && disk->Name) {
        text += "\nTexture: ";
        text += disk->Name;
      }
    }
  }
  assertFailedMsg(text.c_str(), "p->MultiBlock.Blocks > 1", __FILE__, __LINE__);
}

}  // namespace

void AddFadeColour(std::uint32_t* colour) {
  const std::uint32_t a = *colour >> 24;
  *colour = a << 24 | a << 16 | a << 8 | a;
}

void AddFadeModulateColour(std::uint32_t* colour) {
  const std::uint32_t c = *colour;
  const std::uint32_t a = c >> 24;
  const std::uint32_t r = ((c >> 16 & 0xFF) * a) >> 8;
  const std::uint32_t g = ((c >> 8 & 0xFF) * a) >> 8;
  const std::uint32_t b = ((c & 0xFF) * a) >> 8;
  *colour = a << 24 | r << 16 | g << 8 | b;
}

// The state block an entry is drawn with under global alpha: its transparent choice, or,
// when it has none, its active one.
std::uint32_t TransparentChoice(const DisplayListEntry* p) {
  const std::uint32_t t = p->MultiBlock.TransparentBlock;
  ASSERT(p->MultiBlock.TransparentBlock != 0xffffffff);
  if (t == NO_STATEBLOCK || GetSB(t) == nullptr) return p->StateBlock;
  return t;
}

namespace {

// The drawing loop's reports, out of line: inlined, the compiler kept their arguments in
// registers across the whole loop, and the loop's own values went to the stack.
[[gnu::cold, gnu::noinline]] void reportFailedDrawCall() { ASSERT_TEXT(false, "err == D3D_OK"); }

[[gnu::cold, gnu::noinline]] void reportLockedList(const VertexList* v) {
  ASSERT(!v->VBLocked);
  ASSERT(!v->IBLocked);
}

[[gnu::cold, gnu::noinline]] void reportUncountedListType() { ASSERT(false); }

// Binds and draws one list that is not locked; false when it is not drawn (no buffers
// yet). Always inline: every entry of a frame draws its lists through it.
[[gnu::always_inline]] inline bool drawUnlocked(class D3DCore& core, VertexList* v, const GMaterial& GM) {
  // A list whose buffers wait for a reset is not drawn.
  if (v->VertexBuffer == nullptr || v->VertexBuffer[0] == nullptr) return false;
  if (v->Prims == 0) return false;
  if (v->Streams == 0) {
    core.BindStream(0, v->VertexBuffer[0], v->FVFSize);
  } else {
    for (std::uint32_t s = 0; s < v->Streams; ++s) {
      ASSERT(v->VertexBuffer[s] != NULL);
      const std::uint32_t stride = GM.StreamVertexSize && s < GM.Streams ? GM.StreamVertexSize[s] : 0;
      ASSERT_TEXT(stride != 0, "GM->StreamVertexSize[s] != 0");
      if (v->VertexBuffer[s] == nullptr || stride == 0) return false;
      if (!v->Indexed && s > 0) break;
      core.BindStream(s, v->VertexBuffer[s], stride);
    }
  }
  // Nothing the calls below do changes the device the wrapper draws on.
  IDirect3DDevice8* const dev = device();
  HRESULT err = D3D_OK;
  if (v->Indexed) {
    if (v->IndexBuffer == nullptr) return false;
    err = dev->SetIndices(v->IndexBuffer, 0);
    err |= dev->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(v->ListType), 0, v->Vertices, 0, v->Prims);
  } else {
    err = dev->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(v->ListType), 0, v->Prims);
  }
  if (err != D3D_OK) reportFailedDrawCall();
  return true;
}

}  // namespace

// A list still being written is not drawn.
bool D3DCore::DrawVertexList(VertexList* v, const GMaterial& GM) {
  return !v->VBLocked && !v->IBLocked && drawUnlocked(*this, v, GM);
}

// Always inline: the common entry draws its lists here too.
[[gnu::always_inline]] inline void D3DCore::DrawEntryLists(VertexList* first, const GMaterial& GM) {
  for (VertexList* v = first; v != nullptr; v = v->Next) {
    // A list still being written is counted but not drawn: one test for both locks.
    const bool locked = (v->VBLocked | v->IBLocked) != 0;
    if (locked) reportLockedList(v);
    // A list's primitive count, worked out from its type and counts when it was made, is
    // its triangles for every triangle type.
    const std::uint32_t triangles = v->Prims;
    // Lists first: most geometry is drawn as lists.
    if (v->ListType == D3DPT_TRIANGLELIST) {
      Counters.Triangles += triangles;
      Counters.ListTriangles += triangles;
      Counters.Vertices += v->Vertices;
    } else if (v->ListType == D3DPT_TRIANGLESTRIP) {
      Counters.Triangles += triangles;
      Counters.StripTriangles += triangles;
      Counters.Blocks += v->Strips;
      Counters.Vertices += v->Vertices;
    } else if (v->ListType == D3DPT_TRIANGLEFAN) {
      Counters.Triangles += triangles;
      Counters.FanTriangles += triangles;
      Counters.Vertices += v->Vertices;
    } else if (v->ListType != D3DPT_LINELIST) {
      reportUncountedListType();
    }
    if (locked || !drawUnlocked(*this, v, GM)) continue;
    ++Counters.DrawCalls;
    if (v->FVF != Counters.LastFVF) ++Counters.FVFChanges;
    Counters.LastFVF = v->FVF;
  }
}

void D3DCore::DrawDisplayList(DisplayList* List, std::uint32_t Unique) {
  ASSERT_TEXT(List != nullptr, "DisplayList");
  if (List == nullptr || !DeviceActive || device() == nullptr) return;
  UniqueIndex = Unique & 511;
  // Nothing an entry's drawing does switches global alpha or the highlight.
  if (GlobalAlphaEnabled || HighlightEnabled) {
    DrawEntriesInPlaceOfTheirOwn(List);
    return;
  }
  for (DisplayListEntry* p = List->First; p != nullptr; p = p->Next) {
    StateBlock* SB = StateBlocks.Get(p->StateBlock);
    if (SB == nullptr) continue;
    const GMaterial* GM = SB->GMaterial;
    if (GM == nullptr) continue;
    if (GM->DelayedSort != SORT_NONE) {
      DelayEntry(p, p->StateBlock);
      continue;
    }
    if (!DrawEntryInEffect(p, *SB, *GM)) DrawEntryNow(p, SB);
  }
}

// Under global alpha an entry is drawn with its transparent choice, under the highlight
// with the highlight's block.
void D3DCore::DrawEntriesInPlaceOfTheirOwn(DisplayList* List) {
  for (DisplayListEntry* p = List->First; p != nullptr; p = p->Next) {
    std::uint32_t handle = p->StateBlock;
    if (GlobalAlphaEnabled) {
      ASSERT(p->MultiBlock.Blocks >= 1);
      if (p->MultiBlock.Blocks == 1) reportSingleChoice(p);
      handle = TransparentChoice(p);
      ASSERT(p->MultiBlock.TransparentBlock != 0);
    }
    StateBlock* SB = StateBlocks.Get(handle);
    if (SB == nullptr || SB->GMaterial == nullptr) continue;
    if (HighlightEnabled) {
      if (SB->GMaterial->DelayedSort == SORT_POLY) return;
      StateBlock* highlight = GetSB(HighlightBlock);
      // A shader material's vertices come in streams of its own layout, which the highlight
      // cannot read: such an entry keeps its own material (it does not flash).
      if (highlight && highlight->GMaterial && SB->GMaterial->Streams == 0) {
        highlight->GMaterial->FVFFormat.D3DFlags = SB->GMaterial->FVFFormat.D3DFlags;
        SB = highlight;
      }
    }
    if (SB->GMaterial->DelayedSort != SORT_NONE) {
      DelayEntry(p, handle);
      continue;
    }
    DrawEntryNow(p, SB);
  }
}

// Most entries of a running level: one pass of a material that sets nothing of its own
// per entry (see GMaterial::HasNoEntrySettings), with its texture factor in place and its
// pass still in effect. Drawn here without the general step's pass loop; any other entry is
// left untouched for it. The material's noted flag answers for its settings in one test.
[[gnu::always_inline]] inline bool D3DCore::DrawEntryInEffect(DisplayListEntry* p, StateBlock& SB, const GMaterial& GM) {
  if (!GM.SetsNothingPerEntry) return false;
#ifndef NDEBUG
  // A setting written without NoteEntrySettings would be left out of the drawing.
  if (!GM.HasNoEntrySettings()) {
    ASSERT_TEXT(false, "a per-entry setting of a material changed without NoteEntrySettings");
    return false;
  }
#endif
  if (RenderStateCache[D3DRS_TEXTUREFACTOR] != GM.TextureFactor) return false;
  VertexList* const first = p->FirstList;
  if (!TakePassInEffect(SB, GM, 0, first ? first->FVF : 0)) return false;
  StageAnimationActive = 0;
  DrawEntryLists(first, GM);
  return true;
}

void D3DCore::DrawEntryNow(DisplayListEntry* p, StateBlock* SB) {
  GMaterial* GM = SB->GMaterial;
  if (GM->Lighting) SetMaterialColours(SB);
  if (GM->BlackFog) SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
  std::uint32_t c = GM->TextureFactor;
  if (GlobalAlphaEnabled) c = GlobalAlpha << 24 | (GM->TextureFactor & 0xFFFFFF);
  if (GM->AddFade) AddFadeColour(&c);
  if (GM->AddFadeModulate) AddFadeModulateColour(&c);
  // The cache's own test, here to spare a call per entry.
  if (RenderStateCache[D3DRS_TEXTUREFACTOR] != c) SetRenderState(D3DRS_TEXTUREFACTOR, c);
  const std::uint32_t passes = std::min(GM->Passes, MAXPASSES);
  const std::uint32_t fvf = p->FirstList ? p->FirstList->FVF : 0;
  for (std::uint32_t pass = 0; pass < passes; ++pass) {
    ApplyTextureMatrices(SB, pass);
    if (!TakePassInEffect(*SB, *GM, pass, fvf)) ApplyStateBlock(SB, pass, fvf);
    DrawEntryLists(p->FirstList, *GM);
    if (GM->BlackFog)
      SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u | (FogColour[0] & 255) << 16 | (FogColour[1] & 255) << 8 |
                                         (FogColour[2] & 255));
    // Only texture matrices and stage animations leave anything to undo.
    if (StageAnimationActive || GM->NumTexMatrices != 0) ResetTextureMatrices(SB, pass);
  }
}

void D3DCore::DelayEntry(DisplayListEntry* p, std::uint32_t handle) {
  SortedObjectStore& S = *Sorted;
  if (S.DelayedObjects >= MAXDELAYEDOBJECTS) return;
  StateBlock* SB = GetSB(handle);
  GMaterial* GM = SB->GMaterial;

  // Everything is checked before anything is taken: an object that does not fit the
  // stores is left out of this scene whole.
  std::uint32_t needed = 0;
  if (GM->NumTexMatrices != 0) {
    ASSERT_TEXT(S.DelayMatBlocks < MAXDELAYEDMATBLOCKS, "DelayMatBlocks < MAXDELAYEDMATBLOCKS");
    if (S.DelayMatBlocks >= MAXDELAYEDMATBLOCKS) return;
    for (std::uint32_t pass = 0; pass < std::min(GM->Passes, MAXPASSES); ++pass)
      for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
        if (GM->TexMatrix[pass][stage]) ++needed;
    ASSERT_TEXT(S.DelayMatrices + needed <= MAXDELAYEDMATRICES, "DelayMatrices < MAXDELAYEDMATRICES");
    if (S.DelayMatrices + needed > MAXDELAYEDMATRICES) return;
  }
  const std::int32_t vsCount = GM->VSMinRegister <= GM->VSMaxRegister ? GM->VSMaxRegister - GM->VSMinRegister + 1 : 0;
  const std::int32_t psCount = GM->PSMinRegister <= GM->PSMaxRegister ? GM->PSMaxRegister - GM->PSMinRegister + 1 : 0;
  const float* vsSource = vsCount ? &VShaderConst[0][0] + 4 * GM->VSMinRegister : nullptr;
  const float* psSource = psCount ? &PShaderConst[0][0] + 4 * GM->PSMinRegister : nullptr;
  if (vsCount && (GM->VSMinRegister < 0 || GM->VSMaxRegister >= 96)) return;
  if (psCount && (GM->PSMinRegister < 0 || GM->PSMaxRegister >= 8)) return;
  if (S.VSFloatsUsed + 4u * vsCount > MAXDELAYEDVSFLOATS) return;
  if (S.PSFloatsUsed + 4u * psCount > MAXDELAYEDPSFLOATS) return;

  DelayedObject& o = S.Objects[S.DelayedObjects];
  o.WorldMatrix = WorldMatrix;
  o.Entry = p;
  o.Colour = GlobalAlphaEnabled ? GlobalAlpha << 24 | (GM->TextureFactor & 0xFFFFFF) : GM->TextureFactor;
  o.Mat = static_cast<std::uint8_t>(p->Mat);
  o.AutoTransparent = GlobalAlphaEnabled;
  o.UniqueIndex = UniqueIndex;
  o.FogEnabled = FogEnabled;
  o.MatrixSet = nullptr;
  o.VSConsts = o.PSConsts = nullptr;
  o.VSCount = o.PSCount = 0;
  if (GM->NumTexMatrices != 0) {
    MatBlockSet& set = S.MatBlocks[S.DelayMatBlocks++];
    set = MatBlockSet{};
    for (std::uint32_t pass = 0; pass < std::min(GM->Passes, MAXPASSES); ++pass)
      for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
        if (GM->TexMatrix[pass][stage]) {
          Matrix4x4& saved = S.Matrices[S.DelayMatrices++];
          saved = *GM->TexMatrix[pass][stage];
          set.Matrix[pass * 8 + stage] = &saved;
        }
    o.MatrixSet = &set;
  }
  if (vsCount) {
    o.VSConsts = S.VSFloats + S.VSFloatsUsed;
    std::memcpy(o.VSConsts, vsSource, sizeof(float) * 4 * vsCount);
    S.VSFloatsUsed += 4 * vsCount;
    o.VSFirst = static_cast<std::uint8_t>(GM->VSMinRegister);
    o.VSCount = static_cast<std::uint8_t>(vsCount);
  }
  if (psCount) {
    o.PSConsts = S.PSFloats + S.PSFloatsUsed;
    std::memcpy(o.PSConsts, psSource, sizeof(float) * 4 * psCount);
    S.PSFloatsUsed += 4 * psCount;
    o.PSFirst = static_cast<std::uint8_t>(GM->PSMinRegister);
    o.PSCount = static_cast<std::uint8_t>(psCount);
  }
  ++S.DelayedObjects;
}

// ---- per-pass setters ----

void D3DCore::SetTextureTransform(std::uint32_t stage, const Matrix4x4& m, DWORD flags) {
  SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, flags);
  SetDeviceTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), m);
}

void D3DCore::SetPassTextureMatrices(const GMaterial& GM, std::uint32_t Pass) {
  for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
    if (GM.TexMatrix[Pass][stage]) {
      SetTextureTransform(stage, *GM.TexMatrix[Pass][stage], D3DTTFF_COUNT2);
      ++Counters.MaterialChanges;
    }
}

void D3DCore::ApplyStageAnimations(GMaterial* GM) {
  for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
    if (GM->Animation[stage]) {
      ApplyStageAnimation(GM, stage);
      StageAnimationActive = 1;
    }
}

void D3DCore::PackProminentLight(std::uint32_t BumpMapType) {
  if (BumpMapType == BUMP_NONE) return;
  if (BumpMapType != BUMP_DOT3TFACTOR && BumpMapType != BUMP_PIXELSHADER) {
    ASSERT(0);
    return;
  }
  float d[3];
  if (ProminentLight) {
    ASSERT(ProminentIntensity <= 1.0f);
    for (int k = 0; k < 3; ++k) d[k] = -ProminentLight[k];
  } else {
    // Nothing names a prominent light: the object's own Z axis stands in. Said once a
    // scene, not at every draw.
    if (!ProminentFallbackReported) ASSERT(false);
    ProminentFallbackReported = 1;
    for (int k = 0; k < 3; ++k) d[k] = -WorldMatrix(2, k);
  }
  float v[3];
  for (int r = 0; r < 3; ++r) v[r] = d[0] * WorldMatrix(r, 0) + d[1] * WorldMatrix(r, 1) + d[2] * WorldMatrix(r, 2);
  const float scale = fastInvSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) * ProminentIntensity;
  for (int k = 0; k < 3; ++k)
    PackedLight[k] = static_cast<std::uint32_t>(static_cast<std::int32_t>((v[k] * scale + 1.0f) * 127.5f)) & 255;
  if (BumpMapType == BUMP_DOT3TFACTOR)
    SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF000000u | PackedLight[0] << 16 | PackedLight[1] << 8 | PackedLight[2]);
}

void D3DCore::ResetTextureMatrices(StateBlock* SB, std::uint32_t Pass) {
  GMaterial* GM = SB->GMaterial;
  if (StageAnimationActive)
    for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
      if (GM->Animation[stage] && GM->Animation[stage]->UVType != static_cast<std::int32_t>(UVTYPE_NOMATRIX))
        SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  if (GM->NumTexMatrices != 0 && Pass < MAXPASSES)
    for (std::uint32_t stage = 0; stage < MAXSTAGES; ++stage)
      if (GM->TexMatrix[Pass][stage]) SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

void D3DCore::SetMaterialColours(StateBlock* SB) {
  const GMaterial* GM = SB->GMaterial;
  bool fromMaterial = false;
  if (GM->Diffuse[0] == -1.0f) {
    SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  } else {
    SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
    DeviceMaterial.Diffuse = D3DCOLORVALUE{SB->Diffuse[0], SB->Diffuse[1], SB->Diffuse[2], 1.0f};
    fromMaterial = true;
  }
  if (GM->Ambient[0] == -1.0f) {
    SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  } else {
    SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
    DeviceMaterial.Ambient = D3DCOLORVALUE{SB->Ambient[0], SB->Ambient[1], SB->Ambient[2], 1.0f};
    fromMaterial = true;
  }
  if (fromMaterial && device()) {
    const HRESULT err = device()->SetMaterial(&DeviceMaterial);
    ASSERT(err == D3D_OK);
    ++Counters.MaterialChanges;
  }
}
