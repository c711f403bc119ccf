#pragma once
// Pack conversion: every clip of a pack converted to PCM into a new pack with
// the same entry order and name checksums. One-call and clip-by-clip
// conversions share the clip step, so both produce the same bytes.
#include "pcmconvert/Transv.h"

#include <cstdint>
#include <cstdio>

namespace transv {

constexpr std::uint32_t kPackEntryBytes = 12;  // name checksum, offset, size
constexpr std::uint32_t kPackCountBytes = 4;

// Where the next clip comes from and goes to.
struct PackCursor {
  std::uint32_t sourceEntry = kPackCountBytes;
  std::uint32_t destinationEntry = kPackCountBytes;
  std::uint32_t destinationData = 0;
};

// Reads the clip count from the start of the source and copies it to the
// start of the destination. False when the source is shorter than its count
// and entry table claim; the destination is then left empty.
bool startPack(std::FILE* source, std::uint64_t sourceSize, std::FILE* destination, std::uint32_t* count,
               PackCursor* cursor);

// Converts the clip of the entry at the cursor and writes its new entry.
// False when the entry points outside the source or the clip cannot be
// converted; nothing of that clip is then written.
bool convertPackClip(std::FILE* source, std::uint64_t sourceSize, std::FILE* destination, PackCursor* cursor);

}  // namespace transv

// The clip-by-clip conversion's state between calls.
struct PckConvertContext {
  std::FILE* source = nullptr;
  std::FILE* destination = nullptr;
  std::uint64_t sourceSize = 0;
  std::uint32_t clipCount = 0;
  std::uint32_t clipIndex = 0;
  transv::PackCursor cursor;
};
