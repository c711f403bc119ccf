// The TGA reader and writer: files written by Pillow and ImageMagick load to Pillow's
// pixels, saved files read back in Pillow, and every header or length that cannot be
// read is refused before anything is allocated.
#include "D3DCore8/TGAFile.h"
#include "TextureTestSupport.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tga_file_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Holds the outcome of one load. A refused file leaves depth at 0 and rgba empty. The depth is the
// one LoadTGA returns, so a 24-bit file says 24 although its pixels are held here as four bytes
// each.
struct Loaded {
  std::uint32_t depth = 0, w = 0, h = 0;
  std::vector<std::uint8_t> rgba;  // converted to Pillow's order for comparison
};

// Loads a file and flattens either memory layout into RGBA, so that one comparison serves
// palettised and true-colour files. Without pixel memory it returns early, with rgba empty and the
// sizes as LoadTGA left them.
Loaded loadAsRGBA(const std::string& path, bool forceOpaque = false) {
  Loaded out;
  std::uint8_t* memory = nullptr;
  PALETTEENTRY palette[256];
  out.depth = LoadTGA(path.c_str(), false, &memory, nullptr, &out.w, &out.h, palette, forceOpaque);
  if (memory == nullptr) return out;
  const std::size_t count = static_cast<std::size_t>(out.w) * out.h;
  for (std::size_t i = 0; i < count; ++i) {
    if (out.depth == 8) {
      // At depth 8 each pixel is one byte, an index into the palette, and peFlags carries the
      // entry's alpha.
      const PALETTEENTRY& e = palette[memory[i]];
      out.rgba.insert(out.rgba.end(), {e.peRed, e.peGreen, e.peBlue, e.peFlags});
    } else {
      // The step is four bytes for 24-bit files too, because the reader widens them. Pixel 2
      // starts at byte 8 and is stored blue, green, red, alpha, hence the swapped indices below.
      const std::uint8_t* p = memory + i * 4;
      out.rgba.insert(out.rgba.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  // The pixel memory belongs to the caller once LoadTGA returns and is given back with free, not
  // delete.
  std::free(memory);
  return out;
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

}  // namespace

// Each fixture is a .tga with a .rgba of the expected pixels beside it. The width of 13 matters at
// 24 bits: a row is 39 bytes, so a reader that padded rows to four bytes would drift from the
// second row on.
TEST(TGAFile, FilesOfOtherWritersLoadToPillowsPixels) {
  ScratchDir dir;
  struct Case {
    const char* name;
    std::uint32_t depth, w, h;
  } cases[] = {
      {"pil_rgba_bottom", 32, 13, 7}, {"pil_rgba_top", 32, 13, 7}, {"pil_rgb_bottom", 24, 13, 7},
      {"pil_rgba_id", 32, 13, 7},     {"pil_p8_bottom", 8, 32, 8}, {"pil_p8_top", 8, 32, 8},
      {"im_rgba_bottom", 32, 13, 7},  {"im_rgba_top", 32, 13, 7},  {"im_rgb_bottom", 24, 13, 7},
      {"im_p8_bottom", 8, 32, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each file, so that the count of 0 below speaks for this file alone.
    AssertCapture asserts;
    const std::string base = texture_test::fixture(std::string("tga/") + c.name);
    const Loaded got = loadAsRGBA(base + ".tga");
    EXPECT_EQ(got.depth, c.depth);
    EXPECT_EQ(got.w, c.w);
    EXPECT_EQ(got.h, c.h);
    EXPECT_EQ(got.rgba, bytesOf(texture_test::readBinary(base + ".rgba")));
    EXPECT_EQ(asserts.count(), 0u);
  }
}

TEST(TGAFile, ForceOpaqueReplacesOnlyAlpha) {
  ScratchDir dir;
  const std::string base = texture_test::fixture("tga/pil_rgba_bottom");
  const Loaded plain = loadAsRGBA(base + ".tga");
  const Loaded opaque = loadAsRGBA(base + ".tga", true);
  ASSERT_EQ(plain.rgba.size(), opaque.rgba.size());
  // Guards against an empty proof: if the fixture were opaque already, the loop would pass even
  // with forceOpaque doing nothing.
  bool someAlphaWasNot255 = false;
  for (std::size_t i = 0; i < plain.rgba.size(); ++i) {
    if (i % 4 == 3) {
      EXPECT_EQ(opaque.rgba[i], 255);
      someAlphaWasNot255 |= plain.rgba[i] != 255;
    } else {
      EXPECT_EQ(opaque.rgba[i], plain.rgba[i]);
    }
  }
  EXPECT_TRUE(someAlphaWasNot255);
}

TEST(TGAFile, SavedImagesReadBackInPillowAndInTheReader) {
  ScratchDir dir;
  const std::uint32_t w = 9, h = 5;
  const std::vector<std::uint8_t> pixels = texture_test::pattern(w, h);
  // Both saves take the same four-byte pixels; at 24 bits the writer drops the alpha.
  ASSERT_EQ(SaveTGA("saved32.tga", pixels.data(), w, h, 32), 0);
  ASSERT_EQ(SaveTGA("saved24.tga", pixels.data(), w, h, 24), 0);
  // An 18-byte header and bare pixels, with no footer or row padding: 18 + 9 * 5 * 4 = 198 bytes
  // here and 18 + 9 * 5 * 3 = 153 for the 24-bit file.
  EXPECT_EQ(texture_test::readBinary("saved32.tga").size(), 18u + w * h * 4);
  EXPECT_EQ(texture_test::readBinary("saved24.tga").size(), 18u + w * h * 3);

  std::vector<std::uint8_t> rgba32, rgba24;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    rgba32.insert(rgba32.end(), {pixels[i + 2], pixels[i + 1], pixels[i], pixels[i + 3]});
    // The 24-bit file holds no alpha, so both readers must supply 255.
    rgba24.insert(rgba24.end(), {pixels[i + 2], pixels[i + 1], pixels[i], 255});
  }
  EXPECT_EQ(loadAsRGBA("saved32.tga").rgba, rgba32);
  EXPECT_EQ(loadAsRGBA("saved24.tga").rgba, rgba24);

  // The skip comes after the checks with our own reader, so those still run on a machine without
  // Pillow.
  if (!texture_test::hasOracle()) GTEST_SKIP() << "no Python with Pillow: the independent reader did not run";
  ASSERT_TRUE(texture_test::runOracle("decode saved32.tga saved32.rgba"));
  ASSERT_TRUE(texture_test::runOracle("decode saved24.tga saved24.rgba"));
  EXPECT_EQ(bytesOf(texture_test::readBinary("saved32.rgba")), rgba32);
  EXPECT_EQ(bytesOf(texture_test::readBinary("saved24.rgba")), rgba24);
}

TEST(TGAFile, SaveCreatesTheFilesOwnFolderOnly) {
  ScratchDir dir;
  const std::vector<std::uint8_t> pixels = texture_test::pattern(4, 4);
  // Makes the textures folder exist, which leaves only mipmaps for SaveTGA to create.
  dir.writeFile("textures/keep.txt", "");
  EXPECT_EQ(SaveTGA("textures\\mipmaps\\a_g02.tga", pixels.data(), 4, 4, 32), 0);
  EXPECT_TRUE(dir.exists("textures/mipmaps/a_g02.tga"));

  AssertCapture asserts;
  // Here two folders are missing. Only the last one may be created, so the save must fail and
  // leave nothing behind.
  EXPECT_NE(SaveTGA("nowhere\\mipmaps\\a_g02.tga", pixels.data(), 4, 4, 32), 0);
  EXPECT_TRUE(asserts.sawMessage("Failed to write file <nowhere\\mipmaps\\a_g02.tga> File Read Only?"));
  EXPECT_FALSE(dir.exists("nowhere"));
}

TEST(TGAFile, BadHeadersAndShortFilesAreRefusedBeforeAllocating) {
  ScratchDir dir;
  // The valid file that the cases damage: 18 header bytes and 4 * 3 * 4 = 48 pixel bytes, 66 in
  // all.
  const std::string good = texture_test::tgaFile(4, 3, 32, false, texture_test::pattern(4, 3));
  // Returns a copy of the good file with one byte replaced, so the cases don't affect each other.
  // The offsets are those of the TGA header: 0 ID length, 2 image type, 12 width, 14 height, 16
  // bit depth, 17 descriptor.
  auto with = [&](int offset, std::uint8_t value) {
    std::string file = good;
    file[offset] = static_cast<char>(value);
    return file;
  };
  // A header that asks for 65535 x 65535 x 4 bytes: refused for its length, not allocated.
  std::string huge = with(12, 0xFF);
  // Width and height are little-endian 16-bit fields, so all four bytes must be 0xFF. The product,
  // about 17 billion bytes, does not fit in 32 bits.
  huge[13] = huge[14] = huge[15] = static_cast<char>(0xFF);
  // Type 1 at 8 bits passes the type and depth checks, so the length check is the one that refuses
  // it: the palette alone needs 768 bytes after the header.
  std::string colourMapped = with(2, 1);
  colourMapped[1] = 1;
  colourMapped[16] = 8;
  struct Case {
    const char* what;
    std::string file;
    const char* expression;
    const char* text;
  } cases[] = {
      {"run-length type", with(2, 10), "TGAHeader.ImageType == 1 || TGAHeader.ImageType == 2", "Non-supported TGA format"},
      {"type 3", with(2, 3), "TGAHeader.ImageType == 1 || TGAHeader.ImageType == 2", "Non-supported TGA format"},
      {"16-bit true colour", with(16, 16), "TGAHeader.BitDepth == 24 || TGAHeader.BitDepth == 32",
       "True-colour TGA is not 24 or 32 bits deep"},
      {"colour-mapped at 32 bits", with(2, 1), "TGAHeader.BitDepth == 8",
       "Colour-mapped TGA is not 8 bits deep"},
      {"interleaved", with(17, 0x48), "TGAHeader.Interleave == 0", "Interleaved TGA rows are not supported"},
      {"zero width", with(12, 0), "TGAHeader.Width != 0 && TGAHeader.Height != 0", "TGA image has no pixels"},
      {"zero height", with(14, 0), "TGAHeader.Width != 0 && TGAHeader.Height != 0", "TGA image has no pixels"},
      {"one byte short", good.substr(0, good.size() - 1), "FileSize >= PixelOffset + PixelBytes",
       "TGA file is shorter than its header says"},
      {"huge", huge, "FileSize >= PixelOffset + PixelBytes", "TGA file is shorter than its header says"},
      {"ID longer than the file", with(0, 200), "FileSize >= PixelOffset + PixelBytes",
       "TGA file is shorter than its header says"},
      {"palette cut", colourMapped.substr(0, 18 + 500), "FileSize >= PixelOffset + PixelBytes",
       "TGA file is shorter than its header says"},
      {"header cut", good.substr(0, 10), "BytesRead == sizeof(tgaheader)", "TGA file is shorter than its header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("bad.tga", c.file);
    AssertCapture asserts;
    // The outputs start with junk values, so the checks below prove that a refused load clears
    // them itself.
    std::uint8_t* memory = reinterpret_cast<std::uint8_t*>(1);
    std::uint32_t w = 99, h = 99;
    EXPECT_EQ(LoadTGA("bad.tga", false, &memory, nullptr, &w, &h, nullptr, false), 0u);
    EXPECT_EQ(memory, nullptr);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
    EXPECT_TRUE(asserts.sawExpression(c.expression));
    EXPECT_TRUE(asserts.sawMessage(std::string(c.text) + "\nbad.tga"));
  }
}

TEST(TGAFile, AColourMapOfFewerEntriesStillTakes768Bytes) {
  ScratchDir dir;
  // Colour map announced as 16 entries; the reader takes 256 and the indices after them.
  std::string file = texture_test::colourMappedHeader(16, 2, 1);
  // Entries are stored blue, green, red: entry 250 is written as 250, 5, 7.
  for (int i = 0; i < 256; ++i) file += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(7)};
  // Two pixels, indices 5 and 250, the second beyond the 16 announced entries. A reader that
  // skipped only 16 * 3 = 48 bytes would take its pixels from entry 16 and get 16 and 239.
  file += {'\x05', '\xFA'};
  dir.writeFile("few.tga", file);
  std::uint8_t* memory = nullptr;
  PALETTEENTRY palette[256];
  std::uint32_t w = 0, h = 0;
  ASSERT_EQ(LoadTGA("few.tga", false, &memory, nullptr, &w, &h, palette, false), 8u);
  EXPECT_EQ(memory[0], 5);
  EXPECT_EQ(memory[1], 250);
  EXPECT_EQ(palette[250].peRed, 7);
  EXPECT_EQ(palette[250].peGreen, 5);
  EXPECT_EQ(palette[250].peBlue, 250);
  EXPECT_EQ(palette[250].peFlags, 255);
  std::free(memory);
}

TEST(TGAFileDeath, AFileThatCannotBeOpenedEndsTheProgram) {
  ScratchDir dir;
  std::uint8_t* memory = nullptr;
  std::uint32_t w = 0, h = 0;
  // A missing file ends the process with code 1, unlike a malformed one, which returns 0.
  // EXPECT_EXIT runs the call in a child process, so the other tests go on.
  EXPECT_EXIT(LoadTGA("missing.tga", false, &memory, nullptr, &w, &h, nullptr, false), ::testing::ExitedWithCode(1),
              "");
}

TEST(TGAFile, ATrueColourFilesColourMapIsSkipped) {
  ScratchDir dir;
  const std::vector<std::uint8_t> pixels = texture_test::pattern(3, 2);
  std::string file = texture_test::tgaFile(3, 2, 32, true, pixels);
  file[1] = 1;   // a colour map of 2 entries of 24 bits sits before the pixels
  // Bytes 5 and 7 are the low byte of the entry count and the bits per entry: 2 * 24 / 8 = 6
  // bytes, the length of the filler inserted after the 18-byte header.
  file[5] = 2;
  file[7] = 24;
  file.insert(18, "abcdef");
  dir.writeFile("mapped.tga", file);
  AssertCapture asserts;
  const Loaded got = loadAsRGBA("mapped.tga");
  EXPECT_EQ(got.depth, 32u);
  std::vector<std::uint8_t> rgba;
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    rgba.insert(rgba.end(), {pixels[i + 2], pixels[i + 1], pixels[i], pixels[i + 3]});
  // Had the map not been skipped, the pixels would be read six bytes too early.
  EXPECT_EQ(got.rgba, rgba);
  // The map is reported, yet the load succeeds: this assertion is a notice, not a refusal.
  EXPECT_TRUE(asserts.sawExpression("TGAHeader.ColourMapType == 0"));
}

}  // namespace tga_file_test
