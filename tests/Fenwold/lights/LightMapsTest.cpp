// Lightmaps on the headless device: loading the list's materials, and the splats as the
// device recorded their draws: patch geometry against an independent reference, point and
// spot sizing and fading, the map's edges and the fog colour around the draw.
#include "Fenwold/lights/LightMaps.h"
#include "LightFixture.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

namespace light_maps_test {

using testing_support::AssertCapture;

namespace {

// These follow the order of the lines in the list that LightTest::SetUp writes; changing that list
// means changing these.
constexpr std::uint32_t SPOT_MAP = 0, POINT_MAP = 1, FOGGED_MAP = 2;

class LightMapsTest : public LightTest {
 protected:
  // Loads the materials before the scene begins and clears the device's records last, so a test
  // sees just the draws it causes itself.
  void SetUp() override {
    LightTest::SetUp();
    LightMaps.LoadLightMaps();
    ASSERT_EQ(LightMaps.NumLightMaps(), 3u);
    D3DCore.BeginScene(false, false);
    device()->clearRecords();
  }

  // One splat between a begin and an end; the indexed draws it made.
  std::vector<SplatDraw> render(const LightMapSplat& splat) {
    LightMaps.BeginLightMapping();
    LightMaps.RenderLightMap(splat);
    LightMaps.EndLightMapping();
    return indexedDraws();
  }

  // takeDraws clears the records as it reads them, so a second call returns the draws made since
  // the first. Tests use this to separate one splat from the next.
  std::vector<SplatDraw> indexedDraws() {
    std::vector<SplatDraw> out;
    for (const d3d8::RecordedDraw& d : takeDraws())
      if (d.call.kind == d3d8::DrawKind::IndexedPrimitive) out.push_back(readSplatDraw(d));
    return out;
  }

  // A point light that grows from a half size of 50 to 1.75 times its range while its colour fades
  // to black: a range of 100 ends at 175.
  static LightMapSplat pointSplat(float x, float y, float z, float range) {
    LightMapSplat s;
    s.type = LightMapType::Point;
    s.position = Vector3(x, y, z);
    s.range = range;
    s.minWidth = s.minHeight = 50;
    s.maxWidth = s.maxHeight = range * 1.75f;
    s.nearColour = 0xFFC86432;  // (200, 100, 50)
    s.farColour = 0xFF000000;
    s.Map = POINT_MAP;
    return s;
  }

