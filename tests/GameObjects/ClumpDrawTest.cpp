// Drawing tree clumps on the headless device: the tint of the merged mesh and of the near
// models, the light-effect tint, the sway shear by depth, and when near models are drawn.
#include "ClumpFixture.h"

#include "Fenwold/lights/LightEffects.h"
#include "GameObjects/GameClump.h"
#include "ai/LevelEnvironment.h"
#include "ai/WorldMgr.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace clump_draw_test {

namespace {

class ClumpDrawTest : public ClumpTest {
 protected:
  // Clump types of the drawing file (clump_writer.py draw).
  static constexpr std::uint32_t SWAYING = 0, LIGHT_TINTED = 1, NO_NEAR_MODELS = 2, ORANGE = 3;

  void SetUp() override {
    ClumpTest::SetUp();
    if (!writeLevelFile("draw")) GTEST_SKIP() << "no Python to write the files";
    ASSERT_TRUE(fresh()->load("data\\clumps\\draw.cgn"));
    SetProjection(1.0f, 1.0e9f, 1.0f, 0.75f);
  }

  void TearDown() override {
    objectsMade.clear();
    DestroyLightEffects();
    ClumpTest::TearDown();
  }

  // A tree clump over the first clump of the type, ready to draw.
  CGameClump* clumpOf(std::uint32_t type) {
    auto object = std::make_unique<CGameClump>();
    object->d_pClump = &manager->getClumpType(type)->pClumpList[0];
    object->d_enabled = true;
    objectsMade.push_back(std::move(object));
    return objectsMade.back().get();
  }

  // The camera on the x axis through the clump's centre, looking along +x from `depth` away.
  static void viewFrom(const CGameClump& object, float depth) {
    const Vector3& c = object.d_pClump->d_pClump->centre;
    SetCameraEuler(Vector3(c.x - depth, c.y, c.z), 0.0f, 0.0f, 0.0f);
  }

  struct Frame {
    std::vector<d3d8::RecordedDraw> merged, nearModels;  // the merged mesh is drawn in world space
  };
  Frame draw(CGameClump& object) {
    D3DCore.BeginScene(false, false);
    device()->clearRecords();
    object.render();
    D3DCore.EndScene(false);
    Frame frame;
    for (const d3d8::RecordedDraw& d : device()->draws()) {
      const D3DMATRIX& w = d.state.world;
      const bool identity = w._11 == 1 && w._22 == 1 && w._33 == 1 && w._41 == 0 && w._42 == 0 && w._43 == 0;
      (identity ? frame.merged : frame.nearModels).push_back(d);
    }
    return frame;
  }

  static std::uint32_t tint(const d3d8::RecordedDraw& d) {
    return d.state.renderStates[D3DRS_TEXTUREFACTOR] & 0xFFFFFF;
  }

