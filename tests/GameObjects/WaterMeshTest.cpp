// The water surface's mesh, bounding sphere, vertex colours and texture coordinates.
#include "GameObjects/WaterMesh.h"

#include "Fenwold/landscape/LandTileLength.h"
#include "ai/AIMap.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace water_mesh_test {

namespace {

// Exact equality of two vectors, printed when they differ.
::testing::AssertionResult sameVector(const Vector3& got, const Vector3& want) {
  // Exact on purpose: the callers use coordinates that floats hold without rounding. A NaN never
  // matches, not even another NaN.
  if (got.x == want.x && got.y == want.y && got.z == want.z) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

// What one call of buildWaterMesh gave back: three indices for each triangle, and built false when
// the grid was refused.
struct Mesh {
  std::vector<Vector3> positions;
  std::vector<std::uint16_t> indices;
  bool built = false;
};

// Each string is one row of tiles with a character per tile, '1' for wet, and the number of
// strings is the number of rows. The strings should be nx characters long.
Mesh meshOf(const std::vector<std::string>& rows, std::uint32_t nx, float w = 10.0f, float h = 10.0f,
            const Vector3& corner = Vector3(0, 0, 5)) {
  std::vector<const char*> texts;
  // These pointers lead into the strings of rows, which must stay alive and unchanged until the
  // mask is built.
  for (const std::string& row : rows) texts.push_back(row.c_str());
  const std::vector<std::uint8_t> mask = buildWaterWorkingMask(texts, nx);
  Mesh m;
  m.built = buildWaterMesh(w, h, nx, static_cast<std::uint32_t>(rows.size()), mask.data(), corner, &m.positions,
                           &m.indices);
  return m;
}

// Twice the signed area of triangle k as seen from above (positive: counter-clockwise, facing up).
float upwardArea2(const Mesh& m, std::size_t k) {
  const Vector3& a = m.positions[m.indices[3 * k]];
  const Vector3& b = m.positions[m.indices[3 * k + 1]];
  const Vector3& c = m.positions[m.indices[3 * k + 2]];
  // The z of the cross product is twice the area, so half of a 10 x 10 tile gives 100. Swapping
  // two corners turns the sign.
  return (b - a).cross(c - a).z;
}

TEST(WaterMesh, TwoTilesShareTheirEdgeAndTheFirstVertexIsTheFarCorner) {
  const Mesh m = meshOf({"11"}, 2);
  ASSERT_TRUE(m.built);
  // Two tiles in a row have 3 x 2 = 6 corners; without sharing there would be 8. The 12 indices
  // are 2 tiles of 2 triangles each.
  ASSERT_EQ(m.positions.size(), 6u);
  ASSERT_EQ(m.indices.size(), 12u);
  EXPECT_TRUE(sameVector(m.positions[0], Vector3(20, 10, 5)));
  EXPECT_TRUE(sameVector(m.positions[5], Vector3(0, 0, 5)));
  // The tile of character 1 (x 10..20) comes first.
  std::set<float> firstTileX;
  for (int i = 0; i < 6; ++i) firstTileX.insert(m.positions[m.indices[i]].x);
  EXPECT_EQ(firstTileX, (std::set<float>{10.0f, 20.0f}));
  for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(upwardArea2(m, k), 100.0f) << k;
}

TEST(WaterMesh, TilesTouchingAtACornerShareThatOneVertex) {
  const Mesh m = meshOf({"10", "01"}, 2);
  ASSERT_TRUE(m.built);
  // The 3 x 3 grid points less the two that touch only dry tiles. Two separate tiles would give 8,
  // with the centre there twice.
  EXPECT_EQ(m.positions.size(), 7u);
  int centre = 0;
  for (const Vector3& p : m.positions) centre += sameVector(p, Vector3(10, 10, 5)) ? 1 : 0;
  EXPECT_EQ(centre, 1);
}

TEST(WaterMesh, BadGridsAreRefusedAndADryGridHasNoTriangle) {
  testing_support::AssertCapture asserts;
  const std::uint8_t one = 1;
  std::vector<Vector3> p;
  std::vector<std::uint16_t> i;
  struct Case {
    const char* name;
    float w, h;
    std::uint32_t nx, ny;
    const std::uint8_t* mask;
  };
  // Each case spoils one argument and keeps the others valid, so the refusal can only come from
  // that one. The mask holds a single byte, so the 256 columns must be refused before the mask is
  // read. NAN is worth its own case because a plain "width <= 0" is false for it.
  const Case bad[] = {{"no mask", 1, 1, 1, 1, nullptr},      {"no columns", 1, 1, 0, 1, &one},
                      {"no rows", 1, 1, 1, 0, &one},         {"zero width", 0, 1, 1, 1, &one},
                      {"negative height", 1, -2, 1, 1, &one}, {"not a number", NAN, 1, 1, 1, &one},
                      {"256 columns", 1, 1, 256, 1, &one}};
  for (const Case& c : bad) EXPECT_FALSE(buildWaterMesh(c.w, c.h, c.nx, c.ny, c.mask, Vector3(), &p, &i)) << c.name;
  // A dry grid is a success with empty output, unlike a refused one. Letters count as dry: only
  // '1' is wet.
  const Mesh dry = meshOf({"000", "abc"}, 3);
  EXPECT_TRUE(dry.built);
  EXPECT_TRUE(dry.indices.empty());
  EXPECT_TRUE(dry.positions.empty());
}

// 255 x 255 wet tiles need 65536 vertices, one more than 16-bit indices reach.
TEST(WaterMesh, AFullGridOf255By255IsRefusedWithAMessage) {
  testing_support::AssertCapture asserts;
  std::vector<std::uint8_t> full(255 * 255, 1);
  std::vector<Vector3> p;
  std::vector<std::uint16_t> i;
  EXPECT_FALSE(buildWaterMesh(1, 1, 255, 255, full.data(), Vector3(), &p, &i));
  EXPECT_GE(asserts.count(), 1u);
  // The vertex at the outer corner belongs to that tile alone, so drying the tile removes exactly
  // one: 256 * 256 - 1 = 65535.
  full[0] = 0;  // one corner dry: 65535 vertices fit
  EXPECT_TRUE(buildWaterMesh(1, 1, 255, 255, full.data(), Vector3(), &p, &i));
  EXPECT_EQ(p.size(), 65535u);
}

TEST(WaterMesh, RandomMasksAgreeWithNumpysCornersAndShapelysArea) {
#if defined(QUARNEL_SHAPELY_PYTHON) && defined(QUARNEL_WATER_ORACLE)
  testing_support::ScratchDir dir;
  // The fixed seed gives the same grids on each run, so a failure can be repeated.
  crt::srand(214);
  for (std::uint32_t trial = 0; trial < 6; ++trial) {
    const std::uint32_t nx = 1 + crt::rand() % 30, ny = 1 + crt::rand() % 20;
    const float w = 2.5f + static_cast<float>(crt::rand() % 40), h = 1.0f + static_cast<float>(crt::rand() % 25);
    const Vector3 corner(-300.0f + static_cast<float>(crt::rand() % 600), 17.0f, 42.0f);
    std::vector<std::string> rows(ny);
    // The share of wet tiles goes through 2, 3 and 4 in 5 as trial % 3 goes through 0, 1 and 2,
    // from scattered ponds to a nearly full grid.
    for (std::string& row : rows)
      for (std::uint32_t k = 0; k < nx; ++k) row += crt::rand() % 5 < static_cast<int>(2 + trial % 3) ? '1' : '0';
    SCOPED_TRACE(testing::Message() << nx << " x " << ny);
    const Mesh m = meshOf(rows, nx, w, h, corner);
    ASSERT_TRUE(m.built);
    const std::string input = dir.path() + "/mesh.txt";
    {
      std::ofstream out(input);
      // Nine significant digits are enough to read any float back unchanged.
      out.precision(9);
      out << "grid " << corner.x << " " << corner.y << " " << corner.z << " " << w << " " << h << " " << nx << " "
          << ny << "\n";
      for (const std::string& row : rows) out << "row " << row << "\n";
    }
    FILE* pipe =
        popen((std::string(QUARNEL_SHAPELY_PYTHON) + " " + QUARNEL_WATER_ORACLE + " mesh " + input).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    unsigned vertices = 0;
    double area = 0;
    // The script has to answer in this form, such as "vertices 42 area 310.5", and then exit with
    // 0.
    ASSERT_EQ(std::fscanf(pipe, "vertices %u area %lf", &vertices, &area), 2);
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(m.positions.size(), vertices);
    double sum = 0;
    for (std::size_t k = 0; k < m.indices.size() / 3; ++k) {
      const float a2 = upwardArea2(m, k);
      EXPECT_GT(a2, 0.0f) << "triangle " << k << " faces down";
      sum += 0.5 * a2;
    }
    // The sum of the triangles shows up a tile that is missing or built twice. The tolerance grows
    // with the area, and the + 1 keeps it above zero for a grid with no wet tile.
    EXPECT_NEAR(sum, area, 1e-4 * (area + 1));
    for (const Vector3& p : m.positions) EXPECT_EQ(p.z, corner.z);
  }
#else
  GTEST_SKIP() << "no Python with shapely and numpy";
#endif
}

TEST(WaterMesh, TheBoundingSphereOfAFullGridIsCentredAtWaterHeight) {
  const Mesh m = meshOf(std::vector<std::string>(3, "1111"), 4, 10, 10, Vector3(-20, -15, 7));
  Vector3 centre;
  float radius = 0;
  computeBoundingSphere(m.positions.data(), static_cast<std::uint32_t>(m.positions.size()), &centre, &radius);
  // Four by three tiles of 10 from (-20, -15) span -20 to 20 and -15 to 15, so the centre is the
  // origin at height 7 and the radius is sqrt(20 * 20 + 15 * 15) = 25.
  EXPECT_TRUE(sameVector(centre, Vector3(0, 0, 7)));
  EXPECT_FLOAT_EQ(radius, 25.0f);
  const Vector3 single(3, 4, 5);
  // A single vertex is its own centre, with radius 0.
  computeBoundingSphere(&single, 1, &centre, &radius);
  EXPECT_EQ(radius, 0.0f);
}

TEST(WaterMesh, AlphaFadesFromTheShoreAndColourFollowsTheShadow) {
  TWaterColours c;
  c.edgeAlpha = 0;
  c.nonEdgeAlpha = 255;
  // The two colours are opposite in red and blue and the same in green, so a wrong mix shows in
  // red and blue while green stays 0x7F in every case.
  c.unshadowed[0] = 1.0f, c.unshadowed[1] = 0.5f, c.unshadowed[2] = 0.0f;
  c.shadowed[0] = 0.0f, c.shadowed[1] = 0.5f, c.shadowed[2] = 1.0f;
  struct Case {
    const char* name;
    std::uint32_t ground, shadow;
    float water;
    TWaterColours colours;
    std::uint32_t expected;
  };
  // Red 2.0 would pack as 510, which needs nine bits and would run into the alpha, and a negative
  // alpha would set high bits. At 600 deep only the non-edge alpha counts, so -7 becomes 0.
  TWaterColours strayed = c;
  strayed.edgeAlpha = 300;
  strayed.nonEdgeAlpha = -7;
  strayed.unshadowed[0] = 2.0f;
  strayed.unshadowed[2] = -1.0f;
  // The expected values are packed as alpha, red, green, blue. A channel of 0.5 is 127.5 and loses
  // its fraction, hence 0x7F.
  const Case cases[] = {
      {"250 deep: t 127, alpha 126", 0, 0, 250.0f, c, 0x7EFF7F00},
      {"500 deep: full alpha", 0, 0, 500.0f, c, 0xFFFF7F00},
      {"ground above the water: edge alpha", 60, 0, 50.0f, c, 0x00007FFF},
      {"at the shore line", 50, 0, 50.0f, c, 0x00FF7F00},
      // Shadow depth 100, ground 0, water 50: e = 50, f = 0.5, the mean of the two colours.
      {"half in the shadow (alpha 24 at depth 50)", 0, 100, 50.0f, c, 0x187F7F7F},
      {"shadow reaching 500 above", 0, 600, 50.0f, c, 0x18007FFF},
      // Out-of-range alphas and channels are clamped before packing: nothing spills over.
      {"stray values clamped", 0, 0, 600.0f, strayed, 0x00FF7F00},
  };
  for (const Case& k : cases) EXPECT_EQ(waterVertexColour(k.ground, k.shadow, k.water, k.colours), k.expected) << k.name;
}

TEST(WaterMesh, ColoursReadTheAIMapUnderTheVertex) {
  CAIMap map(8);
  map.setCell(2, 3, 0, false, 100);
  TWaterColours c;
  c.edgeAlpha = 0;
  c.nonEdgeAlpha = 255;
  // Cells are one landscape tile a side; the vertex lies over cell (2, 3).
  const float tile = static_cast<float>(g_tileLength);
  // The middle of the cell, so that rounding cannot pick a neighbour.
  const Vector3 over(2.5f * tile, 3.5f * tile, 50.0f);
  EXPECT_EQ(waterVertexColourAt(&map, over, c), waterVertexColour(0, 100, 50.0f, c));
  // Without a map, or with a vertex off its edge, ground and shadow both count as 0.
  EXPECT_EQ(waterVertexColourAt(nullptr, over, c), waterVertexColour(0, 0, 50.0f, c));
  EXPECT_EQ(waterVertexColourAt(&map, Vector3(-5.0f, -5.0f, 50.0f), c), waterVertexColour(0, 0, 50.0f, c));
}

TEST(WaterMesh, TiledTexturesRepeatPerTileAndUntiledOnesSpanTheGrid) {
  const Vector3 corner(100, 200, 0);
  float u = 0, v = 0;
  waterTextureCoordinates(Vector3(130, 220, 0), true, 10, 20, 4, 3, corner, &u, &v);
  // Tiled coordinates count from the world's origin, not from the corner: 130 / 10 = 13 and 220 /
  // 20 = 11, where the corner would give 3 and 1. Neighbouring lakes with the same tile size
  // therefore line up.
  EXPECT_FLOAT_EQ(u, 13.0f);
  EXPECT_FLOAT_EQ(v, 11.0f);
  waterTextureCoordinates(Vector3(100, 200, 0), false, 10, 20, 4, 3, corner, &u, &v);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(v, 0.0f);
  waterTextureCoordinates(Vector3(140, 260, 0), false, 10, 20, 4, 3, corner, &u, &v);
  // Untiled coordinates are measured from the corner over the whole grid: 40 / (4 * 10) and 60 /
  // (3 * 20) are both 1 at the far corner.
  EXPECT_FLOAT_EQ(u, 1.0f);
  EXPECT_FLOAT_EQ(v, 1.0f);
}

}  // namespace

}  // namespace water_mesh_test
