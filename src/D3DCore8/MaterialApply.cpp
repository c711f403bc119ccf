// Bringing the device into one pass of a material with as few calls as possible: shader
// and texture bindings through the caches, the pass's recorded states only when another
// pass was applied since, constants as one dirty range per shader type.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/PassInEffect.h"
#include "D3DCore8/StateBlocks.h"
#include "utility/Assert.h"

#include <cstring>

namespace {

IDirect3DDevice8* materialApplyDevice() { return DXInterface.ID3DDevice; }

// Register i of the block holds column i of m.
void writeTransposed(float* registers, const Matrix4x4& m) {
  if (registers == nullptr) return;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) registers[4 * i + j] = m(j, i);
}

void writeRows(float* registers, const Matrix4x4& m) {
  if (registers == nullptr) return;
  for (int i = 0; i < 16; ++i) registers[i] = m.M[i];
}

DWORD shaderHandle(const ShaderTable& table, std::uint32_t slot) {
  return slot < MAXSHADERS ? table.Slots[slot].Handle : 0;
}

}  // namespace

// A material's compiled list leaves out a rare state at its default (renderdefault.txt), and
// its end states put one back: between materials every stage holds the default coordinate
// index. A stage switched off, or left by a vertex-shader material (which wants index s at
// stage s), is set back to it, so that a material that names the default gets what it names
// whichever material came before (the pond's second layer read the coordinate set of index 1,
// which its vertices do not have, and only after some draws was it the one it names).
DWORD D3DCore::DefaultTexCoordIndex(std::uint32_t stage) const {
  // Before the defaults are read (nothing saved yet), the device's own: index s at stage s.
  const std::uint32_t saved = stage < CACHED_STAGES ? SavedStageStates[stage][D3DTSS_TEXCOORDINDEX] : INVALID_STATE_VALUE;
  return saved != INVALID_STATE_VALUE && saved != 0xFFFFFFFFu ? saved : stage;
}

void D3DCore::ApplyStateList(const StateRecord* record) {
  for (const StateRecord* r = record; r != nullptr; r = r->Next) {
    if (r->Type == 0)
      SetRenderState(static_cast<D3DRENDERSTATETYPE>(r->State), r->Value);
    else if (r->Type == 1)
      SetTextureStageState(r->Stage, static_cast<D3DTEXTURESTAGESTATETYPE>(r->State), r->Value);
    else
      ASSERT(0);
    ++StateChangeCount;
  }
}

void D3DCore::ApplyOutstandingEndStates() {
  if (LastStateBlock && LastStateBlock->GMaterial) ApplyStateList(LastStateBlock->GMaterial->EndStates.First);
  LastStateBlock = nullptr;
  LastPassStates = nullptr;
}

