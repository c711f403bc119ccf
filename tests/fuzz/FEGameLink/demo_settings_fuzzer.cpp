// Arbitrary bytes as a recorded demo's settings file. A file too short for the armoury and the
// missiles is reported and leaves the missile allowance and control style as they were; any
// other loads, with control style 2 when the file stops before it.
#include "FEGameLink/FEGameLink.h"
#include "FuzzScratch.h"
#include "utility/Assert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
void check(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  setAssertionsFatal(false);  // bad files are reported, not crashes
  if (!fuzz_support::writeInput("demo000_25.dmx", data, size)) std::abort();
  static CFEGameLink* link = new CFEGameLink;
  link->MissileAllowance[0] = link->MissileAllowance[1] = -77;
  link->DemoControlStyle = -77;
  const bool loaded = link->LoadDemoSettings(nullptr);
  check(loaded == (size >= 88));
  if (!loaded) {
    check(link->MissileAllowance[0] == -77 && link->MissileAllowance[1] == -77 && link->DemoControlStyle == -77);
  } else {
    std::int32_t first = 0;
    std::memcpy(&first, data + 80, 4);
    check(link->MissileAllowance[0] == first);
    if (size < 92) check(link->DemoControlStyle == 2);
  }
  return 0;
}
