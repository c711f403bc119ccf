// Dynamic mesh objects: gathering sub-meshes, the commit, edits that reach the device
// buffers at the next draw, a lost device, normals and prelighting.
#include "HWDynamicMeshFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

namespace hw_dynamic_mesh_object_test {

using testing_support::AssertCapture;

namespace {

// Adds a ready committed object to the dynamic mesh fixture, for the tests that start from data
// already in the device.
class DynamicObjectTest : public DynamicMeshTest {
 protected:
  // One committed object holding `count` pattern vertices as a triangle list.
  HWDynamicMeshObject* committedObject(std::uint32_t count) {
    HWDynamicMeshObject* o = object();
    std::vector<std::uint16_t> idx;
    // Makes count - 2 triangles that share vertices 0 and 1. With 5 vertices the indices are 0 1
    // 2, 0 1 3, 0 1 4; fewer than 3 vertices give none.
    for (std::uint32_t i = 0; i + 3 <= count; ++i) idx.insert(idx.end(), {0, 1, static_cast<std::uint16_t>(i + 2)});
    o->AddSubMesh(source(pattern(count), idx), nullptr, nullptr);
    EXPECT_TRUE(o->Commit());
    return o;
  }
};

// Two sources with the same block, primitive type and enough room end up in one sub-mesh, and the
// caller learns where its part begins.
TEST_F(DynamicObjectTest, SourcesOfOneBlockGatherInOneSubMesh) {
  HWDynamicMeshObject* o = object();
  // 9 is neither of the expected offsets, so a 0 read later must have been written by AddSubMesh.
  std::uint32_t io = 9, vo = 9;
  HWDynamicSubMesh* first = o->AddSubMesh(source(pattern(3), {0, 1, 2}), &io, &vo);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(io, 0u);
  EXPECT_EQ(vo, 0u);
  HWDynamicSubMesh* second = o->AddSubMesh(source(pattern(4, 50), {0, 1, 2, 3, 2, 1}), &io, &vo);
  EXPECT_EQ(second, first);
  EXPECT_EQ(io, 3u);
  EXPECT_EQ(vo, 3u);
  // The second source is moved by the 3 vertices before it: 0 1 2 3 2 1 becomes 3 4 5 6 5 4.
  EXPECT_EQ(indices(first), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 5, 4}));
  EXPECT_EQ(o->GetFirstSubMesh(), first);
  EXPECT_EQ(first->GetNext(), nullptr);
  EXPECT_EQ(first->owner, o);
  // The sub-mesh is given the capacity of the object, not the size of its first source, which is
  // what leaves room for the second.
  EXPECT_EQ(first->maxVertices, 65535u);
  EXPECT_NE(o->GetDisplayList(), nullptr);
}

// Goes through the reasons for starting a new sub-mesh: too few spare indices, another primitive
// type and another material block. The indices are mostly zeros, since their number decides here
// and not their values.
TEST_F(DynamicObjectTest, ANewSubMeshStartsForAnotherBlockTypeOrTooFewSpareIndices) {
  const std::uint32_t other = dsmMaterial("other");
  MultiBlock otherBlock;
  block(otherBlock, {other}, kDsmFVF);
  HWDynamicMeshObject* o = object(100, 20);
  HWDynamicSubMesh* a = o->AddSubMesh(source(pattern(3), std::vector<std::uint16_t>(6, 0)), nullptr, nullptr);
  // 14 spare indices: a source of 6 would leave fewer than 10 for joins, one of 4 does not.
  HWDynamicSubMesh* b = o->AddSubMesh(source(pattern(3), std::vector<std::uint16_t>(6, 0)), nullptr, nullptr);
  // 14 - 4 leaves exactly 10, which is enough. Sub-mesh b has 14 spare indices as well, so the
  // result a also shows that the earlier one in the chain is taken first.
  HWDynamicSubMesh* c = o->AddSubMesh(source(pattern(3), std::vector<std::uint16_t>(4, 0)), nullptr, nullptr);
  HWDynamicSubMesh* d = o->AddSubMesh(source(pattern(3), {0, 1, 2}, D3DPT_TRIANGLESTRIP), nullptr, nullptr);
  HWDynamicSubMesh* e =
      o->AddSubMesh(source(pattern(3), {0, 1, 2}, D3DPT_TRIANGLELIST, 0, &otherBlock), nullptr, nullptr);
  ASSERT_TRUE(a && b && c && d && e);
  EXPECT_NE(b, a);
  EXPECT_EQ(c, a);
  EXPECT_NE(d, a);
  EXPECT_NE(e, a);
  EXPECT_EQ(a->GetNumIndices(), 10u);
  std::vector<HWDynamicSubMesh*> chain;
  for (HWDynamicSubMesh* s = o->GetFirstSubMesh(); s; s = s->GetNext()) chain.push_back(s);
  // New sub-meshes are linked at the end, so the chain keeps the order in which they were started;
  // c does not appear because it joined a.
  EXPECT_EQ(chain, (std::vector<HWDynamicSubMesh*>{a, b, d, e}));
}

