// Placing and aiming a shot: the launch rotation, scatter around the target, prediction of a
// moving target (checked by a numpy forward simulation) and the accuracy scatter.
#include "WeaponFixture.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace weapon_test::weapon_aim_test {
namespace {

constexpr float PI = 3.14159265358979f;

void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(WeaponTest, TheLaunchRotationTurnsTheShotsOffsetAndDirection) {
  // The rotation itself: yaw pi/2, no pitch or roll.
  Matrix3x3 m;
  eulerZYXToMatrix(PI / 2, 0.0f, 0.0f, m);
  expectNear(m.getRow(0), Vector3(0, -1, 0));
  expectNear(m.getRow(1), Vector3(1, 0, 0));
  expectNear(m.getRow(2), Vector3(0, 0, 1));

  struct Case {
    const char* name;
    Vector3 multiplier, wantPoint, wantDirection;
  };
  const Case cases[] = {
      // The heading toward +y is 3 pi/2: the frame's x turns to +y and its y (left) to -x.
      {"aimed along +y (heading 3 pi/2)", Vector3(1, 1, 1), Vector3(-2, 0, 0), Vector3(0, 1, 0)},
      {"multiplier 0: offsets and directions keep the weapon's frame", Vector3(0, 0, 0), Vector3(0, 2, 0),
       Vector3(1, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element_PROJECTILE* e = makeElement();
    e->OffsetOrientationMultiplier = c.multiplier;
    ShotRecord* shot = e->shots[0];
    shot->offset.set(0, 2, 0);
    shot->direction.set(1, 0, 0);
    shot->directionGiven = 1;
    Vector3 point(0, 0, 0), direction, angles;
    float speed = 100.0f;
    ASSERT_TRUE(e->launchShot(shot, point, Vector3(0, 10, 0), Vector3(), direction, angles, 0.0f, speed));
    expectNear(point, c.wantPoint);
    expectNear(direction, c.wantDirection);  // Accuracy 1 with modifier 1: no scatter
    // The angles are those of the final direction.
    Vector3 want;
    WeaponElementDef::directionToAngles(want, point, direction);
    expectNear(angles, want);
    EXPECT_FLOAT_EQ(speed, 100.0f);
    e->release();
  }
  // No offsets and no direction: the shot leaves from the launch point toward the target.
  Element_PROJECTILE* plain = makeElement();
  Vector3 point(1, 2, 3), direction, angles;
  float speed = 0.0f;
  ASSERT_TRUE(plain->launchShot(plain->shots[0], point, Vector3(1, 2, 13), Vector3(), direction, angles, 0.0f, speed));
  expectNear(point, Vector3(1, 2, 3));
  expectNear(direction, Vector3(0, 0, 1));
  plain->release();
}

TEST_F(WeaponTest, ShotsScatterInsideTheTargetRadius) {
  for (const float radius : {5.0f, 0.0f, -1.0f}) {
    SCOPED_TRACE(radius);
    Element_PROJECTILE* e = makeElement();
    static_cast<SetDirectionTargeting*>(e->getTargeting())->targetRadius = radius;
    float widest = 0.0f;
    for (int i = 0; i < 500; ++i) {
      Vector3 point(0, 0, 0), direction, angles;
      float speed = 0.0f;
      const Vector3 target(30, -20, -100);
      ASSERT_TRUE(e->launchShot(e->shots[0], point, target, Vector3(), direction, angles, 0.0f, speed));
      // Where the shot's line crosses the target's height.
      const Vector3 hit = direction * (target.z / direction.z);
      const float off = std::hypot(hit.x - target.x, hit.y - target.y);
      EXPECT_LE(off, std::max(radius, 0.0f) + 1e-3f);
      widest = std::max(widest, off);
    }
    if (radius > 0.0f) {
      EXPECT_GT(widest, radius * 0.9f);  // the disc is used, not a point
    }
    e->release();
  }
}

TEST_F(WeaponTest, AccuracyOneLeavesTheDirectionAndZeroScattersUpToAQuarter) {
  Vector3 d(0, 0.6f, 0.8f);
  WeaponElementDef::applyAccuracyScatter(d, 1.0f, 1.0f);
  expectNear(d, Vector3(0, 0.6f, 0.8f));
  float widest = 0.0f;
  for (int i = 0; i < 2000; ++i) {
    Vector3 v(1, 0, 0);
    WeaponElementDef::applyAccuracyScatter(v, 0.0f, 1.0f);
    EXPECT_NEAR(v.length(), 1.0f, 1e-4f);
    // (1 - e1, e2, e3) with each e within 0.25 before renormalising.
    EXPECT_LE(std::fabs(v.y / v.x), 0.25f / 0.75f + 1e-4f);
    EXPECT_LE(std::fabs(v.z / v.x), 0.25f / 0.75f + 1e-4f);
    widest = std::max(widest, std::fabs(v.y / v.x));
  }
  EXPECT_GT(widest, 0.2f);
  // Accuracy above 1 scatters as much as the negative of the same size.
  Vector3 over(1, 0, 0);
  WeaponElementDef::applyAccuracyScatter(over, 2.0f, 1.0f);
  EXPECT_NEAR(over.length(), 1.0f, 1e-4f);
}

TEST_F(WeaponTest, PredictionAimsWhereShotAndTargetMeet) {
  getProjData()->setFrameTime(33);
  const float k = 1000.0f / 33.0f;
  struct Case {
    const char* name;
    bool ballistic, slowPath;
    Vector3 target, velocityPerStep;
  };
  const Case cases[] = {
      {"linear, crossing", false, false, Vector3(400, 0, 0), Vector3(0, 1.5f, 0)},
      {"linear, closing and climbing", false, false, Vector3(300, 200, 50), Vector3(-2, 0, 0.5f)},
      {"ballistic, quickest", true, false, Vector3(300, 0, 0), Vector3(0, 1, 0)},
      {"ballistic, slowest", true, true, Vector3(300, 0, 0), Vector3(0, 1, 0)},
  };
  std::string lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element_PROJECTILE* e = makeElement();
    e->UsePrediction = true;
    e->UsePredictionSlowPath = c.slowPath;
    float gravity = 0.0f;
    if (c.ballistic) {
      auto* particle = new weapons::ParticleController;
      particle->targeting = e->controller->targeting;
      e->controller->targeting = nullptr;
      delete e->controller;
      particle->initSpeed = 150.0f;
      particle->gravityForce.set(0, 0, -0.3f);
      gravity = -0.3f * k;
      e->controller = particle;
    }
    const float s = e->controller->launchSpeed + e->controller->initSpeed;
    Vector3 point(0, 0, 0), direction, angles;
    float speed = e->controller->initSpeed;
    ASSERT_TRUE(e->launchShot(e->shots[0], point, c.target, c.velocityPerStep, direction, angles, 0.0f, speed));
    EXPECT_NEAR(direction.length(), 1.0f, 1e-4f);
    if (c.ballistic) {
      EXPECT_NEAR(speed, s, 1e-2f);
    }
    char line[512];
    const Vector3 v = c.velocityPerStep * k;
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                  point.x, point.y, point.z, c.target.x, c.target.y, c.target.z, v.x, v.y, v.z, speed, gravity,
                  direction.x, direction.y, direction.z);
    lines += line;
    e->release();
  }
#ifdef QUARNEL_SCIPY_PYTHON
  const std::string path = ::testing::TempDir() + "weapon_intercepts." + std::to_string(getpid()) + ".txt";
  std::ofstream(path) << lines;
  const std::string command = std::string(QUARNEL_SCIPY_PYTHON) + " " + QUARNEL_WEAPON_ORACLE + " intercepts " + path;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
}

// A target object running along +x.
class Runner : public CInertGameObject {
 public:
  explicit Runner(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "Runner"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  bool GetCurrentDirection(Vector3& out) override {
    out.set(1, 0, 0);
    return true;
  }
  bool GetCurrentSpeed(float& out) override {
    out = speedPerStep;
    return true;
  }
  Vector3 position{100, 0, 0};
  float speedPerStep = 10.0f;
};
CGameObject* constructRunner(void* block, std::uint32_t typeId) { return new (block) Runner(typeId); }

TEST_F(WeaponTest, NoInterceptUsesTheShotAndLaunchesNothing) {
  getProjData()->setFrameTime(33);
  ASSERT_TRUE(CSampleObjectResourceManager::setConstructor(0x01000000, sizeof(Runner), constructRunner));
  std::uint32_t runner = 0;
  ASSERT_TRUE(objects->createObjectOfTypeWithHandle(&runner, 0x01000000, 0));
  Weapon* w = makeWeapon();
  Element_PROJECTILE* e = makeElement();
  e->UsePrediction = true;
  w->elements[0] = e;
  // The target runs away at 10 per 33 ms step (about 303 per second); the shot flies 100.
  Vector3 aim;
  w->fireAtObject(Vector3(0, 0, 0), aim, 0.0f, 0, runner, nullptr);
  EXPECT_FLOAT_EQ(aim.x, 100.0f);  // the target's position came back
  EXPECT_EQ(e->targetHandle, runner);
  w->update(33);
  EXPECT_TRUE(created().empty());
  EXPECT_EQ(e->shotsLeft, 9);  // the shot is used up
  // A slower target is met (after the trigger is let go and pressed again).
  w->update(33);
  w->update(33);
  CResource* resource = nullptr;
  ASSERT_TRUE(objects->acquireResource(runner, &resource));
  static_cast<Runner*>(resource)->speedPerStep = 1.0f;
  w->fireAtObject(Vector3(0, 0, 0), aim, 0.0f, 0, runner, nullptr);
  w->update(33);
  EXPECT_EQ(created().size(), 1u);
  EXPECT_EQ(e->shotsLeft, 8);
  destroy(w);
}

}  // namespace
}  // namespace weapon_test::weapon_aim_test
