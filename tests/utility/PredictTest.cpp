// Aim prediction checked by flying the projectile: a simulated shot with the
// predicted launch velocity must meet the moving target at the predicted time.
#include "utility/predict.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace predict_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Double precision keeps the simulation's own rounding well below that of the float results it
// judges.
struct Vec {
  double x, y, z;
};

Vec toVec(const Vector3& v) { return {v.x, v.y, v.z}; }

double distance(const Vec& a, const Vec& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)); }

// The first factor is widened, so each product and the sum are computed in double.
double length(const Vector3& v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }

// Flies the projectile and the target in small steps up to the given time and
// returns how far apart they end. Gravity pulls the projectile along z.
double missAfterFlight(const Vector3& from, const Vector3& launch, const Vector3& to, const Vector3& targetVelocity,
                       double gravity, double flightTime) {
  const int steps = 2000;
  const double dt = flightTime / steps;
  Vec shot = toVec(from), velocity = toVec(launch), target = toVec(to);
  const Vec drift = toVec(targetVelocity);
  for (int i = 0; i < steps; ++i) {
    // Constant acceleration over the step: exact for this motion.
    shot = {shot.x + velocity.x * dt, shot.y + velocity.y * dt, shot.z + velocity.z * dt + 0.5 * gravity * dt * dt};
    // Comes after the position update, which needs the speed at the start of the step. The other
    // order would add gravity * dt * dt per step: for 2 s at -9.81 that is 9.81 * 4 / 2000, about
    // 0.02 in total, more than some tests below tolerate.
    velocity.z += gravity * dt;
    target = {target.x + drift.x * dt, target.y + drift.y * dt, target.z + drift.z * dt};
  }
  // Only the positions at the end count: a shot that crosses the target's path at another moment
  // is a miss.
  return distance(shot, target);
}

// A fixed seed repeats the same sequence on every run of a build, so the scene index printed with
// a failure is enough to find it again.
class RandomScene {
 public:
  explicit RandomScene(unsigned seed) : engine_(seed) {}
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  // Each coordinate is drawn on its own, so points fill a cube, not a ball: with an extent of 20
  // the length can reach 20 * sqrt(3), about 34.6.
  Vector3 point(float extent) { return Vector3(uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)); }

 private:
  std::mt19937 engine_;
};

// ---- straight flight ---------------------------------------------------------

TEST(PredictLaunchVelocity, TargetAtRest) {
  Vector3 launch;
  float time = 0;
  // With the target at rest the condition is 25 t^2 = 100, so t is 2 or -2, and the launch
  // velocity is 10 / 2 = 5 along x.
  ASSERT_TRUE(predictLaunchVelocity(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 0, 0), 5.0f, &launch, &time));
  EXPECT_FLOAT_EQ(time, 2.0f);  // the root -2 lies in the past
  EXPECT_FLOAT_EQ(launch.x, 5.0f);
  EXPECT_FLOAT_EQ(launch.y, 0.0f);
  EXPECT_FLOAT_EQ(launch.z, 0.0f);
}

TEST(PredictLaunchVelocity, NoInterceptLeavesTheOutputsAlone) {
  struct Case {
    const char* name;
    Vector3 targetVelocity;
    float speed;
  };
  // With D = (10, 0, 0), the first case gives 39 t^2 + 160 t + 100 = 0, whose roots, about -0.77
  // and -3.33, are both past. The second loses its square term and leaves 100 t + 100 = 0, so t =
  // -1. The third leaves 100 = 0, which no time satisfies.
  const Case cases[] = {
      {"target flees faster than the shot", Vector3(8, 0, 0), 5.0f},
      {"target flees exactly as fast", Vector3(5, 0, 0), 5.0f},
      {"as fast, across the line of fire", Vector3(0, 5, 0), 5.0f},
  };
  for (const Case& c : cases) {
    // Values no solution here would produce, so a write on the failing path shows up.
    Vector3 launch(7, 7, 7);
    float time = -1;
    EXPECT_FALSE(predictLaunchVelocity(Vector3(0, 0, 0), Vector3(10, 0, 0), c.targetVelocity, c.speed, &launch, &time))
        << c.name;
    EXPECT_EQ(launch.x, 7.0f) << c.name;
    EXPECT_EQ(time, -1.0f) << c.name;
  }
}

