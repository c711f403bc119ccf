#pragma once
// Self-describing compressed blocks over zlib: a 12-byte little-endian header followed by
// a zlib stream (plus one zero byte), or by the source bytes as they are when compression
// would not save at least 14 bytes.
#include <cstdint>

struct SDeflateHeader {
  std::uint16_t magic;  // DEFLATE_MAGIC
  std::uint8_t flags;   // DEFLATE_STORED: the data are the source bytes
  std::uint8_t zero;
  std::uint32_t uncompressedSize;
  std::uint32_t dataSize;  // bytes that follow the header (the zlib stream or the stored bytes)
};
static_assert(sizeof(SDeflateHeader) == 12, "SDeflateHeader is a 12-byte record of the file format");

constexpr std::uint16_t DEFLATE_MAGIC = 0xDEF1;
constexpr std::uint8_t DEFLATE_STORED = 0x01;
constexpr std::uint32_t DEFLATE_HEADER_SIZE = sizeof(SDeflateHeader);

// The header's uncompressedSize; false when the block does not start with the magic.
// The block must hold at least DEFLATE_HEADER_SIZE bytes.
bool getInflatedSize(const void* pCompressedData, std::uint32_t* size);
// Packs sourceBytes bytes into pDestBuffer, which must hold sourceBytes + 12 bytes
// (*destBytes on entry); *destBytes is the block's length on return.
bool deflateBuffer(const void* pSourceBuffer, void* pDestBuffer, std::uint32_t sourceBytes, std::uint32_t* destBytes);
// Unpacks a block of sourceBytes bytes; *destBytes is the room on entry and the length on return.
bool inflateBuffer(const void* pSourceBuffer, void* pDestBuffer, std::uint32_t sourceBytes, std::uint32_t* destBytes);
// Packs or unpacks a whole file into dstFilename (null: the source file itself). The target
// is replaced only when the whole result was written; the source is never damaged.
bool deflateFile(const char* pSrcFilename, const char* dstFilename);
bool inflateFile(const char* pSrcFilename, const char* dstFilename);
