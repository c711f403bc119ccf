// The player's machine parked on a unit's route, through the real in-game frame with every unit
// awake: every spawn point of a copy of the level stands on the route, so the machine comes
// out there as the program loads the level, and stands. Each unit that follows a route (the
// land vehicles, the computer's walker, the allied soldier) gets past it within 30 s of
// meeting it (a slow walker: plus the time its pace needs for the way round), from either
// way along its route, and goes on to the waypoint beyond. The land vehicles had turned aside,
// drifted out of their corridors, been brought back towards the machine and turned aside
// again for minutes; the walker circled by its spawner for two minutes, and on its way back
// was held 100 off the machine.
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "UnitWatch.h"
#include "ValleyWatchFixture.h"
#include "ai/AnimalMgr.h"
#include "ai/PathMgr.h"
#include "ai/UnitActuator.h"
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
constexpr float STEP_S = STEP_MS / 1000.0f;
// Meeting the machine: on the leg it stands on, the unit's centre comes this close to the
// machine's.
constexpr float MEETING_DISTANCE = 450.0f;
constexpr float LIMIT_S = 30.0f;
// The walker the level's spawner releases onto its beat.
constexpr std::uint32_t WALKER_SLOT = 26;

struct Case {
  const char* unit;             // its instance name; null for the spawner's walker
  const char* route;
  float startX, startY;         // where the unit is placed instead of its own place (0, 0: its own)
  float legX0, legY0, legX1, legY1;  // the leg the machine stands on, in the unit's way along it
  float parkX, parkY;           // on that leg
  std::int32_t beyond;          // the waypoint past the machine: reached, the target moves on
  float watchS;                 // watched this long at most
};

// Each unit meets the machine on a leg it travels one way and on one it travels back the other.
const Case CASES[] = {
    // The hunter starts at waypoint 0 of the rounds (2800, 1000), the escort at waypoint 0 of
    // its round (4400, 2300); both drive east along their first leg, 600 long.
    {"vale hunter", "vale_rounds", 0, 0, 2800, 1000, 3400, 1000, 3100, 1000, 1, 90},
    {"vale escort", "vale_escort", 0, 0, 4400, 2300, 5000, 2300, 4700, 2300, 1, 90},
    // The walker comes out at its beat's first waypoint (2600, 4500) and walks east; it comes
    // back west along the beat's far leg, round the corner at (3300, 4900).
    {nullptr, "vale_beat", 0, 0, 2600, 4500, 3300, 4500, 2950, 4500, 1, 120},
    {nullptr, "vale_beat", 0, 0, 3300, 4900, 2600, 4900, 2950, 4900, 3, 150},
    // The allied soldier walks its patrol east from (2400, 2400) at 8 a second; placed at the
    // patrol's third corner it walks the leg back west from there.
    {"vale sentry", "vale_patrol", 0, 0, 2400, 2400, 3600, 2400, 2650, 2400, 1, 240},
    {"vale sentry", "vale_patrol", 3600, 3600, 3600, 3600, 2400, 3600, 3350, 3600, 3, 240},
};

// Every player spawn point of the level's instantiation script moved to (x, y).
void parkEveryoneAt(std::string* text, float x, float y) {
  const std::size_t block = text->find("class_player_spawn_point");
  ASSERT_NE(block, std::string::npos);
  const std::size_t end = text->find("\nclass_", block + 1);
  char position[64];
  std::snprintf(position, sizeof position, "Position\t%.0f, %.0f, 0", static_cast<double>(x), static_cast<double>(y));
  std::size_t moved = 0;
  for (std::size_t at = text->find("Position\t", block); at != std::string::npos && at < end;
       at = text->find("Position\t", at + 1)) {
    text->replace(at, text->find_first_of("\r\n", at) - at, position);
    ++moved;
  }
  ASSERT_GT(moved, 0u) << "no spawn point";
}

