// The vehicle physics: speed and steering demands, skid, the two ground fits, the lean and
// bad positions; whole runs on analytic terrains against an independent numpy simulation.
#include "Physics/VehiclePhysics.h"

#include "Fenwold/landscape/LandTileLength.h"
#include "GameObjects/InertGameObject.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using testing_support::AssertCapture;

namespace {

constexpr float HALF_PI = 1.5707964f;

TVehicleDefinition plainDefinition() {
  TVehicleDefinition d;
  d.topspeed = 20.0f;
  d.maxacceleration = 2.0f;
  d.maxdeceleration = 3.0f;
  d.hoverheight = 10.0f;
  d.skidfactor = 0.0f;
  d.maxangularvelocity = 0.05f;
  d.maxangularacceleration = 0.01f;
  d.corners[0] = Vector3(50.0f, 30.0f, 0.0f);
  d.corners[1] = Vector3(50.0f, -30.0f, 0.0f);
  d.corners[2] = Vector3(-50.0f, -30.0f, 0.0f);
  d.corners[3] = Vector3(-50.0f, 30.0f, 0.0f);
  return d;
}

class VehiclePhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetTileLength();
    resetWorldMgr();
  }
  void TearDown() override { resetWorldMgr(); }

  // A W x W map of one height, with optional raised cells.
  CAIMap* flatMap(std::uint16_t height, std::uint32_t width = 32) {
    auto map = std::make_unique<CAIMap>(width);
    for (std::uint32_t y = 0; y < width; ++y)
      for (std::uint32_t x = 0; x < width; ++x) map->setCell(x, y, height);
    CAIMap* raw = map.get();
    getWorldMgr()->setAIMap(std::move(map));
    return raw;
  }

  // A vehicle standing level at its hover height over flat ground.
  CVehiclePhysics standing(const TVehicleDefinition& d, const Vector3& at) {
    CVehiclePhysics v;
    v.setDefinition(d);
    v.setPosition(at);
    return v;
  }
};

TEST_F(VehiclePhysicsTest, SpeedFollowsItsDemandWithinAccelerationAndBraking) {
  flatMap(0);
  struct Case {
    float start, target;
    std::vector<float> speeds;
  };
  const Case cases[] = {
      {0.0f, 10.0f, {2, 4, 6, 8, 10, 10}},
      {10.0f, 0.0f, {7, 4, 1, 0, 0}},
      {0.0f, -30.0f, {-3, -6, -9, -12, -15, -18, -20, -20}},  // backwards, held at the top speed
  };
  for (const Case& c : cases) {
    CVehiclePhysics v = standing(plainDefinition(), Vector3(1000.0f, 1000.0f, 10.0f));
    // Reach the start speed first (within one step's limits, or in several).
    while (v.getSpeed() != c.start) {
      v.setTargetSpeed(c.start);
      v.updateSmooth();
    }
    for (std::size_t i = 0; i < c.speeds.size(); ++i) {
      v.setTargetSpeed(c.target);
      v.updateSmooth();
      EXPECT_FLOAT_EQ(v.getSpeed(), c.speeds[i]) << c.start << " -> " << c.target << " step " << i;
    }
  }
}

