// Texture-animation files of arbitrary text compiled into a one-pass material; the first
// byte says whether it has a vertex shader (pseudo-stages up to 7) and how many stages.
#include "D3DCore8/StageAnimation.h"
#include "D3DCore8/StateBlocks.h"
#include "MatCoreFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 8192 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/materials/fuzz.anm", data + 1, size - 1)) return 0;
  auto* gm = new GMaterial;
  gm->Passes = 1;
  gm->Stages[0] = data[0] % 10;
  gm->VertexShader = 0;  // a slot number only; no shader is made
  const bool vertexShader = data[0] & 0x80;
  if (vertexShader) gm->VertexShader = 1;
  MatCore.CompileTextureAnimation("data\\materials\\fuzz.anm", gm);
  for (StageAnimation* a : gm->Animation)
    if (a)
      for (std::int32_t n : a->Instructions)
        if (n < 0 || n > 256) __builtin_trap();
  gm->VertexShader = 0;
  gm->Release();
  return 0;
}
