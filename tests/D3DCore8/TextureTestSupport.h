#pragma once
// Helpers of the texture tests: TGA files made in memory, the committed fixtures, and the
// independent Python oracle (Pillow and numpy) when it is installed.
#include "support/FileContents.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace texture_test {

// An uncompressed TGA of 4-byte pixels (blue, green, red, alpha; top row first) written
// at `depth` bits, rows in file order bottom first unless topFirst.
inline std::string tgaFile(std::uint32_t w, std::uint32_t h, std::uint32_t depth, bool topFirst,
                           const std::vector<std::uint8_t>& bgra) {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = static_cast<char>(w & 0xFF);
  file[13] = static_cast<char>(w >> 8);
  file[14] = static_cast<char>(h & 0xFF);
  file[15] = static_cast<char>(h >> 8);
  file[16] = static_cast<char>(depth);
  file[17] = static_cast<char>((depth == 32 ? 8 : 0) | (topFirst ? 0x20 : 0));
  for (std::uint32_t i = 0; i < h; ++i) {
    const std::uint32_t row = topFirst ? i : h - 1 - i;
    for (std::uint32_t x = 0; x < w; ++x)
      file.append(reinterpret_cast<const char*>(&bgra[(static_cast<std::size_t>(row) * w + x) * 4]), depth / 8);
  }
  return file;
}

// The 18-byte header of an uncompressed colour-mapped TGA: a map of `entries` 24-bit
// colours and 8-bit indices, both appended by the caller.
inline std::string colourMappedHeader(std::uint32_t entries, std::uint32_t w, std::uint32_t h, bool topFirst = false) {
  std::string file(18, '\0');
  file[1] = 1;
  file[2] = 1;
  file[5] = static_cast<char>(entries & 0xFF);
  file[6] = static_cast<char>(entries >> 8);
  file[7] = 24;
  file[12] = static_cast<char>(w & 0xFF);
  file[13] = static_cast<char>(w >> 8);
  file[14] = static_cast<char>(h & 0xFF);
  file[15] = static_cast<char>(h >> 8);
  file[16] = 8;
  file[17] = static_cast<char>(topFirst ? 0x20 : 0);
  return file;
}

// A w x h image whose pixels differ from each other and from their neighbours.
inline std::vector<std::uint8_t> pattern(std::uint32_t w, std::uint32_t h, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  std::uint32_t state = seed * 2654435761u + 12345u;
  for (auto& p : pixels) {
    state = state * 1664525u + 1013904223u;
    p = static_cast<std::uint8_t>(state >> 24);
  }
  return pixels;
}

inline std::string readBinary(const std::string& path) { return testing_support::fileContents(path); }

inline std::string fixture(const std::string& name) { return std::string(QUARNEL_TEXTURE_FIXTURES) + "/" + name; }

// Runs the oracle script with the given arguments; true on exit status 0. Only call it
// when hasOracle().
inline bool hasOracle() {
#ifdef QUARNEL_PIL_PYTHON
  return true;
#else
  return false;
#endif
}

inline bool runOracle(const std::string& arguments) {
#ifdef QUARNEL_PIL_PYTHON
  const std::string command = std::string("\"") + QUARNEL_PIL_PYTHON + "\" \"" + QUARNEL_TEXTURE_ORACLE + "\" " + arguments;
  return std::system(command.c_str()) == 0;
#else
  (void)arguments;
  return false;
#endif
}

}  // namespace texture_test
