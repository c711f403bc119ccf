// Whole meshes through the stripifier, checked by decoding what it gives back: the strip
// must draw exactly the input's triangles with their winding, and numDegen must count its
// degenerate triangles.
#include "ReportLog.h"
#include "StripMeshes.h"
#include "Stripifier/Stripifier.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace strip_test::strip_decode_test {
namespace {

// The type is the one trianglesOf reads: 0 for a list, 1 for a strip, 2 for a fan. vertices must
// be greater than the highest index.
struct Fixture {
  std::string name;
  std::uint32_t type;
  std::vector<std::uint32_t> indices;
  std::uint32_t vertices;
};

// All seeds are fixed, so every call builds the same meshes and a failure can be repeated by name.
std::vector<Fixture> fixtures() {
  std::vector<Fixture> out;
  // A grid of w by h cells has (w + 1) * (h + 1) corners, hence 4 here and 8 * 4 for 7x3.
  out.push_back({"grid 1x1", 0, listIndices(gridTriangles(1, 1)), 4});
  out.push_back({"grid 7x3", 0, listIndices(gridTriangles(7, 3)), 8 * 4});
  out.push_back({"grid 40x25", 0, listIndices(gridTriangles(40, 25)), 41 * 26});
  for (std::uint32_t seed = 1; seed <= 4; ++seed)
    out.push_back({"soup " + std::to_string(seed), 0, listIndices(randomSoup(seed, 300, 40 * seed)), 40 * seed});

  // A grid with flipped faces, duplicates both ways round and degenerate faces mixed in.
  std::vector<Triangle> damaged = gridTriangles(12, 9);
  // Swapping two corners reverses the winding, so these faces run along shared edges in the same
  // direction as their neighbours.
  for (std::size_t i = 0; i < damaged.size(); i += 7) std::swap(damaged[i][1], damaged[i][2]);
  // Taken before the list grows, so the next two loops copy only faces of the grid and not the
  // copies they append.
  const std::size_t whole = damaged.size();
  for (std::size_t i = 3; i < whole; i += 11) damaged.push_back(damaged[i]);
  // Unlike the copies above, these have two corners swapped and so face the other way.
  for (std::size_t i = 5; i < whole; i += 13) damaged.push_back({damaged[i][1], damaged[i][0], damaged[i][2]});
  std::vector<std::uint32_t> indices = listIndices(damaged);
  // Two equal corners make a triangle without area. trianglesOf leaves these out of the expected
  // result, so the strip must not draw them either.
  for (std::uint32_t v : {0u, 17u, 40u}) indices.insert(indices.end(), {v, v, v + 1});
  indices.insert(indices.end(), {9, 9, 9});
  out.push_back({"damaged grid", 0, indices, 13 * 10});

  // Strip and fan inputs: zig-zag strips with repeated indices between rows.
  std::vector<std::uint32_t> strip;
  for (std::uint32_t row = 0; row < 6; ++row) {
    // Repeating the last index and the next row's first makes the join degenerate: after row 0
    // come 21, 21, 11, 11, 22. Each row has 22 indices and the join adds two, so every row starts
    // at an even place and keeps its winding.
    if (row > 0) strip.insert(strip.end(), {strip.back(), row * 11});
    for (std::uint32_t x = 0; x < 11; ++x) strip.insert(strip.end(), {row * 11 + x, (row + 1) * 11 + x});
  }
  out.push_back({"row strips", 1, strip, 7 * 11});
  std::mt19937 rng(99);
  std::vector<std::uint32_t> randomStrip(400);
  // An index may come back within three places. trianglesOf drops such triangles but still counts
  // their position when it works out the winding.
  for (std::uint32_t& v : randomStrip) v = rng() % 30;
  out.push_back({"random strip", 1, randomStrip, 30});
  std::vector<std::uint32_t> fan = {0};
  for (std::uint32_t v = 1; v <= 20; ++v) fan.push_back(v);
  out.push_back({"fan", 2, fan, 21});
  return out;
}

TEST_F(StripifierTest, DecodedStripDrawsTheInputTrianglesWithTheirWinding) {
  for (const Fixture& f : fixtures()) {
    // canonical removes the differences a strip may introduce, which are triangle order and first
    // corner. The winding and the number of duplicates still count.
    const std::vector<Triangle> expected = canonical(trianglesOf(f.type, f.indices));
    for (std::uint32_t cacheType : {2u, 0u}) {
      for (std::uint32_t trials : {1u, 3u}) {
        SCOPED_TRACE(testing::Message() << f.name << ", cacheType " << cacheType << ", trials " << trials);
        OwnedMesh m;
        fillMesh(m, f.type, f.indices, f.vertices);
        TStripOptions options;
        options.cacheType = cacheType;
        options.cacheSize = 16;
        options.numTrials = trials;
        options.outputType = 0;
        options.freeInput = 1;
        testing_support::AssertCapture asserts;  // fans assert
        ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
        const std::vector<std::uint32_t> strip = indicesOf(m.mesh);
        EXPECT_EQ(m.mesh.Type, 1u);
        EXPECT_EQ(canonical(decodeStrip(strip)), expected);
        EXPECT_EQ(m.mesh.numDegen, degenerateStripTriangles(strip));
        // A strip of n indices holds n - 2 triangles, each either real or degenerate. Two real
        // ones without a degenerate make 4 indices, so any surplus shows here.
        EXPECT_EQ(strip.size(), expected.size() + m.mesh.numDegen + 2);
      }
    }
  }
}

// The output list is translated back to the old vertex numbers through the positions, then
// compared with the input's triangles.
TEST_F(StripifierTest, ListOutputHoldsTheInputTrianglesOverReorderedVertices) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    OwnedMesh m;
    // Two-byte indices are enough for every fixture, since the largest has 41 * 26 = 1066
    // vertices.
    fillMesh(m, f.type, f.indices, f.vertices, 2, 20);
    // Positions say which vertex is which after renumbering.
    OwnedMesh original;
    fillMesh(original, f.type, f.indices, f.vertices, 2, 20);
    TStripOptions options;
    options.cacheType = 2;
    options.outputType = 1;
    options.reorderVertices = 1;
    options.freeInput = 1;
    testing_support::AssertCapture asserts;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    EXPECT_EQ(m.mesh.Type, 0u);
    EXPECT_EQ(m.mesh.Vertices, f.vertices);
    EXPECT_EQ(m.mesh.VertexSize, 20u);
    const std::vector<std::uint32_t> list = indicesOf(m.mesh);
    // First uses come in order 0, 1, 2, ...
    std::uint32_t next = 0;
    // next is the lowest number not yet seen. An index may repeat an earlier one or be next
    // itself: 0, 1, 2, 2, 1, 3 passes, while 0, 2 fails because 1 was skipped.
    for (std::uint32_t v : list) {
      ASSERT_LE(v, next);
      if (v == next) ++next;
    }
    auto positionKey = [](const TMD& mesh, std::uint32_t v) {
      float p[3];
      std::memcpy(p, static_cast<const unsigned char*>(mesh.VertexData) + std::size_t(v) * mesh.VertexSize, 12);
      return static_cast<std::uint32_t>(p[0]);  // vertex v was written at x = v
    };
    std::vector<Triangle> restored = trianglesOf(0, list);
    // Puts the old number in place of each new one. This works only if the vertex data moved along
    // with the renumbering.
    for (Triangle& t : restored)
      for (std::uint32_t& v : t) v = positionKey(m.mesh, v);
    EXPECT_EQ(canonical(restored), canonical(trianglesOf(f.type, f.indices)));
  }
}