TEST_F(VehiclePhysicsTest, SteeringAQuarterTurnLeftAcceleratesHoldsAndBrakesToArrive) {
  flatMap(0);
  CVehiclePhysics v = standing(plainDefinition(), Vector3(1600.0f, 1600.0f, 10.0f));
  std::vector<float> rates;
  for (int i = 0; i < 80; ++i) {
    v.setTargetSpeed(0.0f);
    v.steerTowards(0.0f, 1.0f, 0.0f);
    v.updateSmooth();
    rates.push_back(v.getTurnRate());
  }
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(rates[i], 0.01f * (i + 1), 1e-6f) << i;
  EXPECT_NEAR(rates[5], 0.05f, 1e-6f);
  for (float r : rates) EXPECT_LE(r, 0.05f + 1e-6f);
  // It arrives facing +y with (nearly) no turn left, and stays.
  const Vector3 forward = v.getOrientation().getRow(0);
  EXPECT_NEAR(forward.x, 0.0f, 0.01f);
  EXPECT_NEAR(forward.y, 1.0f, 0.001f);
  EXPECT_NEAR(v.getTurnRate(), 0.0f, 0.002f);
  // A turn to the right mirrors it.
  CVehiclePhysics right = standing(plainDefinition(), Vector3(1600.0f, 1600.0f, 10.0f));
  right.steerTowards(0.0f, -1.0f, 0.0f);
  EXPECT_FLOAT_EQ(right.getTurnDemand(), -0.01f);
}

