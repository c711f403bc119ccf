// The controllers' motion on fired elements: the LINEAR speed law and range clamp (traced
// against numpy), TERRAIN over planes of ground, PARTICLE bounces, rests and spin, and the
// ways a projectile expires.
#include "ElementFlightFixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

namespace element_test::element_controller_test {
namespace {

TEST_F(ElementFlightTest, LinearShotsFollowTheSpeedLawAndSetDirectionStopsAtItsRange) {
  struct Case {
    const char* name;
    float init, accel, max, launcher;
    float expiry;
    bool setDirection;
  };
  const Case cases[] = {
      {"steady", 500.0f, 0.0f, 1000.0f, 0.0f, 1.0e6f, true},
      {"accelerating to its limit", 100.0f, 2000.0f, 600.0f, 50.0f, 1.0e6f, true},
      {"max below init flies at max", 800.0f, 0.0f, 300.0f, 0.0f, 1.0e6f, true},
      {"braking past zero flies backwards", 200.0f, -1000.0f, 1000.0f, 0.0f, 1.0e6f, true},
      {"set direction is cut at its range", 500.0f, 0.0f, 1000.0f, 0.0f, 97.0f, true},
      {"homing shots overshoot by a step", 500.0f, 0.0f, 1000.0f, 0.0f, 97.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Element_PROJECTILE* e = makeProjectile(c.init);
    auto* linear = static_cast<LinearController*>(e->controller);
    linear->acceleration = c.accel;
    linear->maxSpeed = c.max;
    e->ExpireOnDistanceMin = e->ExpireOnDistanceMax = c.expiry;
    if (!c.setDirection) {
      delete linear->targeting;
      linear->targeting = new GameObjectTargeting;
    }
    WeaponElement* w = fire(e, Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 0.0f), 0, 0.0f, c.launcher);
    ASSERT_NE(w, nullptr);
    const std::string trace = dir.path() + "/linear.txt";
    std::ofstream out(trace);
    out << c.init << ' ' << c.accel << ' ' << c.max << ' ' << c.launcher << ' ' << STEP_MS << ' ' << c.expiry << ' '
        << (c.setDirection ? 1 : 0) << '\n';
    ElementDrawData* d = w->getDrawData();
    std::vector<float> xs;
    const int steps = c.expiry < 1000.0f ? 10 : 12;
    for (int i = 0; i < steps; ++i) {
      step(w);
      xs.push_back(d->position.x);
      out << d->position.x << '\n';
    }
    out.close();
    if (c.setDirection && c.expiry < 1000.0f) {
      // 10 units a step: nine steps make 90, the tenth ends at 97 exactly.
      ASSERT_GE(xs.size(), 10u);
      EXPECT_NEAR(xs[9], 97.0f, 1e-3f);
      EXPECT_TRUE(d->distanceLimitReached);
      // Whole units of the shortened step, measured through the fast square root.
      EXPECT_GE(d->distanceTravelled, 96u);
      EXPECT_LE(d->distanceTravelled, 97u);
      EXPECT_FALSE(d->expired);
      step(w);  // no further move, and the range now reads as passed
      EXPECT_NEAR(d->position.x, 97.0f, 1e-3f);
      EXPECT_GT(d->distanceTravelled, d->expiryDistance);
      EXPECT_TRUE(d->expired);
    } else if (c.expiry < 1000.0f) {
      ASSERT_GE(xs.size(), 10u);
      EXPECT_NEAR(xs[9], 100.0f, 1e-3f);
      EXPECT_FALSE(d->distanceLimitReached);
      EXPECT_TRUE(d->expired);
    }
#ifdef QUARNEL_SCIPY_PYTHON
    const std::string command = std::string(QUARNEL_SCIPY_PYTHON) + " " + QUARNEL_FLIGHT_ORACLE + " linear " + trace;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
    objects->releaseAllObjects();
    e->release();
  }
}

TEST_F(ElementFlightTest, TerrainShotsKeepTheirHeightAndNeverDiveBeyondTheDescentLimit) {
  struct Case {
    const char* name;
    float a, b;           // ground z = a + b x
    float startZ;
    float expectSlope;    // dz/dx of the first step
  };
  const float limit = std::tan(0.2f);
  const Case cases[] = {
      // 100 above ground at x 100; the sampled point (x 400) has ground 700, aimed at 800.
      {"rising ground: up to GroundHeight over the sampled point", 500.0f, 0.5f, 650.0f, (800.0f - 650.0f) / 300.0f},
      // Falling at 1 in 1: the sampled point is 300 below, steeper than the limit.
      {"steep fall: along the limit line", 6400.0f, -1.0f, 6400.0f, -limit},
      // Gentle fall: straight at GroundHeight over the sampled point.
      {"gentle fall: toward the sampled point", 3000.0f, -0.1f, 3000.0f - 10.0f + 100.0f, -30.0f / 300.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setGround(c.a, c.b, 0.0f);
    auto* e = makeDefinition<Element_PROJECTILE, TerrainController>();
    auto* t = static_cast<TerrainController*>(e->controller);
    t->initSpeed = 1000.0f;
    t->maxSpeed = 1000.0f;
    t->redirectMultiplier = 1.0f;
    t->groundHeight = 100.0f;
    t->maxAngleOfDecent = 0.2f;
    t->forwardCheckDistance = 300.0f;
    e->expireEffect = new ExpireEffect;
    e->collisionPrimitive = WeaponElementDef::PRIMITIVE_SPHERE;
    e->CollisionRadius = 1.0f;
    WeaponElement* w = fire(e, Vector3(100.0f, 3000.0f, c.startZ), Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_NE(w, nullptr);
    ElementDrawData* d = w->getDrawData();
    const Vector3 start = d->position;
    step(w);
    const Vector3 moved = d->position - start;
    ASSERT_GT(moved.x, 0.0f);
    EXPECT_NEAR(moved.z / moved.x, c.expectSlope, 2e-3f);
    EXPECT_NEAR(moved.length(), 20.0f, 0.05f);  // 1000 per second for 20 ms
    objects->releaseAllObjects();
    e->release();
  }
}

TEST_F(ElementFlightTest, TerrainShotsLeavingTheMapOrReachingTheGroundRegisterAContact) {
  setGround(1000.0f, 0.0f, 0.0f);
  auto* e = makeDefinition<Element_PROJECTILE, TerrainController>();
  auto* t = static_cast<TerrainController*>(e->controller);
  t->initSpeed = t->maxSpeed = 1000.0f;
  t->redirectMultiplier = 1.0f;
  t->groundHeight = -50.0f;  // aims below the ground
  t->maxAngleOfDecent = 1.5f;
  t->forwardCheckDistance = 40.0f;
  e->expireEffect = new ExpireEffect;  // ground contact ends it
  e->collisionPrimitive = WeaponElementDef::PRIMITIVE_SPHERE;
  WeaponElement* w = fire(e, Vector3(1000.0f, 1000.0f, 1010.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(w, nullptr);
  ElementDrawData* d = w->getDrawData();
  int steps = 0;
  while (!d->expired && steps < 20) {
    step(w);
    ++steps;
  }
  ASSERT_TRUE(d->expired);
  EXPECT_FLOAT_EQ(d->contactPoint.z, 1000.0f);
  EXPECT_NEAR(d->contactNormal.z, 1.0f, 1e-5f);
  objects->releaseAllObjects();
  e->release();
}

class ParticleFlightTest : public ElementFlightTest {
 protected:
  Element_PROJECTILE* makeGrenade(bool flatten, bool gravity) {
    auto* e = makeDefinition<Element_PROJECTILE, weapons::ParticleController>();
    auto* p = static_cast<weapons::ParticleController*>(e->controller);
    p->mass = 1.0f;
    p->friction = 1.0f;
    p->coeffRestitution = 1.0f;
    p->applyGravity = gravity;
    p->gravityForce = Vector3(0.0f, 0.0f, -10.0f);
    p->forceDeflectionsToXYPlane = flatten;
    e->expireEffect = new ExpireEffect;
    e->expireEffect->expireOnGroundContact = false;
    e->ExpireOnDistanceMin = e->ExpireOnDistanceMax = 1.0e6f;
    e->ExpireOnTimeMin = e->ExpireOnTimeMax = 100000;
    e->collisionPrimitive = WeaponElementDef::PRIMITIVE_SPHERE;
    e->CollisionRadius = 1.0f;
    return e;
  }
  static CPhysicsObject* particleOf(WeaponElement* w) { return w->d_pPhysicsObject; }
};

TEST_F(ParticleFlightTest, WallsDeflectOnlySidewaysWhenAskedAndFlatGroundBouncesAsItIs) {
  struct Case {
    const char* name;
    float slope;    // ground z = slope x (x from 0)
    bool flatten;
    bool keepsZ;    // the bounce leaves the vertical speed alone
  };
  const Case cases[] = {
      {"steep wall, flattened: only x and y turn", 2.0f, true, true},
      {"steep wall, as it is: z turns too", 2.0f, false, false},
      {"nearly flat, flattening asked: the normal is used as it is", 0.1f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setGround(0.0f, c.slope, 0.0f);
    Element_PROJECTILE* e = makeGrenade(c.flatten, false);
    // Flying down and along +x into the slope from just above it.
    const float x = 2000.0f;
    const Vector3 direction = Vector3(1.0f, 0.0f, -0.2f).normalise();
    WeaponElement* w = fire(e, Vector3(x, 3000.0f, c.slope * x + 3.0f), direction, 0, 500.0f);
    ASSERT_NE(w, nullptr);
    const Vector3 before = particleOf(w)->velocity;
    step(w);
    const Vector3 after = particleOf(w)->velocity;
    ASSERT_TRUE(w->getDrawData()->groundContact || after.x != before.x) << "no bounce";
    if (c.slope > 1.0f) {
      EXPECT_LT(after.x, 0.0f);  // turned back from the wall
    }
    if (c.keepsZ) {
      EXPECT_NEAR(after.z, before.z, 1e-3f);
    } else {
      EXPECT_GT(std::fabs(after.z - before.z), 1.0f);
    }
    objects->releaseAllObjects();
    e->release();
  }
}

// A shot without a collision radius (a tossed hull) falling onto ground that rises under it:
// each step's look for the ground must reach as far as the step goes, or the crossing slips
// between two looks and the shot falls on through the landscape, never ending on the ground.
TEST_F(ParticleFlightTest, AFallingPointShotMeetsRisingGroundRatherThanPassingThrough) {
  setGround(6400.0f, 0.0f, -1.0f);  // ground z = 6400 - y: rising towards -y
  struct Case {
    float above;  // launched this far above the ground
    float speed;
  };
  const Case cases[] = {{28.0f, 61.0f}, {10.0f, 61.0f}, {50.0f, 90.0f}, {28.0f, 40.0f}, {5.0f, 120.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.above << " above at " << c.speed);
    Element_PROJECTILE* e = makeGrenade(false, true);
    auto* p = static_cast<weapons::ParticleController*>(e->controller);
    p->gravityForce = Vector3(0.0f, 0.0f, -30.0f);
    p->friction = 0.6f;
    p->coeffRestitution = 0.0f;
    e->expireEffect->expireOnGroundContact = true;
    e->CollisionRadius = 0.0f;
    const Vector3 from(2000.0f, 3000.0f, 3400.0f + c.above);
    WeaponElement* w = fire(e, from, Vector3(-0.16f, -1.0f, 0.06f).normalise(), 0, c.speed);
    ASSERT_NE(w, nullptr);
    ElementDrawData* d = w->getDrawData();
    float deepest = 0.0f;
    for (int i = 0; i < 60 && !d->expired; ++i) {
      step(w);
      deepest = std::min(deepest, d->position.z - (6400.0f - d->position.y));
    }
    EXPECT_TRUE(d->expired) << "never met the ground";
    EXPECT_GT(deepest, -1.0f) << "fell through the ground";
    objects->releaseAllObjects();
    e->release();
  }
}

TEST_F(ParticleFlightTest, SlowShotsStopAdvancingBelowTenAndSpinningBelowEighty) {
  struct Case {
    float speed;
    bool advances, spins;
  };
  const Case cases[] = {{5.0f, false, false}, {50.0f, true, false}, {79.0f, true, false}, {200.0f, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Element_PROJECTILE* e = makeGrenade(false, false);
    WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(0.0f, 1.0f, 0.0f), 0, c.speed);
    ASSERT_NE(w, nullptr);
    ElementDrawData* d = w->getDrawData();
    step(w);
    const float expected = c.advances ? c.speed * STEP_MS / 1000.0f : 0.0f;
    EXPECT_NEAR(d->position.y - 100.0f, expected, 1e-3f);
    EXPECT_EQ(d->randomSpin, c.spins);
    EXPECT_NEAR(d->speed, c.speed * STEP_MS / 1000.0f, 1e-3f);  // per step
    objects->releaseAllObjects();
    e->release();
  }
}

TEST_F(ElementFlightTest, ProjectilesExpireByTimeDistanceAndGround) {
  // Time: 1000 to 3000 ms, drawn per shot.
  Element_PROJECTILE* e = makeProjectile(10.0f);
  e->ExpireOnTimeMin = 1000;
  e->ExpireOnTimeMax = 3000;
  std::uint32_t low = 3000, high = 0;
  for (int i = 0; i < 60; ++i) {
    WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_NE(w, nullptr);
    low = std::min(low, w->getDrawData()->expiryTime);
    high = std::max(high, w->getDrawData()->expiryTime);
    EXPECT_GE(w->getDrawData()->expiryTime, 1000u);
    EXPECT_LT(w->getDrawData()->expiryTime, 3000u);
  }
  EXPECT_LT(low, 1400u);
  EXPECT_GT(high, 2600u);
  objects->releaseAllObjects();
  // One that lives 100 ms ends in the step past it, its contact point where it was.
  e->ExpireOnTimeMin = e->ExpireOnTimeMax = 100;
  WeaponElement* w = fire(e, Vector3(100.0f, 100.0f, 100.0f), Vector3(1.0f, 0.0f, 0.0f));
  ElementDrawData* d = w->getDrawData();
  for (int i = 0; i < 5; ++i) step(w);
  EXPECT_FALSE(d->expired);  // age 100
  step(w);
  EXPECT_TRUE(d->expired);
  EXPECT_EQ(d->expiryStartTime, 120u);
  EXPECT_FLOAT_EQ(d->contactPoint.x, d->position.x);
  EXPECT_TRUE(w->d_queuedForDeletion);
  objects->update();  // deleted at the deferred-delete point
  EXPECT_EQ(sample->getNumLive(), 0u);
  e->release();
}

TEST_F(ElementFlightTest, AShotLaunchedUndergroundStartsTwoAboveIt) {
  setGround(500.0f, 0.0f, 0.0f);
  Element_PROJECTILE* e = makeProjectile(10.0f);
  WeaponElement* under = fire(e, Vector3(300.0f, 300.0f, 450.0f), Vector3(1.0f, 0.0f, 0.0f));
  WeaponElement* over = fire(e, Vector3(300.0f, 300.0f, 650.0f), Vector3(1.0f, 0.0f, 0.0f));
  ASSERT_NE(under, nullptr);
  ASSERT_NE(over, nullptr);
  EXPECT_FLOAT_EQ(under->getDrawData()->position.z, 502.0f);
  EXPECT_FLOAT_EQ(over->getDrawData()->position.z, 650.0f);
  objects->releaseAllObjects();
  e->release();
}

}  // namespace
}  // namespace element_test::element_controller_test
