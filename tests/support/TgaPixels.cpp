#include "support/TgaPixels.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

namespace testing_support {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Blocks of pictures no longer held. A picture test reads hundreds of full-screen pictures;
// under the sanitizers each fresh block of megabytes is new memory whose every page faults
// on its first touch (most of such a test's time), where a block used before costs nothing.
constexpr std::size_t KEPT_BLOCKS = 4;
constexpr std::size_t SMALLEST_KEPT = 64 * 1024;

std::vector<std::vector<Rgb>>& spareBlocks() {
  static std::vector<std::vector<Rgb>> blocks;
  return blocks;
}

std::vector<Rgb> blockFor(std::size_t pixels) {
  std::vector<std::vector<Rgb>>& spare = spareBlocks();
  for (std::size_t i = 0; i < spare.size(); ++i)
    if (spare[i].capacity() >= pixels) {
      std::vector<Rgb> block = std::move(spare[i]);
      spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(i));
      return block;
    }
  return {};
}

}  // namespace

TgaPixels::~TgaPixels() {
  std::vector<std::vector<Rgb>>& spare = spareBlocks();
  if (pixels.capacity() < SMALLEST_KEPT || spare.size() >= KEPT_BLOCKS) return;
  pixels.clear();
  spare.push_back(std::move(pixels));
}

// Read a row at a time: a picture test reads hundreds of full-screen pictures, and under the
// sanitizers every large block is fresh memory whose first touch is a page fault, so the
// reader holds one row of the file and the pixels, never the whole file beside them.
TgaPixels readTga(const std::string& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return {};
  unsigned char header[18];
  if (std::fread(header, 1, sizeof header, file.get()) != sizeof header || header[2] != 2) return {};
  const int w = header[12] | header[13] << 8, h = header[14] | header[15] << 8, bpp = header[16] / 8;
  const bool topFirst = (header[17] & 0x20) != 0;
  if ((bpp != 3 && bpp != 4) || w == 0 || h == 0) return {};
  if (header[0] != 0 && std::fseek(file.get(), header[0], SEEK_CUR) != 0) return {};

  TgaPixels out;
  out.pixels = blockFor(static_cast<std::size_t>(w) * h);
  out.pixels.resize(static_cast<std::size_t>(w) * h);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * bpp);
  for (int y = 0; y < h; ++y) {
    if (std::fread(row.data(), 1, row.size(), file.get()) != row.size()) return {};
    Rgb* to = &out.pixels[static_cast<std::size_t>(topFirst ? y : h - 1 - y) * w];
    for (int x = 0; x < w; ++x) {
      const unsigned char* from = &row[static_cast<std::size_t>(x) * bpp];
      to[x] = Rgb{from[2], from[1], from[0]};
    }
  }
  out.width = w;
  out.height = h;
  return out;
}

}  // namespace testing_support
