// Sub-meshes of dynamic meshes before their commit: appending with strip joins, and the
// edits (copy, transform, colour scaling) with their range checks.
#include "HWDynamicMeshFixture.h"

#include <cmath>

namespace hw_dynamic_sub_mesh_test {

using testing_support::AssertCapture;

namespace {

// Scales, then turns, then moves. The point (1, 2, 3) becomes (2, 6, 12) by the scale, (-6, 2, 12)
// by the turn and (4, 22, 42) by the move. The three scales differ, so mixed-up axes or a wrong
// order give another result.
TCascadedNode placement() {
  TCascadedNode t;
  // A quarter turn about Z (row-vector convention: x -> y), scaled, then moved.
  t.rotation.set(0, 1, 0, -1, 0, 0, 0, 0, 1);
  t.scale = Vector3(2, 3, 4);
  t.translation = Vector3(10, 20, 30);
  return t;
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SubMeshTest : public DynamicMeshTest {};

// Init takes 10 x 36 + 30 x 2 = 420 bytes for the full capacity and one reference on the state
// block, although no vertex is held yet.
TEST_F(SubMeshTest, InitTakesBlocksOfTheFormatSizeAndReferencesThatReleaseGivesBack) {
  CBufferAllocator* a = CBufferAllocator::GetInstance();
  const std::uint32_t refs = GetSB(handle)->RefCount;
  {
    // The inner scope destroys the sub-mesh, so the checks after it see what the destructor gave
    // back.
    HWDynamicSubMesh s;
    ASSERT_TRUE(s.Init(nullptr, 10, 30, 2, mb, D3DPT_TRIANGLELIST, 0));
    EXPECT_EQ(a->BytesHandedOut(), 10u * 36u + 30u * 2u);
    EXPECT_EQ(GetSB(handle)->RefCount, refs + 1);
    EXPECT_EQ(s.GetNumVertices(), 0u);
    EXPECT_EQ(s.GetVertexSize(), 0u);  // set by the first append
  }
  EXPECT_EQ(a->BytesHandedOut(), 0u);
  EXPECT_EQ(GetSB(handle)->RefCount, refs);
}

// In the second case the vertex block of 3 x 36 bytes fits and the index block fails, so Init has
// to return a block it already holds.
TEST_F(SubMeshTest, AFailedInitKeepsNoBlockAndNoReference) {
  CBufferAllocator* a = CBufferAllocator::GetInstance();
  const std::uint32_t refs = GetSB(handle)->RefCount;
  // The sizes do not fit in 32 bits. 0x80000000 x 4 is 0x200000000, whose low 32 bits are 0, so a
  // product cut to 32 bits would pass as a tiny request.
  struct Case {
    std::uint32_t maxVertices, maxIndices, indexSize;
    const char* expression;
  } cases[] = {
      {0x10000000u, 3, 2, "pNativeVertices"},  // 36 bytes a vertex: past what a block can hold
      {3, 0x80000000u, 4, "pIndexBuffer"},
  };
  for (const Case& c : cases) {
    HWDynamicSubMesh s;
    AssertCapture asserts;
    EXPECT_FALSE(s.Init(nullptr, c.maxVertices, c.maxIndices, c.indexSize, mb, D3DPT_TRIANGLELIST, 0));
    EXPECT_TRUE(asserts.sawExpression(c.expression));
    EXPECT_FALSE(s.initialised);
    EXPECT_EQ(GetSB(handle)->RefCount, refs);
    EXPECT_EQ(a->BytesHandedOut(), 0u);
  }
}

// The device gets 16-bit indices, so 65535 is the last value that can be narrowed and 65536
// refuses the commit.
TEST_F(SubMeshTest, FourByteIndicesAreNarrowedAtTheCommitOrRefuseIt) {
  for (std::uint32_t big : {65535u, 65536u}) {
    HWDynamicSubMesh s;
    ASSERT_TRUE(s.Init(nullptr, 3, 3, 4, mb, D3DPT_TRIANGLELIST, 0));
    auto* v = static_cast<DsmVertex*>(s.LockVertices(DSM_LOCK_WRITE));
    auto* idx = static_cast<std::uint32_t*>(s.LockIndices(DSM_LOCK_WRITE));
    for (std::uint32_t n = 0; n < 3; ++n) v[n] = vertex(n);
    idx[0] = 2;
    // 65535 is far past the three vertices and is still accepted: the commit checks whether the
    // value fits in 16 bits, not whether the vertex exists.
    idx[1] = big;
    idx[2] = 0;
    // The counts have to be set while the locks are held, since SetNumVertices refuses to work
    // without one.
    s.SetNumVertices(3);
    s.SetNumIndices(3);
    s.UnlockIndices();
    s.UnlockVertices();
    AssertCapture asserts;
    const bool committed = s.Commit(newList());
    EXPECT_EQ(committed, big < 65536);
    if (committed) {
      EXPECT_EQ(deviceIndices(&s), (std::vector<std::uint16_t>{2, 65535, 0}));
    } else {
      EXPECT_TRUE(asserts.sawExpression("pIndexBuffer[i] < 65536"));
      // A refused commit leaves the sub-mesh uncommitted and without a vertex list.
      EXPECT_FALSE(s.committed);
      EXPECT_EQ(s.pVertexList, nullptr);
    }
  }
}

// Lists need no joining indices: the second part follows directly, with the 3 vertices before it
// added to its indices, so 0 1 2 2 1 3 becomes 3 4 5 5 4 6.
TEST_F(SubMeshTest, TriangleListsAppendWithTheirIndicesMovedByTheVertexOffset) {
  HWDynamicSubMesh* first = source(pattern(3), {0, 1, 2});
  HWDynamicSubMesh* second = source(pattern(4, 100), {0, 1, 2, 2, 1, 3});
  HWDynamicSubMesh target;
  ASSERT_TRUE(target.Init(nullptr, 20, 40, 2, mb, D3DPT_TRIANGLELIST, 0));
  std::uint32_t vo = 99, io = 99;
  ASSERT_TRUE(target.Append(first, &vo, &io));
  EXPECT_EQ(vo, 0u);
  EXPECT_EQ(io, 0u);
  ASSERT_TRUE(target.Append(second, &vo, &io));
  EXPECT_EQ(vo, 3u);
  EXPECT_EQ(io, 3u);
  // The size of a vertex is known from the first append on; after Init alone it is 0.
  EXPECT_EQ(target.GetVertexSize(), 36u);
  EXPECT_EQ(indices(&target), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 5, 4, 6}));
  std::vector<DsmVertex> expected = pattern(3);
  for (const DsmVertex& v : pattern(4, 100)) expected.push_back(v);
  EXPECT_EQ(vertices(&target), expected);
  EXPECT_EQ(target.numDegen, 0u);
}

// The join repeats the last index of the first strip and the first index of the second, which
// makes triangles without area between them. The second strip must begin at an even position to
// keep its winding: 4 + 2 = 6 is even, while 5 + 2 = 7 is not and needs one index more.
TEST_F(SubMeshTest, StripsJoinThroughRepeatedIndices) {
  struct Case {
    std::vector<std::uint16_t> first, second;
    std::vector<std::uint32_t> joined;
    std::uint32_t degenAdded;  // beyond the second strip's own
  };
  const Case cases[] = {
      // Odd count: the last index is repeated once more to keep the winding.
      {{0, 1, 2, 3, 4}, {0, 1, 2, 3}, {0, 1, 2, 3, 4, 4, 4, 5, 5, 6, 7, 8}, 5},
      {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3, 3, 5, 5, 6, 7, 8}, 4},
  };
  for (const Case& c : cases) {
    HWDynamicSubMesh* a = source(pattern(5), c.first, D3DPT_TRIANGLESTRIP, 1);
    HWDynamicSubMesh* b = source(pattern(4), c.second, D3DPT_TRIANGLESTRIP, 2);
    HWDynamicSubMesh target;
    // 12 indices is exactly what the odd case needs: 5 + 3 + 4.
    ASSERT_TRUE(target.Init(nullptr, 9, 12, 2, mb, D3DPT_TRIANGLESTRIP, 1));
    ASSERT_TRUE(target.Append(a, nullptr, nullptr));
    std::uint32_t vo = 0, io = 0;
    ASSERT_TRUE(target.Append(b, &vo, &io));
    EXPECT_EQ(vo, 5u);
    // The offset points at the joining indices, so the second strip's own indices start two or
    // three entries further on.
    EXPECT_EQ(io, static_cast<std::uint32_t>(c.first.size()));  // the joining indices stand first there
    EXPECT_EQ(indices(&target), c.joined);
    // For the odd case 1 + 2 + 5 = 8. The 1 given to Init and the 1 of the first strip count once
    // together.
    EXPECT_EQ(target.numDegen, 1u + 2u + c.degenAdded);
  }
}

