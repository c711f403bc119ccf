// The cached texture file: .xim files written by the independent writer load as they
// are, ours read back in the independent reader (DXT levels also through Pillow's DDS
// decoder), and a cache that is broken, of another format or cannot be written is
// never trusted.
#include "D3DCore8/TGAFile.h"
#include "D3DCore8/TextureFiles.h"
#include "D3DCore8/XimFile.h"
#include "TextureFixture.h"
#include "TextureTestSupport.h"
#include "support/AssertCapture.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace texture_cache_test {

using testing_support::AssertCapture;
using texture_test::pattern;
using texture_test::tgaFile;

namespace {

// Colours on one line, evenly spaced across: every 4 x 4 block of every level holds at
// most four evenly spaced colours of that line, which block compression keeps within
// its quantisation error.
std::vector<std::uint8_t> gradient(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / w);
      p[1] = static_cast<std::uint8_t>(x * 127 / w);
      p[2] = static_cast<std::uint8_t>(x * 191 / w);
      p[3] = 255;
    }
  return pixels;
}

const char* formatName(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: return "A8R8G8B8";
    case D3DFMT_R5G6B5: return "R5G6B5";
    case D3DFMT_A4R4G4B4: return "A4R4G4B4";
    case D3DFMT_P8: return "P8";
    case D3DFMT_DXT1: return "DXT1";
    case D3DFMT_DXT3: return "DXT3";
    case D3DFMT_DXT5: return "DXT5";
    default: return "?";
  }
}

}  // namespace

class TextureCache : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    startDevice();
  }
  static bool stamped(const char* name, const char* source) {
    FILETIME a{}, b{};
    return GetTextureFileTime(name, &a) && GetTextureFileTime(source, &b) && SameFileTime(a, b);
  }
};

TEST_F(TextureCache, CachesOfTheIndependentWriterLoadAsTheyAre) {
  if (!texture_test::hasOracle()) GTEST_SKIP() << "no Python with numpy: the independent writer did not run";
  struct Case {
    D3DFORMAT format;
    std::uint32_t size;
    std::int32_t minMip;
    bool cube;
    std::uint32_t levels;
  } cases[] = {
      {D3DFMT_A8R8G8B8, 256, 1, false, 9},  // 9 blocks of 1024, 512, ... 4 bytes by 256, 128, ... 1 rows
      {D3DFMT_DXT1, 64, 1, false, 7},       // down to 1 x 1, the last three blocks 8 bytes by 1 row
      {D3DFMT_DXT5, 16, 1, false, 5},
      {D3DFMT_R5G6B5, 8, 2, false, 3},
      {D3DFMT_A8R8G8B8, 16, 4, true, 3},   // six faces per level
      {D3DFMT_P8, 32, 0, false, 1},        // with its palette
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(formatName(c.format));
    const std::string name = "x" + std::to_string(n++) + ".xim";
    const std::uint32_t faces = c.cube ? 6 : 1;
    ASSERT_TRUE(texture_test::runOracle("writexim " + name + " " + formatName(c.format) + " " + std::to_string(c.size) +
                                        " " + std::to_string(faces) + " " + std::to_string(c.levels) + " " +
                                        std::to_string(n)));
    AssertCapture asserts;
    const std::uint32_t handle = request(name.c_str(), c.format, c.minMip, c.cube);
    ASSERT_NE(entry(handle)->ITexture, nullptr);
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(entry(handle)->ITexture->GetLevelCount(), c.levels);
    EXPECT_EQ(allLevels(entry(handle)->ITexture, faces), asBytes(texture_test::readBinary(name + ".data")));
    const DiskTexture* disk = D3DCore.Textures.GetDiskTexture(entry(handle)->DiskTexture);
    EXPECT_EQ(disk->SizeX, c.size);
    EXPECT_EQ(disk->BitDepth, 32u);
    EXPECT_STREQ(disk->Name, name.c_str());
    if (c.format == D3DFMT_P8) {
      ASSERT_GE(entry(handle)->Palette, 0);
      const std::string palette = texture_test::readBinary(name + ".palette");
      ASSERT_EQ(palette.size(), 1024u);
      EXPECT_EQ(std::memcmp(D3DCore.Textures.Palettes[entry(handle)->Palette], palette.data(), 1024), 0);
    }
  }
}