  std::vector<std::unique_ptr<CGameClump>> objectsMade;
};

TEST_F(ClumpDrawTest, WithoutLightEffectTintTheMeshIsMidGreyAndNearModelsHalveTheElementColour) {
  const struct {
    std::uint32_t type;
    std::uint32_t nearTint;
  } cases[] = {
      {SWAYING, 0x7F7F7F},  // 255 x 128 >> 8
      {ORANGE, 0x7F4000},   // (255, 128, 0) x 128 >> 8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    CGameClump& object = *clumpOf(c.type);
    viewFrom(object, 1000.0f);
    const Frame frame = draw(object);
    ASSERT_FALSE(frame.merged.empty());
    ASSERT_FALSE(frame.nearModels.empty());
    for (const auto& d : frame.merged) EXPECT_EQ(tint(d), 0x808080u);
    for (const auto& d : frame.nearModels) EXPECT_EQ(tint(d), c.nearTint);
  }
}

TEST_F(ClumpDrawTest, ALiveLightEffectTintsTheMeshAndTheNearModels) {
  ASSERT_TRUE(CreateLightEffects(4));
  CGameClump& object = *clumpOf(LIGHT_TINTED);
  LightEffectProperties red;
  red.effects = LIGHTEFFECT_TREECOLOUR;
  red.type = LightEffectType::Point;
  red.position = object.d_pClump->d_pClump->centre;
  red.range = 500.0f;
  red.diffuse[0] = 1.0f;
  std::uint16_t handle = INVALID_LIGHT;
  ASSERT_TRUE(CreateLightEffect(red, &handle));
  SetLightEffectOn(handle, true);
  UpdateLightEffects(33);
  const std::uint32_t light = CalcLightEffectColour(red.position);
  ASSERT_EQ(light, 0xFF8080u);  // full red on mid grey
  viewFrom(object, 1000.0f);
  const Frame frame = draw(object);
  ASSERT_FALSE(frame.merged.empty());
  ASSERT_FALSE(frame.nearModels.empty());
  for (const auto& d : frame.merged) EXPECT_EQ(tint(d), light);
  for (const auto& d : frame.nearModels) EXPECT_EQ(tint(d), 0xFE7F7Fu);  // 255 x (255, 128, 128) >> 8
}

TEST_F(ClumpDrawTest, NearModelsSwayByDepthAndTheRotationIsRestored) {
  const TTreeSettings& trees = getWorldMgr()->d_trees;
  const float phase = 5.0f;
  const float S = std::cos(trees.ripplecosfactor * phase) * std::sin(trees.ripplesinfactor * phase) *
                  trees.rippleamplitude;
  const struct {
    float depth;
    float share;  // of S; 0: drawn without the shear
  } cases[] = {
      {1600.0f, 0.6f},  // (1750 - 1600) / (1750 - 1500)
      {1400.0f, 1.0f},  // nearer than nearModelNear: the whole amplitude
      {1500.0f, 1.0f},
      {1750.0f, 0.0f},  // at the middle the share is 0 either way
      {1800.0f, 0.0f},  // beyond the middle: no sway
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    CGameClump& object = *clumpOf(SWAYING);
    object.d_ripplePhase = phase;
    CModelInst* inst = object.d_pClump->d_pClump->pElementList[0].pModelInst;
    const TCascadedNode before = inst->transform;
    viewFrom(object, c.depth);
    const Frame frame = draw(object);
    ASSERT_FALSE(frame.nearModels.empty());
    // The upright rotation is the identity, so the drawn third row is the shear's.
    const Vector3& at = before.translation;
    const float a = c.share * S;
    const float sx = std::sin(at.x * trees.ripplephasefactor + phase) * a;
    const float sy = std::cos(at.y * trees.ripplephasefactor + phase) * a;
    for (const auto& d : frame.nearModels) {
      const D3DMATRIX& w = d.state.world;
      EXPECT_NEAR(w._31, sx * before.scale.z, 1e-5f);
      EXPECT_NEAR(w._32, sy * before.scale.z, 1e-5f);
      EXPECT_NEAR(w._33, before.scale.z, 1e-5f);
      EXPECT_NEAR(w._11, before.scale.x, 1e-5f);
      EXPECT_NEAR(w._12, 0.0f, 1e-5f);
    }
    EXPECT_EQ(std::memcmp(&inst->transform, &before, sizeof before), 0);
  }
}

TEST_F(ClumpDrawTest, NearModelsAreDrawnOnlyWhenTheFileGivesThemAndTheViewerIsNear) {
  const struct {
    std::uint32_t type;
    float depth;
    bool nearDrawn;
  } cases[] = {
      {NO_NEAR_MODELS, 100.0f, false},  // however close
      {SWAYING, 100.0f, true},
      {SWAYING, 1900.0f, true},
      {SWAYING, 4000.0f, false},  // beyond nearModelFar plus the radius
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " at " << c.depth);
    CGameClump& object = *clumpOf(c.type);
    viewFrom(object, c.depth);
    const Frame frame = draw(object);
    EXPECT_EQ(frame.merged.size(), 1u);
    EXPECT_EQ(!frame.nearModels.empty(), c.nearDrawn);
  }
}

TEST_F(ClumpDrawTest, TheMergedMeshFadesByTheTypesDistancesAndADisabledClumpDrawsNothing) {
  Scene.distanceFade = true;
  CGameClump& object = *clumpOf(SWAYING);
  viewFrom(object, 7000.0f);  // beyond fadeFar 6000
  EXPECT_TRUE(draw(object).merged.empty());
  CModelClump& merged = *object.d_pClump->d_pClump;
  EXPECT_EQ(merged.visibilityType, CModel::VISIBLE_CUSTOM);
  EXPECT_EQ(merged.fadeNear, 5000.0f);
  EXPECT_EQ(merged.fadeFar, 6000.0f);
  // The draw-distance limit caps the far distance.
  getWorldMgr()->d_pVisMgr->setDistanceLimits(800.0f, 900.0f);
  getWorldMgr()->d_pVisMgr->setDistanceLimitOn(true);
  viewFrom(object, 1000.0f);
  EXPECT_TRUE(draw(object).merged.empty());
  EXPECT_EQ(merged.fadeFar, 900.0f);
  getWorldMgr()->d_pVisMgr->setDistanceLimitOn(false);
  object.d_enabled = false;
  const Frame frame = draw(object);
  EXPECT_TRUE(frame.merged.empty() && frame.nearModels.empty());
}

TEST_F(ClumpDrawTest, ThePhaseGrowsBySpeedFactorPlusAThousandthPerMillisecond) {
  CGameClump& object = *clumpOf(SWAYING);
  EXPECT_FALSE(object.animate(33));
  EXPECT_NEAR(object.d_ripplePhase, 0.066f, 1e-6f);
  getWorldMgr()->d_trees.ripplespeedfactor = 0.0f;  // the thousandth is added, not multiplied
  EXPECT_FALSE(object.animate(1000));
  EXPECT_NEAR(object.d_ripplePhase, 1.066f, 1e-5f);
}

}  // namespace

}  // namespace clump_draw_test
