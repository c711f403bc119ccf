// The picture tests' TGA reader: both row orders, both pixel sizes, an ID field skipped, and
// anything short or of another kind read as no picture (never a half-filled one).
#include "support/TgaPixels.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ScratchDir.h"

namespace tga_pixels_test {

using testing_support::readTga;
using testing_support::ScratchDir;
using testing_support::TgaPixels;

// A 3 x 2 picture whose pixel (x, y), counted from the top, is (10x + y, 100 + x, 200 + y);
// the file stores blue, green, red (and alpha), rows in the order given.
std::string tga(int bitsAPixel, bool topFirst, const std::string& id = "") {
  std::string file(18, '\0');
  file[0] = static_cast<char>(id.size());
  file[2] = 2;
  file[12] = 3;
  file[14] = 2;
  file[16] = static_cast<char>(bitsAPixel);
  file[17] = static_cast<char>(topFirst ? 0x20 : 0);
  file += id;
  for (int row = 0; row < 2; ++row) {
    const int y = topFirst ? row : 1 - row;
    for (int x = 0; x < 3; ++x) {
      file += static_cast<char>(200 + y);
      file += static_cast<char>(100 + x);
      file += static_cast<char>(10 * x + y);
      if (bitsAPixel == 32) file += '\xff';
    }
  }
  return file;
}

TEST(TgaPixelsTest, EveryLayoutReadsTopRowFirst) {
  ScratchDir dir;
  const struct {
    const char* name;
    std::string file;
  } cases[] = {{"24 bits, bottom first", tga(24, false)},
               {"32 bits, bottom first", tga(32, false)},
               {"24 bits, top first", tga(24, true)},
               {"32 bits, top first, ID field", tga(32, true, "shot")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.writeFile("p.tga", c.file);
    const TgaPixels p = readTga(dir.path() + "/p.tga");
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(p.at(x, y).r, 10 * x + y) << x << ", " << y;
        EXPECT_EQ(p.at(x, y).g, 100 + x) << x << ", " << y;
        EXPECT_EQ(p.at(x, y).b, 200 + y) << x << ", " << y;
      }
  }
}

TEST(TgaPixelsTest, ShortOrForeignFilesAreNoPicture) {
  ScratchDir dir;
  std::string compressed = tga(24, false);
  compressed[2] = 10;
  std::string sixteenBits = tga(24, false);
  sixteenBits[16] = 16;
  const std::string whole = tga(32, false, "id");
  const struct {
    const char* name;
    std::string file;
  } cases[] = {{"empty", ""},
               {"header cut", whole.substr(0, 10)},
               {"last pixel cut", whole.substr(0, whole.size() - 1)},
               {"ID field longer than the file", whole.substr(0, 19)},
               {"run-length compressed", compressed},
               {"16 bits a pixel", sixteenBits}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.writeFile("p.tga", c.file);
    const TgaPixels p = readTga(dir.path() + "/p.tga");
    EXPECT_FALSE(p.ok());
    EXPECT_TRUE(p.pixels.empty());
  }
  EXPECT_FALSE(readTga(dir.path() + "/missing.tga").ok());
}

}  // namespace tga_pixels_test
