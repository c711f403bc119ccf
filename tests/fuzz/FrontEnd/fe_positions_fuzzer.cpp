// Arbitrary bytes as a positions file, read into the table and looked up by every name.
#include "FrontEndFuzz.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CFrontEnd* fe = nullptr;
  if (!fe) {
    fe_fuzz::setUp();
    fe = new CFrontEnd;
    std::snprintf(fe->PosFile, sizeof fe->PosFile, "%s", "data\\frontend\\f\\f.pos");
  }
  if (!fuzz_support::writeInput("data/frontend/f/f.pos", data, size)) return 0;
  fe->LoadPositions();
  if (fe->PosElement.size() > static_cast<std::size_t>(FE_MAX_POSITIONS)) std::abort();
  for (const FEPosEntry& e : fe->PosElement) {
    float v[4];
    if (e.Name.empty() || !fe->FindPosition(e.Name.c_str(), v)) std::abort();
  }
  fe->PosElement.clear();
  return 0;
}
