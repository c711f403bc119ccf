// Arbitrary text as the machine's data file for the world-object buffer: its reader either
// gives a range or reports, and an update without an owner leaves the buffer empty.
#include "FuzzScratch.h"
#include "global/WorldObjectBuffer.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
bool mentions(const std::uint8_t* data, std::size_t size, const std::string& key) {
  return std::string(reinterpret_cast<const char*>(data), size).find(key) != std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("mech.cfg", data, size)) std::abort();
  // Missing keys are reported through assertions: a report is not a crash here.
  setAssertionsFatal(false);
  keepLogInMemory(true);
  // A fresh buffer per input: a file that cannot be read leaves the settings of an earlier
  // read, which would otherwise be taken for this file's.
  CWorldObjectBuffer buffer;
  buffer.addEntry({1, 1});
  const bool complete = buffer.readSettings("mech.cfg", 0x02000002);
  if (buffer.getOwner() != 0x02000002u) std::abort();
  // An incomplete file never gives more range than its VadadRadarMaxRange said (0 without it).
  if (!complete && buffer.getRange() != 0 && !mentions(data, size, "VadadRadarMaxRange")) std::abort();
  buffer.update();  // no object manager, no owner: nothing gathered
  if (buffer.getCount() != 0) std::abort();
  setAssertionsFatal(true);
  return 0;
}