  // Half sizes as the texture coordinates give them: one cell is 100 / (2 half size) of u.
  static float halfWidth(const SplatDraw& d) { return 50.0f / (d.vertices[1].u - d.vertices[0].u); }
  // row is the number of vertices in one row, so vertices[row] lies one cell further along y than
  // vertices[0]. v falls as y rises, which is why the later value is subtracted.
  static float halfHeight(const SplatDraw& d, std::size_t row) {
    return 50.0f / (d.vertices[0].v - d.vertices[row].v);
  }
  // The ground point where u and v are 0.5.
  static std::pair<float, float> centre(const SplatDraw& d, std::size_t row) {
    // Extrapolates from the first vertex, since the centre rarely falls on one. With a half width
    // of 50 and u = 0.25 there, the centre lies 0.25 * 100 = 25 further along x.
    const LightMapVertex& a = d.vertices[0];
    return {a.x + (0.5f - a.u) * 2 * halfWidth(d), a.y - (0.5f - a.v) * 2 * halfHeight(d, row)};
  }
};

TEST_F(LightMapsTest, ShortListLeavesLaterLightmapsWithoutMaterialAndDrawsNothingForThem) {
  // Materials load between scenes.
  D3DCore.EndScene(false);
  LightMaps.UnloadLightMaps();
  // Declares four but names two, so indices 2 and 3 exist without a material.
  writeList("4\nspot.tga spot.mtl\npoint.tga point.mtl\n");
  AssertCapture asserts;
  LightMaps.LoadLightMaps();
  D3DCore.BeginScene(false, false);
  EXPECT_TRUE(asserts.sawMessage("lightmaps.txt contains fewer lightmaps than it declares"));
  ASSERT_EQ(LightMaps.NumLightMaps(), 4u);
  EXPECT_NE(LightMaps.MaterialHandle(1), NO_LIGHTMAP_HANDLE);
  EXPECT_EQ(LightMaps.MaterialHandle(2), NO_LIGHTMAP_HANDLE);
  EXPECT_EQ(LightMaps.MaterialHandle(3), NO_LIGHTMAP_HANDLE);
  flatMap(20);
  LightMaps.BeginLightMapping();
  // Index 3 is below the count of 4 and so passes the range check; it is the absent material that
  // stops the draw. The next call, with a loaded material, accounts for the one draw expected.
  LightMaps.DrawSplat(1000, 1000, 200, 200, 0, 3);
  LightMaps.DrawSplat(1000, 1000, 200, 200, 0, 1);
  LightMaps.EndLightMapping();
  EXPECT_EQ(indexedDraws().size(), 1u);
  // Unloading releases only the materials that were loaded.
  asserts.clear();
  const std::uint32_t slotsBefore = D3DCore.StateBlocks.SlotsUsed;
  LightMaps.UnloadLightMaps();
  // Two materials were loaded, and each gives back one state block slot. The two empty entries
  // must neither release a slot nor raise a report.
  EXPECT_EQ(D3DCore.StateBlocks.SlotsUsed, slotsBefore - 2);
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(LightMapsTest, MissingListLeavesNoLightmapsButViewsStayQuiet) {
  D3DCore.EndScene(false);
  LightMaps.UnloadLightMaps();
  // SetUp has already written a list, so it must be deleted before loading again.
  std::remove((dir.path() + "/data/lights/lightmaps.txt").c_str());
  AssertCapture asserts;
  LightMaps.LoadLightMaps();
  EXPECT_TRUE(asserts.sawMessage("File not found: data\\lights\\lightmaps.txt"));
  EXPECT_EQ(LightMaps.NumLightMaps(), 0u);
  asserts.clear();
  // A view brackets its lightmaps with this pair whether or not there are any, so the pair must
  // not report an empty set.
  LightMaps.BeginLightMapping();
  LightMaps.EndLightMapping();
  EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(LightMapsTest, MapIndexNotBelowTheCountIsReportedAndNotDrawn) {
  flatMap(20);
  AssertCapture asserts;
  LightMaps.BeginLightMapping();
  // With three lightmaps loaded, 3 is the first index out of range.
  LightMaps.DrawSplat(1000, 1000, 200, 200, 0, 3);
  LightMaps.EndLightMapping();
  EXPECT_TRUE(asserts.sawExpression("Map < LightMaps"));
  EXPECT_TRUE(indexedDraws().empty());
}

TEST_F(LightMapsTest, OrderFaultsAreReported) {
  AssertCapture asserts;
  // An end without a begin is reported, and so is a begin inside an open pair.
  LightMaps.EndLightMapping();
  EXPECT_TRUE(asserts.sawExpression("BegunLightMapping"));
  LightMaps.BeginLightMapping();
  asserts.clear();
  LightMaps.BeginLightMapping();
  EXPECT_TRUE(asserts.sawExpression("!BegunLightMapping"));
  // Closes the pair, because LightMaps outlives this test and an open pair would make the next
  // begin report.
  LightMaps.EndLightMapping();
}

TEST_F(LightMapsTest, BeginSetsTheWorldMatrixToIdentity) {
  Matrix4x4 moved;
  // A world matrix that is not the identity has to be in place first, or the check would pass
  // without any reset. Left alone, _41 would read 5 and _43 would read 7.
  moved.setTranslation(Vector3(5, 6, 7));
  D3DCore.SetWorldMatrix(moved);
  flatMap(20);
  const std::vector<SplatDraw> draws = render(pointSplat(1000, 1000, 10, 100));
  ASSERT_EQ(draws.size(), 1u);
  D3DMATRIX world{};
  // Read from the device, so the check covers what drawing really used.
  DXInterface.ID3DDevice->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(world._41, 0.0f);
  EXPECT_EQ(world._43, 0.0f);
}

TEST_F(LightMapsTest, PointLightFadesAndGrowsWithItsHeightAboveTheGround) {
  flatMap(40, 300);
  // 10 above the ground with range 100: 10 % of the way to the far size and colour.
  std::vector<SplatDraw> draws = render(pointSplat(2000, 2000, 310, 100));
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textureFactor, 0xFFB45A2Du);  // (180, 90, 45)
  // 50 + 125 * 0.1 = 62.5. Size and colour share the same fraction, height above ground over
  // range.
  EXPECT_FLOAT_EQ(halfWidth(draws[0]), 50 + (175 - 50) * 0.1f);
  // The ground's 300 plus a lift of 7; the light's own height of 310 plays no part in the
  // vertices.
  EXPECT_FLOAT_EQ(draws[0].vertices[0].z, 307.0f);

  // Below the ground counts as touching it.
  draws = render(pointSplat(2000, 2000, 200, 100));
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textureFactor, 0xFFC86432u);
  EXPECT_FLOAT_EQ(halfWidth(draws[0]), 50.0f);

  // At or beyond its range the colour is black: nothing is drawn.
  EXPECT_TRUE(render(pointSplat(2000, 2000, 400, 100)).empty());
  EXPECT_TRUE(render(pointSplat(2000, 2000, 450, 100)).empty());
}

TEST_F(LightMapsTest, PointLightOffTheMapMeasuresFromTheNearestEdgeCell) {
  CAIMap* map = flatMap(10, 0);
  // Just this cell is raised. Were the ground taken as 0, the light would stand 100 above it,
  // equal to its range, and nothing would be drawn.
  map->setCell(0, 0, 90);
  // x = -250 truncates to cell -2, clamped to cell 0: the ground there is 10 below the light.
  LightMapSplat s = pointSplat(-250, 50, 100, 100);
  // A half size of 400 lets the splat reach from x = -250 to 150, over the map's edge. Equal
  // limits keep that size whatever the fade.
  s.minWidth = s.minHeight = 400;
  s.maxWidth = s.maxHeight = 400;
  const std::vector<SplatDraw> draws = render(s);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textureFactor, 0xFFB45A2Du);
}

TEST_F(LightMapsTest, SpotLightIsStretchedAlongItsBeamByOneOverCosineUpToFive) {
  flatMap(60, 0);
  const struct {
    float cosine;
    float stretch;
  } cases[] = {{1.0f, 1.0f}, {0.5f, 2.0f}, {0.25f, 4.0f}, {0.1f, 5.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cosine);
    // Gives the direction unit length; the negative z below points it at the ground.
    const float sine = std::sqrt(1 - c.cosine * c.cosine);
    LightMapSplat s;
    s.type = LightMapType::Spot;
    s.position = Vector3(2000, 3000, 100);
    s.direction = Vector3(sine, 0, -c.cosine);
    s.range = 4000;
    // Equal smallest and largest sizes remove the growth with distance, leaving the stretch as the
    // sole change in size.
    s.minWidth = s.minHeight = 100;
    s.maxWidth = s.maxHeight = 100;
    s.nearColour = 0xFFFFFFFF;
    s.farColour = 0xFF000000;
    s.Map = SPOT_MAP;
    const std::vector<SplatDraw> draws = render(s);
    ASSERT_EQ(draws.size(), 1u);
    const SplatDraw& d = draws[0];
    // Vertices per row, from the patch's extent in x: a span of 300 is three cells and so four
    // vertices.
    const std::size_t row = static_cast<std::size_t>(std::lround(d.vertices.back().x - d.vertices[0].x) / 100 + 1);
    const float L = 100 * c.stretch;
    EXPECT_NEAR(halfWidth(d), L, 1e-2f);
    EXPECT_NEAR(halfHeight(d, row), 100.0f, 1e-3f);
    // The splat's centre moves from the ground hit along the beam by L - w; the distance
    // along the beam fades the colour.
    Vector3 hit, normal;
    std::int32_t distance = 0;
    // Casts the same ray independently of the splat code. 4400 is 1.1 times the range, the ratio
    // by which a range of 50 gives a ray of 55 in the next test.
    ASSERT_TRUE(getWorldMgr()->getAIMap()->intersectRay(s.position, s.direction, 4400, &hit, &normal, &distance));
    // The light stands 100 above flat ground, so the hit is 100 times the tangent away: 173.2 for
    // a cosine of 0.5.
    EXPECT_NEAR(hit.x, 2000 + 100 * sine / c.cosine, 0.1f);
    const auto [cx, cy] = centre(d, row);
    // For a cosine of 0.5 the half length is 200, so the centre lies 100 beyond the hit. The
    // splat's near end then stays where an unstretched one would have it.
    EXPECT_NEAR(cx, hit.x + (L - 100), 0.1f);
    EXPECT_NEAR(cy, 3000.0f, 0.1f);
    // The cast cuts the fraction off and must stay in step with the colour code: a distance of 100
    // gives 255 - 6.375 = 248.625, so 248.
    const auto channel = static_cast<DWORD>(255.0f + (0.0f - 255.0f) * static_cast<float>(distance) / 4000.0f);
    EXPECT_EQ(d.textureFactor, 0xFF000000u | channel << 16 | channel << 8 | channel);
  }
}

// A spot light needs a ground hit to place its splat. The first ray points away from the ground,
// and the second ends 45 short of it.
TEST_F(LightMapsTest, SpotLightThatMissesTheGroundDrawsNothing) {
  flatMap(20, 0);
  LightMapSplat s;
  s.type = LightMapType::Spot;
  s.position = Vector3(1000, 1000, 100);
  s.direction = Vector3(0, 0, 1);  // upwards
  s.range = 1000;
  s.minWidth = s.minHeight = s.maxWidth = s.maxHeight = 100;
  s.nearColour = 0xFFFFFFFF;
  s.farColour = 0xFF000000;
  EXPECT_TRUE(render(s).empty());
  s.direction = Vector3(0, 0, -1);
  s.range = 50;  // the ground is beyond the ray's 55
  EXPECT_TRUE(render(s).empty());
}

TEST_F(LightMapsTest, FootprintsBeyondTheMapDrawNothingAndEdgesAreClipped) {
  flatMap(20, 0);  // cells 0..19, vertices up to 1900
  LightMaps.BeginLightMapping();
  // Covers x from 4800 to 5200, wholly past the last vertex; the next call lies wholly below y =
  // 0.
  LightMaps.DrawSplat(5000, 1000, 200, 200, 0, POINT_MAP);
  LightMaps.DrawSplat(1000, -900, 200, 200, 0, POINT_MAP);
  // Covers x from 1910 to 1990. That is inside cell 19 but past the last vertex column at 1900, so
  // there is no ground patch to draw.
  LightMaps.DrawSplat(1950, 1000, 40, 200, 0, POINT_MAP);
  // Also empties the records, so the draw counted at the end belongs to the last splat alone.
  EXPECT_TRUE(indexedDraws().empty());
  // Would reach 2100 in both directions; the patch must stop at the last vertices.
  LightMaps.DrawSplat(1900, 1900, 200, 200, 0, POINT_MAP);
  LightMaps.EndLightMapping();
  const std::vector<SplatDraw> draws = indexedDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].vertices.back().x, 1900.0f);
  EXPECT_EQ(draws[0].vertices.back().y, 1900.0f);
}