void D3DCore::ApplyStateBlock(StateBlock* SB, std::uint32_t Pass, std::uint32_t FVF) {
  const auto applyFully = [this](StateBlock* SB, GMaterial* GM, std::uint32_t Pass, std::uint32_t FVF,
                                 IDirect3DDevice8* d) __attribute__((noinline)) {
    const StateList* states = &GM->PassStates[Pass];

    if (GM->TextureFactorUsed && RenderStateCache[D3DRS_TEXTUREFACTOR] != GM->TextureFactor)
      SetRenderState(D3DRS_TEXTUREFACTOR, GM->TextureFactor);

    if (CurrentDevice && CurrentDevice->PixelShaders) {
      const DWORD handle = shaderHandle(PixelShaderTable, GM->PixelShader);
      if (handle != CurrentPixelShader) {
        d->SetPixelShader(handle);
        NotePixelShader(handle);
      }
    }

    if (GM->PixelShader != 0 && MinUpdatedPShaderConst <= MaxUpdatedPShaderConst) {
      ASSERT(MinUpdatedPShaderConst >= 0 && MinUpdatedPShaderConst <= 7);
      ASSERT(MaxUpdatedPShaderConst >= 0 && MaxUpdatedPShaderConst <= 7);
      if (MinUpdatedPShaderConst >= 0 && MaxUpdatedPShaderConst <= 7) {
        const HRESULT err = d->SetPixelShaderConstant(MinUpdatedPShaderConst, PShaderConst[MinUpdatedPShaderConst],
                                                      MaxUpdatedPShaderConst - MinUpdatedPShaderConst + 1);
        ASSERT(err == D3D_OK);
      }
      MinUpdatedPShaderConst = 1000;
      MaxUpdatedPShaderConst = -1000;
    }

    if (GM->VertexShader != 0) {
      if (MixedVertexProcessing) {
        if (HardwareVertexProcessing) {
          SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, TRUE);
          for (auto& stream : CurrentStreams) stream = nullptr;
          CurrentVertexShader = 0;
          CurrentPixelShader = 0;
        }
        NoteVertexProcessing(MixedVertexProcessing, 0);
      }
      if (!ShaderTexCoordsSet) {
        const std::uint32_t stages = CurrentDevice ? CurrentDevice->Stages : 0;
        for (std::uint32_t s = 0; s < stages && s < CACHED_STAGES; ++s) SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, s);
        ShaderTexCoordsSet = 1;
      }

      Matrix4x4 m;
      if (GM->WVPMatrixRegister >= 0) {
        matrixMultiply(m, WorldMatrix, ViewProjectionMatrix);
        writeTransposed(GetVShaderConstRange(GM->WVPMatrixRegister, 4), m);
      }
      if (GM->WMatrixRegister >= 0) writeTransposed(GetVShaderConstRange(GM->WMatrixRegister, 4), WorldMatrix);
      if (GM->VMatrixRegister >= 0) writeTransposed(GetVShaderConstRange(GM->VMatrixRegister, 4), ViewMatrix);
      if (GM->PMatrixRegister >= 0) writeTransposed(GetVShaderConstRange(GM->PMatrixRegister, 4), ProjectionMatrix);
      if (GM->VPMatrixRegister >= 0)
        writeTransposed(GetVShaderConstRange(GM->VPMatrixRegister, 4), ViewProjectionMatrix);
      if (GM->WVMatrixRegister >= 0) {
        matrixMultiply(m, WorldMatrix, ViewMatrix);
        writeTransposed(GetVShaderConstRange(GM->WVMatrixRegister, 4), m);
      }
      if (GM->PSCubeMatrixRegister >= 0) {
        float* r = GetVShaderConstRange(GM->PSCubeMatrixRegister, 3);
        if (r) {
          const Matrix4x4& W = WorldMatrix;
          const Matrix4x4& R = CameraRotation;
          const float rows[12] = {-W(0, 1), -W(1, 1), -W(2, 1), R(0, 1), W(0, 2), W(1, 2),
                                  W(2, 2),  -R(0, 2), W(0, 0),  W(1, 0), W(2, 0), -R(0, 0)};
          for (int i = 0; i < 12; ++i) r[i] = rows[i];
        }
      }
      if (GM->WVIMatrixRegister >= 0) {
        Matrix4x4 wv;
        matrixMultiply(wv, WorldMatrix, ViewMatrix);
        invertAffineMatrix(wv, m);
        writeRows(GetVShaderConstRange(GM->WVIMatrixRegister, 4), m);
      }
      if (GM->CubeMatrixRegister >= 0)
        writeTransposed(GetVShaderConstRange(GM->CubeMatrixRegister, 4), CameraRotationFromView);

      if (MinUpdatedVShaderConst <= MaxUpdatedVShaderConst) {
        ASSERT(MinUpdatedVShaderConst >= 0 && MinUpdatedVShaderConst <= 95);
        ASSERT(MaxUpdatedVShaderConst >= 0 && MaxUpdatedVShaderConst <= 95);
        if (MinUpdatedVShaderConst >= 0 && MaxUpdatedVShaderConst <= 95) {
          const HRESULT err = d->SetVertexShaderConstant(MinUpdatedVShaderConst, VShaderConst[MinUpdatedVShaderConst],
                                                         MaxUpdatedVShaderConst - MinUpdatedVShaderConst + 1);
          ASSERT(err == D3D_OK);
        }
        MinUpdatedVShaderConst = 1000;
        MaxUpdatedVShaderConst = -1000;
      }

      const DWORD handle = shaderHandle(VertexShaderTable, GM->VertexShader);
      if (handle != CurrentVertexShader) {
        const HRESULT err = d->SetVertexShader(handle);
        ASSERTMSG(err == D3D_OK, "Failed to set vertex shader");
        NoteVertexShader(handle);
      }
    } else {
      if (MixedVertexProcessing) {
        if (!HardwareVertexProcessing) {
          SetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, FALSE);
          for (auto& stream : CurrentStreams) stream = nullptr;
          CurrentVertexShader = 0;
          CurrentPixelShader = 0;
        }
        NoteVertexProcessing(MixedVertexProcessing, 1);
      }
      if (ShaderTexCoordsSet) {
        const std::uint32_t stages = CurrentDevice ? CurrentDevice->Stages : 0;
        for (std::uint32_t s = 0; s < stages && s < CACHED_STAGES; ++s)
          SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, DefaultTexCoordIndex(s));
      }
      const DWORD fvf = FVF != 0 ? FVF : GM->FVFFormat.D3DFlags;
      if (fvf != CurrentVertexShader) {
        const HRESULT err = d->SetVertexShader(fvf);
        if (err != D3D_OK) ReportDXError(err);
        NoteVertexShader(fvf);
      }
      ShaderTexCoordsSet = 0;
    }

    // Most stages hold what they held: compare all at once before the cache's own calls.
    static_assert(CACHED_STAGES >= MAXSTAGES);
    if (std::memcmp(TextureCache, SB->Texture[Pass], sizeof SB->Texture[Pass]) != 0)
      for (DWORD s = 0; s < MAXSTAGES; ++s)
        if (TextureCache[s] != SB->Texture[Pass][s]) SetTexture(s, SB->Texture[Pass][s]);
    StateBlock::AppliedPass& applied = SB->Applied[Pass];
    applied.FVF = FVF != 0 ? FVF : GM->FVFFormat.D3DFlags;
    applied.PixelShader = GM->PixelShader;
    applied.Bindings = BindingsInPlace(*SB, *GM, Pass, FVF) ? BindingSerial : 0;

    if (LastPassStates == states) return;

    for (std::uint32_t s = 0; s < GM->Stages[Pass] && s < MAXSTAGES; ++s) {
      if (SB->TextureHandle[Pass][s] == NO_TEXTURE) continue;
      const HWTexture* texture = Textures.GetHWTexture(SB->TextureHandle[Pass][s]);
      if (texture == nullptr || texture->Palette < 0) continue;
      if (texture->Palette != CurrentPalette) {
        CurrentPalette = texture->Palette;
        NoteStateChange();
        d->SetCurrentTexturePalette(static_cast<UINT>(CurrentPalette));
      }
      break;
    }

    const std::uint32_t deviceStages = CurrentDevice ? CurrentDevice->Stages : MAXSTAGES;
    // Another pass came between, but no cached state changed and no list was recorded since
    // this list was found to send nothing: walking it again would send nothing. The skip
    // holds only when no end states are outstanding and no stage is left to switch off.
    const bool endStatesOutstanding =
        Pass == 0 && LastStateBlock && LastStateBlock->GMaterial && LastStateBlock->GMaterial->EndStates.First;
    if (applied.Serial == StateSerial && applied.States == states && !endStatesOutstanding &&
        ActiveStages <= GM->Stages[Pass] && GM->Stages[Pass] <= deviceStages) {
      StateChangeCount += applied.Records;
      LastPassStates = states;
      ActiveStages = GM->Stages[Pass];
      if (Pass == 0) LastStateBlock = SB;
      return;
    }

    if (Pass == 0 && LastStateBlock) {
      if (LastStateBlock->GMaterial) ApplyStateList(LastStateBlock->GMaterial->EndStates.First);
      LastStateBlock = nullptr;
    }

    const std::uint32_t countBefore = StateChangeCount;
    ApplyStateList(states->First);
    const std::uint32_t records = StateChangeCount - countBefore;

    ASSERT_TEXT(GM->Stages[Pass] <= deviceStages, "GM->Stages[Pass] <= CurrentDevice->Stages");
    // Restoring the states leaves ActiveStages at the blend-stage count, which may exceed
    // the texture count: that is the bound here, so a restore is not reported as a fault.
    const std::uint32_t blendStages =
        CurrentDevice && CurrentDevice->MaxTextureBlendStages > deviceStages ? CurrentDevice->MaxTextureBlendStages
                                                                             : deviceStages;
    ASSERT_TEXT(ActiveStages <= blendStages, "ActiveStages <= CurrentDevice->Stages");
    for (std::uint32_t s = GM->Stages[Pass]; s < ActiveStages && s < CACHED_STAGES; ++s) {
      SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
      SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, DefaultTexCoordIndex(s));
      StateChangeCount += 2;
    }

    LastPassStates = states;
    ActiveStages = GM->Stages[Pass];
    const bool ownEndStates = Pass == 0 && GM->EndStates.First != nullptr;
    if (Pass == 0) {
      // End states now outstanding keep every other pass 0 from being taken as in effect.
      if (ownEndStates) NoteStateChange();
      LastStateBlock = SB;
    }
    applied.States = states;
    applied.Records = records;
    // A pass 0 whose own end states stay outstanding is walked again after another pass.
    applied.Serial = SkipPassesInEffect && !ownEndStates && ListSendsNothing(states->First) ? StateSerial : 0;
  };
  // The quick answer first, on a path without calls: most entries of a frame take it, and
  // the full application (a function of its own) saves the registers only it needs.
  GMaterial* const material = SB != nullptr ? SB->GMaterial : nullptr;
  if (material != nullptr && Pass < material->Passes && Pass < MAXPASSES && materialApplyDevice() != nullptr) {
    if (TakePassInEffect(*SB, *material, Pass, FVF)) return;
    applyFully(SB, material, Pass, FVF, materialApplyDevice());
    return;
  }
  ASSERT(SB != NULL);
  if (SB == nullptr || SB->GMaterial == nullptr) {
    ASSERT_TEXT(SB == nullptr || SB->GMaterial != nullptr, "GM != NULL");
    return;
  }
  const GMaterial* GM = SB->GMaterial;
  ASSERT(Pass < GM->Passes);
}


