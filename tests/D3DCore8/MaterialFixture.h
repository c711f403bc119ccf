#pragma once
// Hand-made materials: a state block acquired by name whose compiled material is built
// here with the recording calls, as the material compiler will build it.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "utility/Strings.h"

#include <cstdint>
#include <initializer_list>

namespace materials {

inline TextureNames textureNames(std::initializer_list<const char*> names) {
  TextureNames out;
  for (const char* name : names) boundedCopy(out.Name[out.TotalNames++], MAXTEXTURENAME, name);
  return out;
}

// Acquires `name` with the textures and colours given; a block that got no material gets
// a fresh one of `passes` passes with `stages` stages each.
inline std::uint32_t acquire(const char* name, const TextureNames& names = {}, std::uint32_t passes = 1,
                             std::uint32_t stages = 1, const float* ambient = nullptr,
                             const float* diffuse = nullptr) {
  static const float zero[3] = {0, 0, 0};
  std::uint32_t handle = NO_STATEBLOCK_HANDLE;
  if (!D3DCore.StateBlocks.Acquire(name, names, ambient ? ambient : zero, diffuse ? diffuse : zero, &handle))
    return NO_STATEBLOCK_HANDLE;
  StateBlock* sb = GetSB(handle);
  if (sb->GMaterial == nullptr) {
    auto* gm = new GMaterial;
    gm->Name = heapCopy(name);
    gm->Passes = passes;
    for (std::uint32_t p = 0; p < passes && p < MAXPASSES; ++p) gm->Stages[p] = stages;
    gm->NoteEntrySettings();
    sb->GMaterial = gm;
  }
  return handle;
}

inline GMaterial* material(std::uint32_t handle) { return GetSB(handle)->GMaterial; }

// Records one render state into a pass (or, with pass -1, into the end states).
inline void recordRenderState(GMaterial* gm, int pass, std::uint32_t state, std::uint32_t value) {
  if (pass < 0)
    D3DCore.StateBlocks.BeginRecordEndStates(gm);
  else
    D3DCore.StateBlocks.BeginRecordPass(gm, static_cast<std::uint32_t>(pass));
  D3DCore.StateBlocks.RecordRenderState(state, value);
  D3DCore.StateBlocks.EndRecord();
}

// Releases every live state block (for fixtures, before the device goes).
inline void releaseAll() {
  for (std::uint32_t h = 0; h < MAXSTATEBLOCKS; ++h)
    while (GetSB(h)) D3DCore.StateBlocks.Release(h);
}

}  // namespace materials
