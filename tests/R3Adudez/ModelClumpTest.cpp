// Model clumps on the headless device: the merged copy in world space, state switches that
// rewrite an element's share exactly, mismatched states refused, tints, the bounding sphere
// and the choice between merged and per-instance drawing.
#include "HWDynamicMeshFixture.h"

#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "support/AssertCapture.h"

#include <cmath>

namespace model_clump_test {

namespace {

// Each test builds small models and places them with at(). It fills the clump, commits it, then
// reads the merged sub-mesh back to compare with values worked out in the test.
class ModelClumpTest : public DynamicMeshTest {
 protected:
  void SetUp() override {
    DynamicMeshTest::SetUp();
    D3DCore.Loading.LoadingScreenOn = 0;
    ResetSceneState();
    resetModelManager();
    // The classes are set up before the models, and TearDown undoes the two in the opposite order.
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    SetProjection(1.0f, 1.0e9f, 1.0f, 0.75f);
    SetCameraEuler(Vector3(0, 0, 0), 0.0f, 0.0f, 0.0f);
  }
  void TearDown() override {
    // The clump goes first, while the models, the managers and the device it was built with still
    // exist.
    clump.Release();
    resetModelManager();
    resetModelClassManager();
    ResetSceneState();
    DynamicMeshTest::TearDown();
  }

  // A model whose level-1 root holds one dynamic sub-mesh of these vertices (a triangle list).
  CModel* model(const std::vector<DsmVertex>& verts, std::vector<std::uint16_t> idx = {}, bool transparent = true) {
    // With no indices given, consecutive vertices form triangles: six vertices give 0 to 5, and
    // four give only 0, 1, 2. Testing i + 2 against the size, rather than subtracting from it,
    // keeps an empty list from wrapping round.
    if (idx.empty())
      for (std::uint16_t i = 0; std::size_t{i} + 2 < verts.size(); i += 3) idx.insert(idx.end(), {i, std::uint16_t(i + 1), std::uint16_t(i + 2)});
    auto* mesh = new HWDynamicMeshObject(65535, 65535);
    std::uint32_t io = 0, vo = 0;
    EXPECT_NE(mesh->AddSubMesh(source(verts, idx), &io, &vo), nullptr);
    EXPECT_TRUE(mesh->Commit());  // as the loader leaves a model's dynamic meshes
    CModelElement* e = CreateModelElement();
    e->flags = CModelElement::DYNAMIC;
    e->meshObject = mesh;
    CModel* m = CreateModel();
    // The root sits at level 1, which is why the tests pass 1 when they add an element.
    m->SetLodModel(1, e, 0.0f);
    m->flags = transparent ? CModel::TRANSPARENCY : 0;
    m->radius = 5.0f;
    return m;
  }

  // Turns about z in the row-vector layout, so row 0 is (c, s). The scale differs on each axis (2
  // gives 2, 4, 6), so a swapped axis or a scale applied after the rotation changes the result.
  CModelInst* at(CModel* m, const Vector3& pos, float angle = 0.0f, float scale = 1.0f) {
    CModelInst* inst = CreateModelInst(m);
    const float c = std::cos(angle), s = std::sin(angle);
    inst->transform.rotation = Matrix3x3();
    inst->transform.rotation.M[0] = c;
    inst->transform.rotation.M[1] = s;
    inst->transform.rotation.M[3] = -s;
    inst->transform.rotation.M[4] = c;
    inst->transform.translation = pos;
    inst->transform.scale = Vector3(scale, scale * 2, scale * 3);
    return inst;
  }

  // Point times the instance's world matrix (row vector; rows scaled, then translated).
  static Vector3 world(const TCascadedNode& t, float x, float y, float z) {
    // Worked out by hand from the instance's transform, so the merged vertices are checked against
    // separate arithmetic. With angle 0, scale 2 and translation (100, 5, 7), the point (1, 1, 0)
    // lands at x = 1*2 + 100 = 102 and y = 1*4 + 5 = 9.
    const float* r = t.rotation.M;
    const float sx = t.scale.x, sy = t.scale.y, sz = t.scale.z;
    return {x * sx * r[0] + y * sy * r[3] + z * sz * r[6] + t.translation.x,
            x * sx * r[1] + y * sy * r[4] + z * sz * r[7] + t.translation.y,
            x * sx * r[2] + y * sy * r[5] + z * sz * r[8] + t.translation.z};
  }