TEST_F(VehiclePhysicsTest, NoTurnIsAskedStraightAheadOrWithoutAngularAcceleration) {
  CVehiclePhysics v = standing(plainDefinition(), Vector3(100.0f, 100.0f, 0.0f));
  v.steerTowards(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(v.getTurnDemand(), 0.0f);

  TVehicleDefinition stiff = plainDefinition();
  stiff.maxangularacceleration = 0.0f;
  CVehiclePhysics s = standing(stiff, Vector3(100.0f, 100.0f, 0.0f));
  AssertCapture asserts;
  for (int i = 0; i < 3; ++i) {
    s.steerTowards(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(s.getTurnDemand(), 0.0f);
    EXPECT_TRUE(std::isfinite(s.getTurnDemand()));
  }
  EXPECT_EQ(asserts.count(), 1u);
}

TEST_F(VehiclePhysicsTest, SkidFactorKeepsThatShareOfTheSidewaysVelocity) {
  flatMap(0);
  for (float skid : {0.0f, 0.5f, 1.0f}) {
    TVehicleDefinition d = plainDefinition();
    d.skidfactor = skid;
    CVehiclePhysics v = standing(d, Vector3(1000.0f, 1000.0f, 10.0f));
    v.setVelocity(Vector3(0.0f, 8.0f, 0.0f));
    v.setTargetSpeed(0.0f);
    v.updateSmooth();
    EXPECT_NEAR(v.getVelocity().y, 8.0f * skid, 1e-5f) << skid;
    EXPECT_NEAR(v.getPosition().y, 1000.0f + 8.0f * skid, 1e-3f) << skid;
  }
  // At top speed the slide takes its share of the top speed: the vehicle covers no more
  // ground in a step than the top speed, its slide and drive kept in proportion.
  TVehicleDefinition d = plainDefinition();
  d.skidfactor = 0.8f;
  CVehiclePhysics v = standing(d, Vector3(1000.0f, 1000.0f, 10.0f));
  for (int i = 0; i < 12; ++i) {
    v.setTargetSpeed(d.topspeed);
    v.updateSmooth();
  }
  ASSERT_NEAR(v.getSpeed(), d.topspeed, 1e-5f);
  v.setVelocity(Vector3(d.topspeed, 15.0f, 0.0f));
  const Vector3 before = v.getPosition();
  v.setTargetSpeed(d.topspeed);
  v.updateSmooth();
  const Vector3 moved = v.getPosition() - before;
  EXPECT_NEAR(std::hypot(moved.x, moved.y), d.topspeed, 1e-3f);
  EXPECT_NEAR(moved.y / moved.x, 15.0f * 0.8f / d.topspeed, 1e-4f);
}

TEST_F(VehiclePhysicsTest, CornersRiseAtOnceOverHigherGroundAndSinkFivePercentOverLower) {
  // Tiles 20 long, so that corner 0 (front left of a vehicle at 1000, 1000) stands on a raised
  // tile of its own, level at 160, and the other three on level ground at 100.
  setTileLength(20);
  CAIMap* map = flatMap(100, 128);
  for (std::uint32_t y : {51u, 52u})
    for (std::uint32_t x : {52u, 53u}) map->setCell(x, y, 160);
  const float hover = 10.0f;
  struct Case {
    const char* what;
    float startZ;
    float expectedMean;
  };
  const Case cases[] = {
      // Three corners 40 above hover sink 5 % of it (to 38); the raised one, 20 too low, rises to 170.
      {"one corner over a rise", 150.0f, (3.0f * (100.0f + hover + 38.0f) + 170.0f) / 4.0f},
      // All four below their hover heights: each rises to it at once.
      {"all low", 90.0f, (3.0f * 110.0f + 170.0f) / 4.0f},
  };
  for (const Case& c : cases) {
    CVehiclePhysics v = standing(plainDefinition(), Vector3(1000.0f, 1000.0f, c.startZ));
    v.fitToGroundSmooth();
    EXPECT_NEAR(v.getPosition().z, c.expectedMean, 1e-3f) << c.what;
  }
  // Over even ground the excess shrinks by 5 % per fit: 100, 95, 90.25, ...
  CVehiclePhysics v = standing(plainDefinition(), Vector3(2000.0f, 2000.0f, 210.0f));
  float excess = 100.0f;
  for (int i = 0; i < 5; ++i) {
    v.fitToGroundSmooth();
    excess *= 0.95f;
    EXPECT_NEAR(v.getPosition().z - 110.0f, excess, 1e-3f) << i;
  }
  // The direct fit puts the corners at hover height but never below the body.
  CVehiclePhysics direct = standing(plainDefinition(), Vector3(2000.0f, 2000.0f, 90.0f));
  direct.fitToGround();
  EXPECT_FLOAT_EQ(direct.getPosition().z, 110.0f);
  direct.setPosition(Vector3(2000.0f, 2000.0f, 150.0f));
  direct.fitToGround();
  EXPECT_FLOAT_EQ(direct.getPosition().z, 150.0f);
}

// The ground as the landscape shows it: a plane rising 100 a tile along x and 50 along y.
// Under a symmetric body the mean of its corners' ground is the plane under its centre.
constexpr float SLOPE_X = 1.0f, SLOPE_Y = 0.5f;
float slopeHeight(float x, float y) { return 100.0f + SLOPE_X * x + SLOPE_Y * y; }

class VehicleOnASlopeTest : public VehiclePhysicsTest {
 protected:
  void SetUp() override {
    VehiclePhysicsTest::SetUp();
    auto map = std::make_unique<CAIMap>(64);
    // Every other cell split along its other diagonal: a plane is a plane either way.
    for (std::uint32_t y = 0; y < 64; ++y)
      for (std::uint32_t x = 0; x < 64; ++x)
        map->setCell(x, y, static_cast<std::uint16_t>(slopeHeight(x * 100.0f, y * 100.0f)), (x + y) % 2 == 1);
    getWorldMgr()->setAIMap(std::move(map));
  }
  // A vehicle facing `heading` radians from +x, put down on the ground at (x, y).
  static CVehiclePhysics putDown(const TVehicleDefinition& d, float x, float y, float heading) {
    CVehiclePhysics v;
    v.setDefinition(d);
    Matrix3x3 facing;
    facing.setRotationZ(-heading);
    v.setOrientation(facing);
    v.setPosition(Vector3(x, y, 0.0f));
    v.fitToGround();
    return v;
  }
};

TEST_F(VehicleOnASlopeTest, ABodyOnAHillsideRestsOnTheSlopeNotOnATilesRise) {
  // Off the tiles' corners the height of the tile's low corner is up to a tile's rise (150
  // here) off the slope: read there, a body stood above the hillside or sunk into it.
  struct Case {
    float x, y, heading;
  };
  const Case cases[] = {{1020.0f, 1000.0f, 0.0f}, {2391.0f, 1777.0f, 0.7f}, {3050.0f, 2950.0f, 2.5f},
                        {1499.0f, 3001.0f, -1.2f}};
  const TVehicleDefinition d = plainDefinition();
  for (const Case& c : cases) {
    CVehiclePhysics v = putDown(d, c.x, c.y, c.heading);
    EXPECT_NEAR(v.getPosition().z, slopeHeight(c.x, c.y) + d.hoverheight, 0.05f) << c.x << ", " << c.y << " placed";
    // Standing there it stays, whatever its body leans towards.
    for (int i = 0; i < 30; ++i) {
      v.setTargetSpeed(0.0f);
      v.updateSmooth();
      ASSERT_NEAR(v.getPosition().z, slopeHeight(c.x, c.y) + d.hoverheight, 0.05f) << c.x << ", " << c.y << " step " << i;
    }
  }
}

TEST_F(VehicleOnASlopeTest, DrivingDownUpAndAcrossTheSlopeKeepsItsCornersOnTheGround) {
  // At 20 a step a vehicle going down the slope leaves 20 of ground below it each step: a
  // corner that sank only a share of that floated hundreds above the hill, and a body that
  // moved halfway to its corners lagged into the hill on the way up.
  struct Case {
    const char* what;
    float x, y, heading, speed, turn;
  };
  const Case cases[] = {
      {"down the slope", 5000.0f, 2000.0f, 3.14159265f, 20.0f, 0.0f},
      {"up the slope", 1000.0f, 2000.0f, 0.0f, 20.0f, 0.0f},
      {"backing down", 5000.0f, 2000.0f, 0.0f, -20.0f, 0.0f},
      {"across it", 3000.0f, 1000.0f, 1.5707964f, 20.0f, 0.0f},
      {"turning on the spot", 3000.0f, 3000.0f, 0.0f, 0.0f, 1.0f},
      {"down in a curve", 5000.0f, 5000.0f, -2.0f, 20.0f, 1.0f},
  };
  TVehicleDefinition d = plainDefinition();
  for (const Case& c : cases) {
    CVehiclePhysics v = putDown(d, c.x, c.y, c.heading);
    for (int i = 0; i < 60; ++i) {
      const Vector3 forward = v.getOrientation().getRow(0);
      v.setTargetSpeed(c.speed);
      // Straight on, or towards its left side.
      v.steerTowards(forward.x - c.turn * forward.y, forward.y + c.turn * forward.x, 0.0f);
      v.updateSmooth();
      const Vector3& p = v.getPosition();
      ASSERT_NEAR(p.z, slopeHeight(p.x, p.y) + d.hoverheight, 0.05f) << c.what << " step " << i;
      for (int k = 0; k < 4; ++k) ASSERT_TRUE(v.cornerOnGround(k)) << c.what << " step " << i << " corner " << k;
    }
  }
}

TEST_F(VehiclePhysicsTest, ABodyPutInTheAirSettlesTouchesDownAndThenFollowsTheGround) {
  CAIMap* map = flatMap(100, 64);
  const TVehicleDefinition d = plainDefinition();
  CVehiclePhysics v = standing(d, Vector3(3000.0f, 3000.0f, 210.0f));
  float last = v.getPosition().z;
  int steps = 0;
  for (; steps < 400 && v.getPosition().z != 110.0f; ++steps) {
    v.setTargetSpeed(0.0f);
    v.updateSmooth();
    // Gently: down a share at a time, never below the ground, the last unit or so at once.
    EXPECT_LT(v.getPosition().z, last);
    EXPECT_GE(v.getPosition().z, 110.0f);
    if (v.getPosition().z > 110.0f) {
      EXPECT_GT(v.getPosition().z, 110.0f + 0.9f * (last - 110.0f));
    }
    last = v.getPosition().z;
  }
  EXPECT_LT(steps, 400) << "it never touched down";
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(v.cornerOnGround(k)) << k;
  // The ground drops away under it: on the ground, it goes down with it at once.
  for (std::uint32_t y = 0; y < 64; ++y)
    for (std::uint32_t x = 0; x < 64; ++x) map->setCell(x, y, 40);
  v.updateSmooth();
  EXPECT_FLOAT_EQ(v.getPosition().z, 50.0f);
}

TEST_F(VehiclePhysicsTest, LeanOnlyWithPitchingAllowed) {
  flatMap(0);
  for (int allow : {0, 1}) {
    TVehicleDefinition d = plainDefinition();
    d.allowpitching = allow;
    d.maxpitch = 0.3f;
    d.maxpitchchange = 0.05f;
    d.pitchaccelerationfactor = 0.1f;
    d.maxroll = 0.3f;
    d.maxrollchange = 0.05f;
    d.rollfactor = 1.0f;
    CVehiclePhysics v = standing(d, Vector3(1000.0f, 1000.0f, 10.0f));
    for (int i = 0; i < 4; ++i) {
      v.setTargetSpeed(20.0f);
      v.steerTowards(0.0f, 1.0f, 0.0f);
      v.updateSmooth();
    }
    const Matrix3x3& b = v.getOrientation();
    const Matrix3x3& w = v.getWorldOrientation();
    float difference = 0.0f;
    for (int k = 0; k < 9; ++k) difference = std::fmax(difference, std::fabs(b.M[k] - w.M[k]));
    if (allow == 0) {
      EXPECT_EQ(difference, 0.0f);
      EXPECT_EQ(v.getPitchLean(), 0.0f);
    } else {
      EXPECT_GT(difference, 0.01f);
      // Acceleration 2 x 0.1 = 0.2 is reached 0.05 per step.
      EXPECT_NEAR(v.getPitchLean(), 0.2f, 1e-6f);
      EXPECT_NEAR(v.getRollLean(), 0.04f, 1e-6f);  // the turn rate after four steps
    }
  }
}

// Names itself like a unit record does.
class NamedOwner : public CInertGameObject {
 public:
  const char* getTypeName() const override { return "NamedOwner"; }
};

TEST_F(VehiclePhysicsTest, APlaceLeftOfTheMapIsClampedSmoothedAndReportedDirect) {
  flatMap(0);
  CVehiclePhysics smooth = standing(plainDefinition(), Vector3(-200.0f, 500.0f, 10.0f));
  {
    AssertCapture asserts;
    smooth.fitToGroundSmooth();
    EXPECT_EQ(asserts.count(), 0u);
  }
  EXPECT_FLOAT_EQ(smooth.getPosition().x, 0.0f);

  NamedOwner owner;
  owner.pInstanceName = const_cast<char*>("tank one");
  struct Case {
    const CGameObject* owner;
    Vector3 at;
    const char* message;
  };
  const Case cases[] = {
      {&owner, Vector3(-200.0f, 500.0f, 10.0f), "bad object position on tank one during physics update"},
      {nullptr, Vector3(500.0f, -1.0f, 10.0f), "bad object position on unnamed object during physics update"},
      {&owner, Vector3(20.0f, 500.0f, 10.0f),
       "bad object position on tank one during physics update as a result of orientation"},
  };
  for (const Case& c : cases) {
    TVehicleDefinition d = plainDefinition();
    d.owner = c.owner;
    CVehiclePhysics v = standing(d, c.at);
    AssertCapture asserts;
    v.fitToGround();
    EXPECT_TRUE(asserts.sawMessage(c.message)) << c.message;
    // Not clamped: level over flat ground, the body stays where its corners are.
    EXPECT_FLOAT_EQ(v.getPosition().x, c.at.x);
    EXPECT_FLOAT_EQ(v.getPosition().y, c.at.y);
  }
  owner.pInstanceName = nullptr;
}

#if defined(QUARNEL_SCIPY_PYTHON) && defined(QUARNEL_VEHICLE_ORACLE)
std::vector<float> numbers(std::istringstream& in, std::size_t n) {
  std::vector<float> out(n);
  for (float& v : out) in >> v;
  return out;
}

TEST_F(VehiclePhysicsTest, RunsOnAnalyticTerrainsMatchTheSimulation) {
  FILE* pipe = popen((std::string(QUARNEL_SCIPY_PYTHON) + " " + QUARNEL_VEHICLE_ORACLE).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string text;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);

  std::map<std::string, std::vector<std::uint16_t>> terrains;
  std::istringstream lines(text);
  std::string line;
  std::unique_ptr<CVehiclePhysics> vehicle;
  bool smooth = true;
  float targetSpeed = 0.0f;
  Vector3 steer;
  std::string caseName;
  int cases = 0, steps = 0;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "terrain") {
      std::string name;
      std::uint32_t width = 0, tile = 0;
      in >> name >> width >> tile;
      ASSERT_EQ(tile, 100u);
      std::vector<std::uint16_t>& h = terrains[name];
      h.resize(width * width);
      for (std::uint16_t& v : h) in >> v;
    } else if (kind == "case") {
      std::string terrain;
      int smoothFlag = 0, count = 0;
      in >> caseName >> terrain >> smoothFlag >> count;
      const std::vector<std::uint16_t>& h = terrains.at(terrain);
      const auto width = static_cast<std::uint32_t>(std::lround(std::sqrt(static_cast<double>(h.size()))));
      auto map = std::make_unique<CAIMap>(width);
      for (std::uint32_t y = 0; y < width; ++y)
        for (std::uint32_t x = 0; x < width; ++x) map->setCell(x, y, h[y * width + x]);
      getWorldMgr()->setAIMap(std::move(map));
      const std::vector<float> d = numbers(in, 27);
      TVehicleDefinition def;
      float* words = &def.topspeed;
      for (int i = 0; i < 14; ++i) words[i] = d[static_cast<std::size_t>(i)];
      def.allowpitching = static_cast<std::int32_t>(d[14]);
      for (int c = 0; c < 4; ++c) def.corners[c] = Vector3(d[15 + 3 * c], d[16 + 3 * c], d[17 + 3 * c]);
      const std::vector<float> start = numbers(in, 3);
      in >> targetSpeed;
      const std::vector<float> s = numbers(in, 3);
      steer = Vector3(s[0], s[1], s[2]);
      vehicle = std::make_unique<CVehiclePhysics>();
      vehicle->setDefinition(def);
      vehicle->setPosition(Vector3(start[0], start[1], start[2]));
      smooth = smoothFlag != 0;
      ++cases;
    } else if (kind == "step") {
      ASSERT_TRUE(vehicle);
      int index = 0;
      in >> index;
      const std::vector<float> e = numbers(in, 23);
      vehicle->setTargetSpeed(targetSpeed);
      vehicle->steerTowards(steer.x, steer.y, steer.z);
      if (smooth)
        vehicle->updateSmooth();
      else
        vehicle->update();
      const Vector3& p = vehicle->getPosition();
      const std::string where = caseName + " step " + std::to_string(index);
      EXPECT_NEAR(p.x, e[0], 0.05f) << where;
      EXPECT_NEAR(p.y, e[1], 0.05f) << where;
      EXPECT_NEAR(p.z, e[2], 0.05f) << where;
      EXPECT_NEAR(vehicle->getSpeed(), e[3], 1e-4f) << where;
      EXPECT_NEAR(vehicle->getTurnRate(), e[4], 1e-5f) << where;
      for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(vehicle->getOrientation().M[k], e[5 + k], 2e-4f) << where << " B" << k;
        EXPECT_NEAR(vehicle->getWorldOrientation().M[k], e[14 + k], 2e-4f) << where << " W" << k;
      }
      ++steps;
    }
  }
  EXPECT_EQ(cases, 5);
  EXPECT_GE(steps, 150);
}
#endif

}  // namespace
