#pragma once
// The file of linked programs kept between runs: for each program its cache key, its two
// sources and, where the driver hands them out, its binary with the driver's format. Each
// record is added by writing the store's whole records and the new one beside it and moving
// that over it, so the store is never left cut. One cut short all the same (a store of an
// older build, a file damaged) ends the list, and the next record is stored with the whole
// ones. A later record of the same key replaces an earlier one.
#include <cstdint>
#include <string>
#include <vector>

namespace d3d8gl {

struct StoredProgram {
  std::string key;
  std::string vertex;
  std::string pixel;
  std::uint32_t binaryFormat = 0;
  std::string binary;  // empty when the driver gave none
};

// The programs of the file, in the order first stored, each key once with its last record;
// empty when the file is missing or is not a store.
std::vector<StoredProgram> readProgramStore(const std::string& path);
// Adds one record, starting the file (or a new one in place of what is not a store or ends in
// a cut record); false when it cannot be written or a non-regular file holds the name, which
// the GL log says (once, until a write succeeds again) and which leaves the store as it was.
bool appendProgramStore(const std::string& path, const StoredProgram& program);

}  // namespace d3d8gl
