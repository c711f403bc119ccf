#pragma once
// Shared by the fuzz targets that load mesh blocks into drawing objects: the few good
// materials the blocks may name, and the check and release of the render core's state
// after each input.
#include "MatCoreFuzz.h"

#include <cstdlib>
#include <string>

namespace meshdraw_fuzz {

inline std::string material(const char* fvf) {
  return std::string("shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf ") + fvf +
         "\n[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n";
}

// The plain, textured and lit materials and the fallbacks the loaders look for.
inline void writeMaterials() {
  std::system("mkdir -p data/models data/fallbackmaterials");
  matcore_fuzz::writeText("data/materials/plain.mtl", material("xyz|diffuse"));
  matcore_fuzz::writeText("data/materials/tex1.mtl", material("xyz|diffuse|tex1"));
  matcore_fuzz::writeText("data/materials/lit2.mtl", material("xyz|normal|diffuse|tex2"));
  matcore_fuzz::writeText("data/materials/full2.mtl", material("xyz|normal|diffuse|tex2"));
  for (const char* f : {"data/fallbackmaterials/vc.mtl", "data/fallbackmaterials/t1_vc.mtl",
                        "data/fallbackmaterials/t1.mtl"})
    matcore_fuzz::writeText(f, material("xyz|diffuse"));
}

// After the object was released: no display list is left and, unless a fatal stop cut the
// load short (it may hold blocks it never handed out), no state-block reference either.
// Then everything is given back for the next input.
inline void checkAndReleaseDrawState(bool fatal) {
  if (D3DCore.DisplayLists.Objects != 0) __builtin_trap();
  class StateBlocks& blocks = D3DCore.StateBlocks;
  if (blocks.RecordStarted) blocks.EndRecord();
  if (!fatal && blocks.SlotsUsed != 0) __builtin_trap();
  for (std::uint32_t h = 0; h < MAXSTATEBLOCKS; ++h)
    while (GetSB(h)) blocks.Release(h);
  D3DCore.ClearMBlocks();
  D3DCore.NumBlocks = 0;
  D3DCore.SetDebugRSMName("");
}

}  // namespace meshdraw_fuzz
