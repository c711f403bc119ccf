// The AI height map's queries: ground height and its triangles, the two line walks, line
// clearance, and ray hits against a numpy brute force over every cell.
#include "ai/AIMap.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <utility>

namespace ai_map_test {

namespace {

// Length of a cell's side in world units, so 5.5f * T is the middle of cell 5. It relies on SetUp
// having reset the tile length, which is a global setting.
constexpr float T = 100.0f;

class AIMapTest : public ::testing::Test {
 protected:
  void SetUp() override { resetTileLength(); }
};

TEST_F(AIMapTest, GroundHeightTable) {
  CAIMap map(10);
  // Cell (2, 2): P10 raised, the rest at 0, first diagonal (P00-P11): triangle A slopes, B is flat.
  map.setCell(3, 2, 100);
  // Cell (5, 5) and its corners all at 50, second diagonal.
  for (std::uint32_t y = 5; y <= 6; ++y)
    for (std::uint32_t x = 5; x <= 6; ++x) map.setCell(x, y, 50, x == 5 && y == 5);
  const Vector3 up(0.0f, 0.0f, 1.0f);
  // A height of -1 marks a point without ground. For "inside A", (280, 220) lies 0.8 across and
  // 0.2 up cell (2, 2); with only P10 raised to 100, triangle A gives 100 * (0.8 - 0.2) = 60.
  const struct {
    const char* what;
    float x, y, height;
    bool flat;
  } cases[] = {
      {"on the diagonal: triangle A", 250.0f, 250.0f, 0.0f, false},
      {"inside A", 280.0f, 220.0f, 60.0f, false},
      {"inside B", 220.0f, 280.0f, 0.0f, true},
      {"flat cell", 530.0f, 570.0f, 50.0f, true},
      {"flat cell, other triangle", 570.0f, 530.0f, 50.0f, true},
      {"negative x", -1.0f, 300.0f, -1.0f, false},
      {"negative y", 300.0f, -0.5f, -1.0f, false},
      {"column W-2", 850.0f, 300.0f, -1.0f, false},
      {"row W-1", 300.0f, 950.0f, -1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with values no unit normal can have, so a normal left unwritten fails the checks
    // below.
    Vector3 n(9.0f, 9.0f, 9.0f);
    EXPECT_NEAR(map.getGroundHeight(c.x, c.y, &n), c.height, 1e-3f);
    if (c.height < 0.0f) continue;
    if (c.flat) {
      EXPECT_NEAR(n.x, up.x, 1e-3f);
      EXPECT_NEAR(n.y, up.y, 1e-3f);
      EXPECT_NEAR(n.z, up.z, 1e-3f);
    } else {
      // Triangle A climbs one unit per unit along both axes, up in x and down in y, so its
      // normal's z is about 0.58.
      EXPECT_LT(n.z, 0.9f);
      EXPECT_GT(n.z, 0.0f);
    }
  }
  // The extent of getHeightIfInside is inclusive; inside it the last rows still give -1.
  float h = 7.0f;
  EXPECT_TRUE(map.getHeightIfInside(1000.0f, 1000.0f, &h, nullptr));
  EXPECT_EQ(h, -1.0f);
  EXPECT_TRUE(map.getHeightIfInside(0.0f, 0.0f, &h, nullptr));
  EXPECT_EQ(h, 0.0f);
  // Set again because the previous call left 0, the very value the refused call is expected to
  // write.
  h = 7.0f;
  EXPECT_FALSE(map.getHeightIfInside(1000.1f, 500.0f, &h, nullptr));
  EXPECT_EQ(h, 0.0f);
  EXPECT_FALSE(map.getHeightIfInside(500.0f, -0.1f, &h, nullptr));
}

TEST_F(AIMapTest, CellReadsStayOnTheGrid) {
  CAIMap map(4);
  map.setCell(1, 2, 0x7FFF, true, 300);
  EXPECT_EQ(map.getCellHeight(1, 2), 0x7FFF);
  EXPECT_EQ(map.getTriangleSplit(1, 2), 0u);
  EXPECT_EQ(map.getHeightAtPos(150, 250), 0x7FFF);
  EXPECT_EQ(map.getShadowDepthAtPos(150, 250), 300);
  // Position 400 falls in column 4, the first one past a grid of four.
  EXPECT_EQ(map.getHeightAtPos(400, 0), 0);
  // The largest unsigned value is what a coordinate of -1 turns into, and it must read as off the
  // grid too.
  EXPECT_EQ(map.getShadowDepthAtPos(0xFFFFFFFFu, 0), 0);
  EXPECT_EQ(map.getCellHeight(4, 0), 0);
  testing_support::AssertCapture capture;
  EXPECT_EQ(map.getTriangleSplit(4, 4), 1u);
  EXPECT_TRUE(capture.sawExpression("x<d_playAreaW && y<d_playAreaW"));
}

TEST_F(AIMapTest, CoarseWalkListsCellsWithTheLineHeight) {
  CAIMap map(128);
  // One row from column 100 down to column 10, rising 900 units: increasing x from the end's z.
  const Vector3 start(100 * T + 50.0f, 5 * T + 50.0f, 40.0f);
  // The line runs from x = 10050 to 1050, towards lower columns, while the list is expected in
  // rising order. The first entry is therefore the line's end, at z = 40 + 900 = 940.
  Vector3 along(-9000.0f, 0.0f, 900.0f);
  const float length = std::sqrt(along.lengthSquared());
  along = along * (1.0f / length);
  // Adding 0.5 rounds the length of about 9044.9 to 9045, so the walk is not cut short by the
  // cast.
  ASSERT_TRUE(map.walkLine(start, along, static_cast<std::int32_t>(length + 0.5f)));
  // Columns 10 to 100, both included.
  ASSERT_EQ(map.numCoords(), 91u);
  EXPECT_EQ(map.coords()[0].x, 10);
  EXPECT_NEAR(map.coords()[0].z, 940.0f, 1.0f);
  EXPECT_EQ(map.coords()[90].x, 100);
  EXPECT_NEAR(map.coords()[90].z, 40.0f, 1.0f);
  for (std::uint32_t i = 1; i < map.numCoords(); ++i) {
    // Steps of exactly one rule out both gaps and repeated columns.
    EXPECT_EQ(map.coords()[i].x, map.coords()[i - 1].x + 1);
    EXPECT_EQ(map.coords()[i].y, 5);
  }
  // A line inside one cell: one entry with the start's z.
  ASSERT_TRUE(map.walkLine(Vector3(330.0f, 440.0f, 77.0f), Vector3(0.0f, 0.0f, 1.0f), 500));
  // The line goes straight up, so it never leaves cell (3, 4). The single entry also shows that
  // the 91 cells of the walk before it were dropped.
  ASSERT_EQ(map.numCoords(), 1u);
  EXPECT_EQ(map.coords()[0].x, 3);
  EXPECT_EQ(map.coords()[0].y, 4);
  EXPECT_EQ(map.coords()[0].z, 77.0f);
  // A general line is listed from its end.
  Vector3 diagonal(15 * T, 7 * T, 0.0f);
  const float dl = std::sqrt(diagonal.lengthSquared());
  ASSERT_TRUE(map.walkLine(Vector3(5.5f * T, 5.5f * T, 200.0f), diagonal * (1.0f / dl), static_cast<std::int32_t>(dl)));
  // The line covers more columns than rows, so there is one entry for each column from 5 to 20.
  ASSERT_EQ(map.numCoords(), 16u);
  EXPECT_EQ(map.coords()[0].x, 20);
  EXPECT_EQ(map.coords()[0].y, 12);
  EXPECT_EQ(map.coords()[15].x, 5);
  EXPECT_EQ(map.coords()[15].y, 5);
}

TEST_F(AIMapTest, LinesOffTheGridAreRefusedByBothWalks) {
  CAIMap map(20);
  // The last column and row, 19 here, already count as off the grid: x = 1950 lies in column 19
  // and is refused. The corner case overlaps the grid in x and in y taken separately, yet x + y is
  // -200 all along it, so no point of it is inside. Comparing the two ranges alone would let it
  // through.
  const struct {
    const char* what;
    Vector3 start, end;
  } cases[] = {
      {"left of column 0", Vector3(-500.0f, 300.0f, 0.0f), Vector3(-100.0f, 1500.0f, 0.0f)},
      {"beyond the last column", Vector3(1950.0f, 300.0f, 0.0f), Vector3(2500.0f, 900.0f, 0.0f)},
      {"below row 0", Vector3(300.0f, -500.0f, 0.0f), Vector3(1200.0f, -150.0f, 0.0f)},
      {"beyond the last row", Vector3(300.0f, 2500.0f, 0.0f), Vector3(900.0f, 1950.0f, 0.0f)},
      {"across the corner outside", Vector3(-500.0f, 300.0f, 0.0f), Vector3(300.0f, -500.0f, 0.0f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Vector3 d = c.end - c.start;
    const float length = std::sqrt(d.lengthSquared());
    const Vector3 dir = d * (1.0f / length);
    EXPECT_FALSE(map.walkLine(c.start, dir, static_cast<std::int32_t>(length)));
    // A refusal must also leave the list empty, so that a caller who ignores the result does not
    // read cells of an earlier walk.
    EXPECT_EQ(map.numCoords(), 0u);
    EXPECT_FALSE(map.walkLineFine(c.start, dir, static_cast<std::int32_t>(length)));
    EXPECT_EQ(map.numCoords2(), 0u);
    Vector3 point, normal;
    std::int32_t distance = 0;
    EXPECT_FALSE(map.intersectLineCoarse(c.start, dir, static_cast<std::int32_t>(length), &point, &distance));
    EXPECT_FALSE(map.intersectRay(c.start, dir, static_cast<std::int32_t>(length), &point, &normal, &distance));
  }
}

TEST_F(AIMapTest, LineClearanceReportsTheBlockingCellNearestTheEndAtTheLineHeight) {
  CAIMap map(40);
  // Two walls cross the line, which climbs half a row per column: it passes column 10 in row 10
  // and column 20 in row 15. Both stand at 500, well above the line's 120, so the answer shows
  // which one is preferred.
  for (std::uint32_t y = 9; y <= 11; ++y) map.setCell(10, y, 500);
  for (std::uint32_t y = 14; y <= 16; ++y) map.setCell(20, y, 500);
  Vector3 d(25 * T, 12.5f * T, 0.0f);
  const float length = std::sqrt(d.lengthSquared());
  const Vector3 start(0.5f * T, 5.5f * T, 120.0f);
  Vector3 point;
  std::int32_t distance = -1;
  ASSERT_TRUE(map.intersectLineCoarse(start, d * (1.0f / length), static_cast<std::int32_t>(length), &point, &distance));
  // The walk lists cells from the line's end, so the wall at column 20 is met before the one at
  // column 10.
  EXPECT_EQ(point.x, 20 * T);
  EXPECT_GE(point.y, 14 * T);
  EXPECT_LE(point.y, 16 * T);
  EXPECT_EQ(point.z, 120.0f);  // world units, as the walk listed it
  // The distance is a whole number, hence the tolerance.
  EXPECT_NEAR(distance, std::sqrt((point - start).lengthSquared()), 1.5f);
  // A line above every cell is clear.
  EXPECT_FALSE(map.intersectLineCoarse(Vector3(start.x, start.y, 600.0f), d * (1.0f / length),
                                       static_cast<std::int32_t>(length), &point, &distance));
}

// Every cell within one cell of the walked line, each once, the walk's first cell first;
// a walk is not affected by the pairs an earlier walk left behind.
TEST_F(AIMapTest, FineWalkListsTheLinesNeighbourhoodOnce) {
  CAIMap map(30);
  // The second round repeats the first after a different walk over the same map, so leftovers of
  // that walk would show as missing or repeated cells.
  for (int round = 0; round < 2; ++round) {
    const Vector3 start(0.5f * T, 0.5f * T, 0.0f);
    Vector3 d(20 * T, 9 * T, 0.0f);
    const float length = std::sqrt(d.lengthSquared());
    ASSERT_TRUE(map.walkLineFine(start, d * (1.0f / length), static_cast<std::int32_t>(length)));
    ASSERT_GT(map.numCoords2(), 0u);
    EXPECT_EQ(map.coords2()[0].x, 0);
    EXPECT_EQ(map.coords2()[0].y, 0);
    std::set<std::pair<int, int>> listed;
    // insert reports false for a pair already in the set, so a cell listed twice fails.
    for (std::uint32_t i = 0; i < map.numCoords2(); ++i)
      EXPECT_TRUE(listed.insert({map.coords2()[i].x, map.coords2()[i].y}).second)
          << map.coords2()[i].x << "," << map.coords2()[i].y;
    // Cells on the line itself are all there.
    for (int x = 0; x <= 20; ++x) {
      // Truncation gives the line's own row or the one below it. At column 2 it gives row 0, while
      // the line passes the column's middle at 1.4, in row 1; the one-cell neighbourhood holds
      // both.
      const int y = static_cast<int>(static_cast<float>(x) * 9.0f / 20.0f);
      EXPECT_TRUE(listed.count({x, y})) << x << "," << y;
    }
    // Goes up column 12 and crosses the first line's path, leaving pairs behind for the next round
    // to cope with.
    map.walkLineFine(Vector3(12.5f * T, 0.5f * T, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 2000);
  }
}

TEST_F(AIMapTest, RayHitsAreHitsOfTheBruteForce) {
#ifndef QUARNEL_AIMAP_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#else
  const std::uint32_t W = 24;
  CAIMap map(W);
  // The fixed seed repeats the terrain and the rays on the same build, so a failing ray can be
  // looked at again. The cell heights come out between 40 and 199.
  std::mt19937 rng(62);
  for (std::uint32_t y = 0; y < W; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      map.setCell(x, y, static_cast<std::uint16_t>(100 + 60 * std::sin(0.5 * x) * std::cos(0.3 * y) + rng() % 40),
                  rng() % 2 == 0);
  struct Ray {
    Vector3 start, dir;
    std::int32_t length;
  };
  std::vector<Ray> rays;
  // Starts reach two cells beyond the grid on each side, and their heights range from below the
  // terrain to well above it.
  std::uniform_real_distribution<float> pos(-2.0f * T, (W + 2) * T), height(0.0f, 400.0f), unit(-1.0f, 1.0f);
  for (int i = 0; i < 300; ++i) {
    // The 0.3 tilts the rays downwards on average, so that more of them meet the ground.
    Vector3 d(unit(rng), unit(rng), unit(rng) - 0.3f);
    // A very short vector gives a poor direction when scaled to unit length, and a zero one none
    // at all.
    if (d.lengthSquared() < 0.01f) continue;
    d = d * (1.0f / std::sqrt(d.lengthSquared()));
    rays.push_back({Vector3(pos(rng), pos(rng), height(rng)), d, static_cast<std::int32_t>(200 + rng() % 3000)});
  }
  // Grazing corners: straight down onto corners, and skimming lines through them.
  for (std::uint32_t c = 2; c < W - 3; c += 3) {
    // Exactly on a grid corner, where several triangles meet and rounding could make each of them
    // reject the hit.
    const float x = c * T, y = (c + 1) * T;
    rays.push_back({Vector3(x, y, 1000.0f), Vector3(0.0f, 0.0f, -1.0f), 2000});
    const Vector3 d = Vector3(1.0f, 1.0f, -0.2f) * (1.0f / std::sqrt(2.04f));
    // The line loses 60 units of height over the three cells, passes the corner at z = 440 and
    // ends near 290. That is above the highest cell, so these rays test misses along cell
    // diagonals.
    rays.push_back({Vector3(x - 3 * T, y - 3 * T, 500.0f), d, 1500});
  }
  testing_support::ScratchDir dir;
  {
    // The block closes both files before the script starts; without it, buffered lines might not
    // be on disk yet.
    std::ofstream cells(dir.path() + "/cells.txt");
    cells << W << '\n';
    for (std::uint32_t y = 0; y < W; ++y) {
      for (std::uint32_t x = 0; x < W; ++x) cells << map.cells()[y * W + x].d_height << ' ';
      cells << '\n';
    }
    std::ofstream out(dir.path() + "/rays.txt");
    // Nine significant digits are enough to restore a float exactly, so both sides work on the
    // same rays.
    out.precision(9);
    for (const Ray& r : rays)
      out << r.start.x << ' ' << r.start.y << ' ' << r.start.z << ' ' << r.dir.x << ' ' << r.dir.y << ' ' << r.dir.z
          << ' ' << r.length << '\n';
  }
  const std::string command = std::string(QUARNEL_AIMAP_PYTHON) + " " + QUARNEL_AIMAP_RAYS + " " + dir.path() +
                              "/cells.txt " + dir.path() + "/rays.txt 100";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::string text;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  ASSERT_EQ(pclose(pipe), 0) << text;
  std::istringstream lines(text);
  int hits = 0;
  for (const Ray& r : rays) {
    std::string line;
    // The script prints one line per ray in the order they were written, with the distance of each
    // hit. An empty line is a miss and must still be read to stay in step.
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream values(line);
    std::vector<float> ts;
    for (float t; values >> t;) ts.push_back(t);
    Vector3 point, normal;
    std::int32_t distance = 0;
    const bool hit = map.intersectRay(r.start, r.dir, r.length, &point, &normal, &distance);
    if (ts.empty()) {
      EXPECT_FALSE(hit) << line;
      continue;
    }
    ++hits;
    EXPECT_TRUE(hit) << "brute force: " << line << " ray " << r.start.x << "," << r.start.y << "," << r.start.z
                     << " dir " << r.dir.x << "," << r.dir.y << "," << r.dir.z << " length " << r.length;
    if (!hit) continue;
    // The direction has unit length, so this product is the distance along the ray and can be
    // compared with the script's numbers.
    const float t = (point - r.start).dot(r.dir);
    bool known = false;
    // Any hit the script lists is accepted, not just the nearest one.
    for (float bt : ts) known = known || std::fabs(bt - t) < 0.05f;
    EXPECT_TRUE(known) << "t " << t << " not in " << line;
    EXPECT_EQ(distance, static_cast<std::int32_t>(t));
    EXPECT_GT(normal.z, 0.0f);
    EXPECT_NEAR(normal.lengthSquared(), 1.0f, 1e-2f);
  }
  // Without a minimum, a script that reported only misses would leave most of the checks above
  // unused.
  EXPECT_GT(hits, 30);
#endif
}

}  // namespace

}  // namespace ai_map_test
