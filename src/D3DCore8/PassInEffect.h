#pragma once
// The quick answer before a material pass is applied: when its last full application
// left the device as it is now, applying it again would send nothing, and only the
// bookkeeping of an application is done. Inline: every drawn entry asks it.
#include "D3DCore8/D3DCore.h"

// States, palettes, recorded lists and outstanding end states are followed by the state
// serial, the bindings (format, shaders, processing mode, textures) by the binding
// serial; the material's own fields and the constant ranges are compared here, in the
// order of the full application.
inline bool D3DCore::TakePassInEffect(StateBlock& SB, const GMaterial& GM, std::uint32_t Pass, std::uint32_t FVF) {
  // A shader material writes its matrices into the constants at every application.
  if (!SkipPassesInEffect || GM.VertexShader != 0) return false;
  if (GM.TextureFactorUsed && RenderStateCache[D3DRS_TEXTUREFACTOR] != GM.TextureFactor) return false;
  const StateBlock::AppliedPass& applied = SB.Applied[Pass];
  if (applied.Bindings != BindingSerial || applied.FVF != (FVF != 0 ? FVF : GM.FVFFormat.D3DFlags) ||
      applied.PixelShader != GM.PixelShader)
    return false;
  // A pixel shader's slot may be loaded again under another handle, and its constants
  // written since.
  if (GM.PixelShader != 0 &&
      ((CurrentDevice && CurrentDevice->PixelShaders &&
        (GM.PixelShader < MAXSHADERS ? PixelShaderTable.Slots[GM.PixelShader].Handle : 0) != CurrentPixelShader) ||
       MinUpdatedPShaderConst <= MaxUpdatedPShaderConst))
    return false;
#ifndef NDEBUG
  // A binding written behind the setters would leave the serial standing.
  if (!BindingsInPlace(SB, GM, Pass, FVF)) {
    ASSERT_TEXT(false, "a binding changed without moving BindingSerial");
    return false;
  }
#endif
  ShaderTexCoordsSet = 0;
  const StateList* states = &GM.PassStates[Pass];
  if (LastPassStates == states) return true;

  // Another pass came between: its list would be walked again, and must send nothing,
  // with no end states outstanding (the serial says so) and no stage left to switch off.
  if (applied.Serial != StateSerial || applied.States != states) return false;
  const std::uint32_t stages = GM.Stages[Pass];
  if (ActiveStages > stages || stages > (CurrentDevice ? CurrentDevice->Stages : MAXSTAGES)) return false;
  StateChangeCount += applied.Records;
  LastPassStates = states;
  ActiveStages = stages;
  if (Pass == 0) LastStateBlock = &SB;
  return true;
}