TEST_F(TextureCache, OurCachesReadBackInTheIndependentReader) {
  if (!texture_test::hasOracle()) GTEST_SKIP() << "no Python with Pillow: the independent reader did not run";
  AssertCapture asserts;
  // DXT1 down to 1 x 1, through the compressed path of the generation.
  const std::vector<std::uint8_t> smooth = gradient(64, 64);
  writeTGA("t/dxt.tga", 64, 64, smooth);
  const std::uint32_t dxt = request("t\\dxt.tga", D3DFMT_DXT1, 1);
  ASSERT_NE(entry(dxt)->ITexture, nullptr);
  EXPECT_STREQ(nameOf(dxt), "t\\dxt.xim");
  ASSERT_TRUE(texture_test::runOracle("readxim t/dxt.xim DXT1 64 1 7"));
  EXPECT_EQ(asBytes(texture_test::readBinary("t/dxt.xim.data")), allLevels(entry(dxt)->ITexture, 1));
  // Level 0 and the 4 x 4 level, decoded by Pillow, are their images within block-compression error.
  struct Level {
    std::uint32_t level;
    const char* image;  // "" for the source
  } levels[] = {{0, ""}, {4, "t\\mipmaps\\dxt_g05.tga"}};
  for (const Level& l : levels) {
    SCOPED_TRACE(l.level);
    std::vector<std::uint8_t> expected = smooth;
    if (*l.image) {
      std::uint8_t* memory = nullptr;
      std::uint32_t w = 0, h = 0;
      ASSERT_EQ(LoadTGA(l.image, false, &memory, nullptr, &w, &h, nullptr, false), 32u);
      ASSERT_EQ(w, 4u);
      expected.assign(memory, memory + w * h * 4);
      std::free(memory);
    }
    ASSERT_TRUE(texture_test::runOracle("dds t/dxt.xim DXT1 64 1 " + std::to_string(l.level) + " decoded.rgba"));
    const std::string decoded = texture_test::readBinary("decoded.rgba");
    ASSERT_EQ(decoded.size(), expected.size());
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); i += 4)
      for (int c = 0; c < 3; ++c)  // decoded is RGBA, expected BGRA
        worst = std::max(worst, std::abs(static_cast<std::uint8_t>(decoded[i + 2 - c]) - expected[i + c]));
    EXPECT_LE(worst, 12);
  }

  // A six-face cube: its faces from the six files, six blocks per level.
  const char* letters[] = {"UP", "DN", "LF", "RT", "FR", "BK"};
  for (int f = 0; f < 6; ++f) writeTGA(std::string("t/sky_") + letters[f] + ".tga", 16, 16, pattern(16, 16, 10 + f));
  const std::uint32_t cube = request("t\\sky_up.tga", D3DFMT_A8R8G8B8, 1, true);
  ASSERT_NE(entry(cube)->ITexture, nullptr);
  for (std::uint32_t f = 0; f < 6; ++f) EXPECT_EQ(levelBytes(entry(cube)->ITexture, 0, f), pattern(16, 16, 10 + f));
  EXPECT_TRUE(dir.exists("t/mipmaps/sky_BK_g02.tga") || dir.exists("t/mipmaps/sky_bk_g02.tga"));
  ASSERT_TRUE(texture_test::runOracle("readxim t/sky_up.xim A8R8G8B8 16 6 5"));
  EXPECT_EQ(asBytes(texture_test::readBinary("t/sky_up.xim.data")), allLevels(entry(cube)->ITexture, 6));

  // A palettised texture with its palette at the end.
  std::string indexed = texture_test::colourMappedHeader(256, 32, 32);
  for (int i = 0; i < 256; ++i) indexed += {static_cast<char>(i), static_cast<char>(i / 2), static_cast<char>(255 - i)};
  for (int i = 0; i < 32 * 32; ++i) indexed += static_cast<char>(i * 7);
  dir.writeFile("t/pal.tga", indexed);
  const std::uint32_t pal = request("t\\pal.tga", D3DFMT_P8, 0);
  ASSERT_NE(entry(pal)->ITexture, nullptr);
  ASSERT_TRUE(texture_test::runOracle("readxim t/pal.xim P8 32 1 1"));
  const std::string xim = texture_test::readBinary("t/pal.xim");
  ASSERT_GE(xim.size(), 1024u);
  EXPECT_EQ(static_cast<std::uint8_t>(xim[xim.size() - 1024 + 4 * 3]), 255 - 3);  // entry 3: red from the file's blue-green-red
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(TextureCache, BrokenCachesFallBackToTheirTga) {
  const std::vector<std::uint8_t> source = pattern(32, 32);
  writeTGA("t/rock.tga", 32, 32, source);
  const std::uint32_t first = request("t\\rock.tga", D3DFMT_A8R8G8B8, 1);
  ASSERT_NE(entry(first)->ITexture, nullptr);
  D3DCore.Textures.ReleaseTexture(first);
  const std::string good = texture_test::readBinary("t/rock.xim");
  ASSERT_EQ(good.size(), 12u + 6 * 16 + 4 * (32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1));

  auto poke = [&](std::size_t at, std::uint32_t value) {
    std::string file = good;
    std::memcpy(&file[at], &value, 4);
    return file;
  };
  const std::size_t block1 = 12 + 16 + 32 * 32 * 4;  // header of the second block
  // Not a cache of this texture's format: passed over in silence. A cache of its format
  // that does not fit: reported, then the .tga is the source all the same.
  struct Case {
    const char* what;
    std::string file;
    bool reported;
  } cases[] = {
      {"wrong magic", poke(0, 0x29190314), false},
      {"other format", poke(4, D3DFMT_X8R8G8B8), false},
      {"cut short", good.substr(0, good.size() - 1), true},
      {"only the header", good.substr(0, 12), true},
      {"source size not square", poke(16, 64), true},
      {"source size huge", poke(12, 0x40000000), true},
      {"later block of another size", poke(block1, 64), true},
      {"row length too long", poke(block1 + 8, 0x7FFFFFFF), true},
      {"rows too many", poke(block1 + 12, 0x10000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("t/rock.xim", c.file);
    AssertCapture asserts;
    const std::uint32_t handle = request("t\\rock.xim", D3DFMT_A8R8G8B8, 1);
    ASSERT_NE(entry(handle)->ITexture, nullptr);
    EXPECT_EQ(levelBytes(entry(handle)->ITexture, 0, 0), source);
    EXPECT_EQ(asserts.count(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_TRUE(asserts.sawMessage("Failed to read t\\rock.xim. Try deleting this xim!!"));
    }
    EXPECT_EQ(texture_test::readBinary("t/rock.xim"), good);  // rewritten whole
    EXPECT_TRUE(stamped("t\\rock.xim", "t\\rock.tga"));
    D3DCore.Textures.ReleaseTexture(handle);
  }
}

TEST_F(TextureCache, OnlyTheLevelsAskedForAreReadAndWhatFollowsIsIgnored) {
  if (!texture_test::hasOracle()) GTEST_SKIP() << "no Python with numpy: the independent writer did not run";
  struct Case {
    const char* what;
    D3DFORMAT format;
    std::uint32_t size;
    bool cube;
    std::uint32_t written;  // levels in the file
    std::int32_t minMip;
    std::uint32_t asked;    // levels the texture has
    std::uint32_t trail;    // bytes after the file's end
  } cases[] = {
      {"two levels more", D3DFMT_A8R8G8B8, 256, false, 9, 4, 7, 0},
      {"levels more and bytes after", D3DFMT_DXT1, 64, false, 7, 8, 4, 5},
      {"cube map with a level more", D3DFMT_A8R8G8B8, 16, true, 4, 4, 3, 0},
      {"one byte after", D3DFMT_R5G6B5, 8, false, 3, 2, 3, 1},
      {"bytes after the palette", D3DFMT_P8, 32, false, 1, 0, 1, 300},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "more" + std::to_string(n++) + ".xim";
    const std::uint32_t faces = c.cube ? 6 : 1;
    ASSERT_TRUE(texture_test::runOracle("writexim " + name + " " + formatName(c.format) + " " + std::to_string(c.size) +
                                        " " + std::to_string(faces) + " " + std::to_string(c.written) + " " +
                                        std::to_string(n) + " " + std::to_string(c.trail)));
    const std::string file = texture_test::readBinary(name);
    AssertCapture asserts;
    const std::uint32_t handle = request(name.c_str(), c.format, c.minMip, c.cube);
    ASSERT_NE(entry(handle)->ITexture, nullptr);
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_STREQ(nameOf(handle), name.c_str());
    ASSERT_EQ(entry(handle)->ITexture->GetLevelCount(), c.asked);
    const std::vector<std::uint8_t> loaded = allLevels(entry(handle)->ITexture, faces);
    const std::vector<std::uint8_t> data = asBytes(texture_test::readBinary(name + ".data"));
    ASSERT_LE(loaded.size(), data.size());
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), data.begin()));  // the file's first levels
    if (c.format == D3DFMT_P8) {
      ASSERT_GE(entry(handle)->Palette, 0);
      EXPECT_EQ(std::memcmp(D3DCore.Textures.Palettes[entry(handle)->Palette],
                            texture_test::readBinary(name + ".palette").data(), 1024),
                0);
    }
    EXPECT_EQ(texture_test::readBinary(name), file);  // a cache that loads is not rewritten
  }
}

