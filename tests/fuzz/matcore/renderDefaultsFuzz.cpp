// Render-default files of arbitrary text: read into freshly built maps; every map stays full.
#include "MatCoreFuzz.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return -1;
  if (!fuzz_support::writeInput("data/renderdefault.txt", data, size)) return 0;
  MatCore.BuildKeywordMaps();
  for (const KeywordMap& map : MatCore.Map)
    if (map.Mappings != map.AllocatedMappings) __builtin_trap();
  resetMatCore();
  return 0;
}