TEST(PredictLaunchVelocity, TargetAsFastAsTheShotComingCloser) {
  // The quadratic loses its square term; the straight-line answer still exists.
  Vector3 launch;
  float time = 0;
  ASSERT_TRUE(predictLaunchVelocity(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(-3, 4, 0),
                                    5.0f, &launch, &time));
  // |D|^2 + 2 (D.v) t = 0 with D = (10, 0, 0), v = (-3, 4, 0): t = 100 / 60.
  EXPECT_NEAR(time, 100.0 / 60.0, 1e-5);
  // The launch velocity is D / t + v: 10 / (5/3) - 3 = 3 along x and 4 along y, which has length
  // 5.
  EXPECT_NEAR(length(launch), 5.0, 1e-4);
  EXPECT_LT(missAfterFlight(Vector3(0, 0, 0), launch, Vector3(10, 0, 0), Vector3(-3, 4, 0), 0, time), 1e-3);
}

TEST(PredictLaunchVelocity, SimulatedShotsHitMovingTargets) {
  RandomScene scene(31);
  for (int i = 0; i < 500; ++i) {
    const Vector3 from = scene.point(100), to = scene.point(100), targetVelocity = scene.point(20);
    // A shot at least 1 faster than the target makes the square term negative while D.D is
    // positive, so there is exactly one future root. That is why every scene below must succeed.
    const float speed = static_cast<float>(length(targetVelocity)) + scene.uniform(1, 60);
    Vector3 launch;
    float time = 0;
    ASSERT_TRUE(predictLaunchVelocity(from, to, targetVelocity, speed, &launch, &time)) << i;
    EXPECT_GT(time, 0.0f);
    EXPECT_NEAR(length(launch), speed, speed * 1e-4) << i;
    EXPECT_LT(missAfterFlight(from, launch, to, targetVelocity, 0, time), 1e-2) << i;
  }
}

TEST(PredictLaunchVelocity, TakesTheEarlierOfTwoInterceptsOfASlowerShot) {
  // A target crossing in front of a slow shot can be met twice; the first meeting counts.
  const Vector3 from(0, 0, 0), to(-30, 20, 0), targetVelocity(10, 0, 0);
  Vector3 launch;
  float time = 0;
  ASSERT_TRUE(predictLaunchVelocity(from, to, targetVelocity, 8.0f, &launch, &time));
  // (v.v - s^2) t^2 + 2 D.v t + D.D = 36 t^2 - 600 t + 1300: roots 2.77... and 13.88...
  EXPECT_NEAR(time, (600 - std::sqrt(600.0 * 600 - 4 * 36 * 1300)) / 72, 1e-4);
  EXPECT_LT(missAfterFlight(from, launch, to, targetVelocity, 0, time), 1e-3);
}

TEST(PredictLaunchVelocity, MissingOutputsAreReportedNotWritten) {
  // The failed assertions write to quarnel.log, which this keeps in a scratch folder.
  ScratchDir dir;
  AssertCapture capture;
  float time = 0;
  Vector3 launch;
  EXPECT_FALSE(predictLaunchVelocity(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(), 5.0f, nullptr, &time));
  // The expected text is the asserted expression itself, so renaming the parameter means changing
  // this string too.
  EXPECT_TRUE(capture.sawExpression("pLaunchVelocity"));
  EXPECT_FALSE(predictLaunchVelocity(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(), 5.0f, &launch, nullptr));
  EXPECT_TRUE(capture.sawExpression("pTimeToImpact"));
}

// ---- ballistic flight ----------------------------------------------------------

TEST(PredictBallisticSolutions, EverySolutionHitsAndHasTheShotSpeed) {
  RandomScene scene(32);
  int withSolutions = 0, withFour = 0;
  for (int i = 0; i < 500; ++i) {
    const Vector3 from = scene.point(100), to = scene.point(100), targetVelocity = scene.point(10);
    const float speed = scene.uniform(20, 120);
    const float gravity = -scene.uniform(5, 20);
    // Starting at -1 shows whether the call stores a count even when it finds nothing.
    int count = -1, quickest = -1, slowest = -1;
    Vector3 velocities[4];
    float times[4];
    const bool found = predictBallisticSolutions(from, to, targetVelocity, speed, gravity, &count, velocities, times,
                                                 &quickest, &slowest);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 4);
    EXPECT_EQ(found, count > 0);
    // Speeds from 20 up can be too slow for the distance, so a scene without a solution is
    // legitimate.
    if (!found) continue;
    ++withSolutions;
    withFour += count == 4;
    for (int k = 0; k < count; ++k) {
      EXPECT_GT(times[k], 0.0f);
      EXPECT_NEAR(length(velocities[k]), speed, speed * 2e-3) << i << "/" << k;
      // The allowed miss grows with the length of the flight: 100 for 5 s is a path of 500 and
      // allows 1.0. Very short flights are treated as length 1, so the tolerance never shrinks to
      // nothing.
      const double scale = std::max(1.0, speed * double(times[k]));
      EXPECT_LT(missAfterFlight(from, velocities[k], to, targetVelocity, gravity, times[k]), 2e-3 * scale)
          << i << "/" << k;
    }
    // Compares times, not indices, so either index passes if two solutions tie.
    EXPECT_EQ(times[quickest], *std::min_element(times, times + count));
    EXPECT_EQ(times[slowest], *std::max_element(times, times + count));
  }
  // Guards the test itself: if nearly every scene were skipped above, the checks in the loop would
  // prove little.
  EXPECT_GT(withSolutions, 250);
}

