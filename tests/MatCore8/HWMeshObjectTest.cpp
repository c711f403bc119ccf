// Static meshes loaded from mesh data blocks: the buffers against the Python writer's
// own conversion, format differences with their messages, refused blocks, drawing and
// the object's end.
#include "HWMeshFixture.h"

#include <cstring>

namespace hw_mesh_object_test {

using testing_support::AssertCapture;

namespace {

// Compares a buffer with the expected bytes where the mask (if any) marks them defined.
void expectBytes(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                 const std::vector<std::uint8_t>& mask = {}) {
  // The sizes must agree first, because the loop indexes both buffers by the length of got. A
  // mask, when given, needs one byte per buffer byte; zero means the byte is undefined and is
  // skipped.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (mask.empty() || mask[i]) {
      // Stops at the first difference, so one shifted field does not print a failure for every
      // byte after it.
      ASSERT_EQ(got[i], want[i]) << "byte " << i;
    }
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  // Copying avoids an unaligned read. The caller makes sure that four bytes exist at the offset.
  std::uint32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

}  // namespace

TEST_F(HWMeshTest, LoadedBuffersEqualTheWritersConversion) {
  // listType and strips describe only the first list of a mesh; lists is the number of vertex
  // lists over all its display list entries.
  struct Row {
    const char* name;
    std::uint32_t version;
    std::uint32_t lists;
    std::uint32_t listType;
    std::uint32_t strips;
  } rows[] = {
      {"v105_red", 105, 1, D3DPT_TRIANGLELIST, 0},
      {"v100_uvsource", 100, 1, D3DPT_TRIANGLELIST, 0},
      {"v101_uvsource", 101, 1, D3DPT_TRIANGLELIST, 0},
      {"v102_uvsource", 102, 1, D3DPT_TRIANGLELIST, 0},
      {"v103_uvsource", 103, 1, D3DPT_TRIANGLELIST, 0},
      {"v104_uvsource", 104, 1, D3DPT_TRIANGLELIST, 0},
      {"v105_uvsource", 105, 1, D3DPT_TRIANGLELIST, 0},
      {"v101_strip", 101, 1, D3DPT_TRIANGLESTRIP, 2},
      {"v103_wild_colour", 103, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_generic16", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_generic32", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_same16", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_same32", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_redundant", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_missing", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v104_two", 104, 2, D3DPT_TRIANGLELIST, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool loaded = false;
    HWMeshObject* mesh = load<HWMeshObject>(row.name, row.version, &loaded);
    EXPECT_TRUE(loaded);
    const std::vector<VertexList*> made = lists(*mesh);
    // Ends the test on a wrong count, which also guards the made[0] reads that follow.
    ASSERT_EQ(made.size(), row.lists);
    EXPECT_EQ(made[0]->ListType, row.listType);
    EXPECT_EQ(made[0]->Strips, row.strips);
    for (std::size_t m = 0; m < made.size(); ++m) {
      // Expected buffers are numbered by list: the second list of v104_two is compared with
      // v104_two.1.vb and v104_two.1.ib.
      const std::string base = std::string(row.name) + "." + std::to_string(m);
      // A block may store indices of 2 or 4 bytes, but the built buffer holds 2-byte ones in every
      // case here.
      EXPECT_EQ(made[m]->IndexSize, 2u);
      // The mask file is optional. Without one the mask stays empty and every byte is compared.
      const std::vector<std::uint8_t> mask =
          hwmesh::caseExists(base + ".mask") ? hwmesh::bytesOf(hwmesh::readCase(base + ".mask"))
                                             : std::vector<std::uint8_t>{};
      expectBytes(vertexBytes(made[m]), hwmesh::bytesOf(hwmesh::readCase(base + ".vb")), mask);
      expectBytes(indexBytes(made[m]), hwmesh::bytesOf(hwmesh::readCase(base + ".ib")));
    }
  }
  // The last row must stay v104_two: objects.back() is the mesh loaded last, and its second list
  // is a fan although its first is a triangle list.
  EXPECT_EQ(lists(*static_cast<HWMeshObject*>(objects.back())).at(1)->ListType,
            static_cast<std::uint32_t>(D3DPT_TRIANGLEFAN));
}

TEST_F(HWMeshTest, GenericRedIsStoredAsOpaqueRedOnThreeIndices) {
  HWMeshObject* mesh = load<HWMeshObject>("v105_red", 105);
  const std::vector<VertexList*> made = lists(*mesh);
  ASSERT_EQ(made.size(), 1u);
  const std::vector<std::uint8_t> vb = vertexBytes(made[0]);
  // Three floats take 12 bytes and the colour 4, giving 16. The colour of the first vertex
  // therefore starts at byte 12.
  ASSERT_EQ(made[0]->FVFSize, 16u);  // xyz | diffuse
  // The colour is packed as alpha, red, green, blue: FF, FF, 00, 00.
  EXPECT_EQ(u32At(vb, 12), 0xFFFF0000u);
  // Indices 0, 1 and 2 as 16-bit values with the low byte first, six bytes in all.
  EXPECT_EQ(indexBytes(made[0]), (std::vector<std::uint8_t>{0, 0, 1, 0, 2, 0}));
}

TEST_F(HWMeshTest, RedundantPartsOfTheModelAreWarnedAndSkipped) {
  AssertCapture asserts;
  bool loaded = false;
  load<HWMeshObject>("v106_redundant", 106, &loaded);
  EXPECT_TRUE(loaded);
  // Data the material has no use for leads to warnings only, never to a "Can't Load" report.
  EXPECT_EQ(meshReports(asserts), 0u);
  // The three are the normal, the specular and the texture count. Diffuse is checked for absence
  // because this material does use it.
  EXPECT_EQ(meshWarnings(), 3u);
  const std::string model = modelName("v106_redundant");
  EXPECT_TRUE(warned("Model " + model + " / tex1.mtl : Redundant normal in model"));
  EXPECT_TRUE(warned("Model " + model + " / tex1.mtl : Redundant specular in model"));
  EXPECT_FALSE(warned("Model " + model + " / tex1.mtl : Redundant diffuse in model"));
  EXPECT_TRUE(warned("Model " + model + " / tex1.mtl : 3 textures in model, 1 textures in material"));
}

TEST_F(HWMeshTest, PartsTheMaterialWantsAndTheModelLacksAreReported) {
  AssertCapture asserts;
  bool loaded = false;
  load<HWMeshObject>("v106_missing", 106, &loaded);
  EXPECT_TRUE(loaded);  // the parts stay as they were; the mesh still loads
  // Reports begin with the model and material on a line of their own, followed by the reason.
  const std::string head = "Can't Load " + modelName("v106_missing") + " / full2.mtl\n";
  EXPECT_TRUE(asserts.sawMessage(head + "Normal requested in material, not present in model"));
  EXPECT_TRUE(asserts.sawMessage(head + "Diffuse requested in material, not present in model"));
  EXPECT_FALSE(asserts.sawMessage(head + "Specular requested in material, not present in model"));
  EXPECT_TRUE(asserts.sawMessage(head + "1 textures in model, 2 textures in material"));
  EXPECT_TRUE(asserts.sawExpression("fVertexF & D3DFVF_NORMAL"));
  EXPECT_TRUE(asserts.sawExpression("Textures == FVFFormat->TexSets"));
  // One each for the normal, the diffuse and the texture count. The texture mismatch is also
  // written as a warning, checked next.
  EXPECT_EQ(meshReports(asserts), 3u);
  EXPECT_TRUE(warned("Model " + modelName("v106_missing") + " / full2.mtl : 1 textures in model, 2 textures in material"));
}

TEST_F(HWMeshTest, SameFormatBlocksNeedNoMessages) {
  // One capture spans both loads, so the zero counts cover the two blocks together.
  AssertCapture asserts;
  load<HWMeshObject>("v106_same16", 106);
  load<HWMeshObject>("v106_same32", 106);
  EXPECT_EQ(meshReports(asserts), 0u);
  EXPECT_EQ(meshWarnings(), 0u);
}

// The static mesh loader and the tool object loader are both held to this, and the last row gives
// the tool loader a block that the first row loads as a static mesh.
TEST_F(HWMeshTest, LoadersLeaveTheModelFileRightAfterTheBlock) {
  struct Row {
    const char* name;
    std::uint32_t version;
    bool tool;
  } rows[] = {{"embedded_v104_two", 104, false},
              {"embedded_v106_same16", 106, false},
              {"embedded_v101_strip", 101, false},
              {"embedded_tool_v106", 106, true},
              {"embedded_v104_two", 104, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The whole file counts here, including the 7 bytes before the block and the 4 after it.
    const std::uint32_t size = static_cast<std::uint32_t>(hwmesh::readCase(std::string(row.name) + ".blk").size());
    bool loaded = false;
    std::uint32_t end = 0;
    if (row.tool)
      load<HWToolObject>(row.name, row.version, &loaded, 7, &end);
    else
      load<HWMeshObject>(row.name, row.version, &loaded, 7, &end);
    EXPECT_TRUE(loaded);
    // A loader must consume exactly its block: in a file of 200 bytes it starts at 7 and has to
    // stop at 196. Reading too far or too little would put the next read of the model file in the
    // wrong place.
    EXPECT_EQ(end, size - 4);  // the model loader reads on from here
  }
}

}  // namespace hw_mesh_object_test
