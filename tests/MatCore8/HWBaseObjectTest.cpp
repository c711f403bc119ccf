// Sharing of hardware objects and the world matrix of an element transform.
#include "CoreFixture.h"
#include "MatCore8/HWMeshObject.h"
#include "MatCore8/HWToolObject.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace hw_base_object_test {

namespace {

// Counts destructor runs, since an object that has deleted itself can no longer be asked.
int g_destroyed = 0;

// The smallest concrete HWBaseObject: the overrides do nothing, leaving only the base class's
// reference counting to test.
class CountedObject : public HWBaseObject {
 public:
  bool Load(CBaseFile*, std::uint32_t, const char*) override { return true; }
  void SelectMaterial(std::int32_t) override {}
  void SetStartTime(float) override {}
  bool Render(std::uint32_t) override { return false; }
  ~CountedObject() override { ++g_destroyed; }
};

}  // namespace

TEST(HWBaseObject, SharedObjectDiesAtItsLastRelease) {
  // The counter is global and would otherwise carry over when the test is repeated in one process.
  g_destroyed = 0;
  // Must come from new, because the last Release destroys the object. It starts with one
  // reference, owned by its creator.
  HWBaseObject* object = new CountedObject;
  EXPECT_EQ(object->RefCount, 1u);
  EXPECT_EQ(object->Properties.Lit + object->Properties.VSLit + object->Properties.TransparencyAvailable, 0);
  object->AddRef();
  object->Release();
  EXPECT_EQ(g_destroyed, 0);
  EXPECT_EQ(object->RefCount, 1u);
  // The count goes from 1 to 0 here, so the pointer must not be used afterwards.
  object->Release();
  EXPECT_EQ(g_destroyed, 1);
}

// Each rotation row is multiplied by its own scale component: row 4 5 6 times 3 gives 12 15 18.
// Scaling columns instead would give 8 15 24. The translation fills elements 12 to 14 unscaled.
// All values are small whole numbers, so exact comparison holds.
TEST(HWBaseObject, WorldMatrixScalesRotationRowsAndTakesTranslation) {
  TCascadedNode t;
  t.rotation = Matrix3x3{};
  for (int i = 0; i < 9; ++i) t.rotation.M[i] = static_cast<float>(i + 1);
  t.translation = Vector3(10, 20, 30);
  t.scale = Vector3(2, 3, 4);
  const Matrix4x4 m = WorldMatrixFromTransform(t);
  const float expected[16] = {2, 4, 6, 0, 12, 15, 18, 0, 28, 32, 36, 0, 10, 20, 30, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.M[i], expected[i]) << i;
}

class HWWorldMatrixTest : public CoreTest {};

// The second call passes an identical transform and must still count, so the counter rises by two:
// equal matrices are not filtered out.
TEST_F(HWWorldMatrixTest, EverySetReachesTheDeviceAndCounts) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(createDevice(640, 480, 32, false));
  TCascadedNode t;
  t.translation = Vector3(1, 2, 3);
  const std::uint32_t before = D3DCore.Counters.WorldMatrixChanges;
  SetWorldMatrixFromTransform(t);
  SetWorldMatrixFromTransform(t);
  EXPECT_EQ(D3DCore.Counters.WorldMatrixChanges, before + 2);
  EXPECT_EQ(D3DCore.WorldMatrix.M[12], 1.0f);
  EXPECT_EQ(D3DCore.WorldMatrix.M[14], 3.0f);
}

// Each of the three calls must raise exactly one report, and Render must also return false.
TEST(HWToolObject, CannotDrawSelectOrTakeStartTime) {
  testing_support::ScratchDir dir;  // the reports go to its log
  testing_support::AssertCapture asserts;
  HWToolObject* tool = new HWToolObject;
  EXPECT_FALSE(tool->Render(0));
  tool->SelectMaterial(0);
  tool->SetStartTime(1.0f);
  EXPECT_EQ(asserts.count(), 3u);
  EXPECT_TRUE(asserts.sawExpression("false"));
  tool->Release();
}

}  // namespace hw_base_object_test
