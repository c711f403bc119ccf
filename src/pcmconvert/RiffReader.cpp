#include "pcmconvert/RiffReader.h"

#include "pcmconvert/FileStream.h"

#include <cstring>
#include <new>

namespace transv {
namespace {

constexpr std::uint32_t kChunkHeaderBytes = 8;
constexpr std::uint32_t kRiffHeaderBytes = 12;  // "RIFF", size, form type
constexpr std::uint32_t kMinFormatChunkBytes = 16;

bool isId(const std::uint8_t* header, const char* id) { return std::memcmp(header, id, 4) == 0; }

// Chunks of odd size are followed by one pad byte.
std::uint64_t paddedSize(std::uint32_t size) { return std::uint64_t{size} + (size & 1u); }

}  // namespace

bool CRiffReader::open(std::FILE* stream, std::uint64_t end) {
  this->end();
  stream_ = stream;
  std::uint64_t position = 0;
  if (!tellPosition(stream, &position)) return false;

  // The RIFF header's id, size and form type are taken on trust: the format
  // and data chunks decide whether the clip can be converted.
  std::uint8_t riff[kRiffHeaderBytes];
  if (position + kRiffHeaderBytes > end || !readBytes(stream, riff, sizeof riff)) return false;
  position += kRiffHeaderBytes;

  for (;;) {
    std::uint8_t header[kChunkHeaderBytes];
    if (position + kChunkHeaderBytes > end || !readBytes(stream, header, sizeof header)) return false;
    position += kChunkHeaderBytes;
    const std::uint32_t size = loadU32(header + 4);
    if (position + size > end) return false;

    if (isId(header, "data")) {
      if (!format_) return false;
      dataSize_ = size;
      dataStart_ = position;
      dataRead_ = 0;
      return true;
    }
    if (isId(header, "fmt ") && !format_ && !readFormat(size)) return false;
    // Everything else (fact, LIST, a second format) is skipped, pad byte included.
    position += paddedSize(size);
    if (!seekTo(stream, position)) return false;
  }
}

bool CRiffReader::readFormat(std::uint32_t chunkSize) {
  if (chunkSize < kMinFormatChunkBytes || chunkSize > kMaxFormatChunkBytes) return false;
  // Never smaller than the full record, so that cbSize can always be read.
  const std::size_t bytes = chunkSize < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : chunkSize;
  std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[bytes]());
  if (!copy || !readBytes(stream_, copy.get(), chunkSize)) return false;
  auto* format = reinterpret_cast<WAVEFORMATEX*>(copy.get());
  if (chunkSize < sizeof(WAVEFORMATEX)) {
    format->cbSize = 0;  // a chunk that stops inside cbSize carries no codec bytes
  } else if (sizeof(WAVEFORMATEX) + std::size_t{format->cbSize} > chunkSize) {
    return false;
  }
  format_ = std::move(copy);
  return true;
}

bool CRiffReader::read(void* buffer, std::uint32_t count, std::uint32_t* got) {
  *got = 0;
  if (!stream_ || dataRead_ >= dataSize_) return false;
  const std::uint32_t left = dataSize_ - dataRead_;
  const std::uint32_t wanted = count < left ? count : left;
  *got = static_cast<std::uint32_t>(std::fread(buffer, 1, wanted, stream_));
  dataRead_ += *got;
  return *got > 0;
}

void CRiffReader::end() {
  stream_ = nullptr;
  format_.reset();
  dataSize_ = 0;
  dataStart_ = 0;
  dataRead_ = 0;
}

}  // namespace transv
