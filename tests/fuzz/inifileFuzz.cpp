// Ini loader: any input must load without a crash and without writing past the variables
// it binds (each is followed by a guard that must stay untouched).
#include "FuzzScratch.h"
#include "utility/iniManager.h"

#include <cstdint>
#include <cstring>

namespace {

struct Bound {
  std::int32_t number;
  std::uint8_t guard1[8];
  float value;
  std::uint8_t guard2[8];
  char text[16];
  std::uint8_t guard3[8];
  char letter;
  std::uint8_t guard4[8];
};

bool guardsIntact(const Bound& b) {
  for (const std::uint8_t* guard : {b.guard1, b.guard2, b.guard3, b.guard4}) {
    for (int i = 0; i < 8; ++i) {
      if (guard[i] != 0xA5) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size > 64 * 1024) return -1;
  if (!fuzz_support::writeInput("f.ini", data, size)) return 0;

  Bound b;
  std::memset(&b, 0xA5, sizeof b);
  CIniManager ini;
  for (const char* section : {"S", "T"}) {
    ini.registerItem(section, "i", &b.number, INITYPE_INT);
    ini.registerItem(section, "f", &b.value, INITYPE_FLOAT);
    ini.registerItem(section, "s", b.text, INITYPE_STRING);
    ini.registerItem(section, "c", &b.letter, INITYPE_CHAR);
  }
  ini.load("f.ini");
  ini.load("f.ini");
  if (!guardsIntact(b)) __builtin_trap();
  return 0;
}
