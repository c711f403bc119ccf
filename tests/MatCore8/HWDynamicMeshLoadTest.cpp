// Dynamic meshes loaded from the mesh data blocks of the Python writer: the sub-meshes
// against the writer's own conversion, the folder cut at either separator, and every bad
// block refused with model and material named.
#include "HWMeshFixture.h"
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "utility/LList.h"

#include <cstring>

namespace hw_dynamic_mesh_load_test {

using testing_support::AssertCapture;

namespace {

// Fixture for loads through a real file: it puts a block on disk, loads it into a new object and
// leaves that object in objects, where a test can reach it after a refused load too.
class DynamicLoadTest : public HWMeshTest {
 protected:
  void SetUp() override {
    // The pool of list elements is made just when none exists, so a second test in the same
    // process does not set up another over it.
    if (!pElementMem) initListElementPool();
    HWMeshTest::SetUp();
  }
  void TearDown() override {
    // The base is torn down first, so that what it releases still finds the allocator as the test
    // left it; the reset has to come last.
    HWMeshTest::TearDown();
    resetBufferAllocator();
  }

  // Writes the named case to data/models, opens it again and loads it. The object is the return
  // value and the result of Load goes to *loaded, because the refusal tests need both. An empty
  // model stands for modelName(name); another one changes just the name handed to Load, not the
  // file that is read.
  HWDynamicMeshObject* loadDynamic(const std::string& name, std::uint32_t version, bool* loaded,
                                   const std::string& model = "") {
    dir.writeFile("data/models/" + name + ".blk", hwmesh::readCase(name + ".blk"));
    CBaseFile file;
    // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and cannot be used
    // in a function that returns a pointer.
    EXPECT_TRUE(file.Open(("data\\models\\" + name + ".blk").c_str(), FILE_READ | FILE_BUFFERED));
    auto* object = new HWDynamicMeshObject(65535, 65535);
    // Recorded before Load runs, so the object is in the list whatever the load returns.
    objects.push_back(object);
    *loaded = object->Load(&file, version, (model.empty() ? modelName(name) : model).c_str());
    return object;
  }

  static std::vector<std::uint8_t> bytes(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    return {p, p + size};
  }

