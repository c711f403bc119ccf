// Loading textures on the headless device: generated levels and their files, the cached
// .xim written back and read again, staleness by time stamps, mipmap files, cube maps,
// and what broken or unwritable files leave behind.
#include "D3DCore8/TGAFile.h"
#include "D3DCore8/TextureFiles.h"
#include "D3DCore8/TextureImage.h"
#include "TextureFixture.h"
#include "TextureTestSupport.h"
#include "support/AssertCapture.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace texture_load_test {

using testing_support::AssertCapture;
using texture_test::pattern;
using texture_test::tgaFile;

namespace {

// Names that noteOpen has collected since the last clear. The list is shared by the tests, so a
// test clears it right before the step it measures; otherwise earlier opens would be counted too.
std::vector<std::string> g_opened;
void noteOpen(const char* name, std::uint32_t) { g_opened.emplace_back(name); }

// Counts the names with the given ending. Just the tail of the name is lowered, so the ending must
// be passed in lower case: "ROCK.XIM" counts for ".xim", but nothing would count for ".XIM". Names
// shorter than the ending are skipped first, since the subtraction would wrap and substr would
// throw.
std::size_t countEnding(const std::vector<std::string>& names, const char* ending) {
  std::size_t count = 0;
  for (const std::string& n : names) {
    if (n.size() < std::strlen(ending)) continue;
    std::string tail = n.substr(n.size() - std::strlen(ending));
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ending) ++count;
  }
  return count;
}

// A failed lookup is recorded against the calling test but does not stop it, so the time returned
// then means nothing and later comparisons may fail as well.
FILETIME timeOf(const char* name) {
  FILETIME t{};
  EXPECT_TRUE(GetTextureFileTime(name, &t)) << name;
  return t;
}

}  // namespace

// Each test of this fixture writes its source files into the test folder, loads them through
// load() or the texture tables, and then checks the device's levels, the files left on disk and
// the asserts caught. The open observer is off unless a test installs it.
class TextureLoad : public TextureTest {
 protected:
  // The device comes last because it needs the base set-up. The ASSERTs in startDevice return from
  // that function alone, but a fatal failure during SetUp makes the framework skip the test body,
  // so no test runs without a device.
  void SetUp() override {
    TextureTest::SetUp();
    g_opened.clear();
    startDevice();
  }
  // The observer is removed here too, because a failed ASSERT leaves a test before its own
  // removal. It goes first, so that opens during the rest of the tear-down are not recorded.
  void TearDown() override {
    CBaseFile::SetOpenObserver(nullptr);
    TextureTest::TearDown();
  }

  // As the material system asks: the file chosen by time stamps, added and loaded.
  std::uint32_t load(const char* name, D3DFORMAT format, std::int32_t minMip, bool cube = false) {
    // The result of the choice is not checked: when no file is found, the buffer holds the name as
    // it was given, and the request goes on with that. The cases in
    // TheCacheIsChosenOnlyWhenItCarriesItsSourcesTime pin this down.
    char chosen[MIPNAME_SIZE];
    ChooseTextureFile(name, "data", chosen);
    return request(chosen, format, minMip, cube);
  }
};

