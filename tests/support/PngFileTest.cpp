// The picture tests' PNG writer: a file any PNG reader takes (signature, chunks whose CRCs
// hold, the header's size and kind, the rows inflated back to the same pixels), and no file
// claimed written where none is.
#include "support/PngFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace png_file_test {

using testing_support::Rgb;
using testing_support::ScratchDir;
using testing_support::TgaPixels;
using testing_support::writePng;

std::uint32_t bigEndian(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The file's chunks by type (IDAT joined), each chunk's CRC checked on the way.
std::map<std::string, std::string> chunks(const std::string& file) {
  std::map<std::string, std::string> out;
  std::size_t at = 8;
  while (at + 12 <= file.size()) {
    const std::uint32_t length = bigEndian(file, at);
    if (at + 12 + length > file.size()) break;
    const std::string type = file.substr(at + 4, 4);
    const std::string typeAndData = file.substr(at + 4, 4 + length);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(typeAndData.data()), static_cast<uInt>(typeAndData.size()));
    EXPECT_EQ(bigEndian(file, at + 8 + length), static_cast<std::uint32_t>(crc)) << "CRC of " << type;
    out[type] += typeAndData.substr(4);
    at += 12 + length;
  }
  EXPECT_EQ(at, file.size()) << "bytes after the last whole chunk";
  return out;
}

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

  const std::string file = dir.readFile("p.png");
  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::map<std::string, std::string> c = chunks(file);
  ASSERT_EQ(c.count("IHDR"), 1u);
  ASSERT_EQ(c.count("IEND"), 1u);
  const std::string& header = c["IHDR"];
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(bigEndian(header, 0), 5u);
  EXPECT_EQ(bigEndian(header, 4), 3u);
  EXPECT_EQ(header.substr(8), std::string("\x08\x02\x00\x00\x00", 5)) << "8-bit RGB, not interlaced";

  std::vector<unsigned char> rows(3 * (1 + 5 * 3));
  uLongf size = rows.size();
  ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(c["IDAT"].data()),
                       static_cast<uLong>(c["IDAT"].size())),
            Z_OK);
  ASSERT_EQ(size, rows.size());
  for (int y = 0; y < 3; ++y) {
    const unsigned char* row = &rows[static_cast<std::size_t>(y) * 16];
    EXPECT_EQ(row[0], 0) << "row " << y << " is filtered";
    for (int x = 0; x < 5; ++x) {
      const Rgb& p = picture.at(x, y);
      EXPECT_EQ(row[1 + 3 * x], p.r) << x << ", " << y;
      EXPECT_EQ(row[2 + 3 * x], p.g) << x << ", " << y;
      EXPECT_EQ(row[3 + 3 * x], p.b) << x << ", " << y;
    }
  }
}

TEST(PngFileTest, NothingToWriteOrNowhereToWriteItIsAFailure) {
  ScratchDir dir;
  EXPECT_FALSE(writePng(dir.path() + "/empty.png", TgaPixels{}));
  EXPECT_FALSE(dir.exists("empty.png"));
  TgaPixels one;
  one.width = one.height = 1;
  one.pixels.push_back(Rgb{1, 2, 3});
  EXPECT_FALSE(writePng(dir.path() + "/no/such/folder/p.png", one));
}

}  // namespace png_file_test
