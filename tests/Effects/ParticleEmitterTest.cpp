// Emitters: the shapes births fall in, sizes of no extent, the dynamic shape's override and
// the point emitter's speeds. Step-by-step values are checked against the reference elsewhere.
#include "ParticleFixture.h"

#include <chrono>
#include <cmath>

namespace particle_emitter_test {

using testing_support::AssertCapture;

class ParticleEmitterTest : public ParticleTest {
 protected:
  // 200 dummy particles born at once by the emitter block, at the origin with orientation M.
  Particles* emitAll(const std::string& emitter, const Matrix3x3& M = Matrix3x3(), void* extra = nullptr) {
    manager.reset();
    openDefinitions(system("sys", "", block("dummyparticles", "    count 200\n"), block("gravitycontroller"), emitter));
    EXPECT_TRUE(manager->PrecacheEffect("sys"));
    const Vector3 at(0, 0, 0);
    auto* ps = static_cast<ParticleSystem*>(manager->CreateEffect("sys", &at, &M, extra, nullptr, 0));
    EXPECT_NE(ps, nullptr);
    EXPECT_TRUE(ps->Update());
    return ps->GetParticles();
  }
};

TEST_F(ParticleEmitterTest, EllipticalShapesKeepBirthsInsideAndSizesOfNoExtentEndAtOnce) {
  struct Case {
    const char* name;
    std::string emitter;
    float hx, hy, hz;  // half-axes the births must lie within (0: exactly on 0)
  };
  const Case cases[] = {
      {"dynamic 10 by 4", block("dynamicshapeemitter", "    x_size 10\n    y_size 4\n    eliptical 1\n"), 5, 2, 0},
      {"shape 10 by 4", block("shapeemitter", "    x_size 10\n    y_size 4\n    eliptical 1\n"), 5, 2, 0},
      {"volume 10 by 4 by 6", block("volumeemitter", "    x_size 10\n    y_size 4\n    z_size 6\n    eliptical 1\n"), 5,
       2, 3},
      // A size of 0 has no extent: that axis is left out of the test instead of 0/0 for ever.
      {"dynamic, zero x", block("dynamicshapeemitter", "    x_size 0\n    y_size 4\n    eliptical 1\n"), 0, 2, 0},
      {"volume, zero z", block("volumeemitter", "    x_size 10\n    y_size 4\n    z_size 0\n    eliptical 1\n"), 5, 2, 0},
      {"volume, all zero", block("volumeemitter", "    x_size 0\n    y_size 0\n    z_size 0\n    eliptical 1\n"), 0, 0,
       0},
      {"dynamic, all zero", block("dynamicshapeemitter", "    x_size 0\n    y_size 0\n    eliptical 1\n"), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    DynamicShapeOverride none;
    ParticleSystemExtra extra{nullptr, nullptr, &none};
    Particles* p = emitAll(c.emitter, Matrix3x3(), &extra);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    for (std::int32_t i = 0; i < p->GetCount(); ++i) {
      ASSERT_EQ(p->GetState(i), ParticleState::ALIVE);
      const Vector3 q = p->positions[i];
      float sum = 0.0f;
      for (auto [l, h] : {std::pair{q.x, c.hx}, std::pair{q.y, c.hy}, std::pair{q.z, c.hz}}) {
        if (h == 0.0f) {
          ASSERT_EQ(l, 0.0f) << i;
        } else {
          sum += (l / h) * (l / h);
        }
      }
      ASSERT_LE(sum, 1.0f + 1e-5f) << i;
    }
  }
}

TEST_F(ParticleEmitterTest, DynamicShapeTakesItsOwnersOverrides) {
  DynamicShapeOverride override;
  override.flags = DynamicShapeOverride::X_SIZE | DynamicShapeOverride::VELOCITY;
  override.x_size = 100.0f;
  override.y_size = 1000.0f;  // not flagged: the data's 2 stays
  override.velocity = Vector3(0, 0, 7);
  ParticleSystemExtra extra{nullptr, nullptr, &override};
  Particles* p = emitAll(block("dynamicshapeemitter", "    x_size 1\n    y_size 2\n    initial_velocity 1, 1, 1\n"),
                         Matrix3x3(), &extra);
  float widest = 0.0f;
  for (std::int32_t i = 0; i < p->GetCount(); ++i) {
    widest = std::max(widest, std::fabs(p->positions[i].x));
    EXPECT_LE(std::fabs(p->positions[i].y), 1.0f);
    EXPECT_EQ(p->velocities[i], Vector3(0, 0, 7));
  }
  EXPECT_GT(widest, 10.0f);

  // Without the record: reported, and the data's own values.
  AssertCapture capture;
  p = emitAll(block("dynamicshapeemitter", "    x_size 1\n    y_size 2\n    initial_velocity 1, 1, 1\n"));
  EXPECT_TRUE(capture.sawMessage("No Extra Effect Data was passed in to a dynamic shape emitter!!"));
  EXPECT_EQ(p->velocities[0], Vector3(1, 1, 1));
  EXPECT_LE(std::fabs(p->positions[0].x), 0.5f);
}

TEST_F(ParticleEmitterTest, PointEmitterSpeedsIgnoreTheSystemsOrientation) {
  Matrix3x3 turn;
  turn.setRotationX(1.0f);
  Particles* p = emitAll(block("pointemitter", "    power 6\n    variation 0\n    offset 0, 0, 3\n"), turn);
  bool upward = false, downward = false;
  for (std::int32_t i = 0; i < p->GetCount(); ++i) {
    EXPECT_NEAR(p->velocities[i].length(), 6.0f, 1e-4f);
    upward |= p->velocities[i].z > 3.0f;
    downward |= p->velocities[i].z < -3.0f;
    // The offset is turned with the system.
    EXPECT_NEAR(p->positions[i].y, 3.0f * turn.M[7], 1e-5f);
  }
  EXPECT_TRUE(upward && downward);
}

TEST_F(ParticleEmitterTest, FountainSpreadsBirthsAlongTheWayTheSystemMoved) {
  manager.reset();
  openDefinitions(system("sys", "", block("dummyparticles", "    count 40\n"), block("gravitycontroller"),
                         block("fountainemitter", "    stagger_frames 2\n    power 0\n    variation 0\n    spread 0\n")));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys", Vector3(0, 0, 500));
  ASSERT_TRUE(ps->Update());  // 20 born where it stands
  const Vector3 b(100, 0, 500);
  ps->SetPosition(&b);
  ASSERT_TRUE(ps->Update());  // 20 more on the way from (0, 0, 500) to b
  Particles* p = ps->GetParticles();
  float low = 1e9f, high = -1e9f;
  for (std::int32_t i = 20; i < 40; ++i) {
    // Gravity has not acted on them yet: on the segment.
    EXPECT_NEAR(p->positions[i].y, 0.0f, 1e-4f);
    EXPECT_NEAR(p->positions[i].z, 500.0f, 1e-3f);
    low = std::min(low, p->positions[i].x);
    high = std::max(high, p->positions[i].x);
  }
  EXPECT_GE(low, 0.0f);
  EXPECT_LE(high, 100.0f);
  EXPECT_GT(high - low, 50.0f);
  Vector3 last;
  ps->GetEmitter()->GetLastPosition(&last);
  EXPECT_EQ(last, b);
}

TEST_F(ParticleEmitterTest, FollowEmitterBirthsOnlyWithPoints) {
  manager.reset();
  openDefinitions(system("sys", "", block("dummyparticles", "    count 30\n"), block("gravitycontrollernocollision"),
                         block("followemitter", "    stagger_frames 3\n")));
  ASSERT_TRUE(manager->PrecacheEffect("sys"));
  ParticleSystem* ps = createSystem("sys");
  ASSERT_TRUE(ps->Update());
  EXPECT_EQ(ps->GetParticles()->GetState(0), ParticleState::FREE);
  EXPECT_EQ(ps->GetEmitter()->GetEmitted(), 10.0f);
  // Three points, each moved since the last emission: births along the three segments.
  Vector3 points[3] = {Vector3(0, 0, 0), Vector3(0, 100, 0), Vector3(0, 200, 0)};
  ps->SetFollowPoints(3, points);
  ASSERT_TRUE(ps->Update());  // takes the points as they are
  for (Vector3& q : points) q.x += 50.0f;
  ASSERT_TRUE(ps->Update());
  Particles* p = ps->GetParticles();
  int onSegment[3] = {0, 0, 0};
  for (std::int32_t i = 0; i < 30; ++i) {
    if (p->GetState(i) != ParticleState::ALIVE) continue;
    const Vector3 q = p->previousPositions[i];
    const int k = static_cast<int>(std::lround(q.y / 100.0f));
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 2);
    EXPECT_NEAR(q.y, 100.0f * k, 1e-3f);
    EXPECT_GE(q.x, 0.0f);
    EXPECT_LE(q.x, 50.0f);
    ++onSegment[k];
  }
  EXPECT_GT(onSegment[0] + onSegment[1] + onSegment[2], 10);
}

}  // namespace particle_emitter_test