TEST_F(TextureLoad, FirstLoadGeneratesTheLevelsSecondReadsOnlyTheCache) {
  const std::vector<std::uint8_t> source = pattern(256, 256);
  writeTGA("data/textures/rock.tga", 256, 256, source);
  AssertCapture asserts;

  const std::uint32_t first = load("textures\\rock.tga", D3DFMT_A8R8G8B8, 1);
  ASSERT_NE(entry(first)->ITexture, nullptr);
  EXPECT_TRUE(entry(first)->Loaded);
  EXPECT_STREQ(nameOf(first), "data\\textures\\rock.xim");
  EXPECT_EQ(levelBytes(entry(first)->ITexture, 0), source);
  const FILETIME sourceTime = timeOf("data\\textures\\rock.tga");
  // File numbers run one ahead of levels. A 256 x 256 image has nine levels, 256 down to 1: n = 2
  // is level 1 with 128 pixels a side, and n = 9 is level 8 with a single pixel. Level 0 gets no
  // file of its own, as the source already holds it.
  for (int n = 2; n <= 9; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "data\\textures\\mipmaps\\rock_g%02d.tga", n);
    SCOPED_TRACE(name);
    EXPECT_TRUE(SameFileTime(timeOf(name), sourceTime));
    // Each level file holds what the level holds.
    std::uint8_t* memory = nullptr;
    std::uint32_t w = 0, h = 0;
    // LoadTGA returns the bits per pixel and hands over a buffer that the caller must release with
    // free. The ASSERT keeps the reads below from using a buffer that was never filled.
    ASSERT_EQ(LoadTGA(name, false, &memory, nullptr, &w, &h, nullptr, false), 32u);
    EXPECT_EQ(w, 256u >> (n - 1));
    EXPECT_EQ(std::vector<std::uint8_t>(memory, memory + w * h * 4), levelBytes(entry(first)->ITexture, n - 1));
    std::free(memory);
  }
  EXPECT_FALSE(dir.exists("data/textures/mipmaps/rock_g10.tga"));
  EXPECT_FALSE(dir.exists("data/textures/mipmaps/rock_g01.tga"));
  EXPECT_TRUE(SameFileTime(timeOf("data\\textures\\rock.xim"), sourceTime));
  // The expected size is 12 bytes once, 16 for each of the nine levels, and four bytes a pixel: 12
  // + 144 + 4 * 87381 = 349680. A missing level or padded rows would change it.
  EXPECT_EQ(texture_test::readBinary("data/textures/rock.xim").size(),
            12u + 9 * 16 + 4 * (256 * 256 + 128 * 128 + 64 * 64 + 32 * 32 + 16 * 16 + 64 + 16 + 4 + 1));
  // Copied out now because the texture is released before the cached one is loaded. The copy
  // serves as the reference for both the cache read and the edited source further down.
  const std::vector<std::uint8_t> levels = allLevels(entry(first)->ITexture, 1);
  EXPECT_EQ(asserts.count(), 0u);

  // The outside checks run where the independent reader is available; the rest of the test does
  // not depend on them. The box mean may differ by one in a byte, which leaves room for a
  // different rounding of the same average.
  if (texture_test::hasOracle()) {
    // The cache read field by field by the independent reader; level 1 against numpy's box mean.
    ASSERT_TRUE(texture_test::runOracle("readxim data/textures/rock.xim A8R8G8B8 256 1 9"));
    EXPECT_EQ(asBytes(texture_test::readBinary("data/textures/rock.xim.data")), levels);
    dir.writeFile("source.raw", std::string(source.begin(), source.end()));
    ASSERT_TRUE(texture_test::runOracle("boxmean source.raw 256 256 2 mean.raw"));
    const std::string mean = texture_test::readBinary("mean.raw");
    const std::vector<std::uint8_t> level1 = levelBytes(entry(first)->ITexture, 1);
    ASSERT_EQ(mean.size(), level1.size());
    int worst = 0;
    for (std::size_t i = 0; i < mean.size(); ++i)
      worst = std::max(worst, std::abs(static_cast<int>(static_cast<std::uint8_t>(mean[i])) - level1[i]));
    EXPECT_LE(worst, 1);
  }
  // Without this release the next request would find the loaded texture in the tables and share
  // it, and nothing would be read from the cache file.
  D3DCore.Textures.ReleaseTexture(first);

  // Second start: the cache is chosen and nothing else is read for the pixels.
  CBaseFile::SetOpenObserver(noteOpen);
  char chosen[MIPNAME_SIZE];
  // Choosing a file opens files itself to compare their times. The list is therefore cleared after
  // this step, so that the counts below cover AddTexture and LoadTexture alone.
  ChooseTextureFile("textures\\rock.tga", "data", chosen);
  EXPECT_STREQ(chosen, "data\\textures\\rock.xim");
  g_opened.clear();
  std::uint32_t second = NO_TEXTURE;
  ASSERT_TRUE(D3DCore.Textures.AddTexture(chosen, formatRecord(D3DFMT_A8R8G8B8), 0, 1, false, false, &second, "mat"));
  EXPECT_EQ(entry(second)->GenType, MGT_GENERATED);
  D3DCore.Textures.LoadTexture(second);
  EXPECT_EQ(countEnding(g_opened, "rock.tga"), 0u);
  EXPECT_EQ(countEnding(g_opened, ".xim"), 2u);  // its time at the request, its pixels at the load
  EXPECT_EQ(allLevels(entry(second)->ITexture, 1), levels);
  EXPECT_EQ(D3DCore.Textures.GetDiskTexture(entry(second)->DiskTexture)->BitDepth, 32u);
  D3DCore.Textures.ReleaseTexture(second);
  CBaseFile::SetOpenObserver(nullptr);

  // The source edited: the .tga is chosen, the levels are generated and the cache rewritten.
  const std::vector<std::uint8_t> edited = pattern(256, 256, 2);
  writeTGA("data/textures/rock.tga", 256, 256, edited);
  // File times count in units of 100 nanoseconds, so 10000000 moves the source on by one second.
  // Setting the time explicitly makes it differ from the cache's even when the file system stamps
  // both writes alike.
  ASSERT_TRUE(SetTextureFileTime("data\\textures\\rock.tga", FILETIME{sourceTime.dwLowDateTime + 10000000,
                                                                       sourceTime.dwHighDateTime}));
  const std::uint32_t third = load("textures\\rock.tga", D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(levelBytes(entry(third)->ITexture, 0), edited);
  // Level 1 follows the 256 * 256 * 4 = 262144 bytes of level 0 and takes 65536 bytes. If it still
  // matched the old bytes, the level would have come from the outdated rock_g02.tga instead of the
  // edited source.
  EXPECT_NE(levelBytes(entry(third)->ITexture, 1), std::vector<std::uint8_t>(levels.begin() + 256 * 256 * 4,
                                                                            levels.begin() + (256 * 256 + 128 * 128) * 4));
  const FILETIME editedTime = timeOf("data\\textures\\rock.tga");
  EXPECT_TRUE(SameFileTime(timeOf("data\\textures\\rock.xim"), editedTime));
  EXPECT_TRUE(SameFileTime(timeOf("data\\textures\\mipmaps\\rock_g02.tga"), editedTime));
}