// In the first case 3 + 3 + 3 = 9 indices meet a limit of 8; in the second 3 + 6 = 9 vertices meet
// a limit of 8. The joining indices must be part of the check, as 3 + 3 alone would fit.
TEST_F(SubMeshTest, AnAppendThatDoesNotFitCopiesNothing) {
  HWDynamicSubMesh* strip = source(pattern(3), {0, 1, 2}, D3DPT_TRIANGLESTRIP);
  HWDynamicSubMesh* big = source(pattern(6), {0, 1, 2});
  struct Case {
    std::uint32_t maxVertices, maxIndices;
    HWDynamicSubMesh* second;
    const char* expression;
  };
  // The first append leaves 3 vertices and 3 indices; an odd strip then needs 3 joining indices.
  const Case cases[] = {
      {9, 8, strip, "(indexOffset + pSubMesh->numIndices) <= maxIndices"},
      {8, 20, big, "(vertexOffset + pSubMesh->numVertices) <= maxVertices"},
  };
  for (const Case& c : cases) {
    HWDynamicSubMesh target;
    ASSERT_TRUE(target.Init(nullptr, c.maxVertices, c.maxIndices, 2, mb, D3DPT_TRIANGLESTRIP, 0));
    ASSERT_TRUE(target.Append(strip, nullptr, nullptr));
    AssertCapture asserts;
    // 77 stands in both offsets so that the end of the loop can tell that a refused append does
    // not write them.
    std::uint32_t vo = 77, io = 77;
    EXPECT_FALSE(target.Append(c.second, &vo, &io));
    EXPECT_TRUE(asserts.sawExpression(c.expression)) << c.expression;
    EXPECT_EQ(target.GetNumVertices(), 3u);
    EXPECT_EQ(target.GetNumIndices(), 3u);
    EXPECT_EQ(target.numDegen, 0u);
    EXPECT_EQ(vo, 77u);
    EXPECT_EQ(io, 77u);
  }
  // Exactly full fits: 3 + 3 vertices, 3 + 3 + 3 indices.
  HWDynamicSubMesh exact;
  ASSERT_TRUE(exact.Init(nullptr, 6, 9, 2, mb, D3DPT_TRIANGLESTRIP, 0));
  ASSERT_TRUE(exact.Append(strip, nullptr, nullptr));
  // The same source is appended twice, which shows that an append copies from it and leaves it
  // usable.
  EXPECT_TRUE(exact.Append(strip, nullptr, nullptr));
  EXPECT_EQ(exact.GetNumIndices(), 9u);
}

