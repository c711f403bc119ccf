#pragma once
// The pixels of an uncompressed 24- or 32-bit TGA (as the screenshots are written), top row
// first, for tests that look at what was drawn.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A byte a channel: a 1920 x 1080 picture is 6 MB rather than 24.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct TgaPixels {
  TgaPixels() = default;
  TgaPixels(const TgaPixels&) = default;
  TgaPixels(TgaPixels&&) = default;
  TgaPixels& operator=(const TgaPixels&) = default;
  TgaPixels& operator=(TgaPixels&&) = default;
  // Keeps a large picture's block for the next readTga (see TgaPixels.cpp).
  ~TgaPixels();

  int width = 0, height = 0;
  std::vector<Rgb> pixels;  // width x height, top row first
  bool ok() const { return width > 0 && height > 0; }
  const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Empty (not ok) when the file is not such a TGA.
TgaPixels readTga(const std::string& path);

}  // namespace testing_support