TEST_F(LightMapsTest, HalfSizesAreLimitedTo3500) {
  // Large enough that the limited splat, 2510 to 9510, stays clear of the edges and is not
  // clipped, so the counts below show its full size.
  flatMap(120, 0);
  AssertCapture asserts;  // a patch this large asks the buffer for more than a third
  LightMaps.BeginLightMapping();
  LightMaps.DrawSplat(6010, 6010, 9000, 9000, 0, POINT_MAP);
  LightMaps.EndLightMapping();
  const std::vector<SplatDraw> draws = indexedDraws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_FLOAT_EQ(halfWidth(draws[0]), 3500.0f);
  // Whole cells from 2500 to 9600 cover 2510 to 9510: 71 cells, 72 vertices a side and six indices
  // per cell.
  EXPECT_EQ(draws[0].vertices.size(), 72u * 72u);
  EXPECT_EQ(draws[0].indices.size(), 71u * 71u * 6u);
}

TEST_F(LightMapsTest, FoggedMaterialDrawsWithBlackFogAndGivesTheFogColourBack) {
  flatMap(20, 0);
  // 10, 20, 30 is 0A141E in hexadecimal, the colour expected back below.
  D3DCore.SetFog(100, 1000, 10, 20, 30);
  LightMaps.BeginLightMapping();
  // The fogged splat goes first, so the plain one after it shows that the fog colour is restored
  // between draws and not just at the end.
  LightMaps.DrawSplat(1000, 1000, 200, 200, 0, FOGGED_MAP);
  LightMaps.DrawSplat(1000, 1000, 200, 200, 0, POINT_MAP);
  LightMaps.EndLightMapping();
  const std::vector<SplatDraw> draws = indexedDraws();
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].fogColour, 0xFF000000u);
  EXPECT_EQ(draws[1].fogColour, 0xFF0A141Eu);
  DWORD fog = 0;
  DXInterface.ID3DDevice->GetRenderState(D3DRS_FOGCOLOR, &fog);
  EXPECT_EQ(fog, 0xFF0A141Eu);
}