TEST_F(TextureCache, ACacheFoundAloneThatCannotBeReadLeavesTheTextureEmpty) {
  if (!texture_test::hasOracle()) GTEST_SKIP() << "no Python with numpy: the independent writer did not run";
  ASSERT_TRUE(texture_test::runOracle("writexim lone.xim A8R8G8B8 32 1 6 1"));
  const std::string good = texture_test::readBinary("lone.xim");
  std::string wrongMagic = good;
  wrongMagic[0] ^= 1;
  struct Case {
    const char* what;
    std::string file;
    const char* message;
  } cases[] = {
      {"cut short", good.substr(0, good.size() - 1), "Failed to read t\\lone.xim. Try deleting this xim!!"},
      {"blocks for fewer levels", good.substr(0, 12 + 16 + 32 * 32 * 4), "Failed to read t\\lone.xim. Try deleting this xim!!"},
      {"not a cache", wrongMagic, "Missing File:t\\lone.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("t/lone.xim", c.file);
    AssertCapture asserts;
    // The program goes on: no .tga is opened, so the TGA reader does not end it.
    const std::uint32_t handle = request("t\\lone.xim", D3DFMT_A8R8G8B8, 1);
    EXPECT_EQ(entry(handle)->ITexture, nullptr);
    EXPECT_NE(entry(handle)->Loaded, 0);
    const auto& seen = asserts.failures();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto& f) { return f.message.rfind(c.message, 0) == 0; }))
        << c.message;
    EXPECT_EQ(texture_test::readBinary("t/lone.xim"), c.file);  // left for the user to delete
    EXPECT_FALSE(dir.exists("t/lone.tga"));
    D3DCore.Textures.ReleaseTexture(handle);
  }
}

