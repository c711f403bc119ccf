/*
 * Writes a chunked clip front to back on a seekable stream, keeping the chunks still open on a
 * small stack. Each chunk starts with size 0 and gets its real size when it is popped, so inner
 * chunks close before outer ones. A failed step clears a shared flag that turns later writes into
 * no-ops, and the caller learns the outcome from end.
 */
#include "pcmconvert/RiffWriter.h"

#include "pcmconvert/FileStream.h"

#include <cstring>
#include <limits>

namespace transv {

void CRiffWriter::begin(std::FILE* stream, const WAVEFORMATEX& format) {
  stream_ = stream;
  openChunks_ = 0;
  ok_ = tellPosition(stream, &start_);
  openChunk("RIFF");
  ok_ = ok_ && writeBytes(stream_, "WAVE", 4);
  openChunk("fmt ");
  ok_ = ok_ && writeBytes(stream_, &format, sizeof format);
  closeChunk();
  openChunk("data");
}

bool CRiffWriter::write(const void* buffer, std::uint32_t count) {
  // A zero count is refused without clearing ok_, so the clip can still go on.
  if (count == 0) return false;
  ok_ = ok_ && writeBytes(stream_, buffer, count);
  return ok_;
}

bool CRiffWriter::end(std::uint32_t* bytesWritten) {
  *bytesWritten = 0;
  while (openChunks_ > 0) closeChunk();
  std::uint64_t position = 0;
  ok_ = ok_ && tellPosition(stream_, &position);
  if (!ok_ || position - start_ > std::numeric_limits<std::uint32_t>::max()) return false;
  *bytesWritten = static_cast<std::uint32_t>(position - start_);
  return true;
}

void CRiffWriter::openChunk(const char* id) {
  if (openChunks_ == kMaxOpenChunks) {
    ok_ = false;
    return;
  }
  OpenChunk& chunk = chunks_[openChunks_++];
  std::memcpy(chunk.id, id, 4);
  ok_ = ok_ && tellPosition(stream_, &chunk.headerPosition);
  ok_ = ok_ && writeBytes(stream_, chunk.id, 4) && writeU32(stream_, 0);
}

void CRiffWriter::closeChunk() {
  // Popped before any check, so the loop in end terminates even after a failure.
  const OpenChunk& chunk = chunks_[--openChunks_];
  std::uint64_t position = 0;
  ok_ = ok_ && tellPosition(stream_, &position);
  if (!ok_) return;
  // The 8 header bytes don't count: a format chunk with its header at 12 and its end at 38 gets
  // size 18.
  const std::uint64_t size = position - chunk.headerPosition - 8;
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    ok_ = false;
    return;
  }
  // Returning to the end lets the enclosing chunk measure its full length.
  ok_ = seekTo(stream_, chunk.headerPosition) && writeBytes(stream_, chunk.id, 4) &&
        writeU32(stream_, static_cast<std::uint32_t>(size)) && seekTo(stream_, position);
}

}  // namespace transv
