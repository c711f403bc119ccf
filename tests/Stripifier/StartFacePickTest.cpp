// The incremental start-face buckets against a plain scan of every face.
#include "ReportLog.h"
#include "StripMeshes.h"
#include "Stripifier/StartFaceBuckets.h"
#include "Stripifier/Stripifier.h"

#include <gtest/gtest.h>

#include <random>

namespace strip_test::start_face_pick_test {
namespace {

// bucketOf is a plain model changed in step with the buckets. faceAt(b, r) must give the face with
// the r-th lowest number in bucket b, whatever order the faces came in.
TEST(StartFaceBuckets, PositionsMatchAScanOfTheFacesInOrder) {
  // 63, 64 and 65 lie on either side of a multiple of 64, and a single face tests buckets that run
  // empty.
  for (std::uint32_t faces : {1u, 63u, 64u, 65u, 5000u, 20000u}) {
    SCOPED_TRACE(faces);
    std::mt19937 rng(faces);
    StartFaceBuckets buckets;
    buckets.reset(faces);
    std::vector<int> bucketOf(faces, -1);  // -1: not in any bucket
    for (std::uint32_t f = 0; f < faces; ++f) {
      bucketOf[f] = static_cast<int>(rng() % 4);
      buckets.insert(f, bucketOf[f]);
    }
    for (int step = 0; step < 3000; ++step) {
      // A removed face is not inserted again, so later steps that draw it change nothing.
      const std::uint32_t f = rng() % faces;
      if (bucketOf[f] >= 0) {
        if (rng() % 3 == 0) {
          buckets.remove(f, bucketOf[f]);
          bucketOf[f] = -1;
        } else {
          // The target can be the bucket the face is already in, so such a move must keep the
          // counts right.
          const int to = static_cast<int>(rng() % 4);
          buckets.move(f, bucketOf[f], to);
          bucketOf[f] = to;
        }
      }
      std::vector<std::uint32_t> scan[4];
      // Scanning every face is slow, so the comparison runs at each 97th step and once more after
      // the last change.
      if (step % 97 != 0 && step != 2999) continue;
      for (std::uint32_t g = 0; g < faces; ++g)
        if (bucketOf[g] >= 0) scan[bucketOf[g]].push_back(g);
      for (std::uint32_t b = 0; b < 4; ++b) {
        ASSERT_EQ(buckets.count(b), scan[b].size());
        // The stride checks about 50 ranks in a large bucket: with 5000 faces it is 101. It can
        // step over the last rank, which is therefore checked separately.
        for (std::uint32_t r = 0; r < scan[b].size(); r += 1 + scan[b].size() / 50)
          ASSERT_EQ(buckets.faceAt(b, r), scan[b][r]) << "bucket " << b << " rank " << r;
        if (!scan[b].empty()) {
          ASSERT_EQ(buckets.faceAt(b, scan[b].size() - 1), scan[b].back());
        }
      }
    }
  }
}

// Buckets 1, 2 and 3 are tried in that order and bucket 0 comes last. The rank is size * random /
// 65536 rounded down: 3 * 0xFFFF gives 2 and 9 * 0x8000 gives 4, so a random number up to 0xFFFF
// stays below the size.
TEST(StartFaceBuckets, ChoiceTakesTheFewestNeighboursFirstAndScalesTheRandomNumber) {
  struct Case {
    std::uint32_t sizes[4];
    std::uint32_t random;
    std::uint32_t bucket, rank;
  };
  const Case cases[] = {
      {{5, 3, 9, 9}, 0xFFFF, 1, 2},  {{5, 0, 9, 9}, 0x8000, 2, 4}, {{5, 0, 0, 7}, 0, 3, 0},
      {{5, 0, 0, 0}, 0xFFFF, 0, 4}, {{0, 0x10000, 0, 0}, 0xFFFF, 1, 0xFFFF},
      {{0, 0x90000000u, 0, 0}, 0xFFFF, 1, 0x8FFF7000u},  // the product needs more than 32 bits
  };
  for (const Case& c : cases) {
    const StartFaceChoice choice = chooseStartBucket(c.sizes, c.random);
    EXPECT_EQ(choice.bucket, c.bucket);
    EXPECT_EQ(choice.rank, c.rank);
  }
}

// Runs a mesh through the stripifier with the incremental pick and with the scan.
void expectSameResultBothWays(std::uint32_t type, const std::vector<std::uint32_t>& indices, std::uint32_t vertices,
                              const TStripOptions& given) {
  // Entry 0 holds the incremental pick and entry 1 the plain scan.
  std::vector<std::uint32_t> results[2];
  TStripOptions stats[2];
  for (int plain = 0; plain < 2; ++plain) {
    theStripifier.setPlainStartFacePick(plain == 1);
    OwnedMesh m;
    fillMesh(m, type, indices, vertices);
    // Each run starts from a fresh copy because stripify writes its statistics into the options.
    stats[plain] = given;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, stats[plain], nullptr));
    results[plain] = indicesOf(m.mesh);
  }
  // The setting stays on the shared stripifier until changed, so the incremental pick is put back
  // for later calls.
  theStripifier.setPlainStartFacePick(false);
  // Two empty results would compare equal and prove nothing.
  ASSERT_FALSE(results[0].empty());
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(stats[0].numStrips, stats[1].numStrips);
  EXPECT_EQ(stats[0].cost, stats[1].cost);
  for (int n = 0; n <= 20; ++n) EXPECT_EQ(stats[0].stripLengthCount[n], stats[1].stripLengthCount[n]);
}