bool D3DCore::BindingsInPlace(const StateBlock& SB, const GMaterial& GM, std::uint32_t Pass, std::uint32_t FVF) const {
  if (Pass >= MAXPASSES) return false;
  if (CurrentDevice && CurrentDevice->PixelShaders && shaderHandle(PixelShaderTable, GM.PixelShader) != CurrentPixelShader)
    return false;
  if (MixedVertexProcessing && !HardwareVertexProcessing) return false;
  if ((FVF != 0 ? FVF : GM.FVFFormat.D3DFlags) != CurrentVertexShader) return false;
  return std::memcmp(TextureCache, SB.Texture[Pass], sizeof SB.Texture[Pass]) == 0;
}

bool D3DCore::ListSendsNothing(const StateRecord* record) const {
  for (const StateRecord* r = record; r != nullptr; r = r->Next) {
    if (r->Type == 0) {
      if (r->State >= static_cast<std::uint32_t>(CACHED_RENDERSTATES) || RenderStateCache[r->State] != r->Value)
        return false;
    } else if (r->Type == 1) {
      if (r->Stage >= static_cast<std::uint32_t>(CACHED_STAGES) ||
          r->State >= static_cast<std::uint32_t>(CACHED_STAGESTATES) || StageStateCache[r->Stage][r->State] != r->Value)
        return false;
    } else {
      return false;
    }
  }
  return true;
}
