#include "utility/Compress.h"

#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace {

// Deflate never expands data by more than this factor in reverse: a header announcing more
// is a lie, and nothing that large is allocated for it.
constexpr std::uint64_t MAX_INFLATE_RATIO = 1032;

// Files are packed and unpacked a piece at a time, so memory stays small whatever
// the file's size; files up to one piece are packed in memory in one go.
constexpr std::uint32_t PIECE_BYTES = 256 * 1024;

// What writing a result's body came to. A failed source has been reported by the body
// itself; the target is then left alone without a write failure being reported.
enum class BodyResult { Written, WriteFailed, SourceFailed };
using BodyWriter = std::function<BodyResult(CBaseFile& out)>;

// Passes pieces on to `out` until a write fails, and from then on drops them, so the
// source is still worked through to its end: a broken source is reported as such even
// when the target cannot be written, as when the whole result was made before writing.
class PieceWriter {
 public:
  explicit PieceWriter(CBaseFile& out) : out_(out), ok_(out.IsOpen()) {}
  void write(const void* data, std::uint32_t count) {
    if (!ok_ || count == 0) return;
    std::uint32_t written = 0;
    ok_ = out_.Write(data, count, &written) && written == count;
  }
  void fail() { ok_ = false; }
  bool ok() const { return ok_; }

 private:
  CBaseFile& out_;
  bool ok_;
};

std::unique_ptr<Bytef[]> pieceBuffer() { return std::unique_ptr<Bytef[]>(new (std::nothrow) Bytef[PIECE_BYTES]); }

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
bool replaceFileWith(const char* target, const BodyWriter& writeBody) {
  BodyResult result = BodyResult::WriteFailed;
  char temporary[FILE_NAME_SIZE];
  bool ok = makeTemporaryPath(target, temporary);
  if (ok) {
    reportNameProblems(target);  // the target's name is what the rules are about
    CBaseFile out;
    ok = out.Open(temporary, FILE_WRITE);
    result = writeBody(out);  // also when the temporary did not open: see PieceWriter
    if (ok) {
      ok = result == BodyResult::Written;
      out.Close();
      ok = ok && MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING);
      if (!ok) CBaseFile::RemoveFile(temporary);
    }
  }
  if (!ok && result != BodyResult::SourceFailed) ASSERTMSG(0, concatStrings("Failed to write ", target));
  return ok;
}

BodyWriter bytesBody(const std::uint8_t* data, std::uint32_t count) {
  return [data, count](CBaseFile& out) {
    PieceWriter writer(out);
    writer.write(data, count);
    return writer.ok() ? BodyResult::Written : BodyResult::WriteFailed;
  };
}

// Reads the next `want` bytes of the source; a short read is asserted as the whole-file
// read always was, with `bytes` the count read so far.
bool readPiece(CBaseFile& in, Bytef* piece, std::uint32_t want, std::uint32_t& bytes, std::uint32_t filesize) {
  std::uint32_t got = 0;
  if (want > 0) in.Read(piece, want, &got);
  bytes += got;
  if (got == want) return true;
  ASSERT(bytes == filesize);
  return false;
}

// The source bytes as a stored block: header, then the file from its start.
BodyResult storeInPieces(CBaseFile& in, std::uint32_t filesize, Bytef* piece, PieceWriter& writer) {
  std::uint8_t header[DEFLATE_HEADER_SIZE];
  writeHeader(header, DEFLATE_STORED, filesize, filesize);
  writer.write(header, sizeof header);
  if (!in.Seek(0, 0)) writer.fail();
  for (std::uint32_t bytes = 0; bytes < filesize;) {
    const std::uint32_t want = std::min(PIECE_BYTES, filesize - bytes);
    if (!readPiece(in, piece, want, bytes, filesize)) return BodyResult::SourceFailed;
    writer.write(piece, want);
  }
  return writer.ok() ? BodyResult::Written : BodyResult::WriteFailed;
}

// The packed form of a file larger than one piece, byte for byte what deflateBuffer makes
// of the whole file: the zlib stream is written as it is produced, behind a header that is
// filled in at the end; once the stream can no longer save 14 bytes the block is stored.
BodyResult deflateInPieces(CBaseFile& in, std::uint32_t filesize, CBaseFile& out) {
  PieceWriter writer(out);
  std::unique_ptr<Bytef[]> input = pieceBuffer();
  std::unique_ptr<Bytef[]> output = pieceBuffer();
  if (!input || !output) return BodyResult::SourceFailed;
  z_stream z{};
  bool compressing = deflateInit(&z, Z_DEFAULT_COMPRESSION) == Z_OK;
  std::uint8_t header[DEFLATE_HEADER_SIZE];
  writeHeader(header, 0, filesize, 0);
  writer.write(header, sizeof header);
  std::uint64_t compressed = 0;
  std::uint32_t bytes = 0;
  while (compressing && bytes < filesize) {
    const std::uint32_t want = std::min(PIECE_BYTES, filesize - bytes);
    if (!readPiece(in, input.get(), want, bytes, filesize)) {
      deflateEnd(&z);
      return BodyResult::SourceFailed;
    }
    z.next_in = input.get();
    z.avail_in = want;
    const int flush = bytes == filesize ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = output.get();
      z.avail_out = PIECE_BYTES;
      if (deflate(&z, flush) == Z_STREAM_ERROR) compressing = false;
      const std::uint32_t produced = PIECE_BYTES - z.avail_out;
      compressed += produced;
      writer.write(output.get(), produced);
    } while (compressing && z.avail_out == 0);
    if (compressed + 13 >= filesize) compressing = false;
  }
  deflateEnd(&z);
  if (compressing) {
    const std::uint8_t zero = 0;
    writer.write(&zero, 1);
    writeHeader(header, 0, filesize, static_cast<std::uint32_t>(compressed));
    if (writer.ok() && !out.Seek(0, 0)) writer.fail();
    writer.write(header, sizeof header);
    return writer.ok() ? BodyResult::Written : BodyResult::WriteFailed;
  }
  // Stored after all: the temporary is emptied and filled again from the source.
  if (writer.ok()) {
    char name[FILE_NAME_SIZE];
    std::snprintf(name, sizeof name, "%s", out.GetFileName());
    out.Close();
    if (!out.Open(name, FILE_WRITE)) writer.fail();
  }
  return storeInPieces(in, filesize, input.get(), writer);
}