// The output has three vertices of its own for each of the 800 faces, so 2400 in all, and strips
// can only be told apart by colour.
TEST_F(StripifierTest, ColouredListShowsEachStripInItsOwnFadingColour) {
  OwnedMesh m;
  fillMesh(m, 0, listIndices(gridTriangles(20, 20)), 21 * 21);
  TStripOptions options;
  options.cacheType = 0;
  options.cacheSize = 10;
  options.outputType = 2;
  options.freeInput = 1;
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
  EXPECT_EQ(m.mesh.Type, 0u);
  EXPECT_EQ(m.mesh.FVF, 66u);
  EXPECT_EQ(m.mesh.VertexSize, 16u);
  ASSERT_EQ(m.mesh.Vertices, 2400u);
  EXPECT_GT(options.cost, 0u);  // the strip it would make is costed
  struct V {
    float p[3];
    std::uint32_t colour;
  };
  const auto* v = static_cast<const V*>(m.mesh.VertexData);
  // The first vertex: red 2/3 lowered by 1/64 (strips of 10 faces), truncated.
  EXPECT_EQ(v[0].colour, 0xFFA60000u);
  // A strip starts where some component rises; within a strip none does.
  std::uint32_t strips = 0, length = 0;
  std::vector<std::uint32_t> lengths;
  for (std::uint32_t f = 0; f < 800; ++f) {
    bool rises = f == 0;
    // Vertex 3 * f - 1 is the last corner of the face before. Face 0 has none, so it counts as a
    // start without a comparison.
    if (f > 0)
      for (int shift : {0, 8, 16})
        rises |= ((v[3 * f].colour >> shift) & 255) > ((v[3 * f - 1].colour >> shift) & 255);
    if (rises) {
      // A strip's length is known only when the next one begins, so the last is added after the
      // loop.
      if (f > 0) lengths.push_back(length);
      ++strips;
      length = 0;
    }
    ++length;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[3 * f + k].colour >> 24, 255u);
  }
  lengths.push_back(length);
  EXPECT_EQ(strips, options.numStrips);
  for (std::uint32_t n : lengths) EXPECT_LE(n, 10u);
  // Vertex positions follow the triangles of the grid.
  std::vector<Triangle> drawn;
  // The x of each corner is its vertex number in the input, as fillMesh wrote it, so the triangles
  // can be read without indices.
  for (std::uint32_t f = 0; f < 800; ++f)
    drawn.push_back({std::uint32_t(v[3 * f].p[0]), std::uint32_t(v[3 * f + 1].p[0]), std::uint32_t(v[3 * f + 2].p[0])});
  EXPECT_EQ(canonical(drawn), canonical(gridTriangles(20, 20)));
}