TEST(PredictBallisticSolutions, LobAndDirectShotAtAStandingTarget) {
  // A fast shot at a target on level ground has a flat and a high solution.
  int count = 0, quickest = -1, slowest = -1;
  Vector3 velocities[4];
  float times[4];
  // The range at 45 degrees is 50 * 50 / 9.81, about 255, so 100 is well within reach. The launch
  // angles are about 11.5 and 78.5 degrees, with flights of about 2 s and 10 s.
  ASSERT_TRUE(predictBallisticSolutions(Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(0, 0, 0), 50.0f, -9.81f, &count,
                                        velocities, times, &quickest, &slowest));
  // For a standing target the equation holds only even powers of t, so each solution has a
  // negative twin, and those two must be left out.
  ASSERT_EQ(count, 2);
  EXPECT_NE(quickest, slowest);
  EXPECT_LT(velocities[quickest].z, velocities[slowest].z);  // the quick shot is the flat one
  for (int k = 0; k < 2; ++k) {
    EXPECT_LT(missAfterFlight(Vector3(0, 0, 0), velocities[k], Vector3(100, 0, 0), Vector3(0, 0, 0), -9.81, times[k]), 1e-2);
  }
}

TEST(PredictBallisticSolutions, OutOfRangeFindsNothing) {
  int count = -1, quickest = 7, slowest = 7;
  Vector3 velocities[4];
  float times[4];
  // Maximum range of a 10 m/s shot under 9.81 m/s^2 is about 10 m.
  EXPECT_FALSE(predictBallisticSolutions(Vector3(0, 0, 0), Vector3(50, 0, 0), Vector3(0, 0, 0), 10.0f, -9.81f, &count,
                                         velocities, times, &quickest, &slowest));
  // The count is stored on failure as well, replacing the -1.
  EXPECT_EQ(count, 0);
}

TEST(PredictBallisticSolutions, NoGravityAssertsAndStillAimsStraight) {
  ScratchDir dir;
  AssertCapture capture;
  int count = -1, quickest = -1, slowest = -1;
  Vector3 velocities[4];
  float times[4];
  // Without gravity this is the straight shot again: 10 / 5 = 2 s, and the root at -2 is not
  // reported, which leaves one solution.
  ASSERT_TRUE(predictBallisticSolutions(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 0, 0), 5.0f, 0.0f, &count,
                                        velocities, times, &quickest, &slowest));
  EXPECT_TRUE(capture.sawExpression("(gravity > EPSILON) || (gravity < -EPSILON)"));
  ASSERT_EQ(count, 1);
  EXPECT_FLOAT_EQ(times[0], 2.0f);
  EXPECT_FLOAT_EQ(velocities[0].x, 5.0f);
}

TEST(PredictBallisticSolutions, MissingOutputsAreReportedNotWritten) {
  ScratchDir dir;
  AssertCapture capture;
  int count = -1, quickest = -1, slowest = -1;
  Vector3 velocities[4];
  float times[4];
  EXPECT_FALSE(predictBallisticSolutions(Vector3(), Vector3(10, 0, 0), Vector3(), 50.0f, -9.81f, &count, nullptr, times,
                                         &quickest, &slowest));
  EXPECT_TRUE(capture.sawExpression("pSolutionVelocity"));
  // The count is cleared even though another output is missing, so a caller that ignores the
  // result loops over nothing.
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(predictBallisticSolutions(Vector3(), Vector3(10, 0, 0), Vector3(), 50.0f, -9.81f, nullptr, velocities,
                                         times, &quickest, &slowest));
  EXPECT_TRUE(capture.sawExpression("pNumSolutions"));
}

}  // namespace

}  // namespace predict_test
