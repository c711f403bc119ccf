#pragma once
// Writing a file through its temporary (makeTemporaryPath): the file a reader finds is always
// a whole one, the old or the new, whatever stops the writer.
//
//   writeThroughTemporary("data\\persist2.txt", 0, [&](CBaseFile& out) { return out.Write(...); });
#include "winfile/BaseFile.h"

#include <cstdint>

// write fills the open temporary (opened with FILE_WRITE and the given extra flags), which
// replaces target only when write returned true; otherwise the temporary goes and target
// keeps what it held.
template <class Write>
bool writeThroughTemporary(const char* target, std::uint32_t flags, Write write) {
  char temporary[FILE_NAME_SIZE];
  if (!makeTemporaryPath(target, temporary)) return false;
  bool ok;
  {
    CBaseFile file;
    ok = file.Open(temporary, FILE_WRITE | flags) && write(file);
    file.Close();
  }
  if (ok) ok = MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING) != FALSE;
  FileMemory::Forget(target);
  if (!ok) CBaseFile::RemoveFile(temporary);
  return ok;
}
