// Any bytes as the GL program store a start finds: read, then one program stored as a run
// stores a newly linked one. Whatever the file held, the store then reads whole with that
// program last, and every program read before is still there unless damage hid it.
#include "FuzzScratch.h"
#include "platform/d3d8gl/ProgramStore.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (size > 256 * 1024) return -1;
  const std::string path = "programs.gl";
  if (!fuzz_support::writeInput(path.c_str(), data, size)) return -1;
  const std::vector<d3d8gl::StoredProgram> before = d3d8gl::readProgramStore(path);
  const d3d8gl::StoredProgram added{"fuzz key", "vertex", "pixel", 1, "binary"};
  if (!d3d8gl::appendProgramStore(path, added)) __builtin_trap();
  const std::vector<d3d8gl::StoredProgram> after = d3d8gl::readProgramStore(path);
  if (after.empty() || after.back().key != added.key || after.back().binary != added.binary) {
    // A key stored before keeps its place; the added record replaces it there.
    bool replaced = false;
    for (const d3d8gl::StoredProgram& p : after) replaced = replaced || (p.key == added.key && p.binary == added.binary);
    if (!replaced) __builtin_trap();
  }
  for (const d3d8gl::StoredProgram& p : before) {
    bool kept = false;
    for (const d3d8gl::StoredProgram& q : after) kept = kept || q.key == p.key;
    if (!kept) __builtin_trap();
  }
  return 0;
}
