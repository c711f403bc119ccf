// Blocks that lie about their sizes, counts, formats or indices are refused by both
// loaders, with the model and the material named, and nothing outside the block is read.
#include "HWMeshFixture.h"

namespace hw_mesh_refusal_test {

using testing_support::AssertCapture;

namespace {

// One bad block with the report expected from each loader. The material is empty where the block
// is refused before a material name is known, so the message then ends after the slash.
struct Refusal {
  const char* name;
  std::uint32_t version;
  const char* mesh;  // the condition a static mesh reports
  const char* tool;  // the one a tool object reports; null: the tool object takes the block
  const char* material;
};

// The two condition columns differ where the loaders check different things or in a different
// order. With 65536 vertices the static mesh stops at its own limit, the first count that it
// refuses, while the tool object has no such limit and stops when the data runs past the file.
// Likewise index 70000 is too wide for the static mesh's 16-bit buffer, but for the tool object it
// is simply not below the vertex count. The texts must match the loaders' conditions; a plain "0"
// is a branch that always fails, here for an unknown primitive type.
const Refusal REFUSALS[] = {
    {"bad_index_70000", 104, "TempIndexBuffer[i] < 65536", "Index < Vertices", "plain.mtl"},
    {"bad_index_at_vertices", 105, "Index < Vertices", "Index < Vertices", "plain.mtl"},
    {"bad_index16_at_vertices", 106, "Index < Vertices", "Index < Vertices", "plain.mtl"},
    {"bad_index32_at_vertices", 106, "Index < Vertices", "Index < Vertices", "plain.mtl"},
    {"bad_no_vertices", 105, "Vertices > 0", "TMD->Vertices > 0", "plain.mtl"},
    {"bad_vertices_65536", 105, "Vertices < 65536", "Vertex data fits in file", "plain.mtl"},
    {"bad_no_indices", 105, "Indices > 0", "TMD->Indices > 0", "plain.mtl"},
    {"bad_type_5", 105, "0", "0", "plain.mtl"},
    {"bad_type_0", 105, "0", "0", "plain.mtl"},
    {"bad_vertices_past_file", 105, "Vertex data fits in file", "Vertex data fits in file", "plain.mtl"},
    {"bad_huge_vertex_count", 105, "Vertices < 65536", "Vertex data fits in file", "plain.mtl"},
    {"bad_indices_past_file", 105, "Index data fits in file", "Index data fits in file", "plain.mtl"},
    {"bad_huge_index_count", 105, "Indices < 65536", "Index data fits in file", "plain.mtl"},
    {"bad_index_size_3", 106, "IndexSize == 2 || IndexSize == 4", "IndexSize == 2 || IndexSize == 4", "plain.mtl"},
    {"bad_index_size_0", 106, "IndexSize == 2 || IndexSize == 4", "IndexSize == 2 || IndexSize == 4", "plain.mtl"},
    {"bad_vertex_size_unlike_fvf", 106, "VertexSize == FVF size", "VertexSize == FVF size", "plain.mtl"},
    {"bad_generic_vertex_size", 106, "VertexSize == sizeof(GenericVertex)", "VertexSize == sizeof(GenericVertex)",
     "plain.mtl"},
    {"bad_vertex_size_0", 106, "VertexSize == FVF size", "VertexSize == FVF size", "plain.mtl"},
    {"bad_fvf_point_size", 106, "FVF is a stored vertex format", "FVF is a stored vertex format", "plain.mtl"},
    {"bad_nine_textures", 105, "TMB->Textures <= 8", "TMB->Textures <= 8", "plain.mtl"},
    {"bad_long_texture_name", 105, "Name with folder fits in 256 characters",
     "Name with folder fits in 256 characters", "plain.mtl"},
    {"bad_long_material_name", 105, "Name with folder fits in 256 characters",
     "Name with folder fits in 256 characters", ""},
    {"bad_name_with_folder", 105, "Name with folder fits in 256 characters", nullptr, "plain.mtl"},
    {"bad_name_past_file", 105, "Name fits in file", "Name fits in file", ""},
    {"bad_no_materials", 105, "Materials != 0", "Materials != 0", ""},
    {"bad_truncated", 105, "Block fits in file", "Block fits in file", "plain.mtl"},
    {"bad_two_primitives", 106, "numPrimitives == 1", nullptr, "plain.mtl"},
};

}  // namespace

TEST_F(HWMeshTest, StaticMeshRefusesEveryBadBlockNamingModelAndMaterial) {
  for (const Refusal& r : REFUSALS) {
    SCOPED_TRACE(r.name);
    AssertCapture asserts;
    // Starts as true, so the check below passes only if the load reported failure.
    bool loaded = true;
    // The object is returned even when its load fails, and it stays in objects, so what the
    // refusal left behind can be inspected.
    HWMeshObject* mesh = load<HWMeshObject>(r.name, r.version, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(asserts.sawExpression(r.mesh));
    EXPECT_TRUE(asserts.sawMessage("Can't Load " + modelName(r.name) + " / " + r.material));
    // No vertex list is left half-built, and the model line is cleared.
    for (VertexList* v : lists(*mesh)) EXPECT_FALSE(v->VBLocked || v->IBLocked);
    // D3DCore outlives the mesh, so a refusal in the middle of building must undo its state there,
    // or the next load would start with it.
    EXPECT_FALSE(D3DCore.AddingTris);
    EXPECT_FALSE(D3DCore.HasDebugRSMName());
  }
}

TEST_F(HWMeshTest, ToolObjectRefusesTheBadBlocksItCannotKeep) {
  for (const Refusal& r : REFUSALS) {
    SCOPED_TRACE(r.name);
    AssertCapture asserts;
    // Starts as false, the opposite of the static mesh test, because some rows here are expected
    // to load.
    bool loaded = false;
    load<HWToolObject>(r.name, r.version, &loaded);
    // Two rows have no tool condition: a name with a folder and a block with two primitives. The
    // tool object keeps such blocks, so there is no report to look for.
    if (r.tool == nullptr) {
      EXPECT_TRUE(loaded);
      continue;
    }
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(asserts.sawExpression(r.tool));
    EXPECT_TRUE(asserts.sawMessage("Can't Load " + modelName(r.name) + " / " + r.material));
  }
}

TEST_F(HWMeshTest, UnknownVersionIsRefusedBeforeReading) {
  // The nearest values outside the accepted range of 100 to 106, one on each side.
  for (std::uint32_t version : {99u, 107u}) {
    AssertCapture asserts;
    bool loaded = true;
    // The block itself is a good one that loads as version 105, so the version number alone causes
    // the refusal.
    load<HWMeshObject>("v105_red", version, &loaded);
    EXPECT_FALSE(loaded);
    load<HWToolObject>("v105_red", version, &loaded);
    EXPECT_FALSE(loaded);
    // The condition names each accepted version, so supporting another one changes this text as
    // well.
    EXPECT_TRUE(asserts.sawExpression(
        "FileVersion == 100 || FileVersion == 101 || FileVersion == 102 || FileVersion == 103 || "
        "FileVersion == 104 || FileVersion == 105 || FileVersion == 106"));
  }
}

}  // namespace hw_mesh_refusal_test