TEST_F(LightMapsTest, TurnedSplatSetsATextureTransformUntilAnUnturnedOneOrTheEnd) {
  flatMap(20, 0);
  // Asks the device itself, so the test catches a flag in LightMaps that no longer agrees with the
  // device state.
  auto flags = [] {
    DWORD f = 0;
    DXInterface.ID3DDevice->GetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, &f);
    return f;
  };
  LightMaps.BeginLightMapping();
  LightMaps.DrawSplat(1000, 1000, 200, 100, 0.5f, POINT_MAP);
  EXPECT_TRUE(LightMaps.IsTexMatrixActive());
  EXPECT_EQ(flags(), D3DTTFF_COUNT2);
  LightMaps.DrawSplat(1000, 1000, 200, 100, 0, POINT_MAP);
  EXPECT_FALSE(LightMaps.IsTexMatrixActive());
  EXPECT_EQ(flags(), D3DTTFF_DISABLE);
  // Turned again and followed by no unturned splat, so it falls to EndLightMapping to clear the
  // transform. Left set, it would bend the texture coordinates of whatever is drawn next.
  LightMaps.DrawSplat(1000, 1000, 200, 100, 0.5f, POINT_MAP);
  LightMaps.EndLightMapping();
  EXPECT_FALSE(LightMaps.IsTexMatrixActive());
  EXPECT_EQ(flags(), D3DTTFF_DISABLE);
}

