// Multi-material files of arbitrary text over two good materials and the fallbacks:
// whatever the counts and lines say, the block keeps at most four choices, each a live
// state block or none, the transparent one among them, and giving them back empties
// the table.
#include "MatCoreFuzz.h"

namespace {

const char* const GOOD =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse\n[pass]\nstages 1\n"
    "setrenderstate alphablendenable false\n[end]\n[end]\n";
const char* const GOOD_TEX =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|normal|tex2\n"
    "textureformat 0 8888\n[pass]\nstages 1\nsettexture 0 0\nsetrenderstate alphablendenable false\n[end]\n[end]\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  std::system("mkdir -p data/fallbackmaterials");
  matcore_fuzz::writeText("data/materials/a.mtl", GOOD);
  matcore_fuzz::writeText("data/materials/b.mtl", GOOD_TEX);
  for (const char* f : {"data/fallbackmaterials/vc.mtl", "data/fallbackmaterials/t1_vc.mtl",
                        "data/fallbackmaterials/t1.mtl"})
    matcore_fuzz::writeText(f, GOOD);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/materials/multi.mtl", data, size)) return 0;
  TextureNames names;
  names.TotalNames = 1;
  std::snprintf(names.Name[0], MAXTEXTURENAME, "missing.tga");
  const float white[3] = {1, 1, 1};
  MultiBlock block;
  RetMatInfo info;
  try {
    MatCore.LoadMultiMaterialEx("data\\materials\\multi.mtl", names, white, white, &block, &info);
  } catch (const matcore_fuzz::FatalStop&) {
  }
  class StateBlocks& blocks = D3DCore.StateBlocks;
  if (blocks.RecordStarted) blocks.EndRecord();
  if (block.Blocks > MAXSTATEBLOCKCHOICES) __builtin_trap();
  bool transparentFound = block.TransparentBlock == NO_STATEBLOCK;
  for (std::uint32_t i = 0; i < MAXSTATEBLOCKCHOICES; ++i) {
    const std::uint32_t h = block.StateBlock[i];
    if (h == NO_STATEBLOCK) continue;
    if (i >= block.Blocks || GetSB(h) == nullptr) __builtin_trap();
    if (h == block.TransparentBlock) transparentFound = true;
  }
  if (!transparentFound) __builtin_trap();
  block.Release();
  if (blocks.SlotsUsed != 0) __builtin_trap();
  // Each input is a file of its own: nothing remembered from the last.
  D3DCore.ClearMBlocks();
  D3DCore.NumBlocks = 0;
  return 0;
}
