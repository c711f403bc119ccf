/*
 * Wraps stdio streams so that each operation reports plain success or failure, with 64-bit
 * positions on top of off_t. The 32-bit helpers go through a four-byte buffer, so the file layout
 * does not depend on the host's byte order.
 */
#include "pcmconvert/FileStream.h"

#include "platform/win32/PathMap.h"
#include "platform/win32/RegularFile.h"

#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace transv {

std::FILE* openFileStream(const char* path, const char* mode) {
  if (path == nullptr || *path == '\0') return nullptr;
  // A pipe or a device named as a wave file is refused, not waited on.
  return platform::openRegularStream(platform::hostPath(path), mode);
}

bool seekTo(std::FILE* stream, std::uint64_t position) {
  // A larger value would turn negative in the cast to off_t.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool tellPosition(std::FILE* stream, std::uint64_t* position) {
  const off_t at = ::ftello(stream);
  if (at < 0) return false;
  *position = static_cast<std::uint64_t>(at);
  return true;
}

bool streamSize(std::FILE* stream, std::uint64_t* size) {
  std::uint64_t here = 0;
  if (!tellPosition(stream, &here) || ::fseeko(stream, 0, SEEK_END) != 0) return false;
  const bool known = tellPosition(stream, size);
  // The seek back comes first in the condition, so the old position is restored even when the size
  // could not be read.
  return seekTo(stream, here) && known;
}

bool truncateAt(std::FILE* stream, std::uint64_t position) {
  // ftruncate works on the descriptor and knows nothing of the stream's buffer; bytes flushed
  // after the cut could make the file grow again.
  if (std::fflush(stream) != 0) return false;
  if (::ftruncate(::fileno(stream), static_cast<off_t>(position)) != 0) return false;
  return seekTo(stream, position);
}

bool readBytes(std::FILE* stream, void* buffer, std::size_t count) {
  // A short read also gives false, but the buffer may then be partly filled and the position
  // moved.
  return std::fread(buffer, 1, count, stream) == count;
}

bool writeBytes(std::FILE* stream, const void* buffer, std::size_t count) {
  return std::fwrite(buffer, 1, count, stream) == count;
}

bool readU32(std::FILE* stream, std::uint32_t* value) {
  std::uint8_t bytes[4];
  if (!readBytes(stream, bytes, sizeof bytes)) return false;
  *value = loadU32(bytes);
  return true;
}

bool writeU32(std::FILE* stream, std::uint32_t value) {
  std::uint8_t bytes[4];
  storeU32(bytes, value);
  return writeBytes(stream, bytes, sizeof bytes);
}

std::uint32_t loadU32(const std::uint8_t* bytes) {
  // Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a
  // signed int. Bytes 10 27 00 00 in hex give 10000.
  return std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) | (std::uint32_t{bytes[2]} << 16) |
         (std::uint32_t{bytes[3]} << 24);
}

void storeU32(std::uint8_t* bytes, std::uint32_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
  bytes[2] = static_cast<std::uint8_t>(value >> 16);
  bytes[3] = static_cast<std::uint8_t>(value >> 24);
}

}  // namespace transv
