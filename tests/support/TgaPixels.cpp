#include "support/TgaPixels.h"

#include <cstdint>

#include "support/FileContents.h"

namespace testing_support {

TgaPixels readTga(const std::string& path) {
  const std::string file = fileContents(path);
  TgaPixels out;
  if (file.size() < 18 || file[2] != 2) return out;
  const auto byte = [&file](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(file[i])); };
  const int w = byte(12) | byte(13) << 8, h = byte(14) | byte(15) << 8, bpp = byte(16) / 8;
  const bool topFirst = (byte(17) & 0x20) != 0;
  const std::size_t start = 18 + static_cast<std::size_t>(byte(0));
  if ((bpp != 3 && bpp != 4) || file.size() < start + static_cast<std::size_t>(w) * h * bpp) return out;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const int row = topFirst ? y : h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const std::size_t at = start + (static_cast<std::size_t>(row) * w + x) * bpp;
      out.pixels[static_cast<std::size_t>(y) * w + x] = Rgb{byte(at + 2), byte(at + 1), byte(at)};
    }
  }
  return out;
}

}  // namespace testing_support