// The named unit of the script placed at (x, y).
void placeUnitAt(std::string* text, const char* name, float x, float y) {
  const std::size_t block = text->find(std::string("instancename\t") + name + "\r");
  ASSERT_NE(block, std::string::npos) << name;
  const std::size_t at = text->find("Position\t", block);
  ASSERT_NE(at, std::string::npos) << name;
  char position[64];
  std::snprintf(position, sizeof position, "Position\t%.0f, %.0f, 0", static_cast<double>(x), static_cast<double>(y));
  text->replace(at, text->find_first_of("\r\n", at) - at, position);
}

float radiusOf(CGameObject& object) {
  float r = 0.0f;
  if (object.d_pCollisionObject) object.d_pCollisionObject->getBoundingRadius(&r);
  return r;
}

class SampleLevelParkedMachineTest : public ValleyWatchTest,
                                     public ::testing::WithParamInterface<std::tuple<int, unsigned>> {
 protected:
  const Case& which() const { return CASES[std::get<0>(GetParam())]; }
  void SetUp() override {
    ValleyWatchTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string script = dir.path() + "/data/sampleworld/vale/instancescript1.txt";
    std::string text = testing_support::fileContents(script);
    ASSERT_NO_FATAL_FAILURE(parkEveryoneAt(&text, which().parkX, which().parkY));
    if (which().startX != 0.0f) {
      ASSERT_NO_FATAL_FAILURE(placeUnitAt(&text, which().unit, which().startX, which().startY));
    }
    std::ofstream(script, std::ios::binary) << text;
    loadForWatch(std::get<1>(GetParam()), STEP_MS);
  }
  // The watched unit; the walker only once its spawner has let it out.
  CAnimal* findUnit() {
    if (which().unit)
      return dynamic_cast<CAnimal*>(proj->getGameLogic()->theObjectManager->findInNameTable(which().unit));
    const auto& units = proj->peekWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[WALKER_SLOT].units;
    return units.empty() ? nullptr : dynamic_cast<CAnimal*>(units.front());
  }
};

// The pace the unit moves at now, units a second.
float paceOf(CAnimal& unit) {
  if (auto* vehicle = dynamic_cast<CVehicleMotion*>(unit.motion()))
    return vehicle->d_pVehiclePhysics->getDefinition().topspeed / STEP_S;
  CBrain* brain = unit.d_pBrain;
  if (auto* machine = dynamic_cast<CVadadBrain*>(brain); machine && machine->pMechAIBrain) brain = machine->pMechAIBrain;
  auto* actuator = brain ? dynamic_cast<CUnitActuator*>(brain->d_pActuator) : nullptr;
  if (!actuator) return 0.0f;
  return actuator->d_run ? actuator->d_runSpeed : actuator->d_walkSpeed;
}

}  // namespace

