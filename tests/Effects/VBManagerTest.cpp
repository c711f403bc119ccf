// The effects' vertex-buffer manager across a scripted device loss on the headless device,
// which refuses its Reset while any default-pool buffer is still alive.
#include "EffectsFixture.h"
#include "Effects/TrailData.h"

namespace vb_manager_test {

using testing_support::AssertCapture;

namespace {

// Holds the arguments given to CreateGroup, so that a buffer made again can be checked against the
// same values.
struct Made {
  UINT length;
  DWORD usage, fvf;
  D3DPOOL pool;
};

// A failed ASSERT here returns only from this helper, so the calling test still goes on to its
// next buffer.
void expectBuffer(IDirect3DVertexBuffer8* buffer, const Made& made) {
  ASSERT_NE(buffer, nullptr);
  D3DVERTEXBUFFER_DESC desc{};
  ASSERT_EQ(buffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Size, made.length);
  EXPECT_EQ(desc.Usage, made.usage);
  EXPECT_EQ(desc.FVF, made.fvf);
  EXPECT_EQ(desc.Pool, made.pool);
}

}  // namespace

TEST_F(EffectsTest, VertexBuffersAreReleasedAtALossAndMadeAgainAfterTheReset) {
  ASSERT_TRUE(getProjData()->createVBManager());
  CVBManager* vb = getProjData()->getVBManager();
  ASSERT_EQ(pTheVBManager, vb);
  // 24 * 300 asks for 7200 bytes and 12 * 64 below for 768; the two groups differ in length, usage
  // and FVF, so a mix-up between them on re-creation would show.
  const Made a{24 * 300, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, TRAIL_FVF, D3DPOOL_DEFAULT};
  const Made b{12 * 64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT};
  IDirect3DVertexBuffer8** first = vb->CreateGroup(3, a.length, a.usage, a.fvf, a.pool);
  IDirect3DVertexBuffer8** second = vb->CreateGroup(1, b.length, b.usage, b.fvf, b.pool);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The count is of buffers, not groups: 3 + 1 = 4.
  EXPECT_EQ(vb->RecordCount(), 4u);

  AssertCapture asserts;
  device()->loseDevice(1);
  EXPECT_FALSE(D3DCore.CheckDeviceState());
  // The arrays from CreateGroup stay valid across the loss and their entries change in place, so a
  // user must read the pointer through the array again instead of keeping a copy of it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i], nullptr) << i;
  EXPECT_EQ(second[0], nullptr);

  // The reset goes through only because every default-pool buffer was really released.
  EXPECT_TRUE(D3DCore.CheckDeviceState());
  EXPECT_FALSE(D3DCore.DeviceLost);
  for (int i = 0; i < 3; ++i) expectBuffer(first[i], a);
  expectBuffer(second[0], b);
  EXPECT_EQ(asserts.count(), 0u);

  getProjData()->destroyVBManager();
  EXPECT_EQ(pTheVBManager, nullptr);
}

TEST_F(EffectsTest, VertexBufferManagerWithoutGroupsOnlyTakesItsCallbacks) {
  {
    // The inner scope destroys this manager before the callback tables are checked below.
    CVBManager vb;
    CVBManager::OnDeviceLost();
    CVBManager::OnDeviceReset();
    EXPECT_EQ(vb.RecordCount(), 0u);
    AssertCapture asserts;
    vb.RemoveRecord(nullptr);
    EXPECT_TRUE(asserts.sawExpression("false"));
  }
  // With the manager gone, both the release and the restore table must have every slot empty.
  for (int kind : {D3DCORE_RELEASE, D3DCORE_RESTORE})
    for (int i = 0; i < MAXD3DCOREFUNCS; ++i) EXPECT_EQ(D3DCore.D3DCoreFunc[kind][i], nullptr);
  // A failed re-creation leaves the pointer null and is reported.
  CVBManager vb;
  IDirect3DVertexBuffer8** group = vb.CreateGroup(1, 256, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT);
  ASSERT_NE(group[0], nullptr);
  CVBManager::OnDeviceLost();
  IDirect3DDevice8* real = DXInterface.ID3DDevice;
  DXInterface.ID3DDevice = nullptr;
  AssertCapture asserts;
  CVBManager::OnDeviceReset();
  // The device pointer is put back before the expectations, and before vb is destroyed at the end
  // of the test.
  DXInterface.ID3DDevice = real;
  EXPECT_TRUE(asserts.sawExpression("SUCCEEDED(hr)"));
  EXPECT_EQ(group[0], nullptr);
}

}  // namespace vb_manager_test
