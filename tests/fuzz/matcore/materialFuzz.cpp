// Material files of arbitrary text, compiled through validation on the headless device.
// A fatal error unwinds here; either way nothing may be left recording.
#include "MatCoreFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("data/materials/fuzz.mtl", data, size)) return 0;
  GMaterial* gm = nullptr;
  bool lit = false, vsLit = false;
  HRESULT error = 0;
  try {
    MatCore.CompileMaterial("data\\materials\\fuzz.mtl", &gm, &lit, &vsLit, &error, nullptr);
  } catch (const matcore_fuzz::FatalStop&) {
  }
  class StateBlocks& blocks = D3DCore.StateBlocks;
  if (blocks.RecordStarted) blocks.EndRecord();
  if (gm) {
    if (gm->Passes > MAXPASSES) __builtin_trap();
    for (std::uint32_t p = 0; p < MAXPASSES; ++p)
      if (gm->Stages[p] > MAXSTAGES && gm->Stages[p] != 0xFFFFFFFF) __builtin_trap();
    gm->Release();
  }
  return 0;
}
