// Five herd animals on upright walking bodies over a generated height map, sent on timed and
// direct moves by a script for 600 logic steps; their positions, headings, animations and
// states every 100 steps against a numpy model of the steering (herd_scenario.py).
#include "CreatureFixture.h"

#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace creature_fixture::herd_scenario_test {
namespace {

// Lets the Python model write a script, replays it on five real units and hands the recorded
// states back to the same model for the verdict, so both sides work from one list of commands.
// Each logic step keeps a fixed order: the clock advances, the commands due are issued, then each
// unit is actuated and moved. Every hundredth step adds one result line per unit. Without a
// configured Python the test skips.
class HerdScenarioTest : public CreatureWorld {};

TEST_F(HerdScenarioTest, TheHerdWalksAsTheModelSays) {
#ifndef QUARNEL_AICREATURES_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#else
  const std::string python = QUARNEL_AICREATURES_PYTHON;
  const std::string model = std::string(QUARNEL_AICREATURES_TEST_DIR) + "/herd_scenario.py";
  const std::string script = scratch.path() + "/script.txt";
  ASSERT_EQ(std::system((python + " " + model + " script " + script).c_str()), 0);

  auto map = std::make_unique<CAIMap>(64);
  // The heights form a plane with a different slope on each axis, so swapped axes would show in z.
  // Cell (10, 5) gets 3*10 + 2*5 = 40; the highest, (63, 63), gets 315, which fits the 16 bits.
  for (std::uint32_t cy = 0; cy < 64; ++cy)
    for (std::uint32_t cx = 0; cx < 64; ++cx) map->setCell(cx, cy, static_cast<std::uint16_t>(3 * cx + 2 * cy));
  getWorldMgr()->setAIMap(std::move(map));
  constexpr std::uint32_t UPRIGHT_STEG_SLOT = 6;
  define(UPRIGHT_STEG_SLOT, ANIMAL_STEG, MOTION_UPRIGHT);
  const Vector3 starts[] = {{1000, 1000, 0}, {1500, 1200, 0}, {2000, 2500, 0}, {3000, 1500, 0}, {2500, 3500, 0}};
  std::vector<CAnimal*> herd;
  for (const Vector3& at : starts) {
    CAnimal* unit = make(UPRIGHT_STEG_SLOT, at);
    ASSERT_TRUE(unit && steg(unit) && dynamic_cast<CUprightMotion*>(body(unit)));
    CStegActuator* a = steg(unit);
    a->d_walkSpeed = 60.0f;
    a->d_runSpeed = 200.0f;
    a->d_turnSpeed = 90.0f;
    // The body's clock starts at the present game time, so the first update measures its elapsed
    // time from here.
    body(unit)->d_physical.lastUpdateTime = getProjData()->gameTime;
    herd.push_back(unit);
  }

  std::ifstream in(script);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::ostringstream results;
  std::size_t next = 0;
  for (int step = 0; step < 600; ++step) {
    getProjData()->gameTime += STEP_MS;
    // Lines must be sorted by step: the loop stops at the first line meant for another step and
    // leaves next on it. Several commands may share a step.
    for (; next < lines.size(); ++next) {
      std::istringstream words(lines[next]);
      int at = 0;
      std::string kind;
      std::size_t index = 0;
      words >> at;
      if (at != step) break;
      words >> kind >> index;
      ASSERT_LT(index, herd.size());
      CStegActuator* a = steg(herd[index]);
      if (kind == "move") {
        float x = 0, y = 0;
        std::uint32_t duration = 0;
        std::int32_t pace = 0;
        words >> x >> y >> duration >> pace;
        a->moveTo(Vector3(x, y, 0.0f), duration, pace);
      } else {
        // Any kind but "move" is read as a direct move: three coordinates and a run flag.
        float x = 0, y = 0, z = 0;
        std::uint32_t run = 0;
        words >> x >> y >> z >> run;
        a->moveDirect(Vector3(x, y, z), run);
      }
    }
    for (CAnimal* unit : herd) {
      steg(unit)->actuate();
      body(unit)->update();
    }
    // The label is the number of finished steps, so step 99 is reported as 100; 600 steps give six
    // samples of five units, 30 lines.
    if ((step + 1) % 100 == 0) {
      for (std::size_t i = 0; i < herd.size(); ++i) {
        const TPhysicalRecord& p = body(herd[i])->d_physical;
        char line[200];
        std::snprintf(line, sizeof line, "%d %zu %.5f %.5f %.5f %.6f %.6f %d %d\n", step + 1, i,
                      static_cast<double>(p.position.x), static_cast<double>(p.position.y),
                      static_cast<double>(p.position.z), static_cast<double>(p.forward.x),
                      static_cast<double>(p.forward.y), anim(herd[i])->d_animationParam.currentAnimId,
                      steg(herd[i])->d_state);
        results << line;
      }
    }
  }
  const std::string file = scratch.path() + "/results.txt";
  std::ofstream(file) << results.str();
  EXPECT_EQ(std::system((python + " " + model + " check " + script + " " + file).c_str()), 0) << results.str();
#endif
}

}  // namespace
}  // namespace creature_fixture::herd_scenario_test