TEST_F(TextureCache, ACacheOfAnotherFormatIsReplaced) {
  writeTGA("t/rock.tga", 16, 16, gradient(16, 16));
  ASSERT_NE(entry(request("t\\rock.tga", D3DFMT_DXT1, 1))->ITexture, nullptr);
  D3DCore.Textures.ReleaseAll();
  ASSERT_EQ(texture_test::readBinary("t/rock.xim").substr(4, 4), "DXT1");

  const std::uint32_t handle = request("t\\rock.xim", D3DFMT_A8R8G8B8, 1);
  ASSERT_NE(entry(handle)->ITexture, nullptr);
  EXPECT_EQ(levelBytes(entry(handle)->ITexture, 0, 0), gradient(16, 16));
  const std::string xim = texture_test::readBinary("t/rock.xim");
  EXPECT_EQ(xim.size(), 12u + 5 * 16 + 4 * (256 + 64 + 16 + 4 + 1));
  std::uint32_t format = 0;
  std::memcpy(&format, &xim[4], 4);
  EXPECT_EQ(format, static_cast<std::uint32_t>(D3DFMT_A8R8G8B8));
}

TEST_F(TextureCache, AFailedWriteLeavesNoCacheAndNoStampedPartialFile) {
  // Writes past 100000 bytes fail, as on a full disk: the 256 x 256 level file (262162
  // bytes) and the cache break off, the smaller level files are written whole.
  writeTGA("t/big.tga", 512, 512, pattern(512, 512));
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  rlimit limit = previous;
  limit.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  AssertCapture asserts;
  const std::uint32_t handle = request("t\\big.tga", D3DFMT_A8R8G8B8, 1);
  setrlimit(RLIMIT_FSIZE, &previous);

  ASSERT_NE(entry(handle)->ITexture, nullptr);
  EXPECT_EQ(levelBytes(entry(handle)->ITexture, 0, 0), pattern(512, 512));  // the texture itself is whole
  EXPECT_FALSE(dir.exists("t/mipmaps/big_g02.tga"));
  EXPECT_TRUE(stamped("t\\mipmaps\\big_g03.tga", "t\\big.tga"));
  EXPECT_FALSE(dir.exists("t/big.xim"));
  EXPECT_FALSE(dir.exists("t/big.xi~"));
  EXPECT_STREQ(nameOf(handle), "t\\big.tga");
  EXPECT_TRUE(asserts.sawMessage("Failed to write file <t\\mipmaps\\big_g02.tga> File Read Only?"));
  EXPECT_TRUE(asserts.sawMessage("Failed to write to <t\\big.xim>\nFile Read Only?"));
  D3DCore.Textures.ReleaseTexture(handle);

  // Next start: the missing level file sends the load down the generation path again.
  const std::uint32_t again = request("t\\big.tga", D3DFMT_A8R8G8B8, 1);
  EXPECT_EQ(entry(again)->GenType, MGT_NONE);
  EXPECT_TRUE(stamped("t\\mipmaps\\big_g02.tga", "t\\big.tga"));
  EXPECT_TRUE(stamped("t\\big.xim", "t\\big.tga"));
}