  static std::vector<HWDynamicSubMesh*> chain(const HWDynamicMeshObject& o) {
    std::vector<HWDynamicSubMesh*> out;
    for (HWDynamicSubMesh* s = o.GetFirstSubMesh(); s; s = s->GetNext()) out.push_back(s);
    return out;
  }
};

// Compares byte by byte. An empty mask compares everything; otherwise a zero in the mask leaves
// that byte out, and the mask must be at least as long as got. An ASSERT in here ends this helper
// alone, so the calling test goes on.
void expectBytes(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want,
                 const std::vector<std::uint8_t>& mask = {}) {
  // The sizes have to agree before the loop, which indexes want by the length of got.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    if (mask.empty() || mask[i]) {
      ASSERT_EQ(got[i], want[i]) << "byte " << i;
    }
}

// Loads a block per row and compares the vertices and indices in the sub-mesh blocks with files
// holding the expected conversion. No Commit is called, as the native blocks are what is read.
TEST_F(DynamicLoadTest, SubMeshesHoldTheWritersConversion) {
  struct Row {
    const char* name;
    std::uint32_t version;
    std::uint32_t subMeshes;
    std::uint32_t listType;
    std::uint32_t numDegen;
  } rows[] = {
      {"v105_red", 105, 1, D3DPT_TRIANGLELIST, 0},      {"v100_uvsource", 100, 1, D3DPT_TRIANGLELIST, 0},
      {"v101_uvsource", 101, 1, D3DPT_TRIANGLELIST, 0}, {"v102_uvsource", 102, 1, D3DPT_TRIANGLELIST, 0},
      {"v103_uvsource", 103, 1, D3DPT_TRIANGLELIST, 0}, {"v104_uvsource", 104, 1, D3DPT_TRIANGLELIST, 0},
      {"v105_uvsource", 105, 1, D3DPT_TRIANGLELIST, 0}, {"v101_strip", 101, 1, D3DPT_TRIANGLESTRIP, 2},
      {"v103_wild_colour", 103, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_generic16", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_generic32", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_same16", 106, 1, D3DPT_TRIANGLELIST, 0},   {"v106_same32", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v106_redundant", 106, 1, D3DPT_TRIANGLELIST, 0}, {"v106_missing", 106, 1, D3DPT_TRIANGLELIST, 0},
      {"v104_two", 104, 2, D3DPT_TRIANGLELIST, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts at the opposite of the expected result, as do the other tests that call loadDynamic.
    bool loaded = false;
    HWDynamicMeshObject* o = loadDynamic(row.name, row.version, &loaded);
    EXPECT_TRUE(loaded);
    const std::vector<HWDynamicSubMesh*> subs = chain(*o);
    // Must stop the test on a mismatch: the next two lines use subs[0], which an empty chain does
    // not have.
    ASSERT_EQ(subs.size(), row.subMeshes);
    EXPECT_EQ(subs[0]->listType, row.listType);
    EXPECT_EQ(subs[0]->numDegen, row.numDegen);
    for (std::size_t m = 0; m < subs.size(); ++m) {
      HWDynamicSubMesh* s = subs[m];
      // The expected files carry the sub-mesh number: v104_two.1.vb holds the vertices of the
      // second sub-mesh of v104_two. A .mask file is optional, and without one the vertices must
      // match in full.
      const std::string base = std::string(row.name) + "." + std::to_string(m);
      const std::vector<std::uint8_t> mask = hwmesh::caseExists(base + ".mask")
                                                 ? hwmesh::bytesOf(hwmesh::readCase(base + ".mask"))
                                                 : std::vector<std::uint8_t>{};
      // Sized exactly for the block, holding its data before the commit.
      const std::vector<std::uint8_t> vb = hwmesh::bytesOf(hwmesh::readCase(base + ".vb"));
      // The capacity times the vertex size equals the file size, and the next check finds the
      // vertex count times the same size equal to it too, so no spare vertices are kept.
      EXPECT_EQ(s->maxVertices * s->GetVertexSize(), vb.size());
      expectBytes(bytes(s->pNativeVertices, std::size_t{s->GetNumVertices()} * s->GetVertexSize()), vb, mask);
      expectBytes(bytes(s->pIndexBuffer, std::size_t{s->GetNumIndices()} * 2),
                  hwmesh::bytesOf(hwmesh::readCase(base + ".ib")));
      // Indices are two bytes wide in each of these sub-meshes, which the factor 2 in the index
      // comparison above relies on.
      EXPECT_EQ(s->indexSize, 2u);
    }
  }
  // Reads the object of the last row, so v104_two has to stay at the end of the table. Its first
  // sub-mesh is a list and its second a fan; the loop checks the type of the first alone.
  EXPECT_EQ(chain(*static_cast<HWDynamicMeshObject*>(objects.back())).at(1)->listType,
            static_cast<std::uint32_t>(D3DPT_TRIANGLEFAN));
}

// Follows one lit triangle from the load through the commit to a draw.
TEST_F(DynamicLoadTest, ALoadedObjectCommitsIntoTheDeviceAndTakesItsMaterialFlags) {
  bool loaded = false;
  HWDynamicMeshObject* o = loadDynamic("v105_lit", 105, &loaded);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(o->Properties.Lit);
  // The object was constructed with 65535 for both limits; after the load they are the 3 vertices
  // and 3 indices of the block.
  EXPECT_EQ(o->maxVertices, 3u);
  EXPECT_EQ(o->maxIndices, 3u);
  ASSERT_TRUE(o->Commit());
  HWDynamicSubMesh* s = o->GetFirstSubMesh();
  ASSERT_NE(s->pVertexList, nullptr);
  // After the commit the same bytes are expected in the system copy of the vertex list, so moving
  // them there changes nothing.
  EXPECT_EQ(std::vector<std::uint8_t>(s->pVertexList->SysVertexBuffer,
                                      s->pVertexList->SysVertexBuffer + 3 * s->pVertexList->FVFSize),
            hwmesh::bytesOf(hwmesh::readCase("v105_lit.0.vb")));
  // The commit gave back the vertex and index blocks that the load had taken, which brings the
  // count to zero.
  EXPECT_EQ(CBufferAllocator::GetInstance()->BytesHandedOut(), 0u);
  D3DCore.BeginScene(false, false);
  EXPECT_TRUE(o->Render(0));
  D3DCore.EndScene(false);
}

// The model path is cut after its last separator of either kind and the material name is put
// behind it. In the third case the last forward slash follows "data", so a cut there would give
// data/plain.mtl; the backslash before the file name gives the right folder.
TEST_F(DynamicLoadTest, TheFolderEndsAtTheLastSlashOrBackslash) {
  struct Case {
    const char* model;
    const char* material;  // the material path the folder gives
  } cases[] = {
      {"data/materials/v105_red.rsm", "data/materials/plain.mtl"},
      {"data\\models/../materials/v105_red.rsm", "data\\models/../materials/plain.mtl"},
      {"data/models\\..\\materials\\v105_red.rsm", "data/models\\..\\materials\\plain.mtl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    AssertCapture asserts;
    bool loaded = false;
    HWDynamicMeshObject* o = loadDynamic("v105_red", 105, &loaded, c.model);
    EXPECT_TRUE(loaded);
    HWDynamicSubMesh* s = o->GetFirstSubMesh();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->MultiBlock.Name, nullptr);
    EXPECT_STREQ(s->MultiBlock.Name, c.material);
    // The name alone would not show that the path leads to a file; a state block does show that
    // the material was set up.
    EXPECT_NE(s->MultiBlock.StateBlock[0], NO_STATEBLOCK);
    // Three vertices of 16 bytes: 12 for the position and 4 for the diffuse colour.
    EXPECT_EQ(hwmesh::bytesOf(hwmesh::readCase("v105_red.0.vb")), bytes(s->pNativeVertices, 3 * 16));
    // rfind with position 0 yields 0 just when the message begins with "Can't Load". Other reports
    // are let through here.
    for (const auto& f : asserts.failures()) EXPECT_NE(f.message.rfind("Can't Load", 0), 0u) << f.message;
  }
}

// Each row is a block with one fault, the text of the assertion it must raise and the material
// named in the message. A refused load must leave no sub-mesh, no debug model name and no block
// taken from the allocator.
TEST_F(DynamicLoadTest, EveryBadBlockIsRefusedNamingModelAndMaterial) {
  struct Refusal {
    const char* name;
    std::uint32_t version;
    const char* expression;
    // Empty where the load stops before it has a material name to report; the message then ends
    // after the slash and space.
    const char* material;
  };
  // The expressions also fix the order of the checks. A huge vertex count is stopped by the limit
  // of 65536 before its size is compared with the file, while bad_vertices_past_file passes the
  // limit and fails on the file size.
  const Refusal refusals[] = {
      {"bad_index_70000", 104, "TempIndexBuffer[i] < 65536", "plain.mtl"},
      {"bad_index_at_vertices", 105, "Index < Vertices", "plain.mtl"},
      {"bad_index16_at_vertices", 106, "Index < Vertices", "plain.mtl"},
      {"bad_index32_at_vertices", 106, "Index < Vertices", "plain.mtl"},
      {"bad_no_vertices", 105, "Vertices > 0", "plain.mtl"},
      {"bad_vertices_65536", 105, "Vertices < 65536", "plain.mtl"},
      {"bad_no_indices", 105, "Indices > 0", "plain.mtl"},
      {"bad_type_5", 105, "0", "plain.mtl"},
      {"bad_type_0", 105, "0", "plain.mtl"},
      {"bad_vertices_past_file", 105, "Vertex data fits in file", "plain.mtl"},
      {"bad_huge_vertex_count", 105, "Vertices < 65536", "plain.mtl"},
      {"bad_indices_past_file", 105, "Index data fits in file", "plain.mtl"},
      {"bad_huge_index_count", 105, "Indices < 65536", "plain.mtl"},
      {"bad_index_size_3", 106, "IndexSize == 2 || IndexSize == 4", "plain.mtl"},
      {"bad_index_size_0", 106, "IndexSize == 2 || IndexSize == 4", "plain.mtl"},
      {"bad_vertex_size_unlike_fvf", 106, "VertexSize == FVF size", "plain.mtl"},
      {"bad_generic_vertex_size", 106, "VertexSize == sizeof(GenericVertex)", "plain.mtl"},
      {"bad_vertex_size_0", 106, "VertexSize == FVF size", "plain.mtl"},
      {"bad_fvf_point_size", 106, "FVF is a stored vertex format", "plain.mtl"},
      {"bad_nine_textures", 105, "TMB->Textures <= 8", "plain.mtl"},
      {"bad_long_texture_name", 105, "Name with folder fits in 256 characters", "plain.mtl"},
      {"bad_long_material_name", 105, "Name with folder fits in 256 characters", ""},
      {"bad_name_with_folder", 105, "Name with folder fits in 256 characters", "plain.mtl"},
      {"bad_name_past_file", 105, "Name fits in file", ""},
      {"bad_no_materials", 105, "Materials != 0", ""},
      {"bad_truncated", 105, "Block fits in file", "plain.mtl"},
      {"bad_two_primitives", 106, "numPrimitives == 1", "plain.mtl"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    AssertCapture asserts;
    bool loaded = true;
    HWDynamicMeshObject* o = loadDynamic(r.name, r.version, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(asserts.sawExpression(r.expression));
    EXPECT_TRUE(asserts.sawMessage("Can't Load " + modelName(r.name) + " / " + r.material));
    // A fault found late in the block must not leave a partly filled sub-mesh in the chain.
    EXPECT_EQ(o->GetFirstSubMesh(), nullptr);
    EXPECT_FALSE(D3DCore.HasDebugRSMName());
  }
  // Only the sub-meshes' blocks were ever kept: every refused load gave its blocks back.
  EXPECT_EQ(CBufferAllocator::GetInstance()->BytesHandedOut(), 0u);
}

// 99 and 107 lie just outside the accepted range of 100 to 106. The block itself loads as version
// 105, so the version is the sole reason for the refusal.
TEST_F(DynamicLoadTest, AVersionOutsideTheFormatIsRefusedBeforeReading) {
  for (std::uint32_t version : {99u, 107u}) {
    AssertCapture asserts;
    bool loaded = true;
    HWDynamicMeshObject* o = loadDynamic("v105_red", version, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(asserts.sawExpression(version < 100 ? "fileVersion >= 100" : "fileVersion <= 106"));
    EXPECT_EQ(o->GetFirstSubMesh(), nullptr);
  }
}

// A difference between the vertex format in the file and that of the material does not stop a
// load. Parts the material wants and the model lacks raise assertions; surplus parts give
// warnings.
TEST_F(DynamicLoadTest, FormatDifferencesAreReportedWithTheDynamicLoadersExpressions) {
  AssertCapture asserts;
  bool loaded = false;
  loadDynamic("v106_missing", 106, &loaded);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(asserts.sawExpression("fileFVF & D3DFVF_NORMAL"));
  EXPECT_TRUE(asserts.sawExpression("fileFVF & D3DFVF_DIFFUSE"));
  EXPECT_TRUE(asserts.sawExpression("numTextures == pFVFFormat->TexSets"));
  EXPECT_TRUE(asserts.sawMessage("Can't Load " + modelName("v106_missing") +
                                 " / full2.mtl\nNormal requested in material, not present in model"));
  // The second model goes the other way: it has a normal, a specular colour and three textures for
  // a material with one texture, and the messages are looked up with warned instead of the
  // assertion capture.
  loadDynamic("v106_redundant", 106, &loaded);
  EXPECT_TRUE(warned("Model " + modelName("v106_redundant") + " / tex1.mtl : Redundant normal in model"));
  EXPECT_TRUE(warned("Model " + modelName("v106_redundant") + " / tex1.mtl : Redundant specular in model"));
  EXPECT_TRUE(warned("Model " + modelName("v106_redundant") + " / tex1.mtl : 3 textures in model, 1 textures in material"));
}

}  // namespace

}  // namespace hw_dynamic_mesh_load_test
