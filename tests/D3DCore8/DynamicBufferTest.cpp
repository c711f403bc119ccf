// The dynamic vertex and index buffers as rings across DISCARD and NOOVERWRITE, their
// draws, and the formats table.
#include "FrameFixture.h"

namespace dynamic_buffer_test {

using testing_support::AssertCapture;

namespace {
// Drives the dynamic buffers through Lock, Unlock and the draw calls, checking where each lock
// lands and what the recording device receives. A lock is appended behind the previous one while
// it fits and otherwise starts again at the front, and a draw takes its range from the latest
// lock. The fixture opens a scene, which is also what sends the ring back to the front. The later
// tests fill, free and refill the table of formats, which is shared through the global D3DCore.
constexpr DWORD COLOURED = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
}

// Supplies a buffer for a 20-byte vertex, four floats and a colour, inside an open scene. The
// vertex shader is set on the real device, past the recorder, so that the headless device has a
// format for the draws without an extra recorded call.
class DynamicBufferTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    handle = D3DCore.GetDynamicVB(COLOURED);
    vb = D3DCore.DynamicVBFor(handle);
    ASSERT_NE(vb, nullptr);
    real->SetVertexShader(COLOURED);
    D3DCore.BeginScene(false, false);
  }

  // Locks, notes where the lock went and how it was made, and unlocks.
  struct Placed {
    std::uint32_t start, byteOffset, free;
    bool locked;
  };
  // The position is read from the buffer's own fields after the lock. When a lock is refused there
  // is nothing to unlock, and the returned numbers are those left by the lock before it.
  Placed lock(std::uint32_t vertices) {
    void* data = vb->Lock(vertices);
    Placed p{vb->LastStart, vb->LastByteOffset, vb->FreeVertices, data != nullptr};
    if (data) vb->Unlock();
    return p;
  }

  std::int32_t handle = -1;
  DynamicVB* vb = nullptr;
};

// Three locks of 4000 fill the 12000 vertices exactly, each at the largest size that raises no
// assertion. A single vertex more then starts at 0 again. No tail is skipped here, so Consumed is
// the plain sum: 3 * 4000 + 1 + 10 = 12011.
TEST_F(DynamicBufferTest, RingAppendsUntilFullThenDiscards) {
  ASSERT_EQ(vb->MaxVertices, 12000u);
  AssertCapture asserts;
  struct Step {
    std::uint32_t vertices, start, free;
  } steps[] = {
      {4000, 0, 8000},     // first lock of the frame: from the front
      {4000, 4000, 4000},  // appended
      {4000, 8000, 0},     // fills the buffer exactly
      {1, 0, 11999},       // nothing left: from the front again
      {10, 1, 11989},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "lock of " << s.vertices);
    const Placed p = lock(s.vertices);
    ASSERT_TRUE(p.locked);
    EXPECT_EQ(p.start, s.start);
    EXPECT_EQ(p.byteOffset, s.start * 20);
    EXPECT_EQ(p.free, s.free);
  }
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(vb->Consumed, 12011u);
}

// Consumed counts the space given up as well as the space locked. After 9000 vertices 3000 are
// left, one too few for 3001, so those 3000 are added too and the total is 15001.
TEST_F(DynamicBufferTest, TheTailThatDoesNotFitIsSkippedAndCounted) {
  lock(3000);
  lock(3000);
  lock(3000);
  const Placed p = lock(3001);  // 3000 left: wraps
  EXPECT_EQ(p.start, 0u);
  EXPECT_EQ(vb->Consumed, 9000u + 3000u + 3001u);
}

// BeginScene also clears LastVertices, so nothing can be drawn from a lock of the previous scene.
TEST_F(DynamicBufferTest, EachSceneStartsAtTheFront) {
  lock(100);
  lock(100);
  EXPECT_EQ(vb->LastStart, 100u);
  D3DCore.EndScene(false);
  D3DCore.BeginScene(false, false);
  EXPECT_EQ(vb->LastVertices, 0u);
  EXPECT_EQ(lock(100).start, 0u);
}

// A third of 12000 is 4000, so 4001 is the smallest request that is reported. The report is a
// warning about size: the caller still gets its pointer.
TEST_F(DynamicBufferTest, LockPastAThirdIsReportedAndGranted) {
  AssertCapture asserts;
  EXPECT_TRUE(lock(4001).locked);
  EXPECT_TRUE(asserts.sawMessage(
      "DynamicVB lock failed on XYZRHW+DIFFUSE: Requested 4001 vertices. VB can only hold 12000 but only 1/3 VB "
      "allowed in any one call"));
  EXPECT_TRUE(asserts.sawExpression("Vertices <= MaxVertices / 3"));
}