// The two sub-meshes have different material blocks, and it is the comparison of the blocks that
// refuses the append, before a 16-byte vertex could be copied as one of 36 bytes.
TEST_F(SubMeshTest, AppendRefusesASourceOfAnotherVertexSize) {
  const std::uint32_t other = material("plain");  // XYZ | DIFFUSE, 16 bytes
  MultiBlock small;
  block(small, {other});
  HWDynamicSubMesh* src = source({}, {}, D3DPT_TRIANGLELIST, 0, &small);
  ASSERT_NE(src, nullptr);
  // The source was made empty; with the count set by hand there would be something to copy if the
  // check let it through.
  src->numVertices = 2;  // as if it held two 16-byte vertices
  HWDynamicSubMesh target;
  ASSERT_TRUE(target.Init(nullptr, 8, 8, 2, mb, D3DPT_TRIANGLELIST, 0));
  AssertCapture asserts;
  EXPECT_FALSE(target.Append(src, nullptr, nullptr));
  EXPECT_TRUE(asserts.sawExpression("MultiBlock == *pSubMesh->GetMultiBlock()"));
  EXPECT_EQ(target.GetNumVertices(), 0u);
}

// 66000 does not fit in 16 bits, where it would become 66000 - 65536 = 464. The earlier vertices
// are just counted and not filled in, so the test reads the indices alone.
TEST_F(SubMeshTest, FourByteIndicesAppendAsFourByteValues) {
  HWDynamicSubMesh* src = source(pattern(3), {0, 1, 2});
  HWDynamicSubMesh target;
  ASSERT_TRUE(target.Init(nullptr, 70000, 6, 4, mb, D3DPT_TRIANGLELIST, 0));
  target.numVertices = 66000;  // room taken by earlier geometry
  ASSERT_TRUE(target.Append(src, nullptr, nullptr));
  EXPECT_EQ(indices(&target), (std::vector<std::uint32_t>{66000, 66001, 66002}));
}

