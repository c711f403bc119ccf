#pragma once
// Reads one WAVE clip from an open stream: finds its format and data chunks
// and hands out the data bytes. The clip may sit anywhere in a larger file;
// the reader never looks past the end it is given.
#include "platform/acm/Acm.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace transv {

// A "fmt " chunk larger than this cannot be a wave format: cbSize is 16 bits.
constexpr std::uint32_t kMaxFormatChunkBytes = sizeof(WAVEFORMATEX) + 0xFFFF;

class CRiffReader {
 public:
  // Reads the clip's chunk headers from the stream's current position, which
  // must lie before `end` (the first byte that does not belong to the clip).
  // False when the clip has no usable "fmt " chunk or no "data" chunk before
  // `end`, or when a chunk runs past `end`.
  bool open(std::FILE* stream, std::uint64_t end);

  // Reads up to `count` data bytes; false when nothing is left or the stream
  // delivers nothing.
  bool read(void* buffer, std::uint32_t count, std::uint32_t* got);

  // Forgets the clip; the stream stays open.
  void end();

  // The format chunk's bytes, at least sizeof(WAVEFORMATEX) of them, and
  // sizeof(WAVEFORMATEX) + cbSize of them whatever cbSize says.
  WAVEFORMATEX* format() const { return reinterpret_cast<WAVEFORMATEX*>(format_.get()); }
  std::uint32_t dataSize() const { return dataSize_; }
  std::uint64_t dataStart() const { return dataStart_; }

 private:
  bool readFormat(std::uint32_t chunkSize);

  std::FILE* stream_ = nullptr;
  std::unique_ptr<std::uint8_t[]> format_;
  std::uint32_t dataSize_ = 0;
  std::uint64_t dataStart_ = 0;
  std::uint32_t dataRead_ = 0;
};

}  // namespace transv