// The object allows 4 vertices and 3 indices, the source has 6 and 24. The sub-mesh takes the
// larger numbers from the source instead of refusing it.
TEST_F(DynamicObjectTest, ASourceLargerThanTheCapacityGetsASubMeshOfItsSize) {
  HWDynamicMeshObject* o = object(4, 3);
  std::vector<std::uint16_t> idx;
  for (std::uint16_t i = 0; i < 8; ++i) idx.insert(idx.end(), {0, 1, static_cast<std::uint16_t>(i % 6)});
  HWDynamicSubMesh* s = o->AddSubMesh(source(pattern(6), idx), nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->maxVertices, 6u);
  EXPECT_EQ(s->maxIndices, 24u);
  EXPECT_EQ(vertices(s), pattern(6));
}

// The commit moves two sub-meshes into device buffers, keeps the vertex and index values as they
// were, and is allowed once.
TEST_F(DynamicObjectTest, CommitMovesTheDataIntoTheDeviceOnceAndGivesTheBlocksBack) {
  HWDynamicMeshObject* o = object();
  HWDynamicSubMesh* s = o->AddSubMesh(source(pattern(5), {0, 1, 2, 2, 3, 4}), nullptr, nullptr);
  // The strip type keeps this source out of the first sub-mesh, so the commit has two sub-meshes
  // to handle.
  HWDynamicSubMesh* t = o->AddSubMesh(source(pattern(3), {0, 1, 2}, D3DPT_TRIANGLESTRIP, 0), nullptr, nullptr);
  ASSERT_TRUE(s && t);
  // The commit returns the blocks of both sub-meshes. What remains is the sources' own 180 + 12
  // and 108 + 6 bytes, 306 in total.
  ASSERT_TRUE(o->Commit());
  // Only the two loose sources still hold blocks.
  EXPECT_EQ(CBufferAllocator::GetInstance()->BytesHandedOut(), (5u * 36 + 6 * 2) + (3u * 36 + 3 * 2));
  ASSERT_NE(s->pVertexList, nullptr);
  EXPECT_EQ(deviceVertices(s), pattern(5));
  EXPECT_EQ(deviceIndices(s), (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 4}));
  EXPECT_EQ(s->pVertexList->VBDynamic, 1);
  EXPECT_EQ(s->pVertexList->VBRestore, 1);
  EXPECT_EQ(t->pVertexList->ListType, static_cast<std::uint32_t>(D3DPT_TRIANGLESTRIP));
  // Two sub-meshes, yet a single entry in the display list of the object.
  EXPECT_EQ(o->GetDisplayList()->Entries, 1u);

  AssertCapture asserts;
  // A second commit is refused, and so is a further source, which gets a null sub-mesh; geometry
  // must be gathered before the commit.
  EXPECT_FALSE(o->Commit());
  EXPECT_TRUE(asserts.sawExpression("!committed"));
  EXPECT_EQ(o->AddSubMesh(source(pattern(3), {0, 1, 2}), nullptr, nullptr), nullptr);
}

