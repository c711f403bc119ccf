// The walking kinds and the hover vehicle's climb over 300 fixed steps of scripted
// requests, on a plane and on a sinusoid, against motion_reference.py: a numpy integrator
// of the same rules with its own triangle lookup of the height map.
#include "MotionFixture.h"
#include "Physics/VehiclePhysics.h"

#include <cstdio>

namespace motion_reference_test {

using namespace motion_testing;

namespace {

struct Request {
  std::uint8_t flags;
  float speed;
  float yaw;
};

// The script goes forward with a right turn, forward slower with a left turn, straight back, and
// finally turns on the spot. The files carry only the map and the body's states, not these
// requests, so the switches at 100, 200 and 250 and their values must match what the reference
// applies.
Request requestAt(int step) {
  if (step < 100) return {MOVE_FORWARD, 150.0f, 20.0f};
  if (step < 200) return {MOVE_FORWARD, 80.0f, -35.0f};
  if (step < 250) return {MOVE_BACKWARD, 60.0f, 0.0f};
  return {0, 0.0f, 45.0f};
}

// At 33 ms a step the walkers cover 9.9 s, the last 50 steps turning in place.
constexpr int kSteps = 300;

class MotionReferenceTest : public MotionWorld, public ::testing::WithParamInterface<Ground> {
 protected:
  // The side length comes first, then one line per y with x running along it. The function returns
  // void because ASSERT_NE leaves it with a plain return.
  void writeMap(const std::string& file, Ground g) {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "%u\n", kCells);
    for (std::uint32_t y = 0; y < kCells; ++y) {
      for (std::uint32_t x = 0; x < kCells; ++x) std::fprintf(f, "%u ", groundCell(g, x, y));
      std::fprintf(f, "\n");
    }
    std::fclose(f);
  }
  // One row holds the step, position, orientation, speed and one extra value whose meaning depends
  // on the kind. Nine significant digits bring a float back exactly, so printing adds no error to
  // the comparison.
  static void writeBody(std::FILE* f, int step, const TPhysicalRecord& p, float extra) {
    std::fprintf(f, "%d %.9g %.9g %.9g", step, p.position.x, p.position.y, p.position.z);
    for (float e : p.orientation.M) std::fprintf(f, " %.9g", e);
    std::fprintf(f, " %.9g %.9g\n", p.currentSpeed, extra);
  }

  // Kinds 0 to 2 under the scripted requests.
  void runWalker(int kind, const std::string& file) {
    std::unique_ptr<CWalkingMotion> m;
    RecordingInstance* look = group.make();
    if (kind == 0) m = std::make_unique<CGroundNormalMotion>(look);
    if (kind == 1) m = std::make_unique<CFourPointMotion>(look);
    if (kind == 2) m = std::make_unique<CUprightMotion>(look);
    m->place(Vector3(2000.0f, 2200.0f, 0.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The four-point kind's fit phase is drawn at random: the reference starts from it.
    const float phase = kind == 1 ? static_cast<float>(static_cast<CFourPointMotion*>(m.get())->d_alternate) : 0.0f;
    // Row -1 is the state after placing and before any step, the integrator's starting point.
    writeBody(f, -1, m->d_physical, phase);
    for (int i = 0; i < kSteps; ++i) {
      const Request r = requestAt(i);
      // The request comes before the clock and the update, so row i already shows the effect of
      // request i.
      m->setMove(r.flags, r.speed);
      m->setTurnRates(r.yaw, 0.0f, 0.0f);
      tick();
      m->update();
      writeBody(f, i, m->d_physical, 0.0f);
    }
    std::fclose(f);
  }

  // The clock is not ticked here: the vehicle's speeds and limits count per update, not per
  // millisecond.
  void runHover(const std::string& file) {
    CHoverVehicleMotion m;
    TVehicleDefinition d;
    d.topspeed = 12.0f;
    d.maxacceleration = 0.5f;
    d.maxdeceleration = 1.0f;
    d.hoverheight = 10.0f;
    d.skidfactor = 0.5f;
    d.maxangularvelocity = 0.04f;
    d.maxangularacceleration = 0.005f;
    d.corners[0] = Vector3(40.0f, 25.0f, 0.0f);
    d.corners[1] = Vector3(40.0f, -25.0f, 0.0f);
    d.corners[2] = Vector3(-40.0f, -25.0f, 0.0f);
    d.corners[3] = Vector3(-40.0f, 25.0f, 0.0f);
    // Set before place(), whose ground fit already uses the hover height.
    m.d_pVehiclePhysics->setDefinition(d);
    m.setVerticalLimits(2.0f, 0.15f);
    m.place(Vector3(1500.0f, 1500.0f, 1200.0f), Vector3(), Vector3(1.0f, 1.0f, 1.0f));
    const Vector3 target(3500.0f, 2100.0f, 1250.0f);
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    writeBody(f, -1, m.d_physical, 0.0f);
    for (int i = 0; i < kSteps; ++i) {
      Vector3 toward = target - m.d_physical.position;
      // Steering gets a level direction, while the height to climb to travels separately in
      // target.
      toward.z = 0.0f;
      m.steerToPoint(toward, 1.0f, target);
      m.update();
      writeBody(f, i, m.d_physical, m.d_verticalSpeed);
    }
    std::fclose(f);
  }
};

// The ground must be installed before any body is placed, and each file is closed before the
// reference reads the folder. The comparison itself is made there; exit code 0 means agreement.
TEST_P(MotionReferenceTest, WalkersAndHoverClimbAgreeWithTheIntegrator) {
  if (!havePython()) GTEST_SKIP() << "python with numpy and scipy not found";
  useGround(GetParam());
  const std::string& dir = scratch.path();
  writeMap(dir + "/map.txt", GetParam());
  for (int kind : {0, 1, 2}) runWalker(kind, dir + "/kind" + std::to_string(kind) + ".txt");
  runHover(dir + "/kind4.txt");
  EXPECT_EQ(reference("walkers", dir), 0);
}

INSTANTIATE_TEST_SUITE_P(Grounds, MotionReferenceTest, ::testing::Values(Ground::Plane, Ground::Sinusoid),
                         [](const auto& info) { return info.param == Ground::Plane ? "Plane" : "Sinusoid"; });

}  // namespace

}  // namespace motion_reference_test
