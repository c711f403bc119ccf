// Blob shadows on the headless device: the grid as built, its placement on flat and sloped
// ground (read back from the locked vertex list), the roll clamp and the guards.
#include "D3DCore8/DisplayList.h"
#include "Fenwold/lights/Shadow.h"
#include "Fenwold/landscape/Tree.h"
#include "MatCoreFixture.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/SmallTga.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace shadow_test {

namespace {

constexpr float kPi = 3.14159265358979f;

// Reads a whole file from the game data folder in binary, so line ends survive. A file that cannot
// be opened comes back as an empty string.
std::string gameData(const std::string& relative) {
  std::ifstream in(std::string(QUARNEL_GAME_DATA) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using testing_support::smallTga;

// The format xyz|tex1 fixes the vertex layout that the tests read back through Vertex; change the
// two together.
const char* kShadowMaterial =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|tex1\n"
    "textureformat 0 8888 565\n[pass]\nstages 1\nsettexture 0 0\nsetrenderstate alphablendenable true\n[end]\n[end]\n";

// The reports an operation made, for the message of a failed check.
std::string reports(const testing_support::AssertCapture& asserts) {
  std::string text;
  for (const auto& f : asserts.failures()) text += f.message + " [" + f.expression + "]\n";
  return text;
}

// Mirrors xyz|tex1, five floats with no padding. read() copies raw device memory into it, so its
// size must equal the list's FVFSize.
struct Vertex {
  float x, y, z, u, v;
};

}  // namespace

// Keeps a scene open during a test and gives the shadow code a landscape and a height map to stand
// on. Grids made by a test are collected in lists and freed in TearDown.
class ShadowTest : public MatCoreTest {
 protected:
  void SetUp() override {
    MatCoreTest::SetUp();
    // No loading screen: its text would be drawn while materials load.
    D3DCore.Loading.LoadingScreenOn = 0;
    D3DCore.FontLoaded = 0;
    D3DCore.BeginScene(false, false);
    for (const char* f : {"fallbackmaterials/vc.mtl", "fallbackmaterials/t1_vc.mtl", "fallbackmaterials/t1.mtl"})
      dir.writeFile(std::string("data/") + f, gameData(f));
    dir.writeFile("data/models/shadow/shadow.mtl", kShadowMaterial);
    dir.writeFile("data/models/shadow/plane shadow.tga", smallTga());
    dir.writeFile("data/models/shadow/MechShad.tga", smallTga());
    // Starts without an AI map from an earlier test; a test that needs ground calls plane().
    resetWorldMgr();
    // The level's landscape answers the ground height from the AI height map.
    getProjData()->setTree(&landscape);
  }

  void TearDown() override {
    // The landscape is a member of this fixture, so the project data must let go of it before the
    // fixture is destroyed.
    getProjData()->setTree(nullptr);
    // The scene ends before the display lists are deleted. The test on BegunScene allows for a
    // scene that is already closed.
    if (D3DCore.BegunScene) D3DCore.EndScene(false);
    FreeShadowTextures();
    for (DisplayList* dl : lists) D3DCore.DeleteDisplayList(dl);
    lists.clear();
    getProjData()->setTree(nullptr);
    resetWorldMgr();
    D3DCore.ClearMBlocks();
    MatCoreTest::TearDown();
  }

  // Ground z = h0 + gx x + gy y over a 64 x 64 map of 100-unit cells.
  static void plane(float h0, float gx, float gy) {
    auto map = std::make_unique<CAIMap>(64);
    for (std::uint32_t cy = 0; cy < 64; ++cy)
      for (std::uint32_t cx = 0; cx < 64; ++cx)
        map->setCell(cx, cy, static_cast<std::uint16_t>(std::lround(h0 + gx * 100.0f * cx + gy * 100.0f * cy)),
                     (cx + cy) % 2 == 0);
    getWorldMgr()->setAIMap(std::move(map));
  }

  // Builds a grid of cells x cells and hands it to lists, so a test must not delete it itself.
  DisplayList* grid(std::int32_t cells) {
    DisplayList* dl = CreateShadowDisplayList("data\\models\\shadow\\MechShad.tga", cells, 40.0f);
    lists.push_back(dl);
    return dl;
  }

  // The vertices of the grid's vertex list, as the device holds them.
  static std::vector<Vertex> read(DisplayList* dl) {
    std::vector<Vertex> out;
    // A grid built without cells has no first block; the result is then empty instead of a null
    // access.
    VertexList* v = dl->First ? dl->First->FirstList : nullptr;
    if (v == nullptr) return out;
    EXPECT_EQ(v->FVFSize, sizeof(Vertex));
    void* data = nullptr;
    if (!v->LockVB(&data, 0, 0, 0)) return out;
    const auto* p = static_cast<const Vertex*>(data);
    // Copied out before the unlock, since the pointer is valid just while the buffer is locked.
    out.assign(p, p + v->Vertices);
    v->UnlockVB();
    return out;
  }

  CTree landscape;
  // Display lists to delete in TearDown, which runs even when an assertion ends a test early.
  std::vector<DisplayList*> lists;
};

TEST_F(ShadowTest, GridHasItsTextureCoordinatesAndTriangles) {
  testing_support::AssertCapture asserts;
  DisplayList* dl = grid(4);
  EXPECT_EQ(asserts.count(), 0u) << reports(asserts);
  EXPECT_EQ(ShadowFVFFormat.TexSets, 1u);
  ASSERT_NE(dl->First, nullptr);
  VertexList* v = dl->First->FirstList;
  ASSERT_NE(v, nullptr);
  // Four cells a side need 5 * 5 = 25 vertices and 4 * 4 * 6 = 96 indices.
  EXPECT_EQ(v->Vertices, 25u);
  EXPECT_EQ(v->Indices, 96u);
  const std::vector<Vertex> vertices = read(dl);
  ASSERT_EQ(vertices.size(), 25u);
  // Index 7 is 1 * 5 + 2, so u = 2 / 4 and v = 1 / 4: u follows the column and v the row.
  EXPECT_EQ(vertices[7].u, 0.5f);   // row 1, column 2
  EXPECT_EQ(vertices[7].v, 0.25f);
  EXPECT_EQ(vertices[24].u, 1.0f);
  EXPECT_EQ(vertices[24].v, 1.0f);
  void* data = nullptr;
  ASSERT_TRUE(v->LockIB(&data, 0, 0, 0));
  const auto* idx = static_cast<const std::uint16_t*>(data);
  // Cell (1, 2): a = 7, b = 12.
  const std::uint16_t cell[6] = {7, 8, 12, 8, 13, 12};
  // Cells are stored row by row with six indices each, so cell (1, 2) begins at index 36.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(idx[(1 * 4 + 2) * 6 + i], cell[i]) << i;
  v->UnlockIB();
}

TEST_F(ShadowTest, OnFlatGroundTheGridIsASquareLiftedAboveTheGround) {
  plane(500.0f, 0.0f, 0.0f);
  DisplayList* dl = grid(4);
  testing_support::AssertCapture asserts;
  // The height of 9999 is deliberately far from the ground's 500: the world matrix below must show
  // 500, which proves that the machine's own height is ignored.
  RenderMechShadow(dl, Vector3(1000.0f, 1200.0f, 9999.0f), 0.0f, 0.0f, 0.0f, 4, 80.0f);
  EXPECT_EQ(asserts.count(), 0u) << reports(asserts);
  const std::vector<Vertex> vertices = read(dl);
  ASSERT_EQ(vertices.size(), 25u);
  for (int r = 0; r <= 4; ++r)
    for (int c = 0; c <= 4; ++c) {
      const Vertex& p = vertices[r * 5 + c];
      // A half size of 80 over four cells gives steps of 40. Columns run towards positive x, rows
      // towards negative y.
      EXPECT_NEAR(p.x, -80.0f + 40.0f * c, 1e-4f);
      EXPECT_NEAR(p.y, 80.0f - 40.0f * r, 1e-4f);
      // The lift is in the vertices while the ground height is in the world matrix, so the shadow
      // ends up at 503.5.
      EXPECT_NEAR(p.z, 3.5f, 1e-4f);
      EXPECT_EQ(p.u, c / 4.0f);
      EXPECT_EQ(p.v, r / 4.0f);
    }
  // Placed at the machine in x and y and on the ground under it, unturned.
  const Matrix4x4& world = D3DCore.WorldMatrix;
  EXPECT_EQ(world(3, 0), 1000.0f);
  EXPECT_EQ(world(3, 1), 1200.0f);
  EXPECT_EQ(world(3, 2), 500.0f);
  EXPECT_EQ(world(0, 0), 1.0f);
  EXPECT_EQ(world(1, 1), 1.0f);
}

TEST_F(ShadowTest, WithoutGroundTheGridLiesFlatAndLifted) {
  DisplayList* dl = grid(2);
  // Off the height map, then with no landscape at all: the normal is taken as straight up.
  plane(500.0f, 0.0f, 0.0f);
  // The order matters: the second round removes the landscape and does not put it back.
  for (bool withLandscape : {true, false}) {
    SCOPED_TRACE(withLandscape ? "off the map" : "no landscape");
    if (!withLandscape) getProjData()->setTree(nullptr);
    RenderMechShadow(dl, Vector3(-5000.0f, -5000.0f, 0.0f), 0.0f, 0.0f, 0.0f, 2, 80.0f);
    const std::vector<Vertex> vertices = read(dl);
    ASSERT_EQ(vertices.size(), 9u);
    for (const Vertex& v : vertices) EXPECT_NEAR(v.z, 3.5f, 1e-5f);
    // Both cases place the grid at -1, the height used when no ground is found.
    EXPECT_EQ(D3DCore.WorldMatrix(3, 2), -1.0f);
  }
}

TEST_F(ShadowTest, RollNearARightAngleIsKeptAnEighthOfATurnAway) {
  struct Case {
    float given, used;
  };
  // Angles are first wrapped to above -pi and up to pi, then kept pi/8 from a right angle. 1.5
  // lies just below pi/2 and drops to 3 pi/8, pi/2 itself goes up to 5 pi/8, and 2.2 is already
  // past 5 pi/8 = 1.963 and stays.
  const Case cases[] = {
      {kPi / 2, 5 * kPi / 8},   {1.5f, 3 * kPi / 8},   {-kPi / 2, -5 * kPi / 8}, {-1.5f, -3 * kPi / 8},
      {7.0f, 7.0f - 2 * kPi},   {0.3f, 0.3f},          {2.2f, 2.2f},             {kPi, kPi},
      {-kPi, kPi},              {1.0f + 2 * kPi, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(ShadowRollAngle(c.given), c.used, 2e-6f) << c.given;
  EXPECT_NEAR(ShadowWrapAngle(7.0f), 7.0f - 2 * kPi, 1e-6f);
  EXPECT_NEAR(ShadowWrapAngle(-4.0f), -4.0f + 2 * kPi, 1e-6f);

  // And the grid drawn for the given roll is the grid drawn for the roll used.
  plane(500.0f, 0.0f, 0.0f);
  DisplayList* dl = grid(4);
  // One roll pushed up, one pushed down and one merely wrapped.
  for (const Case& c : {cases[0], cases[1], cases[4]}) {
    // The other two angles are not zero, so the roll is checked in combination with them.
    RenderMechShadow(dl, Vector3(1000, 1000, 0), 0.4f, 0.2f, c.given, 4, 80.0f);
    const std::vector<Vertex> given = read(dl);
    RenderMechShadow(dl, Vector3(1000, 1000, 0), 0.4f, 0.2f, c.used, 4, 80.0f);
    const std::vector<Vertex> used = read(dl);
    ASSERT_EQ(given.size(), used.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
      EXPECT_NEAR(given[i].x, used[i].x, 1e-3f) << c.given << " " << i;
      EXPECT_NEAR(given[i].y, used[i].y, 1e-3f) << c.given << " " << i;
    }
  }
}

#ifdef QUARNEL_SHADOW_ORACLE
// Renders six placements on one sloped plane, then sends the same numbers to an external script
// and compares all 25 vertices of each.
TEST_F(ShadowTest, OnSlopedGroundTheGridMatchesTheNumpyReference) {
  const float h0 = 1000.0f, gx = 0.3f, gy = -0.2f;
  // Raised by 0.2 * 6400 = 1280 because the ground falls along y; without that, heights at the far
  // side could drop below zero and not fit the map. The slopes make 30 and -20 per cell, so
  // rounding to whole units loses nothing.
  plane(h0 + 0.2f * 6400.0f, gx, gy);
  const float base = h0 + 0.2f * 6400.0f;
  DisplayList* dl = grid(4);
  struct Case {
    float az, ay, ax, s, px, py;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 80.0f, 3000.0f, 2500.0f}, {0.7f, 0.0f, 0.0f, 80.0f, 3010.0f, 2490.0f},
      {1.1f, 0.35f, -0.4f, 80.0f, 2950.0f, 3100.0f}, {-2.0f, 2.9f, 1.5f, 60.0f, 4000.0f, 1500.0f},
      {3.0f, -2.5f, 7.0f, 80.0f, 1234.5f, 4321.0f}, {0.25f, 0.1f, kPi / 2, 80.0f, 2000.0f, 2000.0f},
  };
  std::string input;
  std::vector<std::vector<Vertex>> got;
  for (const Case& c : cases) {
    char line[256];
    // Ten fields per line: three angles, the cell count, the half size, the position in x and y,
    // then the plane's height and two slopes. The order must match what the script reads.
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g 4 %.9g %.9g %.9g %.9g %.9g %.9g\n", c.az, c.ay, c.ax, c.s, c.px,
                  c.py, base, gx, gy);
    input += line;
    testing_support::AssertCapture asserts;
    RenderMechShadow(dl, Vector3(c.px, c.py, 0.0f), c.az, c.ay, c.ax, 4, c.s);
    EXPECT_EQ(asserts.count(), 0u) << reports(asserts);
    // Read back at once, because the next case overwrites the same grid.
    got.push_back(read(dl));
  }
  dir.writeFile("cases.txt", input);
  const std::string command =
      std::string(QUARNEL_FENWOLD_PYTHON) + " " + QUARNEL_SHADOW_ORACLE + " < " + dir.path() + "/cases.txt";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  for (std::size_t k = 0; k < got.size(); ++k) {
    ASSERT_EQ(got[k].size(), 25u);
    for (int i = 0; i < 25; ++i) {
      double e[3];
      // The script answers with one x y z triple per vertex, in the order of the cases and of the
      // grid. Output that ends early fails here instead of comparing old values.
      ASSERT_EQ(std::fscanf(pipe, "%lf %lf %lf", &e[0], &e[1], &e[2]), 3);
      EXPECT_NEAR(got[k][i].x, e[0], 2e-3) << "case " << k << " vertex " << i;
      EXPECT_NEAR(got[k][i].y, e[1], 2e-3) << "case " << k << " vertex " << i;
      EXPECT_NEAR(got[k][i].z, e[2], 5e-3) << "case " << k << " vertex " << i;
    }
  }
  // Catches a script that printed its numbers but still ended with an error.
  EXPECT_EQ(pclose(pipe), 0);
}
#endif

TEST_F(ShadowTest, AFinerGridThanTheOneBuiltIsRefused) {
  plane(500.0f, 0.0f, 0.0f);
  DisplayList* dl = grid(2);
  // The grid has 9 vertices and four cells a side would need 25. This copy lets the test show that
  // a refused call left the vertices alone.
  const std::vector<Vertex> before = read(dl);
  testing_support::AssertCapture asserts;
  RenderMechShadow(dl, Vector3(1000, 1000, 0), 0.0f, 0.0f, 0.0f, 4, 80.0f);
  EXPECT_TRUE(asserts.sawExpression("(Cells + 1) * (Cells + 1) <= Vertices"));
  const std::vector<Vertex> after = read(dl);
  ASSERT_EQ(after.size(), 9u);
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].x, before[i].x);
  // Nothing to draw into: no list, or a list without vertices.
  RenderMechShadow(nullptr, Vector3(1000, 1000, 0), 0.0f, 0.0f, 0.0f, 4, 80.0f);
}

