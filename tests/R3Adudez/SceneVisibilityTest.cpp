// Model visibility types, distance fade with the global alpha it leaves, and the small setters.
#include "SceneFixture.h"

namespace scene_visibility_test {

using namespace ModelVisibility;

// The visible range is 100 to 200, and every call also passes 50 to 150, which only VISIBLE_CUSTOM
// uses. Alpha falls from 255 at the near end to 0 at the far end: depth 150 in the fade band gives
// 127.5, stored as 128, and depth 190 gives 25.5, stored as 26. The limit of 200 in that row caps
// the alpha and doesn't scale it, or the result would be 20. A depth of exactly 200 is already
// invisible in the fade band, while VISIBLE_NEAR_ONLY still accepts exactly 100.
TEST_F(SceneTest, DistanceFadeTableForTheFourTypes) {
  SetVisibleZRange(100.0f, 200.0f);
  SetDistanceFade(true);
  struct Case {
    std::uint32_t type;
    float depth;
    bool allowAlpha;
    float maxAlpha;
    bool visible, alphaOn;
    std::uint32_t alpha;
  } cases[] = {
      {VISIBLE_ALWAYS, 1000.0f, true, 255.0f, true, false, 0},
      {VISIBLE_ALWAYS, 10.0f, true, 100.7f, true, true, 100},  // capped, truncated
      {VISIBLE_FADE_BAND, 50.0f, true, 255.0f, true, false, 0},
      {VISIBLE_FADE_BAND, 150.0f, true, 255.0f, true, true, 128},
      {VISIBLE_FADE_BAND, 190.0f, true, 200.0f, true, true, 26},
      {VISIBLE_FADE_BAND, 150.0f, false, 255.0f, true, false, 0},
      {VISIBLE_FADE_BAND, 200.0f, true, 255.0f, false, false, 0},
      {VISIBLE_NEAR_ONLY, 100.0f, true, 255.0f, true, false, 0},
      {VISIBLE_NEAR_ONLY, 100.5f, true, 255.0f, false, false, 0},
      {VISIBLE_CUSTOM, 40.0f, true, 255.0f, true, false, 0},
      {VISIBLE_CUSTOM, 100.0f, true, 255.0f, true, true, 128},
      {VISIBLE_CUSTOM, 151.0f, true, 255.0f, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " depth " << c.depth);
    testing_support::AssertCapture asserts;
    // Start with the alpha on and at a value no row expects, so a call that fails to switch it off
    // or to write it shows up.
    D3DCore.GlobalAlphaEnabled = 1;
    D3DCore.GlobalAlpha = 7;
    EXPECT_EQ(ApplyDistanceFade(c.type, 50.0f, 150.0f, c.allowAlpha, c.depth, c.maxAlpha), c.visible);
    EXPECT_EQ(D3DCore.GlobalAlphaEnabled != 0, c.alphaOn);
    // With the global alpha off its value has no effect, so that column isn't compared.
    if (c.alphaOn) {
      EXPECT_EQ(D3DCore.GlobalAlpha, c.alpha);
    }
    EXPECT_EQ(asserts.count(), 0u);
  }
  // Fade off: everything visible, the global alpha switched off.
  SetDistanceFade(false);
  for (std::uint32_t type = 0; type < NUM_VISIBILITY_TYPES; ++type) {
    D3DCore.GlobalAlphaEnabled = 1;
    // Depth 5000 is past both ranges, so only the disabled fade can make every type visible.
    EXPECT_TRUE(ApplyDistanceFade(type, 50.0f, 150.0f, true, 5000.0f, 255.0f)) << type;
    EXPECT_EQ(D3DCore.GlobalAlphaEnabled, 0) << type;
  }
  testing_support::AssertCapture asserts;
  ApplyDistanceFade(NUM_VISIBILITY_TYPES, 0.0f, 1.0f, true, 1.0f, 255.0f);
  EXPECT_TRUE(asserts.sawExpression("modelVisibilityType < CModel::NUM_VISIBILITY_TYPES"));
}

TEST_F(SceneTest, ModelSphereVisibilityByType) {
  SetProjection(10.0f, 1000.0f, 16.0f, 12.0f);
  // The default orientation looks along +x, so a point's x is its depth.
  SetCameraPositionOrientation(Vector3(0, 0, 0), Matrix3x3());
  SetVisibleZRange(100.0f, 200.0f);
  const Vector3 at150(150, 0, 0);
  // Fade off: the frustum alone decides.
  for (std::uint32_t type = 0; type < NUM_VISIBILITY_TYPES; ++type) {
    EXPECT_TRUE(IsModelSphereVisible(at150, 1.0f, type)) << type;
    EXPECT_FALSE(IsModelSphereVisible(Vector3(-150, 0, 0), 1.0f, type)) << type;
  }
  SetDistanceFade(true);
  EXPECT_TRUE(IsModelSphereVisible(at150, 1.0f, VISIBLE_ALWAYS));
  EXPECT_TRUE(IsModelSphereVisible(at150, 1.0f, VISIBLE_FADE_BAND));
  // Depth 250 is well inside the far plane at 1000, so the visible range rejects it, not the
  // frustum.
  EXPECT_FALSE(IsModelSphereVisible(Vector3(250, 0, 0), 1.0f, VISIBLE_FADE_BAND));
  EXPECT_FALSE(IsModelSphereVisible(at150, 1.0f, VISIBLE_NEAR_ONLY));
  EXPECT_TRUE(IsModelSphereVisible(Vector3(50, 0, 0), 1.0f, VISIBLE_NEAR_ONLY));
  // This call takes no custom range, and the type passes at a depth where VISIBLE_NEAR_ONLY fails.
  EXPECT_TRUE(IsModelSphereVisible(at150, 1.0f, VISIBLE_CUSTOM));
  testing_support::AssertCapture asserts;
  IsModelSphereVisible(at150, 1.0f, 4);
  EXPECT_TRUE(asserts.sawExpression("visibilityType < CModel::NUM_VISIBILITY_TYPES"));
}

TEST_F(SceneTest, SmallSettersStoreAndReport) {
  SetVisibleZRange(500.0f, 200.0f);
  EXPECT_EQ(Scene.minVisZ, 500.0f);
  // A maximum below the minimum is raised to it, so the range is never inverted.
  EXPECT_EQ(Scene.maxVisZ, 500.0f);

  SetProjection(1.0f, 900.0f, 2.0f, 2.0f);
  SetVisibilityDistance(300.0f);
  EXPECT_EQ(Scene.visibilityDistance, 300.0f);
  ResetVisibilityDistance();
  // Resetting goes back to the far plane of the current projection.
  EXPECT_EQ(Scene.visibilityDistance, 900.0f);

  EXPECT_EQ(GetRenderQuality(), 2);
  testing_support::AssertCapture asserts;
  SetRenderQuality(0);
  EXPECT_EQ(asserts.count(), 0u);
  SetRenderQuality(3);
  EXPECT_TRUE(asserts.sawMessage("Invalid render quality"));
  EXPECT_EQ(GetRenderQuality(), 3);  // stored after the report
  asserts.clear();
  // Zero is already refused as a distance, whereas the range bounds are reported only when
  // negative.
  SetVisibilityDistance(0.0f);
  SetVisibleZRange(-1.0f, -2.0f);
  EXPECT_TRUE(asserts.sawExpression("z > 0.0f"));
  EXPECT_TRUE(asserts.sawExpression("minVisZ >= 0.0f"));
  EXPECT_TRUE(asserts.sawExpression("maxVisZ >= 0.0f"));
}

}  // namespace scene_visibility_test