TEST_F(TextureLoad, ScalingTakesTheAreaWeightedMeanTruncated) {
  // A row of four pixels to three: (p0 + p1/3) 3/4, (2 p1/3 + 2 p2/3) 3/4, (p2/3 + p3) 3/4,
  // truncated. The values keep every exact result off a whole number, where single
  // precision may land either side.
  const std::uint8_t row[16] = {17, 216, 93, 54, 128, 187, 207, 152, 71, 146, 100, 225, 78, 25, 137, 131};
  std::uint8_t three[12] = {};
  // Traced for the first channel, with 17, 128, 71 and 78: (51 + 128) / 4 = 44.75 gives 44, (128 +
  // 71) / 2 = 99.5 gives 99, and (71 + 234) / 4 = 76.25 gives 76. The integer divisions below
  // truncate in the same way.
  ScaleImage(row, three, 4, 1, 3, 1);
  for (int c = 0; c < 4; ++c) {
    const int p0 = row[c], p1 = row[4 + c], p2 = row[8 + c], p3 = row[12 + c];
    EXPECT_EQ(three[c], (3 * p0 + p1) / 4) << c;
    EXPECT_EQ(three[4 + c], (p1 + p2) / 2) << c;
    EXPECT_EQ(three[8 + c], (p2 + 3 * p3) / 4) << c;
  }
  // 4 x 4 to 2 x 2: the truncated mean of each square.
  const std::vector<std::uint8_t> square = pattern(4, 4, 7);
  std::uint8_t half[16] = {};
  ScaleImage(square.data(), half, 4, 4, 2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx) sum += square[((2 * y + dy) * 4 + 2 * x + dx) * 4 + c];
        EXPECT_EQ(half[(y * 2 + x) * 4 + c], sum / 4) << x << "," << y << "," << c;
      }
}

// Whole-number shrinks (every mip level) as the area-weighted filter gives them: a float sum
// of the box in row order, which rounds once it passes 2^24 (bright boxes of 512 x 512 and
// more), times the area ratio, truncated.
TEST(ScaleImageWholeFactors, MatchTheSinglePrecisionBoxSum) {
  // The accumulator must stay a float and the loops must stay row by row. A double, or partial
  // sums added in another order, would round differently for large bright boxes and no longer
  // match byte for byte. A box of 512 x 512 at 255 adds up to 66846720, about four times 2^24.
  auto reference = [](const std::vector<std::uint8_t>& src, std::uint32_t sw, std::uint32_t sh, std::uint32_t dw,
                      std::uint32_t dh) {
    std::vector<std::uint8_t> out(std::size_t(dw) * dh * 4);
    const std::uint32_t kx = sw / dw, ky = sh / dh;
    const float scale = static_cast<float>(dw) * static_cast<float>(dh) / (static_cast<float>(sw) * static_cast<float>(sh));
    for (std::uint32_t y = 0; y < dh; ++y)
      for (std::uint32_t x = 0; x < dw; ++x)
        for (int c = 0; c < 4; ++c) {
          float sum = 0.0f;
          for (std::uint32_t j = 0; j < ky; ++j)
            for (std::uint32_t i = 0; i < kx; ++i) sum += src[((std::size_t(y) * ky + j) * sw + x * kx + i) * 4 + c];
          out[(std::size_t(y) * dw + x) * 4 + c] =
              static_cast<std::uint8_t>(std::min<std::uint32_t>(static_cast<std::uint32_t>(sum * scale), 255));
        }
    return out;
  };
  // A fixed seed gives the same images on each run with the same standard library, so a mismatch
  // can be reproduced.
  std::mt19937 rng(12);
  struct Case {
    std::uint32_t sw, sh;
    int low, high;  // byte range
  };
  for (const Case& c : {Case{1024, 1024, 200, 255}, Case{1024, 1024, 0, 255}, Case{96, 48, 0, 255},
                        Case{1024, 512, 250, 255}, Case{12, 12, 0, 255},
                        // Four float boxes side by side (260 x 260 each) and then five.
                        Case{1040, 260, 240, 255}, Case{1300, 260, 240, 255}}) {
    std::uniform_int_distribution<int> byte(c.low, c.high);
    std::vector<std::uint8_t> src(std::size_t(c.sw) * c.sh * 4);
    for (auto& b : src) b = static_cast<std::uint8_t>(byte(rng));
    // Sides are halved independently and held at 1, so 96 x 48 passes through 6 x 3 and 3 x 1
    // before 1 x 1. The first round keeps the full size, a shrink by a factor of one.
    for (std::uint32_t dw = c.sw, dh = c.sh;; dw = std::max(dw / 2, 1u), dh = std::max(dh / 2, 1u)) {
      // Halving an odd side drops the remainder, and the factor is then no longer whole. For
      // example, 1300 x 260 reaches 325 x 65 and then 162 x 32, which is skipped because the
      // reference handles whole boxes only.
      if (c.sw % dw == 0 && c.sh % dh == 0) {
        std::vector<std::uint8_t> got(std::size_t(dw) * dh * 4);
        ScaleImage(src.data(), got.data(), c.sw, c.sh, dw, dh);
        ASSERT_EQ(got, reference(src, c.sw, c.sh, dw, dh)) << c.sw << "x" << c.sh << " to " << dw << "x" << dh;
      }
      // Checked after the comparison so that 1 x 1, the largest box, is still tested. This is the
      // normal way out, because the sides never fall below one.
      if (dw == 1 && dh == 1) break;
    }
    // Factors of three and six: whole, though not powers of two.
    if (c.sw % 3 == 0 && c.sh % 3 == 0) {
      std::vector<std::uint8_t> got(std::size_t(c.sw / 3) * (c.sh / 3) * 4);
      ScaleImage(src.data(), got.data(), c.sw, c.sh, c.sw / 3, c.sh / 3);
      EXPECT_EQ(got, reference(src, c.sw, c.sh, c.sw / 3, c.sh / 3));
    }
  }
}

