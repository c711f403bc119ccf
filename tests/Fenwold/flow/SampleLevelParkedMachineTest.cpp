// The player's machine parked on a land vehicle's route ahead of it, through the real in-game
// frame with every unit awake: every spawn point of a copy of the level stands on the route,
// so the machine comes out there as the program loads the level, and stands. The vehicle
// goes round it and on along its route, to the waypoint beyond it, within 30 s. It had turned
// aside, drifted out of its corridor, been brought back into it towards the machine and
// turned aside again for minutes (the hunter 104 s, the escort 146 s, and on).
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"
#include "ai/PathMgr.h"
#include "support/FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace sample_level_parked_machine_test {

namespace {

using testing_support::AssertCapture;

constexpr std::uint32_t STEP_MS = 33;
constexpr std::uint32_t LIMIT_STEPS = 30 * 1000 / STEP_MS;
// Watched a little longer than the limit, so that a vehicle that is late says by how much.
constexpr std::uint32_t WATCH_STEPS = 90 * 1000 / STEP_MS;

struct Case {
  const char* unit;
  const char* route;
  float parkX, parkY;          // on the route's first leg, between the vehicle and waypoint 1
  std::int32_t beyond;         // the waypoint past the machine: reached, the target moves on
};

// The hunter starts at waypoint 0 of the rounds (2800, 1000), the escort at waypoint 0 of its
// round (4400, 2300); both drive east along their first leg, 600 long.
const Case CASES[] = {
    {"vale hunter", "vale_rounds", 3100.0f, 1000.0f, 1},
    {"vale escort", "vale_escort", 4700.0f, 2300.0f, 1},
};

// Every player spawn point of the level's instantiation script moved to (x, y).
void parkEveryoneAt(const std::string& script, float x, float y) {
  std::string text = testing_support::fileContents(script);
  const std::size_t block = text.find("class_player_spawn_point");
  ASSERT_NE(block, std::string::npos) << script;
  const std::size_t end = text.find("\nclass_", block + 1);
  char position[64];
  std::snprintf(position, sizeof position, "Position\t%.0f, %.0f, 0", static_cast<double>(x), static_cast<double>(y));
  std::size_t moved = 0;
  for (std::size_t at = text.find("Position\t", block); at != std::string::npos && at < end;
       at = text.find("Position\t", at + 1)) {
    text.replace(at, text.find_first_of("\r\n", at) - at, position);
    ++moved;
  }
  ASSERT_GT(moved, 0u) << "no spawn point in " << script;
  std::ofstream(script, std::ios::binary) << text;
}

class SampleLevelParkedMachineTest : public ValleyWatchTest,
                                     public ::testing::WithParamInterface<std::tuple<int, unsigned>> {
 protected:
  const Case& which() const { return CASES[std::get<0>(GetParam())]; }
  void SetUp() override {
    ValleyWatchTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(
        parkEveryoneAt(dir.path() + "/data/sampleworld/vale/instancescript1.txt", which().parkX, which().parkY));
    loadForWatch(std::get<1>(GetParam()), STEP_MS);
  }
};

}  // namespace

TEST_P(SampleLevelParkedMachineTest, TheVehicleGoesRoundTheStandingMachineWithin30s) {
  const Case& c = which();
  AssertCapture asserts;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  auto* vehicle = dynamic_cast<CAnimal*>(objects->findInNameTable(c.unit));
  ASSERT_NE(vehicle, nullptr) << c.unit;
  const std::int32_t route = proj->peekWorldMgr()->getPathMgr()->getPathIndex(c.route);
  ASSERT_GE(route, 0) << c.route;
  AnimalVadad* machine = proj->getGameLogic()->playerMachine(0);
  ASSERT_NE(machine, nullptr);
  Vector3 parked;
  machine->GetCurrentPosition(parked);
  ASSERT_LT(unit_watch::flatDistance(parked, Vector3(c.parkX, c.parkY, parked.z)), 50.0f) << "not parked on the route";

  std::uint32_t pastAt = 0;
  bool headedBeyond = false;  // it drove for the waypoint past the machine
  std::map<std::string, std::uint32_t> states;
  float widest = 0.0f;
  for (std::uint32_t step = 1; step <= WATCH_STEPS && !pastAt; ++step) {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // Kept whole and the world's damage off (a spawn turns it on): the hunter's fight with
    // the machine it meets ends nothing, and the machine stands where it was parked.
    machine->d_health = machine->d_maxHealth;
    proj->peekWorldMgr()->setDamageEnabled(false);
    const unit_watch::UnitSample s = unit_watch::sampleUnit(*vehicle);
    ASSERT_EQ(s.pathIdx, route) << "off its route at step " << step;
    ++states[s.state];
    widest = std::max(widest, s.routeDistance);
    if (s.target == c.beyond)
      headedBeyond = true;
    else if (headedBeyond)
      pastAt = step;
  }
  Vector3 still;
  machine->GetCurrentPosition(still);
  std::string seen;
  for (const auto& [state, steps] : states) seen += " " + state + " " + std::to_string(steps * STEP_MS / 1000) + " s;";
  std::printf("%s, seed %u: past the machine after %.1f s, at most %.0f off its route; states:%s\n", c.unit,
              std::get<1>(GetParam()), pastAt ? pastAt * STEP_MS / 1000.0 : -1.0, static_cast<double>(widest),
              seen.c_str());
  ASSERT_TRUE(headedBeyond) << c.unit << " never drove for waypoint " << c.beyond;
  EXPECT_LT(unit_watch::flatDistance(still, parked), 100.0f) << "the machine was moved off the route";
  ASSERT_NE(pastAt, 0u) << c.unit << " never got past the machine in " << WATCH_STEPS * STEP_MS / 1000 << " s";
  EXPECT_LE(pastAt, LIMIT_STEPS) << c.unit << " got past the machine only after " << pastAt * STEP_MS / 1000.0 << " s";
  for (const auto& f : asserts.failures()) ADD_FAILURE() << f.expression << " " << f.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelParkedMachineTest,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(1u, 2u, 3u)));

}  // namespace sample_level_parked_machine_test