// Collects the strip and cost of each trial. observe is static and reaches its log through the
// context pointer, so the log must live until stripify returns.
struct TrialLog {
  std::vector<std::vector<std::uint32_t>> outputs;
  std::vector<std::uint32_t> costs;
  static void observe(void* context, std::uint32_t, const TMD& output, std::uint32_t cost) {
    auto* log = static_cast<TrialLog*>(context);
    // indicesOf makes a copy, so the entry does not depend on the mesh after the call.
    log->outputs.push_back(indicesOf(output));
    log->costs.push_back(cost);
  }
};

TEST_F(StripifierTest, TrialsKeepTheCheapestAndOfEqualOnesTheEarliest) {
  std::uint32_t tiesWithOtherStrips = 0, cheaperLater = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    OwnedMesh m;
    fillMesh(m, 0, listIndices(randomSoup(seed, 60, 25 + seed)), 25 + seed);
    TrialLog log;
    // The log is local to this pass, so the observer is set again for each seed.
    theStripifier.setTrialObserver(&TrialLog::observe, &log);
    TStripOptions options;
    options.cacheType = 2;
    options.outputType = 0;
    options.numTrials = 4;
    options.keep32BitIndices = 1;
    options.freeInput = 1;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    ASSERT_EQ(log.outputs.size(), 4u);
    std::size_t best = 0;
    // The strict comparison leaves the earlier trial in place on a tie: costs 5, 3, 3, 4 give
    // trial 1.
    for (std::size_t t = 1; t < 4; ++t)
      if (log.costs[t] < log.costs[best]) best = t;
    EXPECT_EQ(indicesOf(m.mesh), log.outputs[best]);
    EXPECT_EQ(m.mesh.numDegen, log.costs[best]);
    EXPECT_EQ(options.cost, log.costs[best]);
    // Counts ties whose strips differ. Without one, keeping the latest of equal trials would pass
    // as well.
    for (std::size_t t = best + 1; t < 4; ++t)
      if (log.costs[t] == log.costs[best] && log.outputs[t] != log.outputs[best]) ++tiesWithOtherStrips;
    // A best trial after the first shows that the result is not simply the first trial.
    if (best > 0) ++cheaperLater;
  }
  // The set holds both cases that tell the rule apart from its neighbours.
  EXPECT_GT(tiesWithOtherStrips, 0u);
  EXPECT_GT(cheaperLater, 0u);
}

TEST_F(StripifierTest, ListOutputRunsOnceWhateverTheTrials) {
  OwnedMesh m;
  fillMesh(m, 0, listIndices(gridTriangles(5, 5)), 36);
  TrialLog log;
  theStripifier.setTrialObserver(&TrialLog::observe, &log);
  TStripOptions options;
  options.outputType = 1;
  options.numTrials = 6;
  options.freeInput = 1;
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  // The observer is not called for list output, and the single progress report already stands at
  // the full face count.
  EXPECT_TRUE(log.outputs.empty());
  EXPECT_EQ(ReportLog::progress, std::vector<float>{1.0f});
}

// Both rounds use the same stripifier without a reset between them, so anything the first leaves
// behind must not change the second.
TEST_F(StripifierTest, TheSameInputGivesTheSameStrip) {
  std::vector<std::uint32_t> first;
  for (int round = 0; round < 2; ++round) {
    OwnedMesh m;
    fillMesh(m, 0, listIndices(randomSoup(7, 500, 120)), 120);
    TStripOptions options;
    options.cacheType = 2;
    options.outputType = 0;
    options.numTrials = 3;
    options.freeInput = 1;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    if (round == 0)
      first = indicesOf(m.mesh);
    else
      EXPECT_EQ(indicesOf(m.mesh), first);
  }
}

}  // namespace
}  // namespace strip_test::strip_decode_test