// Edits go to the system copy, unlocking reports a range as first vertex and count, and the next
// draw sends the joined range to the device.
TEST_F(DynamicObjectTest, UnlockedRangesGatherAndOnlyThoseReachTheDeviceAtTheNextDraw) {
  HWDynamicMeshObject* o = committedObject(20);
  HWDynamicSubMesh* s = o->GetFirstSubMesh();
  EXPECT_FALSE(o->dirty);

  // Every vertex is rewritten in the system copy; only two ranges are reported.
  auto* v = static_cast<DsmVertex*>(s->LockVertices(DSM_LOCK_READWRITE));
  // After the commit a read-write lock hands out the system copy itself, so writes outside the
  // reported range stay in it without reaching the device.
  ASSERT_EQ(static_cast<void*>(v), static_cast<void*>(s->pVertexList->SysVertexBuffer));
  for (std::uint32_t n = 0; n < 20; ++n) v[n] = vertex(1000 + n);
  ASSERT_TRUE(s->UnlockVertices(10, 5));
  EXPECT_TRUE(o->dirty);
  ASSERT_EQ(static_cast<void*>(s->LockVertices(DSM_LOCK_READWRITE)), static_cast<void*>(v));
  ASSERT_TRUE(s->UnlockVertices(2, 3));
  // The ranges 10 to 14 and 2 to 4 are kept as one span from 2 up to, but not including, 15.
  // Vertices 5 to 9 are sent too, although neither unlock named them.
  EXPECT_EQ(s->vbDirtyStart, 2u);
  EXPECT_EQ(s->vbDirtyEnd, 15u);
  EXPECT_EQ(deviceVertices(s), pattern(20));  // nothing reaches the device before the draw

  draw(o);
  std::vector<DsmVertex> expected = pattern(20);
  for (std::uint32_t n = 2; n < 15; ++n) expected[n] = vertex(1000 + n);
  EXPECT_EQ(deviceVertices(s), expected);
  EXPECT_FALSE(o->dirty);
  EXPECT_FALSE(s->vbLocked);
  // An empty range is stored as start 20 and end 0. The minimum and maximum with a new report then
  // give exactly that report.
  EXPECT_EQ(s->vbDirtyStart, 20u);
  EXPECT_EQ(s->vbDirtyEnd, 0u);
  EXPECT_FALSE(s->Flush());  // nothing pending
}

// The vertices are left alone, so the index change must cause the flush by itself. Entry 4 is the
// middle index of the second triangle, which turns from 0 1 3 into 0 0 3.
TEST_F(DynamicObjectTest, AnIndexEditAloneReachesTheDeviceAtTheNextDraw) {
  HWDynamicMeshObject* o = committedObject(5);
  HWDynamicSubMesh* s = o->GetFirstSubMesh();
  auto* idx = static_cast<std::uint16_t*>(s->LockIndices(DSM_LOCK_WRITE));
  ASSERT_NE(idx, nullptr);
  idx[4] = 0;
  ASSERT_TRUE(s->UnlockIndices());
  draw(o);
  EXPECT_EQ(deviceIndices(s), (std::vector<std::uint16_t>{0, 1, 2, 0, 0, 3, 0, 1, 4}));
  EXPECT_FALSE(s->ibLocked);
}

// A discard lock hands out device memory in place of the system copy. The data must still get into
// the system copy, as a lost device is refilled from there.
TEST_F(DynamicObjectTest, ADiscardLockWritesTheDeviceBufferAndKeepsTheCopyForAReset) {
  HWDynamicMeshObject* o = committedObject(6);
  HWDynamicSubMesh* s = o->GetFirstSubMesh();
  auto* v = static_cast<DsmVertex*>(s->LockVertices(DSM_LOCK_DISCARD));
  ASSERT_NE(v, nullptr);
  EXPECT_NE(static_cast<void*>(v), static_cast<void*>(s->pVertexList->SysVertexBuffer));
  EXPECT_TRUE(s->discardContents);
  for (std::uint32_t n = 0; n < 6; ++n) v[n] = vertex(500 + n);
  {
    AssertCapture asserts;
    // No flush may run while the lock is held: it would send the system copy over a buffer that
    // the caller is still writing.
    EXPECT_FALSE(s->Flush());
    EXPECT_TRUE(asserts.sawExpression("!vertexLock"));
    EXPECT_TRUE(asserts.sawExpression("!discardContents"));
  }
  ASSERT_TRUE(s->UnlockVertices());
  EXPECT_FALSE(s->vbLocked);
  EXPECT_FALSE(s->discardContents);
  EXPECT_EQ(deviceVertices(s), pattern(6, 500));

  AssertCapture asserts;
  // With this setting the first state check still finds the device lost and the second brings it
  // back, so the vertices read afterwards have been through a reset.
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_EQ(deviceVertices(s), pattern(6, 500));
  EXPECT_EQ(asserts.count(), 0u);
}