#ifdef QUARNEL_SPLAT_ORACLE
// Draws 40 random splats on each of three maps, writes map and splats to a file for an external
// script, and compares the script's text with the recorded draws line by line.
TEST_F(LightMapsTest, PatchesMatchTheReferenceOnFlatAndSlopedMapsWithBothDiagonals) {
  constexpr std::uint32_t W = 24;
  // The fixed seed makes every run use the same maps and splats, so a failing line can be
  // reproduced.
  std::mt19937 rng(36);
  for (int shape = 0; shape < 3; ++shape) {
    SCOPED_TRACE(shape);
    CAIMap* map = flatMap(W, 0);
    std::ostringstream input;
    input << "map " << W << '\n';
    std::vector<std::vector<int>> heights(W, std::vector<int>(W)), bits(W, std::vector<int>(W));
    for (std::uint32_t j = 0; j < W; ++j)
      for (std::uint32_t i = 0; i < W; ++i) {
        // Flat, a slope, and rough ground; the diagonal bit random except on the flat map.
        heights[j][i] = shape == 0 ? 120 : shape == 1 ? static_cast<int>(i * 37 + j * 11) : static_cast<int>(rng() % 2000);
        bits[j][i] = shape == 0 ? static_cast<int>((i + j) % 2) : static_cast<int>(rng() % 2);
        map->setCell(i, j, static_cast<std::uint16_t>(heights[j][i]), bits[j][i] != 0);
      }
    // The script's input has a fixed order: the map line, all height rows, all diagonal rows, then
    // the splats.
    for (const auto& row : heights) {
      for (int h : row) input << h << ' ';
      input << '\n';
    }
    for (const auto& row : bits) {
      for (int b : row) input << b << ' ';
      input << '\n';
    }
    std::ostringstream got;
    LightMaps.BeginLightMapping();
    for (int k = 0; k < 40; ++k) {
      // Positions run from -300 to just under 2700 while the last vertex is at 2300, so some
      // splats cross or miss the edges. Quarters are exact in binary and fit the stream's six
      // digits (2699.75), so the script reads the very same number.
      const float x = static_cast<float>(static_cast<int>(rng() % 3000) - 300) + 0.25f * static_cast<float>(rng() % 4);
      const float y = static_cast<float>(static_cast<int>(rng() % 3000) - 300) + 0.5f * static_cast<float>(rng() % 2);
      const float hw = static_cast<float>(rng() % 900 + 10), hh = static_cast<float>(rng() % 900 + 10);
      input << "splat " << x << ' ' << y << ' ' << hw << ' ' << hh << '\n';
      LightMaps.DrawSplat(x, y, hw, hh, 0, POINT_MAP);
      const std::vector<SplatDraw> draws = indexedDraws();
      if (draws.empty()) {
        // A splat that draws nothing still writes a line, which keeps the two outputs in step.
        got << "none\n";
        continue;
      }
      const SplatDraw& d = draws.back();
      got << "draw " << d.vertices.size() << ' ' << d.indices.size() << '\n';
      char line[160];
      for (const LightMapVertex& v : d.vertices) {
        // Nine significant digits tell any two floats apart, so the text comparison below demands
        // exact equality, not closeness.
        std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g\n", v.x, v.y, v.z, v.u, v.v);
        got << line;
      }
      for (std::size_t i = 0; i < d.indices.size(); ++i) got << (i ? " " : "") << d.indices[i];
      got << '\n';
    }
    LightMaps.EndLightMapping();

    dir.writeFile("splats.txt", input.str());
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_SPLAT_ORACLE + " " + dir.path() + "/splats.txt";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string expected;
    char buffer[4096];
    // Reads to the end of the output before pclose, which then yields the script's exit status;
    // anything but 0 fails the test.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) expected.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream want(expected), have(got.str());
    int lineNo = 0;
    for (std::string a, b; std::getline(want, a);) {
      ++lineNo;
      ASSERT_TRUE(static_cast<bool>(std::getline(have, b))) << "line " << lineNo;
      ASSERT_EQ(b, a) << "line " << lineNo;
    }
    std::string rest;
    // Nothing may be left over on the drawn side either, or additional vertices or draws would go
    // unnoticed.
    EXPECT_FALSE(static_cast<bool>(std::getline(have, rest)));
  }
}
#endif

}  // namespace

}  // namespace light_maps_test