// A request larger than the whole buffer can never fit, and returning null must not disturb the
// ring. With 100 vertices used, 11900 stay free and the next lock starts at 100.
TEST_F(DynamicBufferTest, LockLargerThanTheBufferIsRefused) {
  lock(100);
  AssertCapture asserts;
  EXPECT_EQ(vb->Lock(12001), nullptr);
  EXPECT_FALSE(vb->Locked);
  EXPECT_GE(asserts.count(), 1u);
  // The ring is as it was: the next lock appends.
  EXPECT_EQ(vb->FreeVertices, 11900u);
  EXPECT_EQ(lock(10).start, 100u);

  DynamicIB& ib = D3DCore.DynamicIndexBuffer8;
  asserts.clear();
  EXPECT_EQ(ib.Lock(ib.MaxIndices + 1), nullptr);
  EXPECT_TRUE(asserts.sawExpression("Indices <= MaxIndices"));
  EXPECT_FALSE(ib.Locked);
  EXPECT_NE(ib.Lock(ib.MaxIndices), nullptr);  // the whole buffer at once is allowed
  ib.Unlock();
}

// The first two locks fill the ring to the last index; the third finds nothing free and starts
// over. Offsets are in bytes, two to an index, while the free count is in indices.
TEST_F(DynamicBufferTest, IndexRingAppendsAndDiscards) {
  DynamicIB& ib = D3DCore.DynamicIndexBuffer8;
  const std::uint32_t max = ib.MaxIndices;
  ASSERT_NE(ib.Lock(max - 6), nullptr);
  ib.Unlock();
  EXPECT_EQ(ib.LastByteOffset, 0u);
  ASSERT_NE(ib.Lock(6), nullptr);
  ib.Unlock();
  EXPECT_EQ(ib.LastByteOffset, (max - 6) * 2);
  EXPECT_EQ(ib.FreeIndices, 0u);
  ASSERT_NE(ib.Lock(3), nullptr);
  ib.Unlock();
  EXPECT_EQ(ib.LastByteOffset, 0u);
  EXPECT_EQ(ib.FreeIndices, max - 3);
}

// A count of -1 means the whole last lock. The second lock holds 6 vertices from vertex 9, so the
// strip has 6 - 2 = 4 triangles, and the list of 3 has one. Both draws share one stream binding.
TEST_F(DynamicBufferTest, DrawsUseTheLastLock) {
  AssertCapture asserts;
  lock(9);
  lock(6);
  calls().clear();
  vb->DrawTriStrip(-1);
  vb->DrawTriList(3);
  EXPECT_EQ(only({"Draw", "SetStream"}),
            (std::vector<std::string>{"SetStreamSource 0 buffer", "DrawPrimitive 5 9 4", "DrawPrimitive 4 9 1"}));
  EXPECT_EQ(D3DCore.Counters.StreamChanges, 1u);

  DynamicIB& ib = D3DCore.DynamicIndexBuffer8;
  ASSERT_NE(ib.Lock(12), nullptr);
  ib.Unlock();
  lock(20);
  std::uint16_t* indices = ib.Lock(60);
  ASSERT_NE(indices, nullptr);
  // The indices count from the start of the vertex lock, 0 to 19. SetIndices supplies the base,
  // 15, after the earlier 9 + 6 vertices.
  for (int i = 0; i < 60; ++i) indices[i] = static_cast<std::uint16_t>(i % 20);
  ib.Unlock();
  calls().clear();
  // Of the 60 locked indices 30 are drawn, giving 10 triangles from start index 12, behind the
  // earlier lock of 12.
  vb->DrawIndexed(&ib, -1, 30);
  EXPECT_EQ(only({"Draw", "SetIndices"}),
            (std::vector<std::string>{"SetIndices 15", "DrawIndexedPrimitive 4 0 20 12 10"}));
  EXPECT_EQ(asserts.count(), 0u);
}

// Both misuses are reported and neither reaches the device. The scene has just begun, so
// LastVertices is still 0 for the first call.
TEST_F(DynamicBufferTest, DrawingWhileLockedOrWithoutALockIsReportedAndSkipped) {
  AssertCapture asserts;
  calls().clear();
  vb->DrawTriList(-1);
  EXPECT_TRUE(asserts.sawExpression("LastVertices != 0"));
  ASSERT_NE(vb->Lock(3), nullptr);
  vb->DrawTriList(-1);
  EXPECT_TRUE(asserts.sawExpression("!Locked"));
  vb->Unlock();
  EXPECT_TRUE(only({"Draw"}).empty());
}