// The index lock opens and closes inside the vertex discard. Its unlock must leave the discard
// state alone, or the later vertex unlock would not know that it has a device buffer to release.
TEST_F(DynamicObjectTest, AnIndexLockDuringAVertexDiscardLeavesTheDiscardToEnd) {
  HWDynamicMeshObject* o = committedObject(4);
  HWDynamicSubMesh* s = o->GetFirstSubMesh();
  auto* v = static_cast<DsmVertex*>(s->LockVertices(DSM_LOCK_DISCARD));
  ASSERT_NE(v, nullptr);
  ASSERT_NE(s->LockIndices(DSM_LOCK_READWRITE), nullptr);
  ASSERT_TRUE(s->UnlockIndices());
  for (std::uint32_t n = 0; n < 4; ++n) v[n] = vertex(70 + n);
  ASSERT_TRUE(s->UnlockVertices());
  EXPECT_FALSE(s->pVertexList->VBLocked);  // the device buffer was unlocked
  EXPECT_EQ(deviceVertices(s), pattern(4, 70));
  draw(o);  // the index edit flushes; the vertices stay as written
  EXPECT_EQ(deviceVertices(s), pattern(4, 70));
}

// One edit is drawn before the device is lost and another is made while it is lost; both must be
// in the buffer after the reset.
TEST_F(DynamicObjectTest, EditsSurviveALostDeviceAndEditsWhileLostFollowAtTheNextDraw) {
  HWDynamicMeshObject* o = committedObject(8);
  HWDynamicSubMesh* s = o->GetFirstSubMesh();
  ASSERT_TRUE(s->ScaleDiffuse(0.5f, 0.5f, 0.5f, 0, 8));
  draw(o);
  std::vector<DsmVertex> expected = pattern(8);
  // The three colour channels are scaled and the alpha of 0x80 is kept.
  for (DsmVertex& v : expected) v.colour = 0x80081018u;
  ASSERT_EQ(deviceVertices(s), expected);

  AssertCapture asserts;
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  // The device buffer is gone while the device is lost, so the transform that follows has the
  // system copy alone to work on.
  EXPECT_EQ(s->pVertexList->VertexBuffer[0], nullptr);
  TCascadedNode moved;
  moved.translation = Vector3(1, 0, 0);
  ASSERT_TRUE(s->Transform(moved, 6, 2));  // into the system copy only
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  // The call named offset 6 and count 2, so vertices 6 and 7 move by 1 in x and the other six keep
  // their places.
  for (std::uint32_t n = 6; n < 8; ++n) expected[n].x += 1;
  EXPECT_EQ(deviceVertices(s), expected) << "the reset refills from the system copy";
  // The edit is still marked as pending after the reset. This draw sends the same values again and
  // clears the mark.
  draw(o);
  EXPECT_EQ(deviceVertices(s), expected);
  EXPECT_FALSE(o->dirty);
  EXPECT_EQ(asserts.count(), 0u);
}

// The draw does not pass silently over an object without device buffers; it raises an assertion.
TEST_F(DynamicObjectTest, DrawingBeforeTheCommitIsReported) {
  HWDynamicMeshObject* o = object();
  o->AddSubMesh(source(pattern(3), {0, 1, 2}), nullptr, nullptr);
  AssertCapture asserts;
  draw(o);
  EXPECT_TRUE(asserts.sawExpression("committed"));
}

// ---- normals ----

// A bumpy grid of n x n vertices with two triangles per cell, some flipped, and a few
// degenerate ones.
void grid(std::uint32_t n, std::vector<DsmVertex>* vertices, std::vector<std::uint16_t>* indices) {
  // A fixed seed makes the heights the same on each run, so a failure can be repeated.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> height(-0.5f, 0.5f);
  for (std::uint32_t y = 0; y < n; ++y)
    for (std::uint32_t x = 0; x < n; ++x)
      vertices->push_back({static_cast<float>(x), static_cast<float>(y), height(random), 0, 0, 0, 0, 0, 0});
  for (std::uint32_t y = 0; y + 1 < n; ++y)
    for (std::uint32_t x = 0; x + 1 < n; ++x) {
      // The corners of a cell: b is next to a in the row, c is above a in the next row and d is
      // diagonal to a. For n = 9 the first cell has 0, 1, 9 and 10. The 16-bit type limits the
      // grid to 65536 vertices.
      const auto a = static_cast<std::uint16_t>(y * n + x), b = static_cast<std::uint16_t>(a + 1),
                 c = static_cast<std::uint16_t>(a + n), d = static_cast<std::uint16_t>(c + 1);
      // Along these diagonals the first triangle is wound the other way, so its normal works
      // against its neighbours and the summing of opposed normals is covered.
      if ((x + y) % 5 == 0)
        indices->insert(indices->end(), {a, c, b});
      else
        indices->insert(indices->end(), {a, b, c});
      indices->insert(indices->end(), {b, d, c});
      // Names a twice and so has no area, for example in the cell x = 1, y = 3. Such a triangle
      // has no direction to give to its vertices.
      if ((x * y) % 7 == 3) indices->insert(indices->end(), {a, a, d});
    }
}