TEST_F(TextureLoad, ImagesAreWrittenInTheLayoutOfTheirFormat) {
  const std::uint8_t pixel[4] = {0xFF, 0x80, 0x40, 0x70};  // blue, green, red, alpha
  // Colours are cut to their top bits, so the 16-bit results are 0x441F, 0x748F and 0xA21F. The
  // alpha of 0x70 tells rounding from cutting in the one-bit format: cutting would give 0,
  // rounding gives 1.
  struct Case {
    D3DFORMAT format;
    std::uint32_t value;  // as stored, low byte first
    std::uint32_t bytes;
  } cases[] = {
      {D3DFMT_A8R8G8B8, 0x704080FF, 4},
      {D3DFMT_R5G6B5, (0x40 >> 3) << 11 | (0x80 >> 2) << 5 | 0xFF >> 3, 2},
      // Alpha rounds: 0x70 + 8 = 0x78 -> 7 in four bits; 0x70 + 64 = 0xB0 -> 1 in one bit.
      {D3DFMT_A4R4G4B4, 0x7u << 12 | 0x4u << 8 | 0x8u << 4 | 0xF, 2},
      {D3DFMT_A1R5G5B5, 1u << 15 | (0x40 >> 3) << 10 | (0x80 >> 3) << 5 | 0xFF >> 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    TextureFormat* record = formatRecord(c.format);
    ASSERT_NE(record, nullptr);
    IDirect3DSurface8* surface = nullptr;
    ASSERT_EQ(DXInterface.ID3DDevice->CreateImageSurface(1, 1, c.format, &surface), D3D_OK);
    CopyImageToSurface(pixel, 1, 1, record, surface);
    D3DLOCKED_RECT locked{};
    surface->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    // Cleared first because the two-byte formats fill just the low half; the upper half must be
    // zero for the comparison with the expected value.
    std::uint32_t stored = 0;
    std::memcpy(&stored, locked.pBits, c.bytes);
    surface->UnlockRect();
    surface->Release();
    EXPECT_EQ(stored, c.value);
  }
}

TEST_F(TextureLoad, HandMadeLevelFilesFillTheLevelsTheMinimumSizeAsksFor) {
  writeTGA("data/textures/m.tga", 16, 16, pattern(16, 16, 1));
  writeTGA("data/textures/mipmaps/m_m02.tga", 8, 8, pattern(8, 8, 2));
  writeTGA("data/textures/mipmaps/m_m03.tga", 4, 4, pattern(4, 4, 3));
  writeTGA("data/textures/mipmaps/m_m04.tga", 2, 2, pattern(2, 2, 4));  // below the minimum: unused
  AssertCapture asserts;
  // A minimum of 4 keeps the sizes 16, 8 and 4, so three levels are made and m_m04.tga stays out.
  // Each file has its own pattern seed, one more than its level, so a level filled from the wrong
  // file would show.
  const std::uint32_t handle = load("textures\\m.tga", D3DFMT_A8R8G8B8, 4);
  EXPECT_EQ(entry(handle)->GenType, MGT_MANUAL);
  ASSERT_NE(entry(handle)->ITexture, nullptr);
  ASSERT_EQ(entry(handle)->ITexture->GetLevelCount(), 3u);
  for (std::uint32_t level = 0; level < 3; ++level)
    EXPECT_EQ(levelBytes(entry(handle)->ITexture, level), pattern(16 >> level, 16 >> level, level + 1)) << level;
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_FALSE(dir.exists("data/textures/mipmaps/m_g02.tga"));
  EXPECT_EQ(texture_test::readBinary("data/textures/m.xim").size(), 12u + 3 * 16 + 4 * (256 + 64 + 16));
}

TEST_F(TextureLoad, AHandMadeLevelOfTheWrongSizeIsReportedAndCopiedWithinBothImages) {
  writeTGA("data/textures/m.tga", 16, 16, pattern(16, 16, 1));
  writeTGA("data/textures/mipmaps/m_m02.tga", 4, 4, pattern(4, 4, 2));
  AssertCapture asserts;
  // A minimum of 8 asks for two levels, so the 4 x 4 file meets an 8 x 8 level. Its rows are 16
  // bytes and the level's are 32, hence the two strides in the comparison below. Copying the file
  // as one block would put its second row in the right half of the level's first.
  const std::uint32_t handle = load("textures\\m.tga", D3DFMT_A8R8G8B8, 8);
  ASSERT_NE(entry(handle)->ITexture, nullptr);
  EXPECT_TRUE(asserts.sawMessage("Mip-map size mis-match for data\\textures\\mipmaps\\m_m02.tga"));
  const std::vector<std::uint8_t> level1 = levelBytes(entry(handle)->ITexture, 1);
  const std::vector<std::uint8_t> file = pattern(4, 4, 2);
  for (int y = 0; y < 4; ++y)
    EXPECT_TRUE(std::equal(file.begin() + y * 16, file.begin() + y * 16 + 16, level1.begin() + y * 32)) << y;
}

TEST_F(TextureLoad, RefusedFilesLeaveTheirLevelEmptyAndNoCache) {
  // A refused level file: its level holds zeros, the others their files, and no cache is made.
  writeTGA("data/textures/m.tga", 8, 8, pattern(8, 8, 1));
  std::string bad = tgaFile(4, 4, 32, false, pattern(4, 4, 2));
  // Byte 2 of a TGA header is the image type, and 10 means run-length coded true colour. The
  // loader refuses this type, while size and pixel data stay as they were.
  bad[2] = 10;
  dir.writeFile("data/textures/mipmaps/m_m02.tga", bad);
  AssertCapture asserts;
  const std::uint32_t handle = load("textures\\m.tga", D3DFMT_A8R8G8B8, 4);
  ASSERT_NE(entry(handle)->ITexture, nullptr);
  EXPECT_EQ(levelBytes(entry(handle)->ITexture, 0), pattern(8, 8, 1));
  EXPECT_EQ(levelBytes(entry(handle)->ITexture, 1), std::vector<std::uint8_t>(4 * 4 * 4, 0));
  EXPECT_TRUE(asserts.sawMessage("Non-supported TGA format\ndata\\textures\\mipmaps\\m_m02.tga"));
  EXPECT_FALSE(dir.exists("data/textures/m.xim"));

  // A refused base image: no texture (drawn untextured), settled, nothing written.
  dir.writeFile("data/textures/b.tga", tgaFile(8, 8, 32, false, pattern(8, 8)).substr(0, 100));
  // The file was cut to 100 bytes although its header promises 8 * 8 * 4 = 256 bytes of pixels.
  // Loaded is still set with a null texture, so callers must test ITexture and not rely on Loaded
  // alone.
  const std::uint32_t empty = load("textures\\b.tga", D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(entry(empty)->ITexture, nullptr);
  EXPECT_TRUE(entry(empty)->Loaded);
  EXPECT_FALSE(dir.exists("data/textures/b.xim"));
  EXPECT_FALSE(dir.exists("data/textures/mipmaps/b_g02.tga"));
  EXPECT_TRUE(asserts.sawMessage("TGA file is shorter than its header says\ndata\\textures\\b.tga"));
}

TEST_F(TextureLoad, ACubeMapNameWithoutItsUpFaceIsRefused) {
  writeTGA("data/textures/sky.tga", 8, 8, pattern(8, 8));
  AssertCapture asserts;
  // The name is state of the shared wrapper and is quoted in the assert message checked below. It
  // is cleared at the end so that it does not appear in the messages of later tests.
  D3DCore.SetDebugMaterialName("skybox");
  const std::uint32_t handle = load("textures\\sky.tga", D3DFMT_A8R8G8B8, 1, true);
  EXPECT_EQ(entry(handle)->ITexture, nullptr);
  EXPECT_TRUE(entry(handle)->Loaded);
  EXPECT_TRUE(asserts.sawMessage("Can't Load data\\textures\\sky.tga\nas a cubemap. Invalid filename\nMaterial: skybox"));
  EXPECT_TRUE(asserts.sawExpression("strstr(Buffer, \"_up.\") != NULL"));
  EXPECT_FALSE(dir.exists("data/textures/sky.xim"));
  D3DCore.SetDebugMaterialName("");
}

TEST_F(TextureLoad, CubeFacesAndTheirLevelFilesAreNamedByTheirLetters) {
  char name[MIPNAME_SIZE];
  // The name comes back in lower case with the extension that fits the kind, while the face
  // letters are put in as capitals. Level 3 becomes _g04, since numbers run one ahead. For a level
  // file the last argument of SetCubeFaceName is true, and the letters go before the number
  // suffix.
  GetMipMapFileName("Data\\Sky_Up.TGA", 0, MGT_NONE, name, D3DFMT_A8R8G8B8);
  ASSERT_TRUE(SetCubeFaceName(name, 5, false));
  EXPECT_STREQ(name, "data\\sky_BK.tga");
  GetMipMapFileName("Data\\Sky_Up.TGA", 3, MGT_GENERATED, name, D3DFMT_A8R8G8B8);
  ASSERT_TRUE(SetCubeFaceName(name, 2, true));
  EXPECT_STREQ(name, "data\\mipmaps\\sky_LF_g04.tga");
  GetMipMapFileName("rock.tga", 1, MGT_MANUAL, name, D3DFMT_A8R8G8B8);
  EXPECT_STREQ(name, "rock\\mipmaps\\rock_m02.tga");
  GetMipMapFileName("Textures\\Rock.TGA", 0, MGT_XIM, name, D3DFMT_DXT1);
  EXPECT_STREQ(name, "textures\\rock.xim");
  GetMipMapFileName("textures\\pal.xim", 0, MGT_NONE, name, D3DFMT_P8);
  EXPECT_STREQ(name, "textures\\pal.tga");
}

TEST_F(TextureLoad, AMissingHandMadeLevelEndsTheProgram) {
  writeTGA("data/textures/m.tga", 16, 16, pattern(16, 16, 1));
  writeTGA("data/textures/mipmaps/m_m02.tga", 8, 8, pattern(8, 8, 2));
  // The minimum size asks for a third level whose file is not there.
  EXPECT_EXIT(load("textures\\m.tga", D3DFMT_A8R8G8B8, 4), ::testing::ExitedWithCode(1), "");
}

TEST_F(TextureLoad, TheCacheIsChosenOnlyWhenItCarriesItsSourcesTime) {
  // The two times share their high part and differ by 100 units, ten microseconds, so even a small
  // difference must count as stale. The one-letter files are not valid images: the choice has to
  // rest on names and times.
  const FILETIME early{100, 0x01D00000}, late{200, 0x01D00000};
  dir.writeFile("data/textures/both.tga", "t");
  dir.writeFile("data/textures/both.xim", "x");
  dir.writeFile("data/textures/stale.tga", "t");
  dir.writeFile("data/textures/stale.xim", "x");
  dir.writeFile("data/textures/alone.xim", "x");
  dir.writeFile("data/textures/plain.tga", "t");
  ASSERT_TRUE(SetTextureFileTime("data\\textures\\both.tga", early));
  ASSERT_TRUE(SetTextureFileTime("data\\textures\\both.xim", early));
  ASSERT_TRUE(SetTextureFileTime("data\\textures\\stale.tga", late));
  ASSERT_TRUE(SetTextureFileTime("data\\textures\\stale.xim", early));
  // A cache without its source is accepted, and a source without a cache is chosen itself. A name
  // that is not found comes back unchanged, without the data folder in front.
  struct Case {
    const char* name;
    bool found;
    const char* chosen;
  } cases[] = {
      {"textures\\Both.TGA", true, "data\\textures\\both.xim"},
      {"textures\\stale.tga", true, "data\\textures\\stale.tga"},
      {"textures\\alone.tga", true, "data\\textures\\alone.xim"},
      {"textures\\plain.tga", true, "data\\textures\\plain.tga"},
      {"textures\\none.tga", false, "textures\\none.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char chosen[MIPNAME_SIZE];
    EXPECT_EQ(ChooseTextureFile(c.name, "data", chosen), c.found);
    EXPECT_STREQ(chosen, c.chosen);
  }
}

// During a level load a texture asked for again opens no file: its .xim answer is kept. A
// .tga answer is searched again, so the .xim its first load made is found next time.
TEST_F(TextureLoad, WhileALoadRemembersATextureAskedAgainOpensNothing) {
  writeTGA("data/textures/rock.tga", 16, 16, pattern(16, 16));
  dir.writeFile("data/textures/cached.tga", "t");
  dir.writeFile("data/textures/cached.xim", "x");
  const FILETIME stamp{100, 0x01D00000};
  ASSERT_TRUE(SetTextureFileTime("data\\textures\\cached.tga", stamp));
  ASSERT_TRUE(SetTextureFileTime("data\\textures\\cached.xim", stamp));
  CBaseFile::SetOpenObserver(noteOpen);
  char chosen[MIPNAME_SIZE];
  {
    // The memory lasts as long as this object, and the inner block ends it before the last check.
    // The first ask may open files to compare times; the second and third must not.
    TextureChoiceMemory memory;
    for (int ask = 0; ask < 3; ++ask) {
      g_opened.clear();
      EXPECT_TRUE(ChooseTextureFile("textures\\Cached.tga", "data", chosen));
      EXPECT_STREQ(chosen, "data\\textures\\cached.xim");
      if (ask > 0) {
        EXPECT_TRUE(g_opened.empty()) << ask;
      }
    }
    EXPECT_TRUE(ChooseTextureFile("textures\\rock.tga", "data", chosen));
    EXPECT_STREQ(chosen, "data\\textures\\rock.tga");
    // The handle is dropped on purpose of the test's scope: the texture stays in the tables until
    // the fixture's TearDown releases them all.
    request(chosen, D3DFMT_A8R8G8B8, 0);  // the first load writes rock.xim with the source's time
    EXPECT_TRUE(ChooseTextureFile("textures\\rock.tga", "data", chosen));
    EXPECT_STREQ(chosen, "data\\textures\\rock.xim");
  }
  // Past the load every request searches again.
  g_opened.clear();
  EXPECT_TRUE(ChooseTextureFile("textures\\cached.tga", "data", chosen));
  EXPECT_FALSE(g_opened.empty());
}

// A material whose two stages use one picture resolves both names before either loads: the
// second request, still for the .tga, is the texture the first load made and cached, not a
// second load that finds its own cache just written and writes it again.
TEST_F(TextureLoad, TheSecondStageOfOnePictureSharesTheTextureItsFirstStageLoaded) {
  writeTGA("data/textures/water.tga", 16, 16, pattern(16, 16));
  char chosen[MIPNAME_SIZE];
  ASSERT_TRUE(ChooseTextureFile("textures\\water.tga", "data", chosen));
  ASSERT_STREQ(chosen, "data\\textures\\water.tga");
  AssertCapture asserts;
  const std::uint32_t first = request(chosen, D3DFMT_A8R8G8B8, 0);
  ASSERT_STREQ(nameOf(first), "data\\textures\\water.xim");
  CBaseFile::SetOpenObserver(noteOpen);
  std::uint32_t second = NO_TEXTURE;
  // The loaded entry now carries the .xim name while this request still says .tga, so a plain
  // comparison of names would miss it and build a second texture.
  ASSERT_TRUE(D3DCore.Textures.AddTexture(chosen, formatRecord(D3DFMT_A8R8G8B8), 1, 0, false, false, &second, "mat"));
  D3DCore.Textures.LoadTexture(second);
  EXPECT_EQ(second, first);
  EXPECT_EQ(entry(first)->RefCount, 2u);
  // The message after the check is evaluated only on failure, when the list has an entry, so
  // front() is not called on an empty list.
  EXPECT_TRUE(g_opened.empty()) << g_opened.front();  // nothing read or written again
  // The disk name is shared the same way, whichever of the two names comes first.
  std::uint32_t disk = NO_TEXTURE;
  // The lookup must ignore case and accept the .tga name for the .xim entry. It takes a reference
  // of its own, which is given back separately from the two on the texture.
  ASSERT_TRUE(D3DCore.Textures.AddDiskTexture("DATA\\textures\\WATER.TGA", &disk));
  EXPECT_EQ(disk, entry(first)->DiskTexture);
  D3DCore.Textures.ReleaseDiskTexture(disk);
  EXPECT_EQ(asserts.count(), 0u);
  D3DCore.Textures.ReleaseTexture(second);
  D3DCore.Textures.ReleaseTexture(first);
}

TEST(SameTextureName, IsOneNameOrATgaAndItsCache) {
  // Case is ignored, and .tga and .xim count as equal in either order, but only behind the same
  // path and stem. Other extensions have to match themselves: .bmp is not paired with .xim.
  const struct {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"data\\t\\rock.tga", "DATA\\T\\Rock.TGA", true}, {"data\\t\\rock.tga", "data\\t\\rock.xim", true},
      {"data\\t\\rock.XIM", "data\\t\\rock.tga", true},  {"data\\t\\rock.xim", "data\\t\\rock.xim", true},
      {"data\\t\\rock.tga", "data\\t\\rocks.xim", false}, {"data\\t\\rock.tga", "data\\u\\rock.xim", false},
      {"data\\t\\rock.bmp", "data\\t\\rock.xim", false}, {"rock.tga", "rock.tga.xim", false},
      {"a.x", "a.y", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameTextureName(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(TextureLoad, ASourceLargerThanTheDeviceAllowsIsFittedByEveryPath) {
  // The limit must be lowered before the load, because the size of the texture is fixed when it is
  // created. The 32 x 32 source is then fitted to 16 x 16.
  D3DCore.CurrentDevice->MaxTextureWidth = D3DCore.CurrentDevice->MaxTextureHeight = 16;
  writeTGA("data/textures/wide.tga", 32, 32, pattern(32, 32));
  AssertCapture asserts;
  const std::uint32_t generated = load("textures\\wide.tga", D3DFMT_A8R8G8B8, 1);
  ASSERT_NE(entry(generated)->ITexture, nullptr);
  ASSERT_EQ(entry(generated)->ITexture->GetLevelCount(), 5u);  // 16 .. 1
  const std::vector<std::uint8_t> levels = allLevels(entry(generated)->ITexture, 1);
  // The top level is the first generated file; numbering goes on from it.
  EXPECT_TRUE(dir.exists("data/textures/mipmaps/wide_g02.tga"));
  // Level 0 is smaller than the source here and needs a file too, so the five levels become _g02
  // to _g06. With a source that fits, _g02 would hold level 1 instead.
  EXPECT_TRUE(dir.exists("data/textures/mipmaps/wide_g06.tga"));
  EXPECT_FALSE(dir.exists("data/textures/mipmaps/wide_g07.tga"));
  D3DCore.Textures.ReleaseTexture(generated);

  // From the cache, and from the level files when the cache is gone: the same levels.
  const std::uint32_t cached = load("textures\\wide.tga", D3DFMT_A8R8G8B8, 1);
  EXPECT_STREQ(nameOf(cached), "data\\textures\\wide.xim");
  EXPECT_EQ(allLevels(entry(cached)->ITexture, 1), levels);
  D3DCore.Textures.ReleaseTexture(cached);
  // Removing just the cache makes the choice fall back to the .tga, while the numbered level files
  // stay for the load to use. The earlier releases matter too, as a texture still held would be
  // shared.
  std::remove((dir.path() + "/data/textures/wide.xim").c_str());
  const std::uint32_t fromFiles = load("textures\\wide.tga", D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(entry(fromFiles)->GenType, MGT_GENERATED);
  EXPECT_EQ(allLevels(entry(fromFiles)->ITexture, 1), levels);
  EXPECT_TRUE(dir.exists("data/textures/wide.xim"));
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(TextureLoad, ATextureTheDeviceRefusesStopsTheLoad) {
  // 12 x 12 is no power of two: reported, refused by the device, nothing filled or written.
  writeTGA("data/textures/odd.tga", 12, 12, pattern(12, 12));
  AssertCapture asserts;
  const std::uint32_t handle = load("textures\\odd.tga", D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(entry(handle)->ITexture, nullptr);
  EXPECT_TRUE(entry(handle)->Loaded);
  EXPECT_TRUE(asserts.sawMessage("Texture <data\\textures\\odd.tga> is not power-of-2 size. Textures must be square "
                                 "and power-of-2 size. Size 4x4 - 4096x4096"));
  bool dxError = false;
  // Searching backwards from position 0 can match only at the start, so this tests for the prefix
  // and leaves the rest of the device's message open.
  for (const auto& failure : asserts.failures()) dxError |= failure.message.rfind("DX ERROR: ", 0) == 0;
  EXPECT_TRUE(dxError);
  EXPECT_FALSE(dir.exists("data/textures/odd.xim"));
  EXPECT_FALSE(dir.exists("data/textures/mipmaps"));
}

TEST_F(TextureLoad, AColourMappedImageFillsATrueColourTextureThroughItsPalette) {
  std::string file = texture_test::colourMappedHeader(256, 4, 4, true);
  // Each entry is blue, green, red with three different formulas, so swapped channels would show.
  // Index 19, the second pixel, must come out as 19, 70, 236 with alpha 255. The indices run from
  // 3 to 243 in steps of 16.
  for (int i = 0; i < 256; ++i) file += {static_cast<char>(i), static_cast<char>(i ^ 0x55), static_cast<char>(255 - i)};
  for (int i = 0; i < 16; ++i) file += static_cast<char>(i * 16 + 3);
  dir.writeFile("data/textures/indexed.tga", file);
  AssertCapture asserts;
  const std::uint32_t handle = load("textures\\indexed.tga", D3DFMT_A8R8G8B8, 0);
  ASSERT_NE(entry(handle)->ITexture, nullptr);
  std::vector<std::uint8_t> expected;
  for (int i = 0; i < 16; ++i) {
    const int index = i * 16 + 3;
    expected.insert(expected.end(), {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index ^ 0x55),
                                     static_cast<std::uint8_t>(255 - index), 255});
  }
  EXPECT_EQ(levelBytes(entry(handle)->ITexture, 0), expected);
  // The colours were already resolved into the texels, so the texture refers to no palette.
  EXPECT_EQ(entry(handle)->Palette, -1);
  EXPECT_EQ(asserts.count(), 0u);
}

}  // namespace texture_load_test
