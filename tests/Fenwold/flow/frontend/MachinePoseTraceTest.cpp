// The machine's pose line of the trace, which a driver outside the program reads to steer the
// machine: written every few logic steps while tracing, it gives where the machine stands and
// where it heads and the game time (a driver's waits run on the game's clock, which a busy
// machine slows), and nothing while the trace is off.
#include "SampleLevelFixture.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/MachinePoseTrace.h"
#include "global/MultiplayerInfo.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace machine_pose_trace_test {

namespace {

class MachinePoseTraceTest : public SampleLevelTest {
 public:
  void steps(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) step();
  }
  // The pose lines of the log: x, y, z, heading, game time.
  std::vector<std::vector<double>> poses() {
    std::vector<std::vector<double>> out;
    std::istringstream lines(dir.readFile("quarnel.log"));
    for (std::string line; std::getline(lines, line);) {
      double x = 0, y = 0, z = 0, heading = 0, time = 0;
      if (std::sscanf(line.c_str(), "trace: machine at %lf %lf %lf heading %lf time %lf", &x, &y, &z, &heading,
                      &time) == 5)
        out.push_back({x, y, z, heading, time});
    }
    return out;
  }
};

TEST_F(MachinePoseTraceTest, TracedStepsGiveWhereTheMachineStandsAndHeads) {
  steps(POSE_TRACE_PERIOD);
  EXPECT_TRUE(poses().empty());  // not traced

  setenv("QUARNEL_TRACE", "1", 1);
  steps(3 * POSE_TRACE_PERIOD);
  const auto traced = poses();
  ASSERT_EQ(traced.size(), 3u);
  AnimalVadad* machine = logic->playerMachine(0);
  ASSERT_NE(machine, nullptr);
  Vector3 at;
  ASSERT_TRUE(machine->GetCurrentPosition(at));
  const std::vector<double>& last = traced.back();
  EXPECT_NEAR(last[0], at.x, 1.0);
  EXPECT_NEAR(last[1], at.y, 1.0);
  EXPECT_NEAR(last[2], at.z, 1.0);
  // The game time of the last traced step, and a step's length times the period between lines.
  EXPECT_EQ(last[4], static_cast<double>(proj->getTime()));
  EXPECT_EQ(traced[2][4] - traced[1][4], static_cast<double>(POSE_TRACE_PERIOD * proj->getFrameTime()));
  // The machine stands where its spawn point put it, turned as the point says.
  const CMultiplayerInfo& rules = logic->multiplayerInfo;
  bool onPoint = false;
  for (std::uint32_t i = 0; i < rules.getNumSpawnPoints(); ++i) {
    const TSpawnPoint& point = rules.getSpawnPoint(i);
    if (std::fabs(last[0] - point.x) > 1.0 || std::fabs(last[1] - point.y) > 1.0) continue;
    onPoint = true;
    EXPECT_NEAR(last[3], point.heading * 180.0 / 3.14159265358979, 0.1) << "point " << i;
  }
  EXPECT_TRUE(onPoint) << last[0] << ", " << last[1];
}

}  // namespace

}  // namespace machine_pose_trace_test
