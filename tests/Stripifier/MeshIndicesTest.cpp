// Index width changes, vertex renumbering and the radix sort.
#include "StripMeshes.h"
#include "Stripifier/MeshIndices.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace strip_test::mesh_indices_test {
namespace {

// The table pairs each index list with whether it may shrink. Width, values and buffer are checked
// after the narrowing and again after widening.
TEST(MeshIndices, SixteenBitOnlyWhenEveryValueFits) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> indices;
    bool converts;
  };
  std::vector<std::uint32_t> many(70000);
  // The values run up to at most 65535 although there are more than 65536 of them, so a rule based
  // on the number of indices would give the wrong answer.
  for (std::uint32_t i = 0; i < many.size(); ++i) many[i] = (i * 7) % 65536;
  std::vector<std::uint32_t> manyLarge = many;
  // The misfit sits deep in the list, so it is found only by looking past the first 40,000 values.
  manyLarge[40000] = 65536;
  const Case cases[] = {
      {"small values", {0, 1, 65535}, true},
      {"one value past 16 bits", {0, 70000, 2}, false},
      {"70,000 indices below 65,536", many, true},
      {"70,000 indices, one too large", manyLarge, false},
      {"no indices", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedMesh m;
    fillMesh(m, 0, c.indices, 1);
    // Kept to show that a refused conversion leaves the mesh on the same buffer.
    void* before = m.mesh.IndexData;
    EXPECT_EQ(indicesTo16(m.mesh), c.converts);
    EXPECT_EQ(m.mesh.IndexSize, c.converts ? 2u : 4u);
    if (!c.converts) {
      EXPECT_EQ(m.mesh.IndexData, before);
    }
    // indicesOf reads by IndexSize, so this fails if the width and the stored data disagree.
    EXPECT_EQ(indicesOf(m.mesh), c.indices);
    // And back: the values survive the round trip.
    indicesTo32(m.mesh);
    EXPECT_EQ(m.mesh.IndexSize, 4u);
    EXPECT_EQ(indicesOf(m.mesh), c.indices);
  }
}

TEST(MeshIndices, OtherWidthsAreAssertedAndLeftAlone) {
  OwnedMesh m;
  fillMesh(m, 0, {1, 2, 3}, 4);
  // Only the field changes. The buffer still holds three 32-bit values, which become readable
  // again once the width is put back to 4.
  m.mesh.IndexSize = 1;
  testing_support::AssertCapture asserts;
  EXPECT_FALSE(indicesTo16(m.mesh));
  EXPECT_TRUE(asserts.sawExpression("MeshData->IndexSize == 4"));
  indicesTo32(m.mesh);
  EXPECT_TRUE(asserts.sawExpression("MeshData->IndexSize == 2"));
  EXPECT_TRUE(asserts.sawMessage("Invalid indexsize"));
  EXPECT_EQ(m.mesh.IndexSize, 1u);
  m.mesh.IndexSize = 4;
  EXPECT_EQ(indicesOf(m.mesh), (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(MeshIndices, ReorderNumbersVerticesByFirstUse) {
  for (std::uint32_t width : {2u, 4u}) {
    SCOPED_TRACE(width);
    OwnedMesh m;
    fillMesh(m, 0, {5, 2, 5, 7, 2, 0}, 9, width, 16);
    reorderVertices(m.mesh);
    // Going through the old list, 5 becomes 0, 2 becomes 1, 7 becomes 2 and 0 becomes 3.
    EXPECT_EQ(indicesOf(m.mesh), (std::vector<std::uint32_t>{0, 1, 0, 2, 1, 3}));
    EXPECT_EQ(m.mesh.Vertices, 9u);
    const auto* bytes = static_cast<const unsigned char*>(m.mesh.VertexData);
    // Indexed by new number, giving the old one. fillMesh wrote each vertex's number as its x, so
    // the first float shows where a vertex came from.
    const std::uint32_t oldOf[4] = {5, 2, 7, 0};
    for (std::uint32_t v = 0; v < 4; ++v) {
      float x;
      std::memcpy(&x, bytes + v * 16, 4);
      EXPECT_EQ(x, float(oldOf[v]));
    }
    // The five vertices no index uses lose their data, but their zeroed slots remain in the count
    // of 9.
    for (std::size_t b = 4 * 16; b < 9 * 16; ++b) EXPECT_EQ(bytes[b], 0) << "byte " << b;
  }
}

TEST(MeshIndices, RadixSortIsAStableSortOnTheKey) {
  struct Record {
    std::uint32_t lo, hi, tag;
  };
  std::mt19937 rng(5);
  for (std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(1000)}) {
    // Values below 4 allow just 16 different keys for 1000 records, so many keys tie and the tags
    // show whether ties keep their order.
    for (std::uint32_t range : {4u, 300u, 0xFFFFFFFFu}) {
      SCOPED_TRACE(testing::Message() << count << " records, values below " << range);
      std::vector<Record> records(count);
      for (std::size_t i = 0; i < count; ++i)
        records[i] = {static_cast<std::uint32_t>(rng() % range), static_cast<std::uint32_t>(rng() % range),
                      static_cast<std::uint32_t>(i)};
      // The extra byte keeps the request above zero when there are no records.
      auto* block = static_cast<Record*>(std::malloc(count * sizeof(Record) + 1));
      if (count != 0) std::memcpy(block, records.data(), count * sizeof(Record));
      // The sort may hand back another block, so the returned pointer replaces the old one and is
      // the one freed.
      block = static_cast<Record*>(radixSortRecords(block, sizeof(Record), count, 0, 8));
      // With hi compared first, the order is that of a little-endian 64-bit number over lo and hi.
      // The tag takes no part.
      std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo;
      });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(block[i].tag, records[i].tag) << i;
      std::free(block);
    }
  }
}

}  // namespace
}  // namespace strip_test::mesh_indices_test
