// A health-bar indicator over real objects of a level's object manager: one in front of the
// camera with health left is drawn; a dead one, one without a maximum health and one behind
// the camera draw nothing, though their entries stay.
#include "Fenwold/hud/HudHealthBar.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "HudFixture.h"
#include "R3Adudez/SceneCore.h"
#include "ai/Animal.h"
#include "platform/d3d8/D3D8Headless.h"

#include <gtest/gtest.h>

#include <cstdarg>

namespace hud_health_bar_target_test {

namespace {

constexpr std::uint32_t TARGETS = 0x2C000000;

class Target : public CAnimal {
 public:
  const char* getTypeName() const override { return "Target"; }
  // No brain, body or animal manager: only what the health bar reads.
  bool initialise(std::uint32_t, std::va_list*) override { return true; }
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  std::int32_t getDebugText(std::int32_t, std::int32_t y) override { return y; }
  bool GetCurrentPosition(Vector3& out) override {
    out = at;
    return true;
  }
  Vector3 at;
};

CResource* makeTarget(std::uint32_t) { return new Target; }

class HudHealthBarTargetTest : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    objects = new CGameObjectManager;
    getProjData()->getGameLogic()->theObjectManager = objects;
    auto* manager = new CTestResourceManager(TARGETS, 8, false);
    manager->addKind("Target", 1, makeTarget);
    ASSERT_TRUE(objects->registerResourceManager(manager));
    objects->initialiseResourceManagers();
    objects->reloadDefinitions(TARGETS);
    SetProjection(1.0f, 1.0e6f, 1.0f, 0.75f);
    SetCameraPositionOrientation(Vector3(0.0f, 0.0f, 0.0f), Matrix3x3());  // looking along +x
    bar.init(&frame);
    bar.switchOffTimeDuration = 3000;
    frame.width = 640;
    frame.height = 480;
  }
  void TearDown() override {
    bar.free();
    getProjData()->getGameLogic()->theObjectManager = nullptr;
    delete objects;
    HudTest::TearDown();
  }

  std::uint32_t target(const Vector3& at, std::int32_t health, std::int32_t maximum) {
    std::uint32_t handle = 0;
    EXPECT_TRUE(objects->createObjectOfTypeWithHandle(&handle, TARGETS | 1, 0));
    CResource* resource = nullptr;
    EXPECT_TRUE(objects->acquireResource(handle, &resource));
    auto* t = static_cast<Target*>(resource);
    t->at = at;
    t->d_health = health;
    t->d_maxHealth = maximum;
    return handle;
  }

  std::size_t drawnQuads(std::uint32_t handle) {
    D3DCore.BeginScene(false, false);
    d3d8::headless().lastDevice()->clearRecords();
    bar.drawTarget(handle);
    std::size_t quads = 0;
    for (const auto& d : d3d8::headless().lastDevice()->draws()) quads += d.call.numVertices / 4;
    D3DCore.EndScene(false);
    return quads;
  }

  CGameObjectManager* objects = nullptr;
  HudFrame frame;
  HudHealthBar bar;
};

TEST_F(HudHealthBarTargetTest, OnlyALivingTargetWithAMaximumInFrontOfTheCameraIsDrawn) {
  const struct {
    const char* what;
    Vector3 at;
    std::int32_t health, maximum;
    bool drawn;
  } cases[] = {
      {"half its health, in front", Vector3(1000.0f, 0.0f, 0.0f), 50, 100, true},
      {"dead", Vector3(1000.0f, 0.0f, 0.0f), 0, 100, false},
      {"no maximum health", Vector3(1000.0f, 0.0f, 0.0f), 50, 0, false},
      {"behind the camera", Vector3(-1000.0f, 0.0f, 0.0f), 50, 100, false},
      {"off the screen's side", Vector3(1000.0f, 5000.0f, 0.0f), 50, 100, false},
  };
  for (const auto& c : cases) {
    const std::uint32_t h = target(c.at, c.health, c.maximum);
    bar.addIndicator(h);
    EXPECT_EQ(drawnQuads(h) > 0, c.drawn) << c.what;
  }
  // Every entry stays until it expires.
  for (int i = 0; i < 5; ++i) EXPECT_NE(bar.indicators[i].handle, 0u) << i;
  // A handle that names nothing is skipped.
  EXPECT_EQ(drawnQuads(TARGETS | 7), 0u);
}

}  // namespace

}  // namespace hud_health_bar_target_test
