#pragma once
// Writes one PCM WAVE clip from an open stream's current position, leaving
// chunk sizes open until the clip ends and then patching them in place.
#include "platform/acm/Acm.h"

#include <cstdint>
#include <cstdio>

namespace transv {

class CRiffWriter {
 public:
  static constexpr int kMaxOpenChunks = 10;

  // Writes "RIFF", "WAVE", the "fmt " chunk with the format record, and opens
  // "data" for the samples.
  void begin(std::FILE* stream, const WAVEFORMATEX& format);
  // Appends data bytes; false for a count of 0 or when the stream refuses them.
  bool write(const void* buffer, std::uint32_t count);
  // Closes "data" and "RIFF". False when anything since begin failed to reach
  // the stream or the clip outgrew the 32-bit sizes.
  bool end(std::uint32_t* bytesWritten);

  std::uint64_t start() const { return start_; }

 private:
  struct OpenChunk {
    char id[4];
    std::uint64_t headerPosition;
  };

  void openChunk(const char* id);
  void closeChunk();

  std::FILE* stream_ = nullptr;
  std::uint64_t start_ = 0;
  OpenChunk chunks_[kMaxOpenChunks]{};
  int openChunks_ = 0;
  bool ok_ = false;
};

}  // namespace transv
