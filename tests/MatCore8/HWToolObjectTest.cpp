// Tool objects keep the whole block as TMB and TMD records, every field as stored.
#include "HWMeshFixture.h"

#include <cstring>

namespace hw_tool_object_test {

using testing_support::AssertCapture;

namespace {

// Copies raw memory into a vector so that one EXPECT_EQ compares both the length and every byte. A
// size of 0 gives an empty vector.
std::vector<std::uint8_t> bytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  return {p, p + size};
}

// Follows the Next links and takes no notice of Count, so a test can compare the real chain length
// with the stored Count. The pointers still belong to the tool object.
std::vector<TMB*> materialBlocks(const HWToolObject& tool) {
  std::vector<TMB*> out;
  for (TMB* t = tool.Materials.First; t; t = t->Next) out.push_back(t);
  return out;
}

std::vector<TMD*> primitives(const TMB& material) {
  std::vector<TMD*> out;
  for (TMD* p = material.Primitives.First; p; p = p->Next) out.push_back(p);
  return out;
}

// Both lengths come from the record's own counts and sizes, so a wrong Vertices or IndexSize fails
// here as a length mismatch even when the stored bytes are right.
void expectData(const TMD& p, const std::string& base) {
  EXPECT_EQ(bytes(p.VertexData, p.Vertices * p.VertexSize), hwmesh::bytesOf(hwmesh::readCase(base + ".vd")));
  EXPECT_EQ(bytes(p.IndexData, p.Indices * p.IndexSize), hwmesh::bytesOf(hwmesh::readCase(base + ".id")));
}

}  // namespace

