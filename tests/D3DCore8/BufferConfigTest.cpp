/*
 * Checks how BufferConfig turns the text of data\VBIBConfig.txt into dynamic vertex and index
 * buffer sizes. A case writes its text into a scratch folder, reads it into a fresh BufferConfig,
 * then looks at the stored entries, at the count found for a vertex format (FVF) and at the
 * reports caught by AssertCapture. The capture has to exist before the read, because the reports
 * are raised during it. In the tables of bad lines a good line follows the bad one, to show that a
 * report does not end the reading.
 */
#include "D3DCore8/BufferConfig.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace buffer_config_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {
// The reports quote this path as it is spelled here, backslash included, so the expected messages
// below change with it.
const char* kFile = "data\\VBIBConfig.txt";

BufferConfig readConfig(const ScratchDir& dir, const std::string& text) {
  dir.writeFile("data/VBIBConfig.txt", text);
  BufferConfig config;
  config.ReadBufferConfig(kFile);
  return config;
}
}  // namespace

TEST(BufferConfig, MissingFileKeepsTheDefaults) {
  ScratchDir dir;
  BufferConfig config;
  // Not a default value, so the read itself has to put 32768 back although there is no file to
  // open.
  config.DynamicIB8Size = 5;
  config.ReadBufferConfig(kFile);
  EXPECT_EQ(config.DynamicIB8Size, 32768);
  EXPECT_EQ(config.DynamicVB8Size[0].FVF, 0u);
  EXPECT_EQ(config.VertexCountFor(0x142), 12000);
}

TEST(BufferConfig, StatementsOfThePCSectionOnly) {
  ScratchDir dir;
  AssertCapture asserts;
  // Section names and keywords match in either case, and [PC] may be opened twice: its entries go
  // on in file order, so 0x142, 0x006 and 0x8C4 land in slots 0, 1 and 2.
  BufferConfig config = readConfig(dir,
                                   "VB xyz 100\n"  // before any section: ignored
                                   "; comment\n"
                                   "// another\n"
                                   "\n"
                                   "[pc]\r\n"
                                   "vb XYZ|Diffuse|Tex1 4000 extra tokens\r\n"
                                   "VB xyz|xyzrhw 300\n"
                                   "IB 9000\n"
                                   "[XBOX]\n"
                                   "IB 1\n"
                                   "VB normal 10\n"
                                   "[PC]\n"
                                   "VB xyzrhw|diffuse|specular|tex8 25\n");
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(config.DynamicIB8Size, 9000);
  EXPECT_EQ(config.DynamicVB8Size[0].FVF, 0x142u);
  EXPECT_EQ(config.DynamicVB8Size[0].Size, 4000);
  EXPECT_EQ(config.DynamicVB8Size[1].FVF, 0x006u);
  // A format is its components' bits joined by OR: xyzrhw 0x004, diffuse 0x040, specular 0x080 and
  // tex8 0x800 give 0x8C4.
  EXPECT_EQ(config.DynamicVB8Size[2].FVF, 0x8C4u);
  EXPECT_EQ(config.DynamicVB8Size[3].FVF, 0u);
  EXPECT_EQ(config.VertexCountFor(0x142), 4000);
  EXPECT_EQ(config.VertexCountFor(0x112), 12000);
}

