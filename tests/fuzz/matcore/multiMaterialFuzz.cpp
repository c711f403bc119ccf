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
  // A texture that cannot be read is fatal by design: the one the loads name exists.
  std::system("mkdir -p Textures");
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 4;
  tga[14] = 4;
  tga[16] = 32;
  tga[17] = 8;
  matcore_fuzz::writeText("Textures/rock.tga", tga + std::string(64, '\x40'));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/materials/multi.mtl", data, size)) return 0;
  TextureNames names;
  names.TotalNames = 1;
  std::snprintf(names.Name[0], MAXTEXTURENAME, "rock.tga");
  const float white[3] = {1, 1, 1};
  MultiBlock block;
  RetMatInfo info;
  bool fatal = true;
  try {
    MatCore.LoadMultiMaterialEx("data\\materials\\multi.mtl", names, white, white, &block, &info);
    fatal = false;
  } catch (const matcore_fuzz::FatalStop&) {
  }
  class StateBlocks& blocks = D3DCore.StateBlocks;
  if (blocks.RecordStarted) blocks.EndRecord();
  if (fatal) {
    // The program would have ended here; a load cut short may hold blocks it never handed out.
    for (std::uint32_t h = 0; h < MAXSTATEBLOCKS; ++h)
      while (GetSB(h)) blocks.Release(h);
    block.StateBlock[0] = block.StateBlock[1] = block.StateBlock[2] = block.StateBlock[3] = NO_STATEBLOCK;
    D3DCore.ClearMBlocks();
    D3DCore.NumBlocks = 0;
    return 0;
  }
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