// Writes the mesh to a file, lets a Python script work out the normals and compares them with
// those of BuildNormals.
TEST_F(DynamicObjectTest, NormalsMatchAnIndependentComputation) {
#ifndef QUARNEL_DSM_NORMALS
  GTEST_SKIP() << "numpy not available";
#else
  std::vector<DsmVertex> v;
  std::vector<std::uint16_t> idx;
  grid(9, &v, &idx);
  HWDynamicMeshObject* o = object();
  HWDynamicSubMesh* s = o->AddSubMesh(source(v, idx), nullptr, nullptr);
  ASSERT_TRUE(o->Commit());
  ASSERT_TRUE(o->BuildNormals(false));

  {
    // The inner block closes the stream, and so writes out its buffer, before the script opens the
    // file.
    std::ofstream out("mesh.bin", std::ios::binary);
    const std::uint32_t counts[2] = {static_cast<std::uint32_t>(v.size()), static_cast<std::uint32_t>(idx.size())};
    out.write(reinterpret_cast<const char*>(counts), sizeof counts);
    // Takes 12 bytes from x on, which relies on x, y and z lying next to each other in DsmVertex.
    // The file is two 32-bit counts, the positions, then the 16-bit indices.
    for (const DsmVertex& p : v) out.write(reinterpret_cast<const char*>(&p.x), 12);
    out.write(reinterpret_cast<const char*>(idx.data()), static_cast<std::streamsize>(idx.size() * 2));
  }
  const std::string command =
      std::string(QUARNEL_NUMPY_PYTHON3) + " " + QUARNEL_DSM_NORMALS + " mesh.bin normals.bin";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in("normals.bin", std::ios::binary);
  std::vector<float> expected(v.size() * 3);
  in.read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 4));
  // A short result file sets the fail bit; reading exactly the wanted number of bytes does not.
  ASSERT_TRUE(in.good());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(s->pNormals[i], expected[i], 2e-5f) << i;
#endif
}

// For this winding the normal is (C - A) x (B - A): (-1,1,0) x (-1,0,0) = (0,0,1). The second
// triangle shares vertices 0 and 2, so using its missing vertex could spoil their normals.
TEST_F(DynamicObjectTest, NormalsSkipTrianglesPastTheVerticesAndAreKeptUnlessForced) {
  // One triangle in the XY plane, wound to face +Z, and one that names vertex 40.
  std::vector<DsmVertex> v = {{1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 0}};
  HWDynamicMeshObject* o = object();
  HWDynamicSubMesh* s = o->AddSubMesh(source(v, {0, 1, 2, 0, 40, 2}), nullptr, nullptr);
  {
    AssertCapture asserts;
    ASSERT_TRUE(o->BuildNormals(false));  // before the commit: reported, built anyway
    EXPECT_TRUE(asserts.sawMessage("Tried to build DSM normals before committing"));
  }
  // Without this the unforced build after the commit would keep the normals made before it and
  // prove nothing.
  s->FreeNormals();
  ASSERT_TRUE(o->Commit());
  ASSERT_TRUE(o->BuildNormals(false));
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(s->pNormals[3 * k + 0], 0.0f);
    EXPECT_FLOAT_EQ(s->pNormals[3 * k + 1], 0.0f);
    EXPECT_NEAR(s->pNormals[3 * k + 2], 1.0f, 1e-6f);
  }
  // Turned over: kept without force, rebuilt with it.
  TCascadedNode over;
  // A half turn about X, which negates y and z and so turns the triangle to face -Z.
  over.rotation.set(1, 0, 0, 0, -1, 0, 0, 0, -1);
  ASSERT_TRUE(s->Transform(over, 0, 3));
  ASSERT_TRUE(o->BuildNormals(false));
  // The transform leaves pNormals as it was, so the old +Z is still there until a build is forced.
  EXPECT_NEAR(s->pNormals[2], 1.0f, 1e-6f);
  ASSERT_TRUE(o->BuildNormals(true));
  EXPECT_NEAR(s->pNormals[2], -1.0f, 1e-6f);
}