TEST_F(TextureCache, NothingIsMadeBeforeEveryBlockHeaderFits) {
  // A counting sink: the texture must not be made for a cache whose last block is wrong.
  class Sink final : public XimSink {
   public:
    bool Create(std::uint32_t, const TextureShape&) override {
      ++creates;
      return true;
    }
    bool Lock(std::uint32_t, std::uint32_t, const XimBlockShape& shape, std::uint8_t** bits,
              std::size_t* pitch) override {
      block.resize(std::size_t{shape.BlockLength} * shape.XBlocks);
      *bits = block.data();
      *pitch = shape.BlockLength;
      return true;
    }
    void Unlock(std::uint32_t, std::uint32_t) override {}
    int creates = 0;
    std::vector<std::uint8_t> block;
  };
  writeTGA("t/rock.tga", 8, 8, pattern(8, 8));
  D3DCore.Textures.ReleaseTexture(request("t\\rock.tga", D3DFMT_A8R8G8B8, 1));
  std::string xim = texture_test::readBinary("t/rock.xim");
  const std::size_t lastBlock = xim.size() - 4 - 16;  // the 1 x 1 level: header, one pixel
  XimRequest r;
  r.Format = D3DFMT_A8R8G8B8;
  r.MinMipSize = 1;
  r.MaxEdge = 2048;
  for (std::size_t field = 0; field < 4; ++field) {
    SCOPED_TRACE(field);
    std::string bad = xim;
    bad[lastBlock + field * 4] ^= 0x10;
    dir.writeFile("t/bad.xim", bad);
    CBaseFile file;
    ASSERT_TRUE(file.Open("t\\bad.xim", FILE_READ));
    Sink sink;
    EXPECT_EQ(ReadXim(file, r, sink, nullptr), XimRead::Damaged);
    EXPECT_EQ(sink.creates, 0);
  }
  CBaseFile file;
  ASSERT_TRUE(file.Open("t\\rock.xim", FILE_READ));
  Sink sink;
  EXPECT_EQ(ReadXim(file, r, sink, nullptr), XimRead::Loaded);
  EXPECT_EQ(sink.creates, 1);
}

TEST_F(TextureCache, HandMadeLevelsOfACompressedTextureGoThroughASurface) {
  // The same two images, once as a generated chain and once as hand-made files, compress
  // to the same blocks.
  writeTGA("t/gen.tga", 8, 8, gradient(8, 8));
  const std::uint32_t generated = request("t\\gen.tga", D3DFMT_DXT1, 4);
  ASSERT_NE(entry(generated)->ITexture, nullptr);
  dir.writeFile("t/hand.tga", texture_test::readBinary("t/gen.tga"));
  dir.writeFile("t/mipmaps/hand_m02.tga", texture_test::readBinary("t/mipmaps/gen_g02.tga"));
  AssertCapture asserts;
  const std::uint32_t hand = request("t\\hand.tga", D3DFMT_DXT1, 4);
  EXPECT_EQ(entry(hand)->GenType, MGT_MANUAL);
  ASSERT_NE(entry(hand)->ITexture, nullptr);
  EXPECT_EQ(allLevels(entry(hand)->ITexture, 1), allLevels(entry(generated)->ITexture, 1));
  EXPECT_EQ(asserts.count(), 0u);

  // A level file of another size is reported with the model and material lines.
  writeTGA("t/odd.tga", 8, 8, gradient(8, 8));
  writeTGA("t/mipmaps/odd_m02.tga", 8, 8, gradient(8, 8));
  D3DCore.SetDebugRSMName("tree.rsm");
  const std::uint32_t odd = request("t\\odd.tga", D3DFMT_DXT1, 4);
  ASSERT_NE(entry(odd)->ITexture, nullptr);
  EXPECT_TRUE(asserts.sawMessage(
      "Mip-map size mismatch\nFile:t\\mipmaps\\odd_m02.tga\nRSM: tree.rsm\nDelete these mip-maps and try again"));
  EXPECT_TRUE(asserts.sawExpression("ActSizeX == SizeX"));
  D3DCore.SetDebugRSMName("");
}

}  // namespace texture_cache_test