// Unpacks a block (whose header was checked) from the source into the target a piece at a
// time, with the outcome uncompress would give on the whole block: the stream must end
// within dataSize bytes having made exactly uncompressedSize bytes.
BodyResult inflateInPieces(CBaseFile& in, std::uint32_t filesize, const SDeflateHeader& header,
                           const char* sourceName, CBaseFile& out) {
  PieceWriter writer(out);
  std::unique_ptr<Bytef[]> input = pieceBuffer();
  std::unique_ptr<Bytef[]> output = pieceBuffer();
  std::uint32_t bytes = DEFLATE_HEADER_SIZE;
  bool inflated = input && output;
  if (inflated && (header.flags & DEFLATE_STORED)) {
    for (std::uint32_t copied = 0; copied < header.uncompressedSize;) {
      const std::uint32_t want = std::min(PIECE_BYTES, header.uncompressedSize - copied);
      if (!readPiece(in, input.get(), want, bytes, filesize)) return BodyResult::SourceFailed;
      writer.write(input.get(), want);
      copied += want;
    }
  } else if (inflated) {
    z_stream z{};
    const bool started = inflateInit(&z) == Z_OK;
    inflated = started;
    std::uint32_t inputLeft = header.dataSize;
    std::uint64_t produced = 0;
    int rc = Z_OK;
    while (inflated) {
      if (z.avail_in == 0 && inputLeft > 0) {
        const std::uint32_t want = std::min(PIECE_BYTES, inputLeft);
        if (!readPiece(in, input.get(), want, bytes, filesize)) {
          inflateEnd(&z);
          return BodyResult::SourceFailed;
        }
        inputLeft -= want;
        z.next_in = input.get();
        z.avail_in = want;
      }
      const auto room = static_cast<uInt>(std::min<std::uint64_t>(PIECE_BYTES, header.uncompressedSize - produced));
      z.next_out = output.get();
      z.avail_out = room;
      rc = inflate(&z, Z_NO_FLUSH);
      const std::uint32_t made = room - z.avail_out;
      produced += made;
      writer.write(output.get(), made);
      if (rc == Z_STREAM_END) break;
      // No progress with input still to come only means the piece was used up.
      const bool refill = rc == Z_BUF_ERROR && z.avail_in == 0 && inputLeft > 0;
      if (rc != Z_OK && !refill) inflated = false;
    }
    if (started) inflateEnd(&z);
    inflated = inflated && rc == Z_STREAM_END && produced == header.uncompressedSize;
  }
  if (!inflated) {
    ASSERTMSG(0, concatStrings("Inflate failed on ", sourceName));
    return BodyResult::SourceFailed;
  }
  return writer.ok() ? BodyResult::Written : BodyResult::WriteFailed;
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
  const char* target = dstFilename ? dstFilename : pSrcFilename;
  const std::uint32_t filesize = in.GetSize();
  if (filesize > PIECE_BYTES) {
    // The source is closed before the result is moved over it.
    return replaceFileWith(target, [&in, filesize](CBaseFile& out) {
      const BodyResult result = deflateInPieces(in, filesize, out);
      in.Close();
      return result;
    });
  }
  std::unique_ptr<std::uint8_t[]> source;
  std::uint32_t size = 0;
  bool read = readWholeFile(in, source, &size);
  in.Close();
  if (!read) return false;

  std::uint32_t destBytes = size + 13;
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size) + 13]);
  if (!block || !deflateBuffer(source.get(), block.get(), size, &destBytes)) return false;
  return replaceFileWith(target, bytesBody(block.get(), destBytes));
}

bool inflateFile(const char* pSrcFilename, const char* dstFilename) {
  if (!pSrcFilename) return false;
  CBaseFile in;
  if (!in.Open(pSrcFilename, FILE_READ)) return false;
  const std::uint32_t filesize = in.GetSize();
  std::uint8_t head[DEFLATE_HEADER_SIZE] = {};
  std::uint32_t bytes = 0;
  // Read even when the file is empty: the first read is what offers it to a pack build.
  in.Read(head, std::min<std::uint32_t>(filesize, DEFLATE_HEADER_SIZE), &bytes);
  if (bytes != std::min<std::uint32_t>(filesize, DEFLATE_HEADER_SIZE)) {
    ASSERT(bytes == filesize);
    return false;
  }

  SDeflateHeader header;
  std::uint32_t uncompressedSize = 0;
  if (!headerFitsBlock(head, filesize, &header) || !getInflatedSize(head, &uncompressedSize)) {
    ASSERTMSG(0, concatStrings("Failed to inflate ", pSrcFilename, ". Bad header."));
    return false;
  }
  // The source is closed before the result is moved over it.
  return replaceFileWith(dstFilename ? dstFilename : pSrcFilename, [&](CBaseFile& out) {
    const BodyResult result = inflateInPieces(in, filesize, header, pSrcFilename, out);
    in.Close();
    return result;
  });
}