TEST(BufferConfig, FaultsAreReportedAndReadingGoesOn) {
  ScratchDir dir;
  const struct {
    const char* line;
    const char* message;
    int xyzVertices;  // the first entry for FVF xyz: values stay as read even when reported
  } cases[] = {
      {"IB 0", "Invalid DynamicIB size in <data\\VBIBConfig.txt>", 77},
      {"VB xyz 0", "Invalid DynamicVB <xyz> size in <data\\VBIBConfig.txt>", 0},
      {"VB xyz|bogus 10", "Illegal FVF component <bogus> in <xyz|bogus> in <data\\VBIBConfig.txt", 10},
      {"VB tex0 10", "Illegal FVF <> in <tex0> in <data\\VBIBConfig.txt", 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    AssertCapture asserts;
    // The look-up takes the first entry of a format, so the later "VB xyz 77" shows what the bad
    // line left behind. "VB xyz 0" leaves 0; "xyz|bogus" loses its unknown part and leaves xyz
    // with 10; tex0 sets no bits, so 77 is found.
    BufferConfig config = readConfig(dir, std::string("[PC]\n") + c.line + "\nVB xyz 77\n");
    EXPECT_TRUE(asserts.sawMessage(c.message));
    EXPECT_EQ(config.VertexCountFor(0x002), c.xyzVertices);
  }
}

TEST(BufferConfig, SeventeenthFormatIsRefusedWithItsReport) {
  ScratchDir dir;
  std::string text = "[PC]\n";
  // i % 9 gives tex1 to tex8, tex0, then tex1 to tex7 again. Repeated formats are not merged, so
  // these sixteen lines fill slots 0 to 15.
  for (int i = 1; i <= 16; ++i) text += "VB xyz|tex" + std::to_string(i % 9) + " " + std::to_string(i) + "\n";
  text += "VB normal|xyz 999\nIB 64\n";
  AssertCapture asserts;
  BufferConfig config = readConfig(dir, text);
  EXPECT_TRUE(asserts.sawMessage("Too many VBs in <data\\VBIBConfig.txt> increase MAXDYNAMICVERTEXBUFFERS"));
  EXPECT_EQ(config.DynamicVB8Size[15].Size, 16);
  EXPECT_EQ(config.VertexCountFor(0x012), 12000);
  EXPECT_EQ(config.DynamicIB8Size, 64) << "reading goes on after the refused line";
}

TEST(BufferConfig, SizesBeyondTheCapAreRefusedAndTheDefaultStays) {
  ScratchDir dir;
  // The cap is 64 MB, 67108864 bytes. An xyz vertex takes 12 bytes: 5592405 of them make 67108860
  // and fit, 5592406 make 67108872 and do not. Indices take 2 bytes, so 33554432 fill the cap
  // exactly. An xyz|normal|tex1 vertex takes 32 bytes, and 134217728 of them make 2^32, which is 0
  // in 32 bits.
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      // About 4 billion vertices, or indices through 2 x count.
      {"VB xyz -5", "Invalid DynamicVB <xyz> size in <data\\VBIBConfig.txt>"},
      {"IB -1", "Invalid DynamicIB size in <data\\VBIBConfig.txt>"},
      // 1073741924 x 12 bytes is 2^32 x 3 + 1200: a 1,200-byte buffer once cut to 32 bits.
      {"VB xyz 1073741924", "Invalid DynamicVB <xyz> size in <data\\VBIBConfig.txt>"},
      {"VB xyz|normal|tex1 134217728", "Invalid DynamicVB <xyz|normal|tex1> size in <data\\VBIBConfig.txt>"},
      // Gigabytes that do fit in 32 bits, and one step past 64 MB.
      {"IB 2147483647", "Invalid DynamicIB size in <data\\VBIBConfig.txt>"},
      {"IB 33554433", "Invalid DynamicIB size in <data\\VBIBConfig.txt>"},
      {"VB xyz 357913941", "Invalid DynamicVB <xyz> size in <data\\VBIBConfig.txt>"},
      {"VB xyz 5592406", "Invalid DynamicVB <xyz> size in <data\\VBIBConfig.txt>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    AssertCapture asserts;
    BufferConfig config = readConfig(dir, std::string("[PC]\n") + c.line + "\nVB normal 77\n");
    EXPECT_TRUE(asserts.sawMessage(c.message));
    // Unlike a size of 0, a size past the cap leaves no value for the look-up to find.
    EXPECT_EQ(config.VertexCountFor(0x002), 12000);
    EXPECT_EQ(config.VertexCountFor(0x112), 12000);
    EXPECT_EQ(config.DynamicIB8Size, 32768);
    EXPECT_EQ(config.VertexCountFor(0x010), 77) << "reading goes on";
  }

  // The largest counts within 64 MB are kept, and an earlier IB size stays.
  AssertCapture asserts;
  BufferConfig config = readConfig(dir, "[PC]\nIB 33554432\nVB xyz 5592405\nIB -7\n");
  EXPECT_EQ(config.VertexCountFor(0x002), 5592405);
  EXPECT_EQ(config.DynamicIB8Size, 33554432);
  // The one report belongs to "IB -7"; the two counts at the cap pass without any.
  EXPECT_EQ(asserts.count(), 1u);
}

}  // namespace buffer_config_test
