// Caches of render states, texture-stage states and textures: a value the device already
// holds is never sent again. Forced states are remembered so that they can be put back
// after a device reset.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Bindings.h"

#include "utility/Assert.h"

#include <cstring>

namespace {

// The state number indexes RenderStateCache directly, so a value of CACHED_RENDERSTATES or above
// must be turned away before any lookup. The cast keeps the comparison unsigned.
bool validRenderState(DWORD state) { return state < static_cast<DWORD>(CACHED_RENDERSTATES); }
bool validStageState(DWORD stage, DWORD type) {
  return stage < static_cast<DWORD>(CACHED_STAGES) && type < static_cast<DWORD>(CACHED_STAGESTATES);
}

}  // namespace

// An out-of-range state is refused before the cache is touched. Otherwise the cache acts as the
// filter: only a value that differs from the remembered one reaches the device.
HRESULT D3DCore::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  ASSERT(validRenderState(state));
  if (!validRenderState(state)) return D3DERR_INVALIDCALL;
  // Returning here skips NoteStateChange as well, so a redundant call does not disturb whatever
  // was noted against the current state.
  if (RenderStateCache[state] == value) return D3D_OK;
  RenderStateCache[state] = value;
  NoteStateChange();
  return DXInterface.ID3DDevice ? DXInterface.ID3DDevice->SetRenderState(state, value) : D3DERR_INVALIDCALL;
}

HRESULT D3DCore::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  ASSERT(validStageState(stage, type));
  if (!validStageState(stage, type)) return D3DERR_INVALIDCALL;
  // Each stage has its own row, so the same type and value on another stage is compared
  // separately.
  if (StageStateCache[stage][type] == value) return D3D_OK;
  StageStateCache[stage][type] = value;
  NoteStateChange();
  return DXInterface.ID3DDevice ? DXInterface.ID3DDevice->SetTextureStageState(stage, type, value)
                                : D3DERR_INVALIDCALL;
}

HRESULT D3DCore::SetTexture(DWORD Stage, IDirect3DBaseTexture8* texture) {
  // Stage is unsigned, so the upper bound alone keeps the index within the eight stages.
  if (Stage >= 8) {
    assertFailed("Stage >= 0 && Stage < 8", __FILE__, __LINE__);
    return D3DERR_INVALIDCALL;
  }
  if (TextureCache[Stage] == texture) return D3D_OK;
  TextureCache[Stage] = texture;
  // Textures count as bindings, not states, so a new texture leaves the state side undisturbed.
  NoteBindingChange();
  return DXInterface.ID3DDevice ? DXInterface.ID3DDevice->SetTexture(Stage, texture) : D3DERR_INVALIDCALL;
}

// Unlike SetRenderState, this sends the value even when the cache already holds it, and flags the
// state so that ReapplyForcedStates will visit it later.
void D3DCore::ForceRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  ASSERT(validRenderState(state));
  if (!validRenderState(state)) return;
  RenderStateCache[state] = value;
  ForcedRenderStates[state] = 1;
  NoteStateChange();
  if (DXInterface.ID3DDevice) DXInterface.ID3DDevice->SetRenderState(state, value);
}

void D3DCore::ForceTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  ASSERT(validStageState(stage, type));
  if (!validStageState(stage, type)) return;
  StageStateCache[stage][type] = value;
  ForcedStageStates[stage][type] = 1;
  NoteStateChange();
  if (DXInterface.ID3DDevice) DXInterface.ID3DDevice->SetTextureStageState(stage, type, value);
}

// Once every entry holds INVALID_STATE_VALUE, the next set of any other value misses the cache and
// is sent. The forced flags and the saved copies stay as they are.
void D3DCore::InvalidateStateCaches() {
  for (auto& value : RenderStateCache) value = INVALID_STATE_VALUE;
  for (auto& stage : StageStateCache)
    for (auto& value : stage) value = INVALID_STATE_VALUE;
  NoteStateChange();
}

// Copies the whole caches, not just the forced states. ReapplyForcedStates reads these copies, so
// they must be taken while the caches still hold the wanted values, before InvalidateStateCaches
// overwrites them.
void D3DCore::SaveRenderStates() {
  std::memcpy(SavedRenderStates, RenderStateCache, sizeof SavedRenderStates);
  std::memcpy(SavedStageStates, StageStateCache, sizeof SavedStageStates);
}

// After the states are back, nothing bound is assumed any more.
void forgetBindings(class D3DCore& core) {
  // Clearing the remembered pass list, streams and shaders keeps later code from taking them for
  // still bound.
  core.LastPassStates = nullptr;
  if (core.CurrentDevice) core.ActiveStages = core.CurrentDevice->MaxTextureBlendStages;
  for (auto& stream : core.CurrentStreams) stream = nullptr;
  core.CurrentVertexShader = 0;
  core.CurrentPixelShader = 0;
  core.NoteBindingChange();
}

void D3DCore::RestoreRenderStates() { ReapplyForcedStates(false); }

void D3DCore::ForceRestoreRenderStates() { ReapplyForcedStates(true); }

// Puts back the saved value of every forced state: through the caches, or straight to
// the device when the caches cannot be trusted (after a reset).
void D3DCore::ReapplyForcedStates(bool force) {
  // Only flagged states are visited. With 5 both saved and cached, the unforced path sends
  // nothing, while the forced path sends 5 again.
  for (int s = 0; s < CACHED_RENDERSTATES; ++s) {
    if (!ForcedRenderStates[s]) continue;
    const auto state = static_cast<D3DRENDERSTATETYPE>(s);
    if (force)
      ForceRenderState(state, SavedRenderStates[s]);
    else
      SetRenderState(state, SavedRenderStates[s]);
  }
  for (int stage = 0; stage < CACHED_STAGES; ++stage)
    for (int type = 0; type < CACHED_STAGESTATES; ++type) {
      if (!ForcedStageStates[stage][type]) continue;
      const auto state = static_cast<D3DTEXTURESTAGESTATETYPE>(type);
      if (force)
        ForceTextureStageState(stage, state, SavedStageStates[stage][type]);
      else
        SetTextureStageState(stage, state, SavedStageStates[stage][type]);
    }
  // Runs last, after both loops have put the states back.
  forgetBindings(*this);
}
