// Arbitrary text as a mech data file, loaded twice into one record: every text field stays
// ended inside its size, and the scale is never left at 0 or below after a load that read it.
#include "Fenwold/vadad/MechData.h"
#include "FuzzScratch.h"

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
  if (!fuzz_support::writeInput("mech.txt", data, size)) std::abort();
  CMechData record;
  for (int pass = 0; pass < 2; ++pass) {
    const bool ok = record.LoadMechDataConfig("mech.txt");
    if (ok) check(record.WorldUnitsPerMeter > 0.0f);
#define ENDED_INT(field)
#define ENDED_FLOAT(field)
#define ENDED_TEXT(field) check(std::memchr(record.field, 0, sizeof record.field) != nullptr);
#define ENDED_NAME50(field) ENDED_TEXT(field)
#define ENDED_NAME12(field) ENDED_TEXT(field)
#define ENDED_SCRIPT256(field) ENDED_TEXT(field)
#define ENDED(kind, field, key, section) ENDED_##kind(field)
    QUARNEL_MECH_DATA_FIELDS(ENDED)
  }
  return 0;
}
