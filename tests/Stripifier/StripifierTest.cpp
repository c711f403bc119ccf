// The stripifier's small cases: reports, statistics, limits, trials and refused meshes.
#include "ReportLog.h"
#include "StripMeshes.h"
#include "Stripifier/MeshIndices.h"
#include "Stripifier/Stripifier.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace strip_test::stripifier_test {
namespace {

// Settings shared by most cases: output type 0 makes a strip (mesh Type 1) and output type 1 a
// list (mesh Type 0), so the two numberings cross. Cases that set freeInput back to 0 must release
// the original blocks themselves.
TStripOptions stripOptions(std::uint32_t outputType = 0) {
  TStripOptions options;
  options.cacheType = 2;
  options.outputType = outputType;
  options.freeInput = 1;  // the result replaces the record: the input is the stripifier's to free
  return options;
}

// With no neighbour to join, the face forms a strip of its own, and that is the only report
// expected. The 4-byte input indices come out as 2-byte ones because they fit.
TEST_F(StripifierTest, SingleTriangleIsOneUnconnectedStrip) {
  OwnedMesh m;
  fillMesh(m, 0, {0, 1, 2}, 3);
  TStripOptions options = stripOptions();
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  EXPECT_EQ(m.mesh.Type, 1u);
  EXPECT_EQ(m.mesh.IndexSize, 2u);
  EXPECT_EQ(indicesOf(m.mesh), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_EQ(m.mesh.numDegen, 0u);
  EXPECT_EQ(ReportLog::messages, (std::vector<std::uint32_t>{STRIP_UNCONNECTED_FACES}));
  // The table is indexed by the number of faces in a strip, so one strip of one face is counted at
  // 1.
  EXPECT_EQ(options.stripLengthCount[1], 1u);
  EXPECT_EQ(options.numStrips, 1u);
  EXPECT_EQ(options.isolatedFaces, 1u);
}

// The first face runs along the shared edge from 1 to 2 and the second from 2 to 1. Opposite
// directions mean matching winding, so both fit in one strip of 2 + 2 = 4 indices without
// degenerate triangles.
TEST_F(StripifierTest, TwoTrianglesSharingAnEdgeMakeOneStrip) {
  OwnedMesh m;
  fillMesh(m, 0, {0, 1, 2, 2, 1, 3}, 4);
  TStripOptions options = stripOptions();
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  const std::vector<std::uint32_t> strip = indicesOf(m.mesh);
  EXPECT_EQ(strip.size(), 4u);
  EXPECT_EQ(m.mesh.numDegen, 0u);
  // The strip may start at either face, so the drawn triangles are compared in canonical form
  // instead of index by index.
  EXPECT_EQ(canonical(decodeStrip(strip)), canonical({{0, 1, 2}, {2, 1, 3}}));
  EXPECT_EQ(options.stripLengthCount[2], 1u);
  EXPECT_EQ(options.numStrips, 1u);
  EXPECT_EQ(options.flippedFaces, 0u);
  EXPECT_TRUE(ReportLog::messages.empty());
}

// Both faces run along their shared edge from 1 to 2, so their windings disagree and the edge
// cannot link them. Each face counts as flipped and as isolated, yet each kind of defect is
// reported once.
TEST_F(StripifierTest, FlippedPairIsReportedAndJoinedAsTwoStrips) {
  OwnedMesh m;
  fillMesh(m, 0, {0, 1, 2, 1, 2, 3}, 4);
  TStripOptions options = stripOptions();
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  EXPECT_EQ(ReportLog::count(STRIP_FLIPPED_FACES), 1u);
  EXPECT_EQ(ReportLog::count(STRIP_UNCONNECTED_FACES), 1u);
  EXPECT_EQ(options.flippedFaces, 2u);
  EXPECT_EQ(options.isolatedFaces, 2u);
  EXPECT_EQ(options.cost, 4u);
  EXPECT_EQ(m.mesh.numDegen, 4u);
  const std::vector<std::uint32_t> strip = indicesOf(m.mesh);
  // Two strips of 3 indices plus 2 joining indices make 8, which read as 6 triangles: the 2 real
  // faces and 4 degenerate ones.
  EXPECT_EQ(strip.size(), 8u);
  EXPECT_EQ(canonical(decodeStrip(strip)), canonical({{0, 1, 2}, {1, 2, 3}}));
  EXPECT_EQ(degenerateStripTriangles(strip), 4u);
}

// The strip reads as (0,1,1), (1,1,2) and (1,2,3). The first two are dropped, but the third still
// counts as position 2, an even one, so it keeps its order 1, 2, 3. Counting only the faces kept
// must not decide the winding.
TEST_F(StripifierTest, DegenerateStripTrianglesAreDroppedKeepingParity) {
  OwnedMesh m;
  fillMesh(m, 1, {0, 1, 1, 2, 3}, 4);
  TStripOptions options = stripOptions(1);
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  EXPECT_EQ(m.mesh.Type, 0u);
  EXPECT_EQ(indicesOf(m.mesh), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(ReportLog::count(STRIP_DEGENERATE_FACES), 1u);
}

// Of the five faces, (0,0,1), (3,3,3) and (1,0,1) are degenerate. They give one report between
// them, and the two left still share edge 1-2 and make a single strip.
TEST_F(StripifierTest, DegenerateListFacesAreDroppedAndTheRestStripped) {
  // A list face with two equal corners would pair its own two equal edges.
  OwnedMesh m;
  fillMesh(m, 0, {0, 0, 1, 0, 1, 2, 2, 1, 3, 3, 3, 3, 1, 0, 1}, 4);
  TStripOptions options = stripOptions();
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  EXPECT_EQ(ReportLog::count(STRIP_DEGENERATE_FACES), 1u);
  EXPECT_EQ(canonical(decodeStrip(indicesOf(m.mesh))), canonical({{0, 1, 2}, {2, 1, 3}}));
  EXPECT_EQ(options.numStrips, 1u);
}

// The options are built without the helper so that the cache settings stay at their defaults.
// Under these each of the 4 * 4 * 2 = 32 faces becomes its own strip, and joining them must still
// draw the whole grid.
TEST_F(StripifierTest, DefaultLimitEndsEveryStripAfterOneFace) {
  OwnedMesh m;
  fillMesh(m, 0, listIndices(gridTriangles(4, 4)), 25);
  TStripOptions options;
  options.outputType = 0;
  options.freeInput = 1;
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
  EXPECT_EQ(options.numStrips, 32u);
  EXPECT_EQ(options.stripLengthCount[1], 32u);
  EXPECT_EQ(canonical(decodeStrip(indicesOf(m.mesh))), canonical(gridTriangles(4, 4)));
}

// Checks that the separate counters agree with each other on a grid of 30 * 30 * 2 = 1800 faces,
// once with cache type 0, where cacheSize bounds the strip length, and once with type 2.
TEST_F(StripifierTest, StatisticsAddUpForLimitedAndUnlimitedStrips) {
  for (std::uint32_t cacheType : {0u, 2u}) {
    SCOPED_TRACE(cacheType);
    OwnedMesh m;
    fillMesh(m, 0, listIndices(gridTriangles(30, 30)), 31 * 31);
    TStripOptions options = stripOptions();
    options.cacheType = cacheType;
    options.cacheSize = 64;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    std::uint32_t strips = options.longStrips, faces = options.longStripFaces;
    // Strips of up to 20 faces are counted by length; longer ones appear only in longStrips and
    // longStripFaces. Both parts are needed to reach the totals.
    for (std::uint32_t n = 0; n <= 20; ++n) {
      strips += options.stripLengthCount[n];
      faces += n * options.stripLengthCount[n];
    }
    EXPECT_EQ(strips, options.numStrips);
    EXPECT_EQ(faces, 1800u);
    // stripFaces also counts the degenerate triangles that join the strips, and cost is the number
    // of those.
    EXPECT_EQ(options.stripFaces, 1800u + options.cost);
    EXPECT_EQ(options.cost, m.mesh.numDegen);
    if (cacheType == 0) {
      // Strips of at most 64 faces need at least 29 strips for 1800 faces, since 28 * 64 is only
      // 1792.
      EXPECT_GE(options.numStrips * 64, 1800u);
    }
  }
}

// With freeInput at 0 the call puts new blocks into the record and leaves the old ones to the
// caller, so their addresses have to be noted before the call.
TEST_F(StripifierTest, TwoByteIndicesAreReadWithoutTouchingTheCallersData) {
  OwnedMesh m;
  fillMesh(m, 0, listIndices(gridTriangles(3, 2)), 12, 2);
  void* callerIndices = m.mesh.IndexData;
  void* callerVertices = m.mesh.VertexData;
  const std::vector<std::uint32_t> before = indicesOf(m.mesh);
  TStripOptions options = stripOptions();
  options.freeInput = 0;
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
  // Borrows the result's record and points it back at the original index block, so that indicesOf
  // can read it. Size and count are restored too, because those in the record now describe the
  // result.
  TMD caller = m.mesh;
  caller.IndexData = callerIndices;
  caller.IndexSize = 2;
  caller.Indices = static_cast<std::uint32_t>(before.size());
  EXPECT_EQ(indicesOf(caller), before);
  EXPECT_EQ(canonical(decodeStrip(indicesOf(m.mesh))), canonical(gridTriangles(3, 2)));
  // The mesh's destructor frees only the blocks the record points to now, which are the result's.
  // The original two would leak without these calls.
  std::free(callerIndices);
  std::free(callerVertices);
}

// The fan around vertex 0 is asserted against but still converted: 5 indices give the 3 triangles
// (0,1,2), (0,2,3) and (0,3,4).
TEST_F(StripifierTest, FreeInputReleasesTheCallersData) {
  // Run under the address sanitizer: a leak or a double free fails the test program.
  OwnedMesh m;
  fillMesh(m, 2, {0, 1, 2, 3, 4}, 5, 2);
  TStripOptions options = stripOptions(1);
  options.freeInput = 1;
  testing_support::AssertCapture asserts;
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
  EXPECT_TRUE(asserts.sawMessage("WHY ARE YOU USING FANS???"));
  EXPECT_EQ(canonical(trianglesOf(0, indicesOf(m.mesh))), canonical({{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}));
}

// A copy of a mesh record and of the bytes behind its pointers, taken before a call to prove
// afterwards that the call changed nothing, or used to compare two results.
struct Snapshot {
  TMD fields;
  std::vector<unsigned char> indexBytes, vertexBytes;
  explicit Snapshot(const TMD& m) : fields(m) {
    // Index bytes are copied only for the sizes 2 and 4. With another size, such as the 3 set in
    // one case below, only the record and the vertices are compared.
    if (m.IndexData != nullptr && (m.IndexSize == 2 || m.IndexSize == 4)) {
      const auto* p = static_cast<const unsigned char*>(m.IndexData);
      indexBytes.assign(p, p + std::size_t(m.Indices) * m.IndexSize);
    }
    const auto* v = static_cast<const unsigned char*>(m.VertexData);
    vertexBytes.assign(v, v + std::size_t(m.Vertices) * m.VertexSize);
  }
  void expectUnchanged(const TMD& m) const {
    // Compares the raw record, pointers included, so swapping a block for an equal copy also
    // counts as a change. The two checks after it catch bytes overwritten in place.
    EXPECT_EQ(0, std::memcmp(&fields, &m, sizeof(TMD)));
    EXPECT_EQ(Snapshot(m).indexBytes, indexBytes);
    EXPECT_EQ(Snapshot(m).vertexBytes, vertexBytes);
  }
};

// Freeing the input hands its vertex block to the result instead of a copy: every output
// type, with and without renumbered vertices, must come out as the copying call makes it.
TEST_F(StripifierTest, FreeingTheInputGivesTheBytesOfTheCopyingCall) {
  const std::vector<std::uint32_t> indices = listIndices(gridTriangles(9, 7));
  for (std::uint32_t outputType : {0u, 1u, 2u}) {
    for (std::uint8_t reorder : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "output " << outputType << ", reorder " << int(reorder));
      OwnedMesh kept, freed;
      // Each run replaces its own record, so the two ways need separate but equal meshes. A 9 x 7
      // grid has 10 * 8 = 80 vertices.
      fillMesh(kept, 0, indices, 80);
      fillMesh(freed, 0, indices, 80);
      TStripOptions options = stripOptions(outputType);
      options.reorderVertices = reorder;
      options.freeInput = 0;
      void* callersVertices = kept.mesh.VertexData;
      void* callersIndices = kept.mesh.IndexData;
      ASSERT_TRUE(theStripifier.stripify(kept.mesh, options, nullptr));
      // The caller keeps its blocks: the result has its own.
      EXPECT_NE(kept.mesh.VertexData, callersVertices);
      std::free(callersVertices);
      std::free(callersIndices);
      // Starts from fresh options because the first call wrote its statistics into them; the
      // helper also turns freeInput back on.
      options = stripOptions(outputType);
      options.reorderVertices = reorder;
      ASSERT_TRUE(theStripifier.stripify(freed.mesh, options, nullptr));
      const Snapshot a(kept.mesh), b(freed.mesh);
      EXPECT_EQ(a.indexBytes, b.indexBytes);
      EXPECT_EQ(a.vertexBytes, b.vertexBytes);
      EXPECT_EQ(kept.mesh.Vertices, freed.mesh.Vertices);
      EXPECT_EQ(kept.mesh.numDegen, freed.mesh.numDegen);
    }
  }
}

// Every index must be below the vertex count: with 3 vertices, index 3 is already refused. A
// refusal must come before anything is freed or replaced, even with freeInput set, because the
// mesh still owns its blocks and frees them at the end of the pass.
TEST_F(StripifierTest, MeshesTheRunCannotReadAreRefusedUnchanged) {
  struct Case {
    const char* name;
    std::uint32_t type, indexSize;
    std::vector<std::uint32_t> indices;
    std::uint32_t vertices;
  };
  const Case cases[] = {
      {"list index equal to Vertices", 0, 4, {0, 1, 2, 2, 1, 3}, 3},
      {"16-bit strip index past Vertices", 1, 2, {0, 1, 2, 900}, 4},
      {"fan index far past Vertices", 2, 4, {0, 1, 0x80000000u}, 3},
      {"list with no vertices", 0, 4, {0, 1, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedMesh m;
    fillMesh(m, c.type, c.indices, c.vertices, c.indexSize);
    const Snapshot before(m.mesh);
    TStripOptions options = stripOptions();
    options.freeInput = 1;
    EXPECT_FALSE(theStripifier.stripify(m.mesh, options, nullptr));
    before.expectUnchanged(m.mesh);
  }
}

TEST_F(StripifierTest, UnknownIndexSizeIsAssertedAndRefused) {
  OwnedMesh m;
  fillMesh(m, 0, {0, 1, 2}, 3);
  // Set only after filling, so the data blocks are valid and the size field alone is the reason
  // for the refusal.
  m.mesh.IndexSize = 3;
  const Snapshot before(m.mesh);
  testing_support::AssertCapture asserts;
  TStripOptions options = stripOptions();
  EXPECT_FALSE(theStripifier.stripify(m.mesh, options, nullptr));
  EXPECT_TRUE(asserts.sawMessage("Invalid indexsize"));
  EXPECT_TRUE(asserts.sawMessage("Input indices are not a valid size"));
  EXPECT_TRUE(asserts.sawExpression("MeshData->IndexSize == 4"));
  before.expectUnchanged(m.mesh);
}

// Too few indices for one face is not an error: the call succeeds and gives a strip record with no
// indices. Lists are covered as well as strips and fans.
TEST_F(StripifierTest, StripsAndFansOfFewerThanThreeIndicesGiveAnEmptyResult) {
  for (std::uint32_t type : {0u, 1u, 2u}) {
    for (std::uint32_t count : {0u, 1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", " << count << " indices");
      OwnedMesh m;
      // All indices are 0 and there is one vertex, so they are in range and the refusal of bad
      // indices plays no part here.
      fillMesh(m, type, std::vector<std::uint32_t>(count, 0), 1);
      void* callerIndices = m.mesh.IndexData;
      void* callerVertices = m.mesh.VertexData;
      TStripOptions options = stripOptions();
      options.freeInput = 0;
      testing_support::AssertCapture asserts;
      ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
      EXPECT_EQ(m.mesh.Type, 1u);
      EXPECT_EQ(m.mesh.Indices, 0u);
      EXPECT_EQ(m.mesh.numDegen, 0u);
      EXPECT_EQ(options.numStrips, 0u);
      std::free(callerIndices);
      std::free(callerVertices);
    }
  }
}

// Only the output types 0 to 2 build a result. For others the call still returns true, but the
// record and its blocks stay as they were, even though freeing and reordering are asked for. The
// 18 faces are the grid's 3 * 3 * 2, with no joining triangles added.
TEST_F(StripifierTest, OutputTypeOutsideTheRangeKeepsTheCallersRecord) {
  for (std::uint32_t outputType : {3u, 7u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(outputType);
    OwnedMesh m;
    fillMesh(m, 0, listIndices(gridTriangles(3, 3)), 16);
    const Snapshot before(m.mesh);
    TStripOptions options = stripOptions(outputType);
    options.freeInput = 1;
    options.reorderVertices = 1;
    EXPECT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    before.expectUnchanged(m.mesh);
    EXPECT_EQ(options.stripFaces, 18u);  // the statistics are still made
  }
}

TEST_F(StripifierTest, ResultsWithLargeVertexNumbersStay32BitAndSaySo) {
  // 23,334 separate triangles: 70,002 indices naming vertices up to 70,001.
  std::vector<std::uint32_t> indices(70002);
  for (std::uint32_t i = 0; i < indices.size(); ++i) indices[i] = i;
  for (std::uint8_t keep32 : {0, 1}) {
    SCOPED_TRACE(int(keep32));
    // The log keeps growing over the passes; without this the report of the first pass would be
    // counted again in the second, which expects none.
    ReportLog::clear();
    OwnedMesh m;
    fillMesh(m, 0, indices, 70002, 4, 12);
    TStripOptions options = stripOptions(1);
    options.keep32BitIndices = keep32;
    options.freeInput = 1;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
    EXPECT_EQ(m.mesh.IndexSize, 4u);
    // The indices stay 32-bit either way. Only a caller who did not ask for that is told, since
    // the vertex numbers go beyond 65,535.
    EXPECT_EQ(ReportLog::count(STRIP_TOO_MANY_INDICES), keep32 ? 0u : 1u);
    EXPECT_EQ(canonical(trianglesOf(0, indicesOf(m.mesh))), canonical(trianglesOf(0, indices)));
  }
}

TEST_F(StripifierTest, ManyIndicesOfSmallVerticesBecome16Bit) {
  // A grid of 35,000 triangles: more than 65,536 indices, every vertex number below 65,536.
  OwnedMesh m;
  fillMesh(m, 0, listIndices(gridTriangles(175, 100)), 176 * 101);
  TStripOptions options = stripOptions(1);
  options.freeInput = 1;
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  // 35,000 faces of 3 indices each. The width follows the vertex numbers, which end at 176 * 101 -
  // 1 = 17,775, and not this count.
  EXPECT_EQ(m.mesh.Indices, 105000u);
  EXPECT_EQ(m.mesh.IndexSize, 2u);
  EXPECT_EQ(ReportLog::count(STRIP_TOO_MANY_INDICES), 0u);
  EXPECT_EQ(canonical(trianglesOf(0, indicesOf(m.mesh))), canonical(gridTriangles(175, 100)));
}

TEST_F(StripifierTest, DefectsAreReportedOncePerCallOrOncePerBatch) {
  auto flippedPair = [](OwnedMesh& m) { fillMesh(m, 0, {0, 1, 2, 1, 2, 3}, 4); };
  // Each run builds a new mesh with the same defects, so any difference in the reports comes from
  // the batch calls alone. A failed ASSERT leaves only this lambda, not the test.
  auto runOnce = [&]() {
    OwnedMesh m;
    flippedPair(m);
    TStripOptions options = stripOptions(1);
    options.freeInput = 1;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  };
  runOnce();
  runOnce();
  EXPECT_EQ(ReportLog::count(STRIP_FLIPPED_FACES), 2u);

  ReportLog::clear();
  // Between beginBatch and endBatch each kind of defect is reported for the first mesh that has it
  // and kept quiet for later ones.
  theStripifier.beginBatch();
  runOnce();
  runOnce();
  theStripifier.endBatch();
  EXPECT_EQ(ReportLog::count(STRIP_FLIPPED_FACES), 1u);
  EXPECT_EQ(ReportLog::count(STRIP_UNCONNECTED_FACES), 1u);

  ReportLog::clear();
  // A new batch forgets what the last one reported, so the same defect is heard again.
  theStripifier.beginBatch();
  runOnce();
  EXPECT_EQ(ReportLog::count(STRIP_FLIPPED_FACES), 1u);
  theStripifier.endBatch();
}

// All three edges run in opposite directions in the two faces, so they can be linked like proper
// neighbours. Canonical form keeps the winding, (0,1,2) against (0,2,1), so losing either face
// would show.
TEST_F(StripifierTest, DuplicateFacesAreReported) {
  // The same triangle once each way round: a linked pair sharing all three corners.
  OwnedMesh m;
  fillMesh(m, 0, {0, 1, 2, 1, 0, 2}, 3);
  TStripOptions options = stripOptions();
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  EXPECT_EQ(ReportLog::count(STRIP_DUPLICATE_FACES), 1u);
  EXPECT_EQ(canonical(decodeStrip(indicesOf(m.mesh))), canonical({{0, 1, 2}, {1, 0, 2}}));
}

// Three trials make four runs, each worth a quarter of the progress. Cancelling at the first
// report drops the remaining trials but still allows one more run, hence the 0.5, and the call
// succeeds with a usable result.
TEST_F(StripifierTest, ProgressCoversEveryTrialAndCancelStopsTheTrials) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel);
    ReportLog::clear();
    ReportLog::cancelAtFirstProgress = cancel;
    OwnedMesh m;
    fillMesh(m, 0, listIndices(gridTriangles(4, 4)), 25);
    TStripOptions options = stripOptions();
    options.numTrials = 3;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
    // Fewer than 100 faces: one report at the end of each run, over numTrials + 1 runs.
    const std::vector<float> expected =
        cancel ? std::vector<float>{0.25f, 0.5f} : std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f};
    // Quarters are exact in binary floating point, so comparing for equality is sound.
    EXPECT_EQ(ReportLog::progress, expected);
  }
}

TEST_F(StripifierTest, LargeMeshesReportProgressInSteps) {
  OwnedMesh m;
  fillMesh(m, 0, listIndices(gridTriangles(120, 100)), 121 * 101);
  TStripOptions options = stripOptions(1);
  options.numTrials = 5;  // a list is made in one run whatever numTrials says
  ASSERT_TRUE(theStripifier.stripify(m.mesh, options, &ReportLog::callback));
  // Stops the test here if there are too few reports, since back() below needs a non-empty list.
  // The grid has 24,000 faces, and the bounds allow for roughly one report per hundredth of them.
  ASSERT_GE(ReportLog::progress.size(), 90u);
  EXPECT_LE(ReportLog::progress.size(), 101u);
  EXPECT_EQ(ReportLog::progress.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(ReportLog::progress.begin(), ReportLog::progress.end()));
}

}  // namespace
}  // namespace strip_test::stripifier_test
