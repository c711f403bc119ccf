// The flight controller: its scenarios (cruise with banking, the wall, the ceiling, attack
// runs, a body below the ground) against flight_reference.py, a scipy model of the same
// rules, and the rules a caller relies on checked directly.
#include "MotionFixture.h"
#include "ai/FlightMotion.h"
#include "Fenwold/landscape/LandValidate.h"
#include "support/AssertCapture.h"
#include "support/NullTree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

namespace flight_motion_test {

using namespace motion_testing;

namespace {

constexpr float kSide = 6000.0f;  // flight area 500..5500, hard walls at 50 and 5950
constexpr float kGround = 100.0f;

class SizedTree : public testing_support::NullTree {
 public:
  SizedTree() { valid.mapLength = static_cast<std::uint32_t>(kSide); }
  CLandValidate* getLandValidate() override { return &valid; }
  CLandValidate valid;
};

CFlightDef testDefinition() {
  CFlightDef d;
  d.maxturnspeed = 30.0f;
  d.maxrollangle = 20.0f;
  return d;
}

struct Scenario {
  const char* name;
  Vector3 start;
  Vector3 forward;
  Vector3 steerDirection;
  bool toPoint;
  Vector3 target;
  float speed;  // current speed at the start
  CFlightDef def;
  int steps;
};

float degreesBetween(const Vector3& a, const Vector3& b) {
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, a.dot(b)))) * 57.29578f;
}

class FlightMotionTest : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    getProjData()->setTree(&tree);
    flatGround(static_cast<std::uint16_t>(kGround));
  }
  void TearDown() override {
    getProjData()->setTree(nullptr);
    MotionWorld::TearDown();
  }

  std::unique_ptr<CFlightMotion> flier(const Scenario& s) {
    auto m = std::make_unique<CFlightMotion>();
    m->setFlightDef(s.def);
    m->place(s.start, Vector3(), Vector3(1.0f, 1.0f, 1.0f));
    m->d_physical.forward = s.forward;
    m->d_physical.currentSpeed = s.speed;
    if (s.toPoint) {
      m->steerToPoint(s.steerDirection, 1.0f, s.target);
    } else {
      m->steer(s.steerDirection, 1.0f);
    }
    return m;
  }

  // Runs a scenario, writing its set-up and every step for the reference.
  void record(const Scenario& s) {
    const std::string file = scratch.path() + "/flight_" + s.name + ".txt";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    const CFlightDef& d = s.def;
    std::fprintf(f,
                 "{\"side\": %.9g, \"ground\": %.9g, \"start\": [%.9g, %.9g, %.9g], \"forward\": [%.9g, %.9g, %.9g],"
                 " \"steer\": [%.9g, %.9g, %.9g], \"toPoint\": %d, \"target\": [%.9g, %.9g, %.9g], \"speed\": %.9g,"
                 " \"time\": %u, \"stepMs\": %u, \"def\": [",
                 kSide, kGround, s.start.x, s.start.y, s.start.z, s.forward.x, s.forward.y, s.forward.z,
                 s.steerDirection.x, s.steerDirection.y, s.steerDirection.z, s.toPoint ? 1 : 0, s.target.x, s.target.y,
                 s.target.z, s.speed, getProjData()->getTime(), kStepMs);
    const float values[] = {d.cruiseheight, d.cruisedistance, d.approachdistance, d.leavedistance,
                            d.leaveheight, d.maxgroundavoidheight, d.mingroundavoidheight, d.minspeed,
                            d.maxspeed, d.acceleration, d.deceleration, d.maxturnspeed,
                            d.rotationfactor, d.fireangle, d.bankfactor, d.maxrollangle,
                            d.bankspeed, static_cast<float>(d.maxignoretime), static_cast<float>(d.minchasetime),
                            d.flightCeiling};
    for (std::size_t i = 0; i < std::size(values); ++i) std::fprintf(f, "%s%.9g", i ? ", " : "", values[i]);
    std::fprintf(f, "]}\n");
    auto m = flier(s);
    for (int i = 0; i < s.steps; ++i) {
      tick();
      m->update();
      const TPhysicalRecord& p = m->d_physical;
      std::fprintf(f, "%d %.9g %.9g %.9g", i, p.position.x, p.position.y, p.position.z);
      for (float e : p.orientation.M) std::fprintf(f, " %.9g", e);
      std::fprintf(f, " %.9g %.9g\n", p.currentSpeed, m->d_bankAngle);
    }
    std::fclose(f);
  }

  SizedTree tree;
};

