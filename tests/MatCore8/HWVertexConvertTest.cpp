// The conversions the mesh loaders share: generic vertices into a material's format,
// 32-bit indices into 16 bits, colour packing and the part-by-part copy.
#include "D3DCore8/MultiBlock.h"
#include "MatCore8/HWVertexConvert.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace hw_vertex_convert_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

constexpr std::uint32_t XYZ = 0x002, XYZRHW = 0x004, NORMAL = 0x010, DIFFUSE = 0x040, SPECULAR = 0x080;
// The number of texture sets sits above the low eight bits: TEX(2) is 0x200.
constexpr std::uint32_t TEX(std::uint32_t n) { return n << 8; }

// Analyse has to run after the flags are set, since the tests read the size and part offsets from
// MainFVF afterwards.
void formatBlock(MultiBlock& block, std::uint32_t fvf) {
  block.MainFVF.D3DFlags = fvf;
  block.MainFVF.Analyse();
}

// Positions and UVs vary with the seed and the index, so a part copied from the wrong vertex or
// set shows up. vertex(20) has position 20, 21, 22 and UV set 1 at (21, -1). Parts not set here
// stay zero.
GenericVertex vertex(float seed) {
  GenericVertex g{};
  for (int i = 0; i < 3; ++i) g.Position[i] = seed + static_cast<float>(i);
  g.Colour[0] = 1.0f;
  g.Colour[1] = 0.5f;
  g.Colour[2] = 0.25f;
  g.Colour[3] = 0.0f;
  for (int s = 0; s < 8; ++s) {
    g.UV[s][0] = seed + static_cast<float>(s);
    g.UV[s][1] = -static_cast<float>(s);
  }
  g.Normal[2] = 1.0f;
  return g;
}

// Copies the four bytes out because an offset into a byte buffer need not be aligned for a float.
float floatAt(const std::vector<std::uint8_t>& v, std::size_t offset) {
  float f;
  std::memcpy(&f, v.data() + offset, 4);
  return f;
}

}  // namespace

TEST(HWVertexConvert, ColourChannelsAreTruncatedAndHeldToTheirRange) {
  struct Row {
    float a, r, g, b;
    std::uint32_t packed;
  } rows[] = {
      {1.0f, 1.0f, 0.0f, 0.0f, 0xFFFF0000u},
      {0.5f, 0.999f, 0.004f, 1.0f, 0x7FFE01FFu},  // 127.5 -> 127, 254.7 -> 254, 1.02 -> 1
      {2.0f, -1.0f, 0.0f, 1.5f, 0xFF0000FFu},
  };
  for (const Row& row : rows) {
    // Alpha comes first in the array, as it does in the packed value. In the last row 2.0 and 1.5
    // are held to 0xFF and -1.0 to 0.
    const float c[4] = {row.a, row.r, row.g, row.b};
    EXPECT_EQ(PackGenericColour(c), row.packed) << row.a;
  }
  // NaN compares false with every number, so a plain range check can let it through; the alpha
  // byte must come out as 0.
  const float nan[4] = {std::nanf(""), 1.0f, 1.0f, 1.0f};
  EXPECT_EQ(PackGenericColour(nan), 0x00FFFFFFu);
}

TEST(HWVertexConvert, GenericVerticesFillTheFormatsParts) {
  ScratchDir dir;
  MultiBlock block;  // no material: texture set i comes from generic set i
  formatBlock(block, XYZ | NORMAL | DIFFUSE | TEX(2));
  const GenericVertex in[2] = {vertex(10), vertex(20)};
  std::vector<std::uint8_t> out(2 * block.MainFVF.Size, 0xEE);
  AssertCapture asserts;
  // The third argument is the number of vertices, the fourth the number of UV sets the generic
  // vertices offer.
  EXPECT_TRUE(ConvertGenericVertices(in, out.data(), 2, 2, block));
  EXPECT_EQ(asserts.count(), 0u);
  const std::uint32_t stride = block.MainFVF.Size;
  EXPECT_EQ(stride, 12u + 12u + 4u + 16u);
  // The checks read the second vertex, so a wrong stride shows as well as a wrong offset.
  EXPECT_EQ(floatAt(out, stride + 0), 20.0f);
  EXPECT_EQ(floatAt(out, stride + 20), 1.0f);  // normal z
  std::uint32_t colour;
  std::memcpy(&colour, out.data() + stride + 24, 4);
  // 0.5 * 255 = 127.5 gives 0x7F and 0.25 * 255 = 63.75 gives 0x3F.
  EXPECT_EQ(colour, 0xFF7F3F00u);
  // The sets start at 28 and take 8 bytes each, so set 1 is at 36; its u is 20 + 1.
  EXPECT_EQ(floatAt(out, stride + 28 + 8), 21.0f);  // set 1, u
}