TEST_P(SampleLevelParkedMachineTest, TheRouteUnitGetsPastTheStandingMachine) {
  const Case& c = which();
  const std::string name = c.unit ? c.unit : "the walker";
  AssertCapture asserts;
  const std::int32_t route = proj->peekWorldMgr()->getPathMgr()->getPathIndex(c.route);
  ASSERT_GE(route, 0) << c.route;
  AnimalVadad* machine = proj->getGameLogic()->playerMachine(0);
  ASSERT_NE(machine, nullptr);
  Vector3 parked;
  machine->GetCurrentPosition(parked);
  ASSERT_LT(unit_watch::flatDistance(parked, Vector3(c.parkX, c.parkY, parked.z)), 50.0f) << "not parked on the route";
  // The leg's way, and how far along it the machine stands.
  Vector3 along(c.legX1 - c.legX0, c.legY1 - c.legY0, 0.0f);
  along.normalise();
  const float machineAlong = (parked - Vector3(c.legX0, c.legY0, parked.z)).dot(along);

  CAnimal* unit = nullptr;
  std::uint32_t metAt = 0, pastAt = 0, onAt = 0;
  float limitS = LIMIT_S, pace = 0.0f;
  bool headedBeyond = false;  // it walked or drove for the waypoint past the machine
  std::map<std::string, std::uint32_t> states;
  float widest = 0.0f;
  const std::uint32_t watchSteps = static_cast<std::uint32_t>(c.watchS / STEP_S);
  for (std::uint32_t step = 1; step <= watchSteps && !onAt; ++step) {
    clock.advance(STEP_MS);
    ASSERT_TRUE(InGameFrame());
    // Kept whole and the world's damage off (a spawn turns it on): a fight with the machine
    // ends nothing, and the machine stands where it was parked.
    machine->d_health = machine->d_maxHealth;
    proj->peekWorldMgr()->setDamageEnabled(false);
    if (!unit) unit = findUnit();
    if (!unit) continue;
    const unit_watch::UnitSample s = unit_watch::sampleUnit(*unit);
    ASSERT_EQ(s.pathIdx, route) << name << " off its route at step " << step;
    ++states[s.state];
    widest = std::max(widest, s.routeDistance);
    const float reach = radiusOf(*unit) + radiusOf(*machine);
    if (!metAt && s.target == c.beyond && unit_watch::flatDistance(s.position, parked) < MEETING_DISTANCE) {
      metAt = step;
      // A slow walker is owed the time its pace needs for the way round: half round the
      // machine at the bodies' reach and its least separation, and on to as far beyond.
      pace = paceOf(*unit);
      const float wayRound = 3.1416f * (reach + 50.0f) + 2.0f * reach;
      if (pace > 0.0f) limitS = LIMIT_S + wayRound / pace;
    }
    if (s.target == c.beyond)
      headedBeyond = true;
    else if (headedBeyond)
      onAt = step;
    // Past: beyond the machine along the leg, clear of it by the two bodies' reach.
    const float unitAlong = (s.position - Vector3(c.legX0, c.legY0, s.position.z)).dot(along);
    if (metAt && !pastAt && headedBeyond && unitAlong > machineAlong + reach) pastAt = step;
    if (metAt && !pastAt && (step - metAt) * STEP_S > limitS + 60.0f) break;  // long past its time
  }
  Vector3 still;
  machine->GetCurrentPosition(still);
  std::string seen;
  for (const auto& [state, steps] : states) seen += " " + state + " " + std::to_string(steps * STEP_MS / 1000) + " s;";
  auto secs = [](std::uint32_t from, std::uint32_t to) { return to ? (to - from) * STEP_S : -1.0f; };
  std::printf("%s on %s, seed %u: met the machine at %.1f s, past it %.1f s later (owed %.1f s at %.0f a second), on "
              "beyond its waypoint %.1f s after meeting, at most %.0f off its route; states:%s\n",
              name.c_str(), c.route, std::get<1>(GetParam()), metAt * STEP_S, secs(metAt, pastAt),
              static_cast<double>(limitS), static_cast<double>(pace), secs(metAt, onAt), static_cast<double>(widest),
              seen.c_str());
  ASSERT_NE(unit, nullptr) << name << " never came";
  ASSERT_NE(metAt, 0u) << name << " never met the machine";
  EXPECT_LT(unit_watch::flatDistance(still, parked), 100.0f) << "the machine was moved off the route";
  ASSERT_NE(pastAt, 0u) << name << " never got past the machine";
  EXPECT_LE((pastAt - metAt) * STEP_S, limitS) << name << " got past the machine only after "
                                               << (pastAt - metAt) * STEP_S << " s";
  EXPECT_NE(onAt, 0u) << name << " never went on beyond waypoint " << c.beyond;
  // With the walker out, a gun's target search meets a radar entry whose object has gone.
  for (const auto& f : asserts.failures())
    if (c.unit || f.expression != "pResource") ADD_FAILURE() << f.expression << " " << f.message;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SampleLevelParkedMachineTest,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(CASES))),
                                            ::testing::Values(1u, 2u, 3u)));

}  // namespace sample_level_parked_machine_test