Scenario cruise() {
  return {"cruise", {1000, 1000, 2000}, {1, 0, 0}, {1, 1, 0}, true, {5000, 5000, 800}, 60, testDefinition(), 80};
}
Scenario wall() {
  return {"wall", {5960, 3000, 2000}, {1, 0, 0}, {1, 0, 0}, false, {}, 60, testDefinition(), 30};
}
Scenario ceiling() {
  return {"ceiling", {3000, 3000, 6500}, {0, 1, 0}, {0, 1, 0}, false, {}, 60, testDefinition(), 40};
}
// A target 700 above the ground (passed underneath) and one 500 above (passed over).
Scenario attack(const char* name, float targetHeight) {
  CFlightDef d = testDefinition();
  d.maxturnspeed = 1.0e6f;  // no turn limit: the body takes its aim at once
  return {name, {2000, 2000, 1400}, {1, 0, 0}, {1, 0, 0}, true, {2300, 2000, kGround + targetHeight}, 60, d, 3};
}
Scenario lifted() {
  return {"lifted", {3000, 2000, 50}, {1, 0, 0}, {0, 1, 0}, false, {}, 60, testDefinition(), 20};
}

TEST_F(FlightMotionTest, ScenariosAgreeWithTheScipyModel) {
  if (!havePython()) GTEST_SKIP() << "python with numpy and scipy not found";
  for (const Scenario& s : {cruise(), wall(), ceiling(), attack("attack_high", 700.0f),
                            attack("attack_low", 500.0f), lifted()})
    record(s);
  EXPECT_EQ(reference("flight", scratch.path()), 0);
}

TEST_F(FlightMotionTest, DemandedSpeedZeroDoesNothing) {
  auto m = flier(cruise());
  m->stop();
  const TPhysicalRecord before = m->d_physical;
  for (int i = 0; i < 5; ++i) m->update();
  EXPECT_EQ(std::memcmp(&before, &m->d_physical, sizeof before), 0);
  EXPECT_EQ(m->d_spinAngle, 0.0f);
}

TEST_F(FlightMotionTest, BeyondTheWallTheBodyIsPutBackHeadingForTheCentre) {
  auto m = flier(wall());
  m->update();
  const float wallX = kSide * 11.0f / 12.0f + kSide / 12.0f * 0.9f;
  EXPECT_NEAR(m->d_physical.position.x, wallX + m->d_physical.forward.x * m->d_physical.currentSpeed, 1e-2f);
  Vector3 toCentre(3000.0f - 5960.0f, 0.0f, 0.0f);
  toCentre.normalise();
  EXPECT_NEAR(m->d_physical.heading.x, toCentre.x, 1e-5f);
  EXPECT_NEAR(m->d_physical.heading.y, toCentre.y, 1e-5f);
  EXPECT_FALSE(m->d_targetMode);
}

TEST_F(FlightMotionTest, AttackRunsPassHighTargetsBelowAndLowOnesAbove) {
  const struct {
    float targetHeight;
    float aimZ;
  } cases[] = {{700.0f, kGround + 700.0f - 300.0f}, {500.0f, kGround + 500.0f + 300.0f}};
  for (const auto& c : cases) {
    auto m = flier(attack("case", c.targetHeight));
    tick();
    m->update();
    EXPECT_TRUE(m->d_attackRun) << c.targetHeight;
    // A run's length ahead along the track, at the aim height: the forward points there.
    Vector3 aim(2000.0f + 3000.0f - 2000.0f, 0.0f, c.aimZ - 1400.0f);
    aim.normalise();
    EXPECT_NEAR(m->d_physical.forward.z, aim.z, 1e-3f) << c.targetHeight;
  }
}

TEST_F(FlightMotionTest, ABodyBelowTheGroundIsLiftedAndSlows) {
  auto m = flier(lifted());
  tick();
  m->update();
  EXPECT_TRUE(m->d_physical.groundContact);
  EXPECT_NEAR(m->d_physical.position.z, kGround + 10.0f + m->d_physical.forward.z * 59.0f, 1e-3f);
  EXPECT_EQ(m->d_physical.currentSpeed, 59.0f);  // the goal lies behind (k = -1): slowing
  // It takes the goal at once: along the ground towards the heading.
  EXPECT_NEAR(m->d_physical.forward.y, 1.0f, 1e-3f);
  tick();
  m->update();
  EXPECT_FALSE(m->d_physical.groundContact);
}