TEST_F(StripifierTest, IncrementalStartFacePickMatchesThePlainScan) {
  struct Setting {
    std::uint32_t cacheType, cacheSize, trials, outputType;
  };
  // The columns are cacheType, cacheSize, trials and outputType, so strips and lists are both
  // covered, with one trial and with several.
  const Setting settings[] = {{2, 0, 1, 0}, {0, 5, 3, 0}, {0, 1, 2, 1}, {3, 0, 1, 1}, {0, 64, 4, 0}};
  std::vector<std::pair<std::vector<std::uint32_t>, std::uint32_t>> meshes = {
      {listIndices(gridTriangles(30, 20)), 31 * 21},
      {listIndices(randomSoup(11, 2000, 300)), 300},
      {listIndices(randomSoup(12, 1500, 2000)), 2000},
  };
  // A grid with holes: faces lose neighbours unevenly.
  std::vector<Triangle> holes;
  const std::vector<Triangle> grid = gridTriangles(50, 40);
  // Where size_t has 64 bits the product does not wrap. The multiplier is no multiple of 7, so
  // exactly the triangles 0, 7, 14 and so on drop out.
  for (std::size_t i = 0; i < grid.size(); ++i)
    if ((i * 2654435761u) % 7 != 0) holes.push_back(grid[i]);
  meshes.push_back({listIndices(holes), 51 * 41});
  for (std::size_t mesh = 0; mesh < meshes.size(); ++mesh) {
    for (const Setting& s : settings) {
      SCOPED_TRACE(testing::Message() << "mesh " << mesh << ", cacheType " << s.cacheType << ", size " << s.cacheSize
                                      << ", trials " << s.trials << ", output " << s.outputType);
      TStripOptions options;
      options.cacheType = s.cacheType;
      options.cacheSize = s.cacheSize;
      options.numTrials = s.trials;
      options.outputType = s.outputType;
      options.freeInput = 1;
      expectSameResultBothWays(0, meshes[mesh].first, meshes[mesh].second, options);
    }
  }
}

// The soup has 1500 triangles and so 4500 edges, fewer than the 70000 vertices of the second run
// and more than the 400 of the first.
TEST_F(StripifierTest, EdgeOrderDoesNotDependOnTheVertexCount) {
  // Far more vertices than edges sends the edges through the byte-wise radix sort instead
  // of the count by vertex: the strips must not change.
  const std::vector<std::uint32_t> soup = listIndices(randomSoup(21, 1500, 400));
  std::vector<std::uint32_t> results[2];
  for (int wide = 0; wide < 2; ++wide) {
    OwnedMesh m;
    // The indices stay below 400 in both runs; the extra vertices are unused, so only the count
    // can make a difference.
    fillMesh(m, 0, soup, wide ? 70000 : 400);
    TStripOptions options;
    options.cacheType = 2;
    options.outputType = 0;
    options.numTrials = 2;
    options.freeInput = 1;
    options.keep32BitIndices = 1;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    results[wide] = indicesOf(m.mesh);
  }
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
}  // namespace strip_test::start_face_pick_test
