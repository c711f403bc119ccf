// Height grid, extent measurement with lowering, texture tiling offsets and the landscape
// file name of a mesh.
#include "Fenwold/landscape/LandImport.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/LandValidate.h"
#include "Fenwold/landscape/Tree.h"
#include "LandMeshes.h"
#include "LandOracle.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace land_validate_test {

namespace {

using testing_support::AssertCapture;

// Heights sit on a grid centred on 2500 with a step of 2500 / 511, about 4.892. The lowest code
// decodes to 510 and a half steps below the centre, so a height of 0 comes back as about 2.446 and
// not as 0.
TEST(LandHeightGrid, QuantisesToTheTenBitGrid) {
  struct Case {
    float z, expected;
  };
  const Case cases[] = {
      {0.0f, 2500.0f * (1.0f - 1.0f / 1022.0f - 510.0f / 511.0f)},  // code -511, about 2.446
      {2500.0f, 2500.0f},                                             // code 0
      {2502.0f, 2500.0f},                                             // below half a step stays at code 0
      {4995.1f, 2500.0f * (1.0f + 510.0f / 511.0f)},                  // code 510, the top
  };
  // The assertion count is read after each call, so a failure tells whether quantizing raised the
  // assertion or the check that its result lies on the grid.
  for (const Case& c : cases) {
    AssertCapture asserts;
    EXPECT_NEAR(quantizeHeight(c.z), c.expected, 1e-3f) << c.z;
    EXPECT_EQ(asserts.count(), 0u) << c.z;
    checkHeightOnGrid(quantizeHeight(c.z));
    EXPECT_EQ(asserts.count(), 0u) << c.z;
  }
  EXPECT_NEAR(quantizeHeight(0.0f), 2.446f, 1e-3f);
  AssertCapture asserts;
  // One step above the top height of about 4995.11 would need code 511, which is out of range.
  quantizeHeight(5000.0f);
  EXPECT_TRUE(asserts.sawExpression("StoreValue >= -511 && StoreValue <= 510"));
  asserts.clear();
  checkHeightOnGrid(100.0f);  // between codes
  EXPECT_TRUE(asserts.sawExpression("fabs(z - zz) <= 0.0001"));
}

// Results must equal the reference exactly, with no tolerance, so a change in the order of the
// float operations can fail here.
TEST(LandHeightGrid, MatchesTheFloat32Reference) {
  if (!landtest::haveOracle()) GTEST_SKIP() << "no Python with numpy";
  testing_support::ScratchDir dir;
  std::ostringstream heights;
  std::vector<float> zs;
  for (int i = 0; i <= 4000; ++i) zs.push_back(static_cast<float>(i) * 1.2487f);
  // Heights at the ends and beside rounding borders: 2497.55 lies just over half a step below
  // 2500, and 4997.5 just under half a step above the top code, so it must still quantize without
  // an assertion.
  for (float z : {0.0f, 2.446f, 2497.55f, 2500.0f, 4995.11f, 4997.5f}) zs.push_back(z);
  // Nine significant digits are enough for a float to survive the trip through text unchanged.
  for (float z : zs) heights << std::setprecision(9) << z << "\n";
  dir.writeFile("heights.txt", heights.str());
  std::string out;
  ASSERT_EQ(landtest::runOracle("quantize", dir.path() + "/heights.txt", &out), 0);
  std::istringstream lines(out);
  for (float z : zs) {
    float want = 0;
    int code = 0;
    // Each output line holds the height and its code. The code is read only to move past it, and
    // missing output ends the test.
    ASSERT_TRUE(lines >> want >> code);
    AssertCapture asserts;
    EXPECT_EQ(quantizeHeight(z), want) << z;
    checkHeightOnGrid(want);
    EXPECT_EQ(asserts.count(), 0u) << z;
  }
}

struct ValidateCase {
  const char* what;
  std::uint32_t tiles;
  float lowest;  // added to every height
  const char* report;  // expected assertion text, or null
};

TEST(LandValidate, MeasuresLowersAndQuantises) {
  const ValidateCase cases[] = {
      {"lowered by 12", 8, 12.0f, nullptr},
      {"kept below 0.1", 8, 0.05f, nullptr},
      {"six tiles pass the oddness test", 6, 0.0f, nullptr},
      {"five tiles do not", 5, 0.0f, "map should be power of 2"},
      {"below zero", 4, -5.0f, "map should be wholey positive"},
  };
  for (const ValidateCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The tile length is kept outside the importer and the validator, so each case has to start by
    // resetting it.
    resetTileLength();
    CLandImport imp;
    landtest::Grid g;
    g.tiles = c.tiles;
    // Heights grow with both indices, so the minimum is the first vertex, at exactly the case's
    // lowest value.
    g.height = [&](std::uint32_t i, std::uint32_t j) { return c.lowest + static_cast<float>(i * 40 + j * 7); };
    landtest::fillGrid(imp, g);
    // validate() changes the heights in place, so the originals are copied first.
    const std::vector<CLandImport::Vert> before = imp.pVertices;
    CLandValidate v;
    AssertCapture asserts;
    v.validate(imp);
    if (c.report) {
      EXPECT_TRUE(asserts.sawExpression(c.report));
      // Where an assertion is expected, the measurements and heights are left unchecked.
      continue;
    }
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(v.numTiles, c.tiles);
    EXPECT_EQ(v.mapLength, c.tiles * 100);
    EXPECT_EQ(v.minX, 0);
    EXPECT_EQ(v.maxX, static_cast<std::int32_t>(c.tiles) * 100);
    EXPECT_EQ(v.minZ, c.lowest);  // measured before lowering
    // With a lowest height of 12, a vertex at 52 is lowered to 40 and then quantized; with 0.05
    // the heights are quantized as they are.
    const bool lowered = c.lowest > 0.1f;
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_EQ(imp.pVertices[i].z, quantizeHeight(lowered ? before[i].z - c.lowest : before[i].z)) << i;
  }
}

TEST(LandValidate, ReportsVerticesOffTheTileGrid) {
  CLandImport imp;
  landtest::Grid g;
  g.tiles = 4;
  landtest::fillGrid(imp, g);
  // Tiles are 100 units long, so a shift of 30 puts this one vertex between grid lines.
  imp.pVertices[7].x += 30;
  CLandValidate v;
  AssertCapture asserts;
  v.validate(imp);
  EXPECT_TRUE(asserts.sawExpression("vertex does not align with tile"));
}

TEST(LandTexTiling, OffsetsAreWholeNumbersTowardZero) {
  struct Case {
    float lo, hi, offset;
  };
  // For a range on one side of zero, the offset is the whole part of the end nearer zero: 3.2 to
  // 4.9 gives 3, and -5.5 to -3.2 gives -3.
  const Case cases[] = {{3.2f, 4.9f, 3.0f}, {-0.5f, 0.7f, 0.0f}, {-5.5f, -3.2f, -3.0f}, {-1.0f, 1.0f, 0.0f},
                        {1.5f, 1.7f, 1.0f}, {-1.2f, 2.0f, 2.0f}};
  for (const Case& c : cases) {
    TexTiling t;
    // Both axes get the same values, so one expected offset serves for u and v. The range must be
    // complete before the offsets are computed.
    t.widen(c.lo, c.lo);
    t.widen(c.hi, c.hi);
    t.computeOffsets();
    EXPECT_EQ(t.uOffset, c.offset) << c.lo << " .. " << c.hi;
    EXPECT_EQ(t.vOffset, c.offset) << c.lo << " .. " << c.hi;
  }
}

TEST(LandFileName, ExtensionAfterTheLastDotOfTheLastComponent) {
  struct Case {
    const char* mesh;
    const char* file;  // null: refused
  };
  const Case cases[] = {
      {"data\\levels\\c1m1\\land.rsm", "data\\levels\\c1m1\\land.FEZ"},
      {"data\\levels\\v1.2\\land.rsm", "data\\levels\\v1.2\\land.FEZ"},  // a folder with a dot
      {"land.rsm", "land.FEZ"},
      {"land.mesh", nullptr},
      {"data\\v1.2\\land", nullptr},
      {"data\\land.", nullptr},
  };
  for (const Case& c : cases) {
    std::string out;
    // The output name is compared only on success; a refusal is judged by the return value alone.
    EXPECT_EQ(landFileNameFor(c.mesh, &out), c.file != nullptr) << c.mesh;
    if (c.file) {
      EXPECT_EQ(out, c.file);
    }
  }
}

}  // namespace

}  // namespace land_validate_test