// The mask chooses which parts of a vertex are written. Positions take the full placement, normals
// just the turn, and colours and texture coordinates are copied as they are.
TEST_F(SubMeshTest, CopyFromWritesTheMaskedPartsTransformed) {
  const std::vector<DsmVertex> from = {{1, 2, 3, 0, 0, 1, 0x11223344u, 0.5f, 0.25f},
                                       {-1, 0, 2, 1, 0, 0, 0x55667788u, 0.75f, 1.0f}};
  HWDynamicSubMesh* src = source(from, {0, 1, 0});
  src->vertexSize = 36;  // as after its own append
  const TCascadedNode t = placement();

  struct Case {
    std::uint32_t mask;
    bool position, normal, colour, uv;
  };
  const Case cases[] = {
      {DSM_COPY_POSITION, true, false, false, false},
      {DSM_COPY_NORMAL | DSM_COPY_DIFFUSE, false, true, true, false},
      {DSM_COPY_TEXCOORDS, false, false, false, true},
      {DSM_COPY_POSITION | DSM_COPY_NORMAL | DSM_COPY_DIFFUSE | DSM_COPY_TEXCOORDS, true, true, true, true},
  };
  for (const Case& c : cases) {
    HWDynamicSubMesh target;
    ASSERT_TRUE(target.Init(nullptr, 4, 3, 2, mb, D3DPT_TRIANGLELIST, 0));
    ASSERT_TRUE(target.Append(source(pattern(4), {0, 1, 2}), nullptr, nullptr));
    // The arguments after the source are its first vertex, the first destination vertex and the
    // count, so source vertices 0 and 1 land on 2 and 3 while 0 and 1 of the target must stay.
    ASSERT_TRUE(target.CopyFrom(t, src, 0, 2, 2, c.mask));
    const std::vector<DsmVertex> got = vertices(&target);
    EXPECT_EQ(got[0], vertex(0));
    EXPECT_EQ(got[1], vertex(1));
    for (int k = 0; k < 2; ++k) {
      const DsmVertex& in = from[k];
      // Starts from the old contents of the target, so a part outside the mask that gets written
      // is noticed.
      DsmVertex want = vertex(2 + k);
      if (c.position) {
        // (x sx, y sy, z sz) through the rows: x' = -y sy, y' = x sx, z' = z sz; then moved.
        want.x = -in.y * 3 + 10;
        want.y = in.x * 2 + 20;
        want.z = in.z * 4 + 30;
      }
      // No scale and no move: a direction stays at unit length under the turn, and (1, 0, 0)
      // becomes (0, 1, 0).
      if (c.normal) {
        want.nx = -in.ny;
        want.ny = in.nx;
        want.nz = in.nz;
      }
      if (c.colour) want.colour = in.colour;
      if (c.uv) {
        want.u = in.u;
        want.v = in.v;
      }
      EXPECT_EQ(got[2 + k], want) << "mask " << c.mask << " vertex " << k;
    }
  }
}

