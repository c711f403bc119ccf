/*
 * Builds the whole PNG in memory, then writes it in one go. The rows are packed as one zlib
 * stream, which putChunk wraps between the header and end chunks; a picture that is not ok or
 * fails to pack returns before the file is opened.
 */
#include "PngFile.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace valley_watch {

namespace {

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Most significant byte first, as PNG wants: 258 goes out as 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Length, type, data and the CRC over type and data.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  putU32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is out, because the CRC leaves the length out.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + data.size()));
  putU32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

bool writePng(const std::string& path, const testing_support::TgaPixels& picture) {
  if (!picture.ok()) return false;
  const std::size_t w = static_cast<std::size_t>(picture.width), h = static_cast<std::size_t>(picture.height);
  // Each row: filter type 0 (none), then its RGB bytes.
  std::vector<std::uint8_t> rows;
  rows.reserve(h * (1 + 3 * w));
  for (std::size_t y = 0; y < h; ++y) {
    rows.push_back(0);
    for (std::size_t x = 0; x < w; ++x) {
      const testing_support::Rgb& p = picture.pixels[y * w + x];
      rows.insert(rows.end(), {p.r, p.g, p.b});
    }
  }
  // The worst-case size going in; compress2 overwrites it with the size used, and the resize cuts
  // the unused tail.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 6) != Z_OK) return false;
  packed.resize(packedSize);

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  putU32(header, static_cast<std::uint32_t>(w));
  putU32(header, static_cast<std::uint32_t>(h));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filtered rows, no interlace
  putChunk(file, "IHDR", header);
  putChunk(file, "IDAT", packed);
  putChunk(file, "IEND", {});

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose comes first so the file is closed even after a short write, and its result counts
  // because buffered bytes may only fail then.
  return std::fclose(f) == 0 && written;
}

}  // namespace valley_watch