TEST(HWVertexConvert, PartsGenericVerticesCannotGiveAreReportedAndLeft) {
  ScratchDir dir;
  MultiBlock block;
  formatBlock(block, XYZRHW | SPECULAR | TEX(3));
  const GenericVertex in[1] = {vertex(1)};
  std::vector<std::uint8_t> out(block.MainFVF.Size, 0xEE);
  AssertCapture asserts;
  // The call still succeeds: a part that can't be supplied is reported and skipped, not treated as
  // a failure.
  EXPECT_TRUE(ConvertGenericVertices(in, out.data(), 1, 2, block));
  EXPECT_TRUE(asserts.sawExpression("false"));
  EXPECT_TRUE(asserts.sawExpression("numUVSets >= fvfFormat->TexSets"));
  EXPECT_EQ(asserts.count(), 3u);  // RHW, specular and the UV-set count
  // The fill byte 0xEE survives where nothing was written. RHW follows the 12 bytes of x, y and z.
  EXPECT_EQ(out[12], 0xEE);  // RHW untouched
  EXPECT_EQ(out[block.MainFVF.SpecularOffset], 0xEE);
  // No vertices at all is refused, unlike the missing parts above.
  EXPECT_FALSE(ConvertGenericVertices(in, out.data(), 0, 8, block));
  EXPECT_TRUE(asserts.sawExpression("numVertices > 0"));
}

TEST(HWVertexConvert, IndicesAreNarrowedOnlyWhenAllAreBelowTheVertexCount) {
  ScratchDir dir;
  const std::uint32_t good[4] = {0, 2, 1, 2};
  std::uint16_t out[4] = {9, 9, 9, 9};
  EXPECT_TRUE(ConvertGenericIndices(good, out, 4, 3));
  EXPECT_EQ(std::vector<std::uint16_t>(out, out + 4), (std::vector<std::uint16_t>{0, 2, 1, 2}));

  // 65537 cut to 16 bits is 1, which would pass as a valid index below 3, so the test has to be
  // made on the 32-bit value.
  const std::uint32_t bad[4] = {0, 1, 65536 + 1, 2};
  std::uint16_t kept[4] = {9, 9, 9, 9};
  AssertCapture asserts;
  EXPECT_FALSE(ConvertGenericIndices(bad, kept, 4, 3));
  EXPECT_TRUE(asserts.sawExpression("pGenericIndices[i] < numVertices"));
  // The two good indices before the bad one were not written either, so the whole array must be
  // checked before the first write.
  EXPECT_EQ(std::vector<std::uint16_t>(kept, kept + 4), (std::vector<std::uint16_t>{9, 9, 9, 9}));
}

TEST(HWVertexConvert, PartCopyMovesOnlyWhatBothFormatsHold) {
  FVFFormat from, to;
  // Source layout: position 0, normal 12, specular 24, sets at 28 and 36, 44 bytes in all. The
  // target has position 0, diffuse 12, specular 16 and one set at 20, 28 bytes in all.
  from.D3DFlags = XYZ | NORMAL | SPECULAR | TEX(2);
  from.Analyse();
  to.D3DFlags = XYZ | DIFFUSE | SPECULAR | TEX(1);
  to.Analyse();
  std::vector<std::uint8_t> source(from.Size);
  // Values start at 1, so no copied byte can be mistaken for the zero fill of the target.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i + 1);
  std::vector<std::uint8_t> dest(to.Size, 0);
  CopyVertexParts(source.data(), from, dest.data(), to);
  // xyz 1..12, diffuse untouched, specular from offset 24, tex0 from offset 28.
  std::vector<std::uint8_t> want(to.Size, 0);
  for (int i = 0; i < 12; ++i) want[i] = static_cast<std::uint8_t>(i + 1);
  for (int i = 0; i < 4; ++i) want[16 + i] = static_cast<std::uint8_t>(24 + i + 1);
  for (int i = 0; i < 8; ++i) want[20 + i] = static_cast<std::uint8_t>(28 + i + 1);
  EXPECT_EQ(dest, want);
}

}  // namespace hw_vertex_convert_test