// Each call breaks one end of a range, and none may write a vertex or leave a lock behind.
TEST_F(SubMeshTest, EditsOutsideTheVerticesWriteNothing) {
  HWDynamicSubMesh target;
  ASSERT_TRUE(target.Init(nullptr, 4, 3, 2, mb, D3DPT_TRIANGLELIST, 0));
  ASSERT_TRUE(target.Append(source(pattern(4), {0, 1, 2}), nullptr, nullptr));
  HWDynamicSubMesh* src = source(pattern(2), {0, 1, 0});
  src->vertexSize = 36;
  const std::vector<DsmVertex> before = vertices(&target);
  const TCascadedNode t = placement();
  AssertCapture asserts;
  EXPECT_FALSE(target.CopyFrom(t, src, 0, 3, 2, DSM_COPY_POSITION));   // destination past the end
  EXPECT_FALSE(target.CopyFrom(t, src, 1, 0, 2, DSM_COPY_POSITION));   // source past the end
  // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, which is within the 4 vertices, so a check on the plain
  // sum would let this through. The ScaleDiffuse call below wraps to 0 in the same way.
  EXPECT_FALSE(target.CopyFrom(t, src, 0, 0xFFFFFFFFu, 2, DSM_COPY_POSITION));  // wraps
  EXPECT_FALSE(target.Transform(t, 2, 3));
  // Offset 4 is one past the last vertex and is refused by a check of its own.
  EXPECT_FALSE(target.Transform(t, 4, 1));
  EXPECT_FALSE(target.Transform(t, 0, 0));
  EXPECT_FALSE(target.ScaleDiffuse(2, 2, 2, 1, 0xFFFFFFFFu));
  EXPECT_TRUE(asserts.sawExpression("(destOffset + vertexCount) <= numVertices"));
  EXPECT_TRUE(asserts.sawExpression("(sourceOffset + vertexCount) <= pSourceDSM->GetNumVertices()"));
  EXPECT_TRUE(asserts.sawExpression("(vertexOffset + vertexCount) <= numVertices"));
  EXPECT_TRUE(asserts.sawExpression("vertexOffset < numVertices"));
  EXPECT_TRUE(asserts.sawExpression("vertexCount > 0"));
  EXPECT_EQ(vertices(&target), before);
  // A lock left over from a refused edit would make the next LockVertices return null.
  EXPECT_FALSE(target.vertexLock);
  EXPECT_FALSE(src->vertexLock);
}

// Offset 1 and count 2 change vertices 1 and 2 and leave vertex 0. The new x depends on the old y
// and the new y on the old x, so the old position has to be read before it is overwritten.
TEST_F(SubMeshTest, TransformMovesPositionsAndTurnsNormalsInPlace) {
  HWDynamicSubMesh target;
  ASSERT_TRUE(target.Init(nullptr, 3, 3, 2, mb, D3DPT_TRIANGLELIST, 0));
  ASSERT_TRUE(target.Append(source(pattern(3), {0, 1, 2}), nullptr, nullptr));
  ASSERT_TRUE(target.Transform(placement(), 1, 2));
  const std::vector<DsmVertex> got = vertices(&target);
  EXPECT_EQ(got[0], vertex(0));
  for (std::uint32_t n = 1; n < 3; ++n) {
    DsmVertex want = vertex(n);
    const DsmVertex in = vertex(n);
    want.x = -in.y * 3 + 10;
    want.y = in.x * 2 + 20;
    want.z = in.z * 4 + 30;
    want.nx = -in.ny;
    want.ny = in.nx;
    EXPECT_EQ(got[n], want);
  }
}

