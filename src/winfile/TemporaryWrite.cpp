/*
 * Writes a block of memory to disk as one whole file by handing writeThroughTemporary a single
 * Write, and puts the Windows error of a failed attempt into words.
 */
#include "winfile/TemporaryWrite.h"

#include <limits>

std::string fileErrorText(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL: return "the disk is full";
    case ERROR_FILE_TOO_LARGE: return "the file is too large";
    case ERROR_ACCESS_DENIED: return "access denied";
    case ERROR_PATH_NOT_FOUND: return "no such folder";
    case ERROR_BAD_FILE_TYPE: return "not a regular file";
    default: return "error " + std::to_string(error);
  }
}

bool writeWholeFile(const char* target, std::uint32_t flags, const void* data, std::size_t size, std::string* why) {
  // Write takes a 32-bit count, so a larger size would be cut by the cast below and a truncated
  // file would replace target.
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    if (why) *why = "too large";
    return false;
  }
  const bool written = writeThroughTemporary(target, flags, [&](CBaseFile& out) {
    std::uint32_t put = 0;
    return out.Write(data, static_cast<std::uint32_t>(size), &put) && put == size;
  });
  if (!written && why) *why = fileErrorText(GetLastError());
  return written;
}
