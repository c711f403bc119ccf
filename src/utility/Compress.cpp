#include "utility/Compress.h"

#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Deflate never expands data by more than this factor in reverse: a header announcing more
// is a lie, and nothing that large is allocated for it.
constexpr std::uint64_t MAX_INFLATE_RATIO = 1032;

void writeHeader(std::uint8_t* out, std::uint8_t flags, std::uint32_t uncompressedSize, std::uint32_t dataSize) {
  out[0] = static_cast<std::uint8_t>(DEFLATE_MAGIC);
  out[1] = static_cast<std::uint8_t>(DEFLATE_MAGIC >> 8);
  out[2] = flags;
  out[3] = 0;
  for (int i = 0; i < 4; ++i) {
    out[4 + i] = static_cast<std::uint8_t>(uncompressedSize >> (8 * i));
    out[8 + i] = static_cast<std::uint8_t>(dataSize >> (8 * i));
  }
}

SDeflateHeader readHeader(const std::uint8_t* in) {
  auto word = [in](int at) {
    return static_cast<std::uint32_t>(in[at]) | static_cast<std::uint32_t>(in[at + 1]) << 8 |
           static_cast<std::uint32_t>(in[at + 2]) << 16 | static_cast<std::uint32_t>(in[at + 3]) << 24;
  };
  SDeflateHeader header;
  header.magic = static_cast<std::uint16_t>(in[0] | in[1] << 8);
  header.flags = in[2];
  header.zero = in[3];
  header.uncompressedSize = word(4);
  header.dataSize = word(8);
  return header;
}

// The header must describe data that the block really holds.
bool headerFitsBlock(const std::uint8_t* block, std::uint32_t sourceBytes, SDeflateHeader* header) {
  if (sourceBytes < DEFLATE_HEADER_SIZE) return false;
  *header = readHeader(block);
  if (header->magic != DEFLATE_MAGIC) return false;
  if (static_cast<std::uint64_t>(header->dataSize) + DEFLATE_HEADER_SIZE > sourceBytes) return false;
  if (header->flags & DEFLATE_STORED) return header->dataSize == header->uncompressedSize;
  return header->uncompressedSize <= static_cast<std::uint64_t>(header->dataSize) * MAX_INFLATE_RATIO;
}

// Reads the whole disk or pack file; false (with the buffer freed) on a short read.
bool readWholeFile(CBaseFile& file, std::unique_ptr<std::uint8_t[]>& data, std::uint32_t* size) {
  std::uint32_t filesize = file.GetSize();
  data.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(filesize) + 1]);
  if (!data) return false;
  std::uint32_t bytes = 0;
  file.Read(data.get(), filesize, &bytes);  // also when empty: the read offers the file to a pack build
  ASSERT(bytes == filesize);
  if (bytes != filesize) {
    data.reset();
    return false;
  }
  *size = filesize;
  return true;
}

// Writes the result beside the target and moves it over the target only once every byte
// is on disk, so a failed write never costs the caller the file it had.
bool replaceFileWith(const char* target, const std::uint8_t* data, std::uint32_t count) {
  char temporary[FILE_NAME_SIZE];
  bool ok = makeTemporaryPath(target, temporary);
  if (ok) {
    reportNameProblems(target);  // the target's name is what the rules are about
    CBaseFile out;
    ok = out.Open(temporary, FILE_WRITE);
    if (ok) {
      std::uint32_t written = 0;
      ok = count == 0 || (out.Write(data, count, &written) && written == count);
      out.Close();
      ok = ok && MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING);
      if (!ok) CBaseFile::RemoveFile(temporary);
    }
  }
  if (!ok) ASSERTMSG(0, concatStrings("Failed to write ", target));
  return ok;
}

}  // namespace

bool getInflatedSize(const void* pCompressedData, std::uint32_t* size) {
  if (!pCompressedData || !size) return false;
  SDeflateHeader header = readHeader(static_cast<const std::uint8_t*>(pCompressedData));
  if (header.magic != DEFLATE_MAGIC) return false;
  *size = header.uncompressedSize;
  return true;
}

