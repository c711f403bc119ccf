#pragma once
// Writing a file through its temporary (makeTemporaryPath): the file a reader finds is always
// a whole one, the old or the new, whatever stops the writer.
//
//   writeThroughTemporary("data\\persist2.txt", 0, [&](CBaseFile& out) { return out.Write(...); });
#include "winfile/BaseFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

// write fills the open temporary (opened with FILE_WRITE and the given extra flags), which
// replaces target only when write returned true; otherwise the temporary goes and target
// keeps what it held, and GetLastError says why.
template <class Write>
bool writeThroughTemporary(const char* target, std::uint32_t flags, Write write) {
  char temporary[FILE_NAME_SIZE];
  if (!makeTemporaryPath(target, temporary)) return false;
  bool ok;
  DWORD error = ERROR_SUCCESS;
  {
    CBaseFile file;
    ok = file.Open(temporary, FILE_WRITE | flags) && write(file);
    if (!ok) error = GetLastError();
    file.Close();
  }
  if (ok && MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING) == FALSE) {
    ok = false;
    error = GetLastError();
  }
  FileMemory::Forget(target);
  if (!ok) {
    CBaseFile::RemoveFile(temporary);
    SetLastError(error);  // what failed, not the clean-up
  }
  return ok;
}

// size bytes written whole as target, through its temporary. On failure target keeps what it
// held and why, when given, says what went wrong (for a message that names target).
bool writeWholeFile(const char* target, std::uint32_t flags, const void* data, std::size_t size,
                    std::string* why = nullptr);

// What a failed file operation's error means, for a line that names the file ("the disk is
// full", "access denied").
std::string fileErrorText(DWORD error);
