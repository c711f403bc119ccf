#include "support/TgaPixels.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace testing_support {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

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