TEST_F(SubMeshTest, ScaleDiffuseRoundsAndLimitsEachChannelAndKeepsAlpha) {
  struct Case {
    float factor;
    std::uint32_t channel, expected;
  };
  const Case cases[] = {{2.0f, 200, 255}, {0.5f, 99, 50}, {0.5f, 101, 51}, {-1.0f, 100, 0},
                        {1.0f, 7, 7},     {0.0f, 255, 0}, {NAN, 10, 0}};
  for (const Case& c : cases) {
    const std::uint32_t colour = 0xA5000000u | (c.channel << 16) | (c.channel << 8) | c.channel;
    HWDynamicSubMesh target;
    ASSERT_TRUE(target.Init(nullptr, 2, 3, 2, mb, D3DPT_TRIANGLELIST, 0));
    // Both vertices have the same colour, but the call names offset 1 and count 1, so the first
    // one shows whether the range is kept.
    std::vector<DsmVertex> v = {vertex(0, colour), vertex(1, colour)};
    ASSERT_TRUE(target.Append(source(v, {0, 1, 0}), nullptr, nullptr));
    // Red takes the factor; green and blue stay.
    ASSERT_TRUE(target.ScaleDiffuse(c.factor, 1.0f, 1.0f, 1, 1));
    const std::vector<DsmVertex> got = vertices(&target);
    EXPECT_EQ(got[0].colour, colour);
    EXPECT_EQ(got[1].colour, 0xA5000000u | (c.expected << 16) | (c.channel << 8) | c.channel)
        << c.factor << " x " << c.channel;
  }
}

// A vertex here is a position of 12 bytes with no colour behind it. A scaling that went ahead
// would change coordinates or bytes beyond them.
TEST_F(SubMeshTest, ScaleDiffuseWithoutADiffusePartWritesNothing) {
  const std::uint32_t h = material("nodiffuse");
  // The format of the material is changed before the block is built from it, so that both agree on
  // a position alone.
  materials::material(h)->FVFFormat.D3DFlags = D3DFVF_XYZ;
  MultiBlock plain;
  block(plain, {h}, D3DFVF_XYZ);
  HWDynamicSubMesh target;
  ASSERT_TRUE(target.Init(nullptr, 2, 3, 2, plain, D3DPT_TRIANGLELIST, 0));
  target.LockVertices(DSM_LOCK_WRITE);
  target.SetNumVertices(2);
  // Two vertices of three floats give the six values. The pointer is used again after the unlock,
  // which holds because the block stays with the sub-mesh until it is committed or destroyed.
  float* p = static_cast<float*>(target.pNativeVertices);
  for (int i = 0; i < 6; ++i) p[i] = 1.0f;
  target.UnlockVertices();
  AssertCapture asserts;
  EXPECT_FALSE(target.ScaleDiffuse(0, 0, 0, 0, 2));
  EXPECT_TRUE(asserts.sawExpression("MultiBlock.MainFVF.Diffuse"));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], 1.0f);
}

// The counts can be changed just under the matching lock and up to the capacity given to Init;
// reaching the capacity exactly is allowed.
TEST_F(SubMeshTest, SetCountsNeedTheLockAndStayWithinCapacity) {
  HWDynamicSubMesh s;
  ASSERT_TRUE(s.Init(nullptr, 4, 6, 2, mb, D3DPT_TRIANGLELIST, 0));
  AssertCapture asserts;
  EXPECT_FALSE(s.SetNumVertices(2));
  EXPECT_TRUE(asserts.sawExpression("vertexLock"));
  ASSERT_NE(s.LockVertices(DSM_LOCK_WRITE), nullptr);
  // The refused second lock does not end the first, so the counts can still be set below.
  EXPECT_EQ(s.LockVertices(DSM_LOCK_WRITE), nullptr);  // held already
  EXPECT_TRUE(asserts.sawExpression("!vertexLock"));
  // A count that is too large is refused without giving up the lock, and the next call with 4
  // succeeds.
  EXPECT_FALSE(s.SetNumVertices(5));
  EXPECT_TRUE(asserts.sawExpression("numVtx <= maxVertices"));
  EXPECT_TRUE(s.SetNumVertices(4));
  EXPECT_TRUE(s.UnlockVertices());
  ASSERT_NE(s.LockIndices(DSM_LOCK_WRITE), nullptr);
  EXPECT_FALSE(s.SetNumIndices(7));
  EXPECT_TRUE(s.SetNumIndices(6));
  EXPECT_TRUE(s.UnlockIndices());
  EXPECT_EQ(s.GetNumVertices(), 4u);
  EXPECT_EQ(s.GetNumIndices(), 6u);
}

}  // namespace

}  // namespace hw_dynamic_sub_mesh_test