TEST_F(FlightMotionTest, TurnsAtMostOneDegreeAStepAtThirtyDegreesASecond) {
  Scenario s = cruise();
  s.steerDirection = Vector3(-1.0f, 0.2f, 0.0f);  // nearly behind
  s.toPoint = false;
  auto m = flier(s);
  float turnedTotal = 0.0f;
  for (int i = 0; i < 60; ++i) {
    const Vector3 before = m->d_physical.forward;
    tick();
    m->update();
    const float step = degreesBetween(before, m->d_physical.forward);
    EXPECT_LE(step, 1.0f + 1e-3f) << i;
    turnedTotal += step;
  }
  EXPECT_GT(turnedTotal, 50.0f);  // and it does turn
}

TEST_F(FlightMotionTest, NoBankingWithoutARollLimitOrATurnLimit) {
  for (float turnSpeed : {30.0f, 0.0f}) {
    Scenario s = cruise();
    s.def.maxrollangle = turnSpeed == 0.0f ? 20.0f : 0.0f;
    s.def.maxturnspeed = turnSpeed;
    auto m = flier(s);
    for (int i = 0; i < 30; ++i) {
      tick();
      m->update();
      EXPECT_EQ(m->d_bankAngle, 0.0f) << turnSpeed;
      for (float e : m->d_physical.orientation.M) ASSERT_TRUE(std::isfinite(e)) << turnSpeed;
    }
  }
}

TEST_F(FlightMotionTest, TheDefinitionTakesItsAnglesInDegrees) {
  CFlightMotion m;
  EXPECT_EQ(m.d_areaMin, 500.0f);
  EXPECT_EQ(m.d_areaMax, 5500.0f);
  EXPECT_EQ(m.d_wallMargin, 450.0f);
  EXPECT_EQ(m.d_centreX, 3000.0f);
  EXPECT_EQ(m.d_pFlightDef->maxturnspeed, 0.3f);  // the controller's own defaults
  CFlightDef d;
  d.maxrollangle = 90.0f;
  d.bankspeed = 30.0f;
  m.setFlightDef(d);
  EXPECT_NEAR(m.d_pFlightDef->maxrollangle, 1.5707964f, 1e-6f);
  EXPECT_NEAR(m.d_pFlightDef->bankspeed, 0.5235988f / 30.0f, 1e-7f);
  EXPECT_EQ(m.d_pFlightDef->approachDistanceSq, 1000.0f * 1000.0f);
  testing_support::AssertCapture asserts;
  EXPECT_FALSE(m.setMove(MOVE_FORWARD, 1.0f));
  EXPECT_EQ(asserts.count(), 1u);
}

// A hillside across the track: flat ground, then from x = 2000 a climb of 120 a cell (50
// degrees) up to 4000.
void hillsideAhead() {
  auto map = std::make_unique<CAIMap>(64);
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x)
      map->setCell(x, y, static_cast<std::uint16_t>(x < 20 ? kGround : std::min(kGround + (x - 19) * 120.0f, 4000.0f)));
  getWorldMgr()->setAIMap(std::move(map));
}

// The wanted heading need not be where the body flies: turning back, or past a target it
// has just passed (the aim then lies ahead at the target's height plus 300). The body reads
// the ground where it is going and climbs the hillside in its way instead of meeting it.
TEST_F(FlightMotionTest, AHillsideAheadIsClimbedWhateverTheHeading) {
  hillsideAhead();
  CFlightDef glider;  // a unit definition's defaults with the sample glider's speeds
  glider.maxturnspeed = 75.0f;
  glider.minspeed = 25.0f;
  glider.maxspeed = 45.0f;
  glider.acceleration = glider.deceleration = 2.0f;
  const struct {
    const char* name;
    Vector3 steer;
    bool toPoint;
    bool attackRun;
  } cases[] = {
      {"turning back", Vector3(-1.0f, 0.2f, 0.0f), false, false},
      {"past a target", Vector3(-1.0f, 0.0f, -0.3f), true, true},
  };
  for (const auto& c : cases) {
    Scenario s{c.name, {1400, 3000, kGround + 600}, {1, 0, 0}, c.steer, c.toPoint, {1200, 3000, kGround}, 45, glider,
               150};
    auto m = flier(s);
    m->d_attackRun = c.attackRun;
    float lowest = 1e9f;
    for (int i = 0; i < s.steps; ++i) {
      tick();
      m->update();
      ASSERT_FALSE(m->d_physical.groundContact) << c.name << " step " << i;
      const Vector3& p = m->d_physical.position;
      lowest = std::min(lowest, p.z - getWorldMgr()->getAIMap()->getGroundHeight(p.x, p.y, nullptr));
    }
    EXPECT_GT(lowest, glider.mingroundavoidheight * 0.5f) << c.name;
  }
}

}  // namespace

}  // namespace flight_motion_test