// Asking again for a known format returns its handle. For the lit format the size is 12 + 12 + 4 +
// 8 = 36 bytes.
TEST_F(DynamicBufferTest, FormatsAreSharedNamedAndLimitedToSixteen) {
  EXPECT_EQ(D3DCore.GetDynamicVB(COLOURED), handle);
  const std::int32_t lit = D3DCore.GetDynamicVB(0x152);
  ASSERT_GE(lit, 0);
  EXPECT_STREQ(D3DCore.DynamicVertexBuffer8[lit].Name, "XYZ+DIFFUSE+NORMAL+TEX1");
  EXPECT_EQ(D3DCore.DynamicVertexBuffer8[lit].VertexSize, 36u);

  // Fills the table with differing masks until it holds sixteen. One more format then gets -1, and
  // looking that handle up gives null with an assertion of its own.
  for (std::uint32_t sets = 1; D3DCore.TotalDynamicVertexBuffers8 < MAXDYNAMICVERTEXBUFFERS; ++sets)
    ASSERT_GE(D3DCore.GetDynamicVB(D3DFVF_XYZ | (sets << 8) | (sets > 8 ? D3DFVF_NORMAL : 0)), 0);
  AssertCapture asserts;
  const std::int32_t extra = D3DCore.GetDynamicVB(D3DFVF_XYZB1);
  EXPECT_EQ(extra, -1);
  EXPECT_TRUE(asserts.sawExpression("TotalDynamicVertexBuffers8 < MAXDYNAMICVERTEXBUFFERS"));
  EXPECT_EQ(D3DCore.DynamicVBFor(extra), nullptr);
  EXPECT_TRUE(asserts.sawExpression("TotalDynamicVertexBuffers8 > Handle"));
  EXPECT_EQ(D3DCore.TotalDynamicVertexBuffers8, 16u);
}

TEST_F(DynamicBufferTest, FreeingTheFormatsGivesBackTheirBuffersAndReportsRecordsWithoutOne) {
  D3DCore.EndScene(false);
  AssertCapture asserts;
  D3DCore.ResetDebugPrintBuffer();
  D3DCore.FreeDynamicVertexBuffers();
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(D3DCore.TotalDynamicVertexBuffers8, 0u);
  EXPECT_EQ(D3DCore.DynamicVertexBuffer8[handle].VB, nullptr);
  EXPECT_EQ(D3DCore.DynamicVertexBuffer8[handle].Name, nullptr);

  // Records that outlived their device have no buffer left to give back.
  EXPECT_EQ(D3DCore.GetDynamicVB(COLOURED), 0);
  D3DCore.ReleaseDevice();
  // Cleared in the fixture as well, because its TearDown would otherwise put the released device
  // back.
  DXInterface.ID3DDevice = real = nullptr;
  EXPECT_EQ(D3DCore.TotalDynamicVertexBuffers8, 1u);
  D3DCore.FreeDynamicVertexBuffers();
  EXPECT_TRUE(asserts.sawExpression("DynamicVertexBuffer8[i].VB != NULL"));
  EXPECT_EQ(D3DCore.TotalDynamicVertexBuffers8, 0u);
}

TEST_F(DynamicBufferTest, ABufferTheDeviceRefusesIsAnAssertionAndTheFormatKeepsItsRecord) {
  // A configured size of 0 vertices asks the device for an empty buffer.
  const BufferConfig saved = D3DCore.BufferSizes;
  D3DCore.BufferSizes.DynamicVB8Size[0] = DynamicVBSize{D3DFVF_XYZ | D3DFVF_TEX1, 0};
  AssertCapture asserts;
  const std::int32_t refused = D3DCore.GetDynamicVB(D3DFVF_XYZ | D3DFVF_TEX1);
  // Restored before the checks, so that a failing assertion cannot leave the empty size behind for
  // later tests.
  D3DCore.BufferSizes = saved;
  EXPECT_TRUE(asserts.sawExpression("Err == D3D_OK"));
  EXPECT_EQ(asserts.count(), 1u);
  ASSERT_GE(refused, 0);
  EXPECT_EQ(D3DCore.DynamicVertexBuffer8[refused].VB, nullptr);
  EXPECT_EQ(D3DCore.DynamicVertexBuffer8[refused].VertexSize, 20u);
  // The refused format still occupies its slot: asking again finds the same record instead of
  // adding another.
  EXPECT_EQ(D3DCore.GetDynamicVB(D3DFVF_XYZ | D3DFVF_TEX1), refused);
}

}  // namespace dynamic_buffer_test
