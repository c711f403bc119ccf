#pragma once
// Buffered binary file streams and the little-endian reads and writes the
// WAVE and pack code share. Positions are 64-bit; the formats themselves are
// 32-bit, and callers check that what they store fits.
#include <cstdint>
#include <cstdio>

namespace transv {

// Opens a caller's path ("rb" or "wb"); null when it cannot be opened.
std::FILE* openFileStream(const char* path, const char* mode);

bool seekTo(std::FILE* stream, std::uint64_t position);
bool tellPosition(std::FILE* stream, std::uint64_t* position);
// Size of the whole file; leaves the position where it was.
bool streamSize(std::FILE* stream, std::uint64_t* size);
// Cuts the file at `position` and leaves the stream there.
bool truncateAt(std::FILE* stream, std::uint64_t position);

bool readBytes(std::FILE* stream, void* buffer, std::size_t count);  // all or false
bool writeBytes(std::FILE* stream, const void* buffer, std::size_t count);
bool readU32(std::FILE* stream, std::uint32_t* value);
bool writeU32(std::FILE* stream, std::uint32_t value);

std::uint32_t loadU32(const std::uint8_t* bytes);
void storeU32(std::uint8_t* bytes, std::uint32_t value);

}  // namespace transv