TEST_F(ShadowTest, LevelLoadBuildsBothGridsAndUnloadFreesThem) {
  // Compared as a difference, since the fixture or the display core may already hold other lists.
  const std::uint32_t before = D3DCore.DisplayLists.Objects;
  testing_support::AssertCapture asserts;
  LoadShadowTextures();
  EXPECT_EQ(asserts.count(), 0u) << reports(asserts);
  ASSERT_NE(PlaneShadowList, nullptr);
  ASSERT_NE(MechShadowList, nullptr);
  EXPECT_EQ(D3DCore.DisplayLists.Objects, before + 2);
  EXPECT_EQ(PlaneShadowList->First->FirstList->Vertices, 25u);
  // TearDown calls this again, so a second call with nothing loaded has to do no harm.
  FreeShadowTextures();
  EXPECT_EQ(PlaneShadowList, nullptr);
  EXPECT_EQ(D3DCore.DisplayLists.Objects, before);
}

TEST_F(ShadowTest, AGridWithoutCellsHasNoVertices) {
  testing_support::AssertCapture asserts;
  DisplayList* dl = CreateShadowDisplayList("data\\models\\shadow\\MechShad.tga", 0, 40.0f);
  // Even a refused cell count returns a display list, empty but still to be deleted.
  lists.push_back(dl);
  EXPECT_TRUE(asserts.sawExpression("cells >= 1"));
  EXPECT_EQ(dl->First, nullptr);
}

}  // namespace shadow_test
