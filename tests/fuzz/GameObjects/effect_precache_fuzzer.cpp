// Arbitrary bytes as an effect precache list. Whatever the file holds, the reader names
// effects only while a definition file is open, closes every file it opened, and hands out
// names and file names that fit their buffers.
#include "FuzzScratch.h"
#include "GameObjects/EffectPrecacheList.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

// Files whose name starts with an odd byte do not open.
class CheckingTarget : public CEffectPrecacheTarget {
 public:
  bool openDefinitions(const char* fileName) override {
    check(!open);
    check(std::strlen(fileName) < EFFECT_PRECACHE_NAME_SIZE);
    if (static_cast<unsigned char>(fileName[0]) & 1) return false;
    open = true;
    ++opened;
    return true;
  }
  void precache(const char* name, const char* fileName) override {
    check(open);
    check(std::strlen(name) < EFFECT_PRECACHE_NAME_SIZE && std::strlen(fileName) < EFFECT_PRECACHE_NAME_SIZE);
    ++names;
  }
  void closeDefinitions() override {
    check(open);
    open = false;
    ++closed;
  }
  bool open = false;
  std::uint32_t opened = 0, closed = 0, names = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size > 64 * 1024 || fuzz_support::namesSystemFiles(data, size)) return -1;
  check(fuzz_support::writeInput("particlesystem_precache.psp", data, size));
  SimpleList<CBlock*> blocks;
  if (loadBlockFile("particlesystem_precache.psp", blocks, 64)) {
    CheckingTarget target;
    readEffectPrecacheList(blocks, target);
    check(!target.open && target.opened == target.closed);
    // A name per item at most.
    check(target.names <= size);
  }
  blocks.deleteAllItems();
  return 0;
}
