// The two inspection meshes: vertex normals and edges without a partner.
#include "ReportLog.h"
#include "StripMeshes.h"
#include "Stripifier/Stripifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

namespace strip_test::mesh_lines_test {
namespace {

// Laid over the line mesh's vertex data, so it must stay 16 bytes, the VertexSize both tests
// expect.
struct LineVertex {
  float p[3];
  std::uint32_t colour;
};

// The offset counts bytes within the vertex. Twelve bytes are written, so offset + 12 must not
// exceed VertexSize.
void setFloats(TMD& mesh, std::uint32_t v, std::uint32_t offset, float x, float y, float z) {
  const float f[3] = {x, y, z};
  std::memcpy(static_cast<unsigned char*>(mesh.VertexData) + std::size_t(v) * mesh.VertexSize + offset, f, 12);
}

// The caller owns both the mesh object and its buffers, so the data is released before the object.
// A null mesh is accepted.
void freeLines(TMD* lines) {
  if (lines == nullptr) return;
  lines->FreeData();
  delete lines;
}

// The line is the normal times 20 without normalising it: a normal of length 2 ends at z = 40, the
// default of length 1 at z = 20. A generic vertex too short for a normal gives a line of no
// length.
TEST_F(StripifierTest, NormalLinesRunTwentyUnitsAlongEachVertexNormal) {
  struct Case {
    const char* name;
    // A normalOffset of 0 means the test writes no normal.
    std::uint32_t fvf, vertexSize, normalOffset;
    float tipZ;  // every vertex's normal is (0, 0, 2) where the format has one
  };
  // The offsets follow from what precedes the normal: 12 bytes of position, plus 4 for RHW makes
  // 16, or plus two 4-byte weights makes 20. In the 104-byte generic vertex the normal fills the
  // last 12 bytes, from 92 on.
  const Case cases[] = {
      {"position and normal", 0x002 | 0x010, 24, 12, 40},
      {"position, RHW and normal", 0x004 | 0x010, 28, 16, 40},
      {"two blend weights and normal", 0x008 | 0x010, 32, 20, 40},
      {"generic vertex", 0, 104, 92, 40},
      {"no normal in the format: (0, 0, 1)", 0x002 | 0x040, 16, 0, 20},
      {"generic vertex too short for a normal", 0, 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedMesh m;
    fillMesh(m, 0, {0, 1, 2}, 3, 4, c.vertexSize);
    m.mesh.FVF = c.fvf;
    for (std::uint32_t v = 0; v < 3; ++v) {
      // Sets z to 0 in place of the value from fillMesh, so the tip's z comes from the normal
      // alone.
      setFloats(m.mesh, v, 0, float(v), 1, 0);
      if (c.normalOffset != 0) setFloats(m.mesh, v, c.normalOffset, 0, 0, 2);
    }
    TStripOptions options;
    options.cacheType = 2;
    options.outputType = 0;
    options.buildNormals = 1;
    options.numTrials = 3;  // made once, by the final run
    options.freeInput = 1;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    TMD* lines = options.normalMesh;
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(options.openEdgeMesh, nullptr);
    EXPECT_EQ(lines->Type, 3u);
    EXPECT_EQ(lines->FVF, 66u);
    EXPECT_EQ(lines->VertexSize, 16u);
    // Two ends for each of three vertices. Lines added by every trial would give more.
    EXPECT_EQ(lines->Vertices, 6u);
    EXPECT_EQ(lines->IndexSize, 2u);
    EXPECT_EQ(indicesOf(*lines), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    const auto* v = static_cast<const LineVertex*>(lines->VertexData);
    // Even vertices are the foot of a line and odd ones its tip.
    for (std::uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(v[2 * k].p[0], float(k));
      EXPECT_EQ(v[2 * k].p[2], 0.0f);
      EXPECT_EQ(v[2 * k + 1].p[0], float(k));
      EXPECT_FLOAT_EQ(v[2 * k + 1].p[2], c.tipZ);
      EXPECT_EQ(v[2 * k].colour, 0xFFFFFFFFu);
      EXPECT_EQ(v[2 * k + 1].colour, 0xFFFFFFFFu);
    }
    freeLines(lines);
  }
}

// Two faces share an edge as partners when they run along it in opposite directions. In the
// flipped pair both go from 1 to 2, so neither half has a partner and the edge appears twice: six
// lines over five distinct edges.
TEST_F(StripifierTest, OpenEdgeLinesHoldTheEdgesWithoutAPartnerMovedBehindTheFace) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> indices;
    std::set<std::pair<std::uint32_t, std::uint32_t>> open;  // (lo, hi) vertex pairs
    std::size_t openCount;
  };
  const Case cases[] = {
      {"one triangle", {0, 1, 2}, {{0, 1}, {1, 2}, {0, 2}}, 3},
      {"a quad", {0, 1, 2, 2, 1, 3}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, 4},
      {"a flipped pair: both halves open", {0, 1, 2, 1, 2, 3}, {{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedMesh m;
    fillMesh(m, 0, c.indices, 4);
    // A square in the plane z = 0 whose faces, wound counter-clockwise, face +z.
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (std::uint32_t v = 0; v < 4; ++v) setFloats(m.mesh, v, 0, corners[v][0], corners[v][1], 0);
    TStripOptions options;
    options.cacheType = 2;
    options.outputType = 1;
    options.buildOpenEdges = 1;
    options.freeInput = 1;
    ASSERT_TRUE(theStripifier.stripify(m.mesh, options, nullptr));
    TMD* lines = options.openEdgeMesh;
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->Type, 3u);
    EXPECT_EQ(lines->VertexSize, 16u);
    const std::uint32_t edges = lines->Vertices / 2;
    // A multiset keeps the repeated edge of the flipped pair, which the set of distinct edges
    // below would hide.
    std::multiset<std::pair<std::uint32_t, std::uint32_t>> found;
    std::vector<std::uint32_t> expectedIndices;
    const auto* v = static_cast<const LineVertex*>(lines->VertexData);
    for (std::uint32_t e = 0; e < edges; ++e) {
      // The lines carry positions only, so each end is traced back to its vertex by x and y. The
      // shift is along z, which leaves these exactly equal.
      std::uint32_t ends[2];
      for (int k = 0; k < 2; ++k) {
        const LineVertex& p = v[2 * e + k];
        ends[k] = 0;
        for (std::uint32_t q = 0; q < 4; ++q)
          if (corners[q][0] == p.p[0] && corners[q][1] == p.p[1]) ends[k] = q;
        // Faces wound counter-clockwise face +z; the flipped one faces -z.
        EXPECT_NEAR(std::abs(p.p[2]), 0.1f, 1e-5f);
        EXPECT_EQ(p.colour, 0xFFFFFFFFu);
      }
      // The end with the lower vertex number comes first, matching the (lo, hi) pairs of the
      // table.
      EXPECT_LT(ends[0], ends[1]);
      found.insert({ends[0], ends[1]});
      // Each edge is indexed in both directions; edge 1 gives 2, 3, 3, 2.
      expectedIndices.insert(expectedIndices.end(), {2 * e, 2 * e + 1, 2 * e + 1, 2 * e});
    }
    const std::set<std::pair<std::uint32_t, std::uint32_t>> distinct(found.begin(), found.end());
    EXPECT_EQ(distinct, c.open);
    EXPECT_EQ(found.size(), c.openCount);
    EXPECT_EQ(indicesOf(*lines), expectedIndices);
    // In the other cases all faces look towards +z, so behind them is z = -0.1. The flipped
    // triangle looks towards -z and its edges move to +0.1.
    if (c.openCount != 6) {
      for (std::uint32_t k = 0; k < lines->Vertices; ++k) EXPECT_NEAR(v[k].p[2], -0.1f, 1e-5f);
    }
    freeLines(lines);
  }
}

}  // namespace
}  // namespace strip_test::mesh_lines_test