  CModelClump clump;
};

// Two instances with different turns, scales and vertex counts go into one mesh. Positions are
// compared with a tolerance because they pass through float arithmetic, while colours must match
// exactly.
TEST_F(ModelClumpTest, MergedVerticesAreEachSourceVertexInItsElementsWorld) {
  CModel* a = model(pattern(3));
  CModel* b = model(pattern(6, 10));
  CModelInst* ia = at(a, Vector3(100, 5, 7), 0.5f, 2.0f);
  CModelInst* ib = at(b, Vector3(-40, 30, 1), -1.2f, 0.5f);
  // The last argument is true only in the tests that add multi-state elements.
  ASSERT_TRUE(clump.Create(4, 1000, 1000, false));
  // Starts at a value no element here can get, so a call that leaves it unwritten is noticed.
  std::uint32_t index = 9;
  ASSERT_TRUE(clump.AddElement(ia, 1, &index));
  EXPECT_EQ(index, 0u);
  ASSERT_TRUE(clump.AddElement(ib, 1, &index));
  EXPECT_EQ(index, 1u);
  ASSERT_TRUE(clump.Commit());
  HWDynamicSubMesh* merged = clump.pMeshObject->GetFirstSubMesh();
  ASSERT_NE(merged, nullptr);
  const auto got = vertices(merged);
  ASSERT_EQ(got.size(), 9u);
  const CClumpElementData* db = clump.pElementList[1].GetData();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(db->vertexOffset, 3u);
  EXPECT_EQ(db->numVertices, 6u);
  for (std::uint32_t n = 0; n < 9; ++n) {
    SCOPED_TRACE(n);
    // The second element begins at merged vertex 3 and its source pattern at 10, so merged vertex
    // 5 is source vertex 10 + 5 - 3 = 12.
    const DsmVertex src = n < 3 ? vertex(n) : vertex(10 + n - 3);
    const Vector3 w = world(n < 3 ? ia->transform : ib->transform, src.x, src.y, src.z);
    EXPECT_NEAR(got[n].x, w.x, 1e-3f);
    EXPECT_NEAR(got[n].y, w.y, 1e-3f);
    EXPECT_NEAR(got[n].z, w.z, 1e-3f);
    EXPECT_EQ(got[n].colour, src.colour);
  }
  // The second element's indices point at its own vertices.
  const auto idx = indices(merged);
  // The source indices run from 0 to 5, so any value below 3 here would mean they were not moved
  // past the first element's three vertices.
  for (std::uint32_t i = db->indexOffset; i < db->indexOffset + db->numIndices; ++i) EXPECT_GE(idx[i], 3u);
}

// The states share six vertices and six indices but differ in both contents and index order, so a
// switch has to rewrite both buffers.
TEST_F(ModelClumpTest, SwitchingStateAndBackRestoresTheBytesExactly) {
  CModel* s0 = model(pattern(6), {0, 1, 2, 3, 4, 5});
  CModel* s1 = model(pattern(6, 20), {5, 4, 3, 2, 1, 0});
  CModel* s2 = model(pattern(6, 40), {0, 2, 1, 3, 5, 4});
  // Slot 0 is null because state 0 is the instance's own model; only the other states come from
  // this list.
  CModel* states[3] = {nullptr, s1, s2};
  // Placed in front of the element under test so that its share starts at 6 instead of 0, and a
  // write at the wrong offset shows up.
  CModelInst* first = at(s0, Vector3(10, 0, 0));
  CModelInst* inst = at(s0, Vector3(50, 20, 3), 0.3f, 1.5f);
  ASSERT_TRUE(clump.Create(2, 1000, 1000, true));
  ASSERT_TRUE(clump.AddMultiStateElement(first, 1, 3, states, nullptr));
  std::uint32_t index = 0;
  ASSERT_TRUE(clump.AddMultiStateElement(inst, 1, 3, states, &index));
  ASSERT_TRUE(clump.Commit());
  HWDynamicSubMesh* merged = clump.pMeshObject->GetFirstSubMesh();
  // Taken after Commit as the reference for both the switch and the return to state 0.
  const auto v0 = vertices(merged);
  const auto i0 = indices(merged);
  CClumpElement& e = clump.pElementList[index];
  ASSERT_TRUE(e.SetState(2, 0x1F));
  EXPECT_EQ(e.GetState(), 2);
  const auto v2 = vertices(merged);
  EXPECT_NE(v2, v0);
  const auto i2 = indices(merged);
  // The first element owns index slots 0 to 5. State 2 begins 0, 2, 1, which becomes 6, 8, 7 here;
  // state 0 would have put 7 in the second slot.
  EXPECT_EQ(i2[6], 6u);
  EXPECT_EQ(i2[7], 8u);  // state 2's order, moved past the first element's vertices
  // The first element's share is untouched.
  for (int n = 0; n < 6; ++n) EXPECT_EQ(v2[n], v0[n]);
  // The comparison is exact: going back must produce the very floats that Commit wrote, with no
  // drift from the switch.
  ASSERT_TRUE(e.SetState(0, 0x1F));
  EXPECT_EQ(vertices(merged), v0);
  EXPECT_EQ(indices(merged), i0);
  EXPECT_TRUE(e.SetState(1, 0x1F));
  EXPECT_FALSE(e.SetState(4, 0x1F));  // no source for that state
  // The edits reach the device at the next draw.
  draw(clump.pMeshObject);
  // Two elements of six vertices each.
  EXPECT_EQ(deviceVertices(merged).size(), 12u);
}

TEST_F(ModelClumpTest, AStateOfOtherCountsIsReportedAndOnlyThatStateRefused) {
  CModel* s0 = model(pattern(3));
  // Four vertices but the same three indices as state 0, so the vertex count is the only mismatch.
  CModel* more = model(pattern(4), {0, 1, 2});
  CModel* fits = model(pattern(3, 20));
  CModel* states[3] = {nullptr, more, fits};
  ASSERT_TRUE(clump.Create(2, 100, 100, true));
  testing_support::AssertCapture asserts;
  std::uint32_t index = 99;
  // The element is in the clump: the caller must not take it for a failure.
  EXPECT_TRUE(clump.AddMultiStateElement(at(s0, Vector3(1, 2, 3)), 1, 3, states, &index));
  EXPECT_TRUE(asserts.sawMessage("Each clump state RSM must have same vertex count"));
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(clump.numElements, 1u);
  CClumpElement& e = clump.pElementList[0];
  // The refused state leaves null both here and in the model list, while the state after it is
  // still accepted.
  EXPECT_EQ(e.GetData()->GetOriginalDSM(1), nullptr);
  EXPECT_EQ(e.pModelList[1], nullptr);
  EXPECT_EQ(e.pModelList[2], fits);
  // A fourth vertex written by the refused state would land in this element's share, and comparing
  // the whole vertex buffer below would reveal it.
  ASSERT_TRUE(clump.AddElement(at(s0, Vector3(9, 0, 0)), 1, nullptr));  // the next element follows it
  ASSERT_TRUE(clump.Commit());
  HWDynamicSubMesh* merged = clump.pMeshObject->GetFirstSubMesh();
  const auto before = vertices(merged);
  EXPECT_FALSE(e.SetState(1, 0x1F));
  EXPECT_EQ(vertices(merged), before);  // the refused state writes nothing
  EXPECT_TRUE(e.SetState(2, 0x1F));
  EXPECT_NE(vertices(merged), before);
  EXPECT_TRUE(e.SetState(0, 0x1F));
  EXPECT_EQ(vertices(merged), before);
}

TEST_F(ModelClumpTest, TintsAreRoundedAndClamped) {
  // Three different alpha bytes, one colour that overflows when doubled, and one that is black.
  CModel* m = model({vertex(0, 0xFF102030u), vertex(1, 0x00FF0180u), vertex(2, 0x12000000u)});
  ASSERT_TRUE(clump.Create(1, 100, 100, false));
  ASSERT_TRUE(clump.AddElement(at(m, Vector3(0, 0, 0)), 1, nullptr));
  ASSERT_TRUE(clump.Commit());
  clump.pElementList[0].ScaleVertexColours(2.0f, 0.5f, 1.5f);
  const auto got = vertices(clump.pMeshObject->GetFirstSubMesh());
  // Diffuse bytes are 0xAARRGGBB: alpha kept, 0x10*2, 0x20*0.5, 0x30*1.5.
  EXPECT_EQ(got[0].colour, 0xFF201048u);
  // 255*2 clamps to 255; 1*0.5 rounds to 1 (nearest, halves away); 128*1.5 = 192.
  EXPECT_EQ(got[1].colour & 0x00FFFFFFu, 0x00FF01C0u);
  // Black stays black under any factor, so the whole word is unchanged.
  EXPECT_EQ(got[2].colour, 0x12000000u);
}

TEST_F(ModelClumpTest, TheSphereAndAnEmptyCommit) {
  // No element is added, so Commit has to succeed with a zero sphere.
  ASSERT_TRUE(clump.Create(3, 0, 0, false));
  ASSERT_TRUE(clump.Commit());
  EXPECT_EQ(clump.radius, 0.0f);
  EXPECT_EQ(clump.centre.x, 0.0f);
  EXPECT_EQ(clump.centre.y, 0.0f);
  EXPECT_EQ(clump.centre.z, 0.0f);

  // A local clump, destroyed before TearDown resets the managers.
  CModelClump two;
  CModel* m = model(pattern(3));
  m->centre = Vector3(0, 0, 1);
  ASSERT_TRUE(two.Create(2, 0, 0, false));
  ASSERT_TRUE(two.AddElement(at(m, Vector3(0, 0, 0)), 1, nullptr));
  ASSERT_TRUE(two.AddElement(at(m, Vector3(10, 0, 0)), 1, nullptr));
  ASSERT_TRUE(two.Commit());
  // Each model has radius 5 and centre (0, 0, 1), giving spheres around x = 0 and x = 10. The
  // midpoint is 5, and half the distance plus the radius is 5 + 5 = 10. The expected z is the
  // model's own 1, without the z scale of 3 that at() sets.
  EXPECT_FLOAT_EQ(two.centre.x, 5.0f);
  EXPECT_FLOAT_EQ(two.centre.z, 1.0f);
  EXPECT_FLOAT_EQ(two.radius, 10.0f);
}

// The instances stand about 100 units from the camera, so an animation distance of 1000 counts as
// near and one of 10 as beyond. Render returns true when the instances were drawn singly and false
// when the merged path was taken.
TEST_F(ModelClumpTest, DrawingMergedOrInstanceByInstance) {
  CModel* m = model(pattern(3), {}, false);
  struct Case {
    float animDistance;
    bool forceMerged;
    bool result;
    std::size_t draws;
  } cases[] = {
      {1000.0f, false, true, 2},  // near: every instance on its own
      {1000.0f, true, false, 1},  // forced: the merged mesh once
      {10.0f, false, false, 1},   // beyond the distance: merged
  };
  ASSERT_TRUE(clump.Create(2, 100, 100, false));
  ASSERT_TRUE(clump.AddElement(at(m, Vector3(100, 0, 0)), 1, nullptr));
  ASSERT_TRUE(clump.AddElement(at(m, Vector3(100, 3, 0)), 1, nullptr));
  EXPECT_FALSE(clump.allowAlpha);
  ASSERT_TRUE(clump.Commit());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.animDistance);
    D3DCore.BeginScene(false, false);
    // Cleared after the scene begins so that only draws from Render onwards are counted; the count
    // is read after the scene ends, which includes any draws made there.
    device()->clearRecords();
    bool visible = false;
    EXPECT_EQ(clump.Render(c.animDistance, c.forceMerged, &visible), c.result);
    EXPECT_TRUE(visible);
    D3DCore.EndScene(false);
    EXPECT_EQ(device()->draws().size(), c.draws);
  }
  // Behind the camera: nothing drawn, not visible.
  SetCameraEuler(Vector3(1000, 0, 0), 0.0f, 0.0f, 0.0f);
  bool visible = true;
  // The result is true although nothing is drawn and merging was forced, so a caller must look at
  // the visible flag as well.
  EXPECT_TRUE(clump.Render(1000.0f, true, &visible));
  EXPECT_FALSE(visible);
}

TEST_F(ModelClumpTest, AClumpWithoutMergedMeshDrawsNothingButReportsVisibility) {
  CModel* m = model(pattern(3));
  // Zero vertex and index room means no merged mesh: elements keep their instance but get no data
  // record, and SetState and Commit still succeed.
  ASSERT_TRUE(clump.Create(10, 0, 0, false));
  CModelInst* inst = at(m, Vector3(100, 0, 0));
  ASSERT_TRUE(clump.AddElement(inst, 1, nullptr));
  EXPECT_EQ(clump.pElementList[0].pModelInst, inst);
  EXPECT_EQ(clump.pElementList[0].GetData(), nullptr);
  EXPECT_TRUE(clump.pElementList[0].SetState(0, 0x1F));
  ASSERT_TRUE(clump.Commit());
  D3DCore.BeginScene(false, false);
  device()->clearRecords();
  bool visible = false;
  // False is the merged path's answer, here with an empty draw list, while visibility is still
  // worked out from the clump's bounds.
  EXPECT_FALSE(clump.Render(1000.0f, true, &visible));
  EXPECT_TRUE(visible);
  D3DCore.EndScene(false);
  EXPECT_TRUE(device()->draws().empty());
}

}  // namespace

}  // namespace model_clump_test