TEST_F(HWMeshTest, ToolObjectKeepsEveryFieldOfAVersion106Block) {
  AssertCapture asserts;
  bool loaded = false;
  HWToolObject* tool = load<HWToolObject>("tool_v106", 106, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(asserts.count(), 0u);
  // For flags holding 0 or 1, a sum of 0 means that all three are clear.
  EXPECT_EQ(tool->Properties.Lit + tool->Properties.VSLit + tool->Properties.TransparencyAvailable, 0);
  const std::vector<TMB*> mats = materialBlocks(*tool);
  // Asserted, not just expected, because mats[0] and mats[1] are indexed below.
  ASSERT_EQ(mats.size(), 2u);
  ASSERT_EQ(tool->Materials.Count, 2u);
  EXPECT_EQ(tool->Materials.Last, mats[1]);
  // The walk uses Next alone, so the backward link needs its own check.
  EXPECT_EQ(mats[1]->Prev, mats[0]);

  const TMB& a = *mats[0];
  EXPECT_STREQ(a.Name, "first.mtl");  // as stored, without the model's folder
  EXPECT_EQ(a.HeaderWord, 0x11111111u);
  // Exact float comparison is right here: the values are stored, not computed, so they must have
  // the same bits as the literals.
  EXPECT_EQ(std::vector<float>(a.Ambient, a.Ambient + 3), (std::vector<float>{0.1f, 0.2f, 0.3f}));
  EXPECT_EQ(std::vector<float>(a.Diffuse, a.Diffuse + 3), (std::vector<float>{0.4f, 0.5f, 0.6f}));
  EXPECT_EQ(std::vector<std::uint32_t>(a.HeaderWords, a.HeaderWords + 3), (std::vector<std::uint32_t>{7, 8, 9}));
  EXPECT_EQ(std::vector<float>(a.ExtraValues, a.ExtraValues + 3), (std::vector<float>{1.5f, -2.5f, 3.25f}));
  EXPECT_EQ(a.LastHeaderWord, 0xABCDEF01u);
  ASSERT_EQ(a.Textures, 2u);
  EXPECT_STREQ(a.TexNames[0], "a.tga");
  EXPECT_STREQ(a.TexNames[1], "sub\\b.tga");
  EXPECT_EQ(a.TexSets, 0u);  // the last primitive's format has no texture sets

  const std::vector<TMD*> ap = primitives(a);
  ASSERT_EQ(ap.size(), 2u);
  EXPECT_EQ(a.Primitives.Count, 2u);
  struct Want {
    // Row 0: 0x212 is position, normal and two texture sets, so 12 + 12 + 2 * 8 = 40 bytes a
    // vertex and 160 bytes for four. Row 1: 0x042 is position and diffuse, 12 + 4 = 16 bytes. The
    // rows also differ in index size, 2 against 4 bytes.
    std::uint32_t type, vertices, vertexSize, indices, fvf, indexSize, numDegen;
  } want[] = {{1, 4, 12 + 12 + 16, 4, 0x212, 2, 3}, {3, 2, 16, 2, 0x042, 4, 0}};
  for (std::size_t i = 0; i < ap.size(); ++i) {
    // Adds the primitive's index to any failure below, including those raised inside expectData.
    SCOPED_TRACE(i);
    const TMD& p = *ap[i];
    EXPECT_EQ(p.Type, want[i].type);
    EXPECT_EQ(p.Vertices, want[i].vertices);
    EXPECT_EQ(p.VertexSize, want[i].vertexSize);
    EXPECT_EQ(p.Indices, want[i].indices);
    EXPECT_EQ(p.FVF, want[i].fvf);
    EXPECT_EQ(p.IndexSize, want[i].indexSize);
    EXPECT_EQ(p.numDegen, want[i].numDegen);
    // The fixture name is block, material index, primitive index: the second primitive of the
    // first material reads tool_v106.0.1.vd and .id.
    expectData(p, "tool_v106.0." + std::to_string(i));
  }

  const TMB& b = *mats[1];
  EXPECT_STREQ(b.Name, "second.mtl");
  EXPECT_EQ(b.Textures, 0u);
  const std::vector<TMD*> bp = primitives(b);
  ASSERT_EQ(bp.size(), 1u);
  EXPECT_EQ(bp[0]->Type, 2u);
  EXPECT_EQ(bp[0]->FVF, 0u);
  // Format 0 goes with 108-byte vertices and 4-byte indices, the same set that the version 102
  // test expects for its primitive.
  EXPECT_EQ(bp[0]->VertexSize, 108u);
  EXPECT_EQ(bp[0]->IndexSize, 4u);
  expectData(*bp[0], "tool_v106.1.0");
}

TEST_F(HWMeshTest, ToolObjectKeepsAnOlderBlockAsGenericData) {
  bool loaded = false;
  HWToolObject* tool = load<HWToolObject>("tool_v102", 102, &loaded);
  ASSERT_TRUE(loaded);
  const std::vector<TMB*> mats = materialBlocks(*tool);
  ASSERT_EQ(mats.size(), 1u);
  const TMB& m = *mats[0];
  EXPECT_STREQ(m.Name, "old.mtl");
  EXPECT_EQ(m.HeaderWord, 5u);
  EXPECT_EQ(m.LastHeaderWord, 4u);
  EXPECT_EQ(m.TexSets, 3u);  // the block's UV-set count
  for (float v : m.ExtraValues) EXPECT_EQ(v, 0.0f);  // older blocks hold none
  ASSERT_EQ(m.Textures, 1u);
  EXPECT_STREQ(m.TexNames[0], "c.tga");
  const std::vector<TMD*> p = primitives(m);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0]->Type, 1u);
  EXPECT_EQ(p[0]->numDegen, 1u);
  EXPECT_EQ(p[0]->VertexSize, 108u);
  EXPECT_EQ(p[0]->FVF, 0u);
  EXPECT_EQ(p[0]->IndexSize, 4u);
  expectData(*p[0], "tool_v102.0.0");
}

// An empty primitive list must not cause the material to be dropped, so Count is asserted before
// First is followed.
TEST_F(HWMeshTest, ToolMaterialWithoutPrimitivesIsKept) {
  bool loaded = false;
  HWToolObject* tool = load<HWToolObject>("tool_v106_empty", 106, &loaded);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(tool->Materials.Count, 1u);
  EXPECT_EQ(tool->Materials.First->Primitives.Count, 0u);
  EXPECT_EQ(tool->Materials.First->Primitives.First, nullptr);
}

TEST(TMDList, DeleteAllFreesEveryRecordAndEmptiesTheList) {
  TMDList list;
  for (int i = 0; i < 3; ++i) {
    TMD* p = new TMD;
    p->VertexData = std::malloc(16);
    p->IndexData = std::malloc(8);
    // From here the list owns the record and its two buffers; nothing in the test frees them.
    list.Append(p);
  }
  EXPECT_EQ(list.Count, 3u);
  // With three records, two steps from First must land on Last.
  EXPECT_EQ(list.First->Next->Next, list.Last);
  list.DeleteAll();  // the sanitizer build reports anything left behind
  EXPECT_EQ(list.Count, 0u);
  EXPECT_EQ(list.First, nullptr);
  EXPECT_EQ(list.Last, nullptr);
}

}  // namespace hw_tool_object_test