bool deflateBuffer(const void* pSourceBuffer, void* pDestBuffer, std::uint32_t sourceBytes, std::uint32_t* pDestBytes) {
  ASSERT(pSourceBuffer);
  ASSERT(pDestBuffer);
  ASSERT(sourceBytes > 0);
  if (!pSourceBuffer || !pDestBuffer || !pDestBytes) return false;
  // The room given; the sum below is taken in size_t, so it cannot wrap.
  const std::uint32_t destBytes = *pDestBytes;
  ASSERTMSG(destBytes >= sourceBytes+sizeof(SDeflateHeader),
            concatStrings("Deflate dest buffer must be at least", "12", "bytes bigger than src"));
  if (destBytes < sourceBytes + sizeof(SDeflateHeader)) return false;

  auto* dest = static_cast<std::uint8_t*>(pDestBuffer);
  uLong workSize = std::max<uLong>(static_cast<uLong>(sourceBytes * 1.1f + 13), compressBound(sourceBytes));
  std::unique_ptr<Bytef[]> work(new (std::nothrow) Bytef[workSize]);
  uLongf compressedLength = workSize;
  bool compressed = work && compress(work.get(), &compressedLength, static_cast<const Bytef*>(pSourceBuffer),
                                     sourceBytes) == Z_OK;
  if (compressed && compressedLength + 13 < sourceBytes) {
    auto c = static_cast<std::uint32_t>(compressedLength);
    writeHeader(dest, 0, sourceBytes, c);
    std::memcpy(dest + DEFLATE_HEADER_SIZE, work.get(), c);
    dest[DEFLATE_HEADER_SIZE + c] = 0;
    *pDestBytes = c + 13;
  } else {
    writeHeader(dest, DEFLATE_STORED, sourceBytes, sourceBytes);
    if (sourceBytes > 0) std::memcpy(dest + DEFLATE_HEADER_SIZE, pSourceBuffer, sourceBytes);
    *pDestBytes = sourceBytes + DEFLATE_HEADER_SIZE;
  }
  return true;
}

bool inflateBuffer(const void* pSourceBuffer, void* pDestBuffer, std::uint32_t sourceBytes, std::uint32_t* destBytes) {
  ASSERT(pSourceBuffer);
  ASSERT(pDestBuffer);
  ASSERT(sourceBytes > 0);
  if (!pSourceBuffer || !pDestBuffer || !destBytes) return false;
  const auto* block = static_cast<const std::uint8_t*>(pSourceBuffer);
  SDeflateHeader header;
  if (!headerFitsBlock(block, sourceBytes, &header)) {
    ASSERTMSG(0, "Inflate: Data header is invalid");
    return false;
  }
  if (*destBytes < header.uncompressedSize) {
    ASSERTMSG(0, "Inflate: Output buffer too small");
    return false;
  }
  if (header.flags & DEFLATE_STORED) {
    if (header.uncompressedSize > 0) std::memcpy(pDestBuffer, block + DEFLATE_HEADER_SIZE, header.uncompressedSize);
    *destBytes = header.uncompressedSize;
    return true;
  }
  uLongf produced = *destBytes;
  if (uncompress(static_cast<Bytef*>(pDestBuffer), &produced, block + DEFLATE_HEADER_SIZE, header.dataSize) != Z_OK)
    return false;
  // A stream that unpacks to another size than announced is as broken as a bad stream.
  if (produced != header.uncompressedSize) return false;
  *destBytes = static_cast<std::uint32_t>(produced);
  return true;
}

bool deflateFile(const char* pSrcFilename, const char* dstFilename) {
  if (!pSrcFilename) return false;
  CBaseFile in;
  if (!in.Open(pSrcFilename, FILE_READ | FILE_NOPACK)) {
    ASSERTMSG(0, concatStrings("Deflate file: Cannot open ", pSrcFilename));
    return false;
  }
  std::unique_ptr<std::uint8_t[]> source;
  std::uint32_t size = 0;
  bool read = readWholeFile(in, source, &size);
  in.Close();
  if (!read) return false;

  std::uint32_t destBytes = size + 13;
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size) + 13]);
  if (!block || !deflateBuffer(source.get(), block.get(), size, &destBytes)) return false;
  return replaceFileWith(dstFilename ? dstFilename : pSrcFilename, block.get(), destBytes);
}

bool inflateFile(const char* pSrcFilename, const char* dstFilename) {
  if (!pSrcFilename) return false;
  CBaseFile in;
  if (!in.Open(pSrcFilename, FILE_READ)) return false;
  std::unique_ptr<std::uint8_t[]> block;
  std::uint32_t size = 0;
  bool read = readWholeFile(in, block, &size);
  in.Close();
  if (!read) return false;

  SDeflateHeader header;
  std::uint32_t uncompressedSize = 0;
  if (!headerFitsBlock(block.get(), size, &header) || !getInflatedSize(block.get(), &uncompressedSize)) {
    ASSERTMSG(0, concatStrings("Failed to inflate ", pSrcFilename, ". Bad header."));
    return false;
  }
  std::unique_ptr<std::uint8_t[]> out(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(uncompressedSize) + 1]);
  std::uint32_t destBytes = uncompressedSize;
  if (!out || !inflateBuffer(block.get(), out.get(), size, &destBytes)) {
    ASSERTMSG(0, concatStrings("Inflate failed on ", pSrcFilename));
    return false;
  }
  return replaceFileWith(dstFilename ? dstFilename : pSrcFilename, out.get(), destBytes);
}
