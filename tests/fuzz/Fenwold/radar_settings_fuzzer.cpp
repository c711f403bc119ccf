// Arbitrary text as a mech configuration file for the radar: the settings either give a
// range or report, and a gather over an empty buffer holds no contacts.
#include "Fenwold/vadad/VadadRadarList.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("mech.cfg", data, size)) std::abort();
  static CWorldObjectBuffer buffer;
  auto radar = std::make_unique<CVadadRadarList>();
  radar->readSettings("mech.cfg", 0x02000002, &buffer);
  radar->gather();
  if (radar->getCount() != 0) std::abort();
  return 0;
}