// Each vertex has the normal +Z. The colour is ambient plus diffuse times the cosine between the
// normal and the reversed light direction, with the cosine held at 0 when the light comes from
// behind.
TEST_F(DynamicObjectTest, PrelightBakesTheLightIntoTheDiffuseColours) {
  struct Case {
    float direction[3];  // world space, from the light
    bool turned;         // the element turned a quarter about X
    float ambient[3], diffuse[3];
    std::uint32_t rgb;
  };
  // In the second row the cosine is 1: 0.8 x 255 = 204 (CC), 0.25 x 255 = 63.75, rounded to 64
  // (40), and 0.4 x 255 = 102 (66). In the third it is 0.7071, which gives 180 (B4).
  const Case cases[] = {
      // Facing away: the ambient colour only.
      {{0, 0, 1}, false, {0.2f, 0.4f, 0.6f}, {1, 1, 1}, 0x336699},
      // Facing the light: (diffuse + ambient) x 255, rounded.
      {{0, 0, -1}, false, {0.2f, 0.0f, 0.1f}, {0.6f, 0.25f, 0.3f}, 0xCC4066},
      // Half-way: the cosine, from a direction that is not of unit length.
      {{0, -2, -2}, false, {0, 0, 0}, {1, 1, 1}, 0xB4B4B4},
      // Above 255 and below 0 are held at the limits.
      {{0, 0, -1}, false, {1.0f, -0.5f, 0.0f}, {1.0f, 0.0f, -1.0f}, 0xFF0000},
      // The element's rotation takes the light into its own space.
      {{0, 1, 0}, true, {0, 0, 0}, {1, 1, 1}, 0xFFFFFF},
      {{0, 0, -1}, true, {0, 0, 0}, {1, 1, 1}, 0x000000},
  };
  for (const Case& c : cases) {
    std::vector<DsmVertex> v = {{1, 0, 0, 0, 0, 0, 0x7F123456u, 0, 0},
                                {0, 0, 0, 0, 0, 0, 0x7F123456u, 0, 0},
                                {0, 1, 0, 0, 0, 0, 0x7F123456u, 0, 0}};
    HWDynamicMeshObject* o = object();
    HWDynamicSubMesh* s = o->AddSubMesh(source(v, {0, 1, 2}), nullptr, nullptr);
    ASSERT_TRUE(o->Commit());
    ASSERT_TRUE(o->BuildNormals(false));
    TCascadedNode t;
    // This turn takes the normal +Z to -Y in world space. Light travelling along +Y then meets the
    // face squarely, and light along -Z only grazes it and gives black.
    if (c.turned) t.rotation.set(1, 0, 0, 0, 0, 1, 0, -1, 0);
    ASSERT_TRUE(o->Prelight(t, c.direction, c.ambient, c.diffuse));
    // The alpha 7F stays and the old 123456 is replaced, not mixed in. The colours are read from
    // the sub-mesh, without a draw.
    for (const DsmVertex& got : vertices(s))
      EXPECT_EQ(got.colour, 0x7F000000u | c.rgb) << std::hex << c.rgb;
  }
}

// The call is refused as a whole: with ambient and diffuse at 1, a partial run would show up as
// changed colours.
TEST_F(DynamicObjectTest, PrelightWithoutNormalsIsReportedAndChangesNothing) {
  HWDynamicMeshObject* o = committedObject(3);
  HWDynamicSubMesh* s = o->GetFirstSubMesh();
  AssertCapture asserts;
  const float direction[3] = {0, 0, -1}, ambient[3] = {1, 1, 1}, diffuse[3] = {1, 1, 1};
  EXPECT_FALSE(s->Prelight(direction, ambient, diffuse));
  EXPECT_TRUE(asserts.sawMessage("Tried to Prelight DSM without first building normals"));
  EXPECT_EQ(vertices(s), pattern(3));
}

}  // namespace

}  // namespace hw_dynamic_mesh_object_test
