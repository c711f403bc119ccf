// Arbitrary text as both key-assignment files ("data\DefaultKeyAssignments.txt" and
// "data\KeyAssignments.txt"): every code the tables take is one of the code table's
// (0 to 317), and the bindings built from any style resolve without a shift past 31.
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/KeyAssignments.h"
#include "FuzzScratch.h"
#include "global/ProjectData.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>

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
  std::filesystem::create_directories("data");
  if (!fuzz_support::writeInput("data/DefaultKeyAssignments.txt", data, size)) std::abort();
  if (!fuzz_support::writeInput("data/KeyAssignments.txt", data, size)) std::abort();

  resetFELink();
  CFEGameLink& link = feLink();
  link.LoadKeyAssignments();
  for (const auto& group : link.DefaultKeyTable)
    for (const auto& column : group)
      for (std::uint32_t code : column) check(code <= KEYCODE_LAST);
  for (const auto& style : link.KeyTable)
    for (const auto& column : style)
      for (std::uint32_t code : column) check(code <= KEYCODE_LAST);
  link.Player0ControlStyleIdx = size > 0 ? data[0] % 4 : 0;
  link.BuildBindings();
  ResolveKeyBindings();
  return 0;
}
