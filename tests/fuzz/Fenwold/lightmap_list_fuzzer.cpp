// Feeds arbitrary bytes to the lightmap list reader as "data\lights\lightmaps.txt" and
// checks what it hands over: one declared count within the limit, then entries with rising
// indices below it, each with both paths under "data\lights\" and terminated in bounds.
#include "Fenwold/lights/LightMapList.h"
#include "FuzzScratch.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

struct CheckingSink : LightMapListSink {
  void Declared(std::uint32_t count) override {
    if (declaredCalls++ != 0 || count > MAX_LIGHTMAPS) std::abort();
    declared = count;
  }
  void Entry(std::uint32_t index, const char* texture, const char* material) override {
    if (declaredCalls != 1 || index >= declared || (entries && index <= last)) std::abort();
    if (std::strncmp(texture, "data\\lights\\", 12) != 0 || std::strncmp(material, "data\\lights\\", 12) != 0)
      std::abort();
    if (std::strlen(texture) >= 256 || std::strlen(material) >= 256) std::abort();
    last = index;
    ++entries;
  }
  int declaredCalls = 0;
  std::uint32_t declared = 0, last = 0, entries = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  mkdir("data", 0755);
  mkdir("data/lights", 0755);
  if (!fuzz_support::writeInput("data/lights/lightmaps.txt", data, size)) return 0;
  CheckingSink sink;
  const LightMapListResult result = ReadLightMapList("data\\lights\\lightmaps.txt", &sink);
  if (!result.found || sink.declaredCalls != 1 || result.declared != sink.declared ||
      result.entries > result.declared || sink.entries > result.entries)
    std::abort();
  return 0;
}
