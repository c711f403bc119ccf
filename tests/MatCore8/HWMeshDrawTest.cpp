// A loaded static mesh in use: its properties from the materials, material choice and
// start time, drawing, polygon-sorted materials, and its end at the last release.
#include "HWMeshFixture.h"

namespace hw_mesh_draw_test {

using testing_support::AssertCapture;

namespace {

// Every material made here is an unlit, single-stage, single-pass shader without alpha blending.
// Only the vertex format varies, so two materials given the same fvf accept the same vertices.
std::string material(const std::string& fvf) {
  return "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf " + fvf +
         "\n[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n";
}

// The tests find this check by its text, so the string has to keep the wording of the condition in
// the draw code.
const char* TRANSPARENCY_CHECK = "Properties.TransparencyAvailable || !D3DCore.AutoTransparency";

}  // namespace

class HWMeshDrawTest : public HWMeshTest {
 protected:
  // "plain.mtl" becomes a multi-material file with an opaque and a transparent choice.
  void makePlainTransparent() {
    // Call this before load(): a mesh takes its state blocks from the material files while it
    // loads, so a later rewrite would not reach it.
    dir.writeFile("data/materials/opaque.mtl", material("xyz|diffuse"));
    dir.writeFile("data/materials/see.mtl", material("xyz|diffuse"));
    // Both choices have identical text, so it is the star on the second line that makes it the
    // transparent one, not its blend state.
    dir.writeFile("data/materials/plain.mtl",
                  "[multimaterial]\nmaterials 2\nmaterial opaque.mtl\nmaterial* see.mtl\n[end]\n");
  }
};

TEST_F(HWMeshDrawTest, PropertiesMergeOverTheMaterials) {
  makePlainTransparent();
  HWMeshObject* one = load<HWMeshObject>("v105_red", 105);
  EXPECT_EQ(one->Properties.TransparencyAvailable, 1);
  EXPECT_EQ(one->Properties.Lit, 0);
  // One material without a transparent choice is enough to clear the flag for the whole mesh.
  HWMeshObject* two = load<HWMeshObject>("v104_two", 104);
  EXPECT_EQ(two->Properties.TransparencyAvailable, 0);  // lit2 has no transparent choice
  HWMeshObject* lit = load<HWMeshObject>("v105_lit", 105);
  EXPECT_EQ(lit->Properties.Lit, 1);
  // Lit and VSLit are kept apart: a lit material does not by itself set VSLit.
  EXPECT_EQ(lit->Properties.VSLit, 0);
}

TEST_F(HWMeshDrawTest, RenderDrawsOncePerMaterialAndWarnsOfMissingTransparency) {
  HWMeshObject* mesh = load<HWMeshObject>("v104_two", 104);
  D3DCore.BeginScene(false, false);
  // Drops whatever was recorded earlier, so the count below is that of a single Render: two
  // materials, two draws.
  device()->clearRecords();
  AssertCapture asserts;
  EXPECT_TRUE(mesh->Render(0));
  EXPECT_EQ(device()->draws().size(), 2u);
  // This has to be asked before the second Render, because the capture keeps collecting until the
  // end of the test.
  EXPECT_FALSE(asserts.sawExpression(TRANSPARENCY_CHECK));

  // The mesh has no transparent choice, so drawing it with global alpha on fails the check. That
  // is only a warning: Render still returns true.
  D3DCore.GlobalAlphaEnabled = 1;
  EXPECT_TRUE(mesh->Render(0));
  // D3DCore is shared by the tests, so the switch goes back at once.
  D3DCore.GlobalAlphaEnabled = 0;
  EXPECT_TRUE(asserts.sawExpression(TRANSPARENCY_CHECK));
  D3DCore.EndScene(true);
}

TEST_F(HWMeshDrawTest, MaterialChoiceAndStartTimeReachTheEntries) {
  makePlainTransparent();
  HWMeshObject* mesh = load<HWMeshObject>("v105_red", 105);
  DisplayListEntry* entry = mesh->DispHandle->First;
  ASSERT_NE(entry, nullptr);
  mesh->SelectMaterial(1);
  EXPECT_EQ(entry->StateBlock, entry->MultiBlock.StateBlock[1]);
  // Choice 1 is selected, yet the time is read from choice 0 below: the start time is not limited
  // to the material in use.
  mesh->SetStartTime(250.0f);
  EXPECT_EQ(GetSB(entry->MultiBlock.StateBlock[0])->GMaterial->StartTime, 250.0f);
  AssertCapture asserts;
  // A negative choice is refused with exactly one report and leaves the earlier selection, choice
  // 1, in place. The capture starts only here, so the valid calls above cannot add to the count.
  mesh->SelectMaterial(-1);
  EXPECT_EQ(asserts.count(), 1u);
  EXPECT_TRUE(asserts.sawExpression("Num >= 0"));
  EXPECT_EQ(entry->StateBlock, entry->MultiBlock.StateBlock[1]);
}

TEST_F(HWMeshDrawTest, PolygonSortedMaterialsAreNotOptimised) {
  // The ordinary material is the control: it shows that the flag does get set when nothing asks
  // for polygon sorting.
  HWMeshObject* opaque = load<HWMeshObject>("v105_red", 105);
  EXPECT_TRUE(lists(*opaque).at(0)->Optimised);
  HWMeshObject* sorted = load<HWMeshObject>("v105_sorted", 105);
  EXPECT_FALSE(lists(*sorted).at(0)->Optimised);
}

TEST_F(HWMeshDrawTest, SharedMeshDiesWithItsDisplayListAtTheLastRelease) {
  HWMeshObject* mesh = load<HWMeshObject>("v105_red", 105);
  // Without this, TearDown would release the mesh once more after its last reference is gone.
  objects.pop_back();  // this test releases it
  // The handle and both counts are read now because the mesh cannot be used after its last
  // release. They serve as baselines, since other objects may hold references or lists too.
  const std::uint32_t handle = mesh->DispHandle->First->MultiBlock.StateBlock[0];
  const std::uint32_t refs = GetSB(handle)->RefCount;
  const std::uint32_t liveLists = D3DCore.DisplayLists.Objects;
  mesh->AddRef();
  mesh->Release();
  EXPECT_EQ(D3DCore.DisplayLists.Objects, liveLists);
  EXPECT_EQ(GetSB(handle)->RefCount, refs);
  mesh->Release();
  EXPECT_EQ(D3DCore.DisplayLists.Objects, liveLists - 1);
  // The block may be gone altogether, in which case GetSB gives null and the count is taken as 0.
  EXPECT_LT(GetSB(handle) ? GetSB(handle)->RefCount : 0u, refs);
}

TEST_F(HWMeshDrawTest, CreateDisplayListGivesAnEmptyList) {
  auto* mesh = new HWMeshObject;
  // No load() is involved here, so the object has to be listed by hand for TearDown to release it.
  objects.push_back(mesh);
  EXPECT_TRUE(mesh->CreateDisplayList());
  ASSERT_NE(mesh->DispHandle, nullptr);
  EXPECT_EQ(mesh->DispHandle->Entries, 0u);
}

// A lit material that takes its colours from the model draws with the colours each model
// asked for; the models share the compiled material but not the state block, and a second
// model asking for the same colours shares the block.
TEST_F(HWMeshDrawTest, ModelColoursReachTheDeviceMaterial) {
  // The components are multiples of 1/8, which a float holds exactly, so they can be compared
  // without a tolerance.
  struct Case {
    const char* name;
    D3DCOLORVALUE ambient, diffuse;
  } cases[] = {
      {"v105_tinted", {0.25f, 0.5f, 0.75f, 1.0f}, {0.875f, 0.625f, 0.375f, 1.0f}},
      {"v105_tinted_other", {0.125f, 0.0f, 1.0f, 1.0f}, {0.5f, 0.25f, 0.0f, 1.0f}},
  };
  auto rgba = [](const D3DCOLORVALUE& c) { return std::vector<float>{c.r, c.g, c.b, c.a}; };
  std::vector<std::uint32_t> handles;
  D3DCore.BeginScene(false, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWMeshObject* mesh = load<HWMeshObject>(c.name, 105);
    ASSERT_NE(mesh->DispHandle, nullptr);
    handles.push_back(mesh->DispHandle->First->MultiBlock.StateBlock[0]);
    EXPECT_TRUE(mesh->Render(0));
    D3DMATERIAL8 m{};
    DXInterface.ID3DDevice->GetMaterial(&m);
    EXPECT_EQ(rgba(m.Diffuse), rgba(c.diffuse));
    EXPECT_EQ(rgba(m.Ambient), rgba(c.ambient));
    DWORD source = 0;
    // With any other source the device would take the colour from the vertices, and the material
    // values checked above would have no effect on the picture.
    DXInterface.ID3DDevice->GetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, &source);
    EXPECT_EQ(source, static_cast<DWORD>(D3DMCS_MATERIAL));
    DXInterface.ID3DDevice->GetRenderState(D3DRS_AMBIENTMATERIALSOURCE, &source);
    EXPECT_EQ(source, static_cast<DWORD>(D3DMCS_MATERIAL));
  }
  D3DCore.EndScene(true);
  ASSERT_EQ(handles.size(), 2u);
  EXPECT_NE(handles[0], handles[1]);
  EXPECT_EQ(GetSB(handles[0])->GMaterial, GetSB(handles[1])->GMaterial);

  const std::uint32_t refs = GetSB(handles[0])->RefCount;
  TextureNames none;
  // Starts as no handle, so a match below shows that Acquire filled it in.
  std::uint32_t again = NO_STATEBLOCK_HANDLE;
  const float ambient[3] = {0.25f, 0.5f, 0.75f}, diffuse[3] = {0.875f, 0.625f, 0.375f};
  ASSERT_TRUE(D3DCore.StateBlocks.Acquire(GetSB(handles[0])->GMaterial->Name, none, ambient, diffuse, &again));
  EXPECT_EQ(again, handles[0]);
  EXPECT_EQ(GetSB(again)->RefCount, refs + 1);
  // Gives back the extra reference, leaving the count to the two meshes as before.
  D3DCore.StateBlocks.Release(again);
}

}  // namespace hw_mesh_draw_test
