// The picture tests' PNG writer: the pixels read back by the PNG library's reader as they
// were written, and no file claimed written where none is.
#include "support/PngFile.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace png_file_test {

using testing_support::Rgb;
using testing_support::ScratchDir;
using testing_support::TgaPixels;
using testing_support::writePng;

// The file read back by the PNG library's own reader, as 8-bit RGB.
std::vector<unsigned char> readBack(const std::string& path, png_uint_32* width, png_uint_32* height) {
  // Zeroed because libpng requires the opaque pointer to be null before a read begins.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<unsigned char> rgb;
  if (png_image_begin_read_from_file(&image, path.c_str())) {
    // Set after the header is read, which fills in the file's own format, and before the size is
    // computed, which depends on it.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    // A failed decode gives an empty result, so the caller's size check catches it.
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  }
  *width = image.width;
  *height = image.height;
  png_image_free(&image);
  return rgb;
}

// Width and height differ so that swapping them would show, and each channel has its own formula,
// so exchanged channels show too. All values fit a byte: blue is lowest at x 4, y 2, with 255 -
// 160 - 2 = 93.
TEST(PngFileTest, PixelsReadBackFromTheFileAsWritten) {
  ScratchDir dir;
  TgaPixels picture;
  picture.width = 5;
  picture.height = 3;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      picture.pixels.push_back(Rgb{static_cast<std::uint8_t>(50 * x), static_cast<std::uint8_t>(100 + y),
                                   static_cast<std::uint8_t>(255 - 40 * x - y)});
  ASSERT_TRUE(writePng(dir.path() + "/p.png", picture));

  png_uint_32 width = 0, height = 0;
  const std::vector<unsigned char> rgb = readBack(dir.path() + "/p.png", &width, &height);
  // Stops the test before the loop would index a short buffer; the full picture is 45 bytes.
  ASSERT_EQ(rgb.size(), 5u * 3u * 3u);
  EXPECT_EQ(width, 5u);
  EXPECT_EQ(height, 3u);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      // Three bytes a pixel, row by row: pixel (4, 2) starts at (2 * 5 + 4) * 3 = 42, the last
      // three of the 45.
      const unsigned char* got = &rgb[static_cast<std::size_t>(y * 5 + x) * 3];
      const Rgb& p = picture.at(x, y);
      EXPECT_EQ(got[0], p.r) << x << ", " << y;
      EXPECT_EQ(got[1], p.g) << x << ", " << y;
      EXPECT_EQ(got[2], p.b) << x << ", " << y;
    }
}

TEST(PngFileTest, NothingToWriteOrNowhereToWriteItIsAFailure) {
  ScratchDir dir;
  EXPECT_FALSE(writePng(dir.path() + "/empty.png", TgaPixels{}));
  EXPECT_FALSE(dir.exists("empty.png"));
  // This picture has its one pixel, so the missing folder is what makes the write fail.
  TgaPixels one;
  one.width = one.height = 1;
  one.pixels.push_back(Rgb{1, 2, 3});
  EXPECT_FALSE(writePng(dir.path() + "/no/such/folder/p.png", one));
}

}  // namespace png_file_test
