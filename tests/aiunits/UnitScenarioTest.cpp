// Ten units placed by the level's ANIMAL_PLACEMENT on a generated height map, pushed and hit
// by a script for 300 logic steps; their positions and health against a numpy model
// (unit_scenario.py).
#include "AnimalFixture.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace unit_scenario_test {

using namespace animal_fixture;

namespace {

// Walking bodies without an animation: they stand where they are put and follow the ground.
void scenarioParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new CUprightMotion(nullptr);
}

}  // namespace

class UnitScenarioTest : public AnimalWorld {};

TEST_F(UnitScenarioTest, PlacedUnitsMoveAndSufferAsTheModelSays) {
#ifndef QUARNEL_AIUNITS_PYTHON
  GTEST_SKIP() << "no Python with numpy";
#else
  const std::string python = QUARNEL_AIUNITS_PYTHON;
  const std::string model = std::string(QUARNEL_AIUNITS_TEST_DIR) + "/unit_scenario.py";
  const std::string script = scratch.path() + "/script.txt";
  // The model writes the script here and reads the same file again in its check at the end, so
  // both sides replay identical pushes and hits.
  ASSERT_EQ(std::system((python + " " + model + " script " + script).c_str()), 0);

  auto map = std::make_unique<CAIMap>(64);
  // The slope differs by axis, 3 per cell along x and 2 along y, so swapped coordinates would
  // show: cell (2, 1) holds 8, cell (1, 2) holds 7. The highest cell, (63, 63), holds 315, well
  // within 16 bits.
  for (std::uint32_t cy = 0; cy < 64; ++cy)
    for (std::uint32_t cx = 0; cx < 64; ++cx)
      map->setCell(cx, cy, static_cast<std::uint16_t>(3 * cx + 2 * cy), (cx + cy) % 2 == 0);
  getWorldMgr()->setAIMap(std::move(map));

  scratch.writeFile("steg.txt", "[AI_GROWTH]\r\nhealth = <int> 150\r\n");
  scratch.writeFile("bloke.txt", "[AI_GROWTH]\r\nhealth = <int> 80\r\n");
  const std::string folder = scratch.path() + "/";
  // Of the ten units, 0.4 and 0.6 make four of type 0 and six of type 1.
  scratch.writeFile("level.scr",
                    "[ANIMALS]\r\ntotalinlevel = <int> 10\r\n"
                    "type0 = <int> 1\r\ntype0id = <int> 33554432\r\ntypeproportion0 = <float> 0.4\r\n"
                    "typescript0 = <string> \"" + folder + "steg.txt\"\r\ncontroller0 = <int> 2\r\n"
                    "type1 = <int> 1\r\ntype1id = <int> 33554436\r\ntypeproportion1 = <float> 0.6\r\n"
                    "typescript1 = <string> \"" + folder + "bloke.txt\"\r\ncontroller1 = <int> 2\r\n"
                    "[ANIMAL_PLACEMENT]\r\n"
                    "use0 = <int> 1\r\ntype0 = <int> 0\r\nproportion0 = <float> 1.0\r\n"
                    "randomarea0 = <string> \"1000,1000,3000,2000\"\r\n"
                    "use1 = <int> 1\r\ntype1 = <int> 1\r\nproportion1 = <float> 1.0\r\n"
                    "randomarea1 = <string> \"2500,3000,4500,4200\"\r\n");
  ASSERT_TRUE(mgr->loadDefinitions((folder + "level.scr").c_str(), &animMgr));
  // The hook has to be set before the units are created, since it gives their brains a motion.
  CBrain::s_giveParts = scenarioParts;
  // Seeded directly before the placement, so that its draws, and with them the starting positions,
  // repeat from run to run; another draw in between would shift them.
  crt::srand(5);
  mgr->createLevelAnimals(nullptr);
  std::vector<CAnimal*> units;
  // Definition 0's units come first, then definition 1's. The script's indices and the lines of
  // the results file both rely on this order.
  for (std::uint32_t d : {0u, 1u})
    for (CGameObject* unit : mgr->d_def.d_animalDef[d].units) units.push_back(dynamic_cast<CAnimal*>(unit));
  ASSERT_EQ(units.size(), 10u);
  // The world state carries the dead flag; given after the placement, whose draws it would take.
  for (CAnimal* unit : units) unit->getBrain()->d_pWorldState = new CWorldState;

  std::ifstream in(script);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::size_t next = 0;
  for (int step = 0; step < 300; ++step) {
    // The script has to be sorted by step. A line for a later step breaks the loop without
    // advancing next, so it is read again: one marked 12 waits through steps 0 to 11 and is
    // carried out in step 12, before the units animate.
    for (; next < lines.size(); ++next) {
      std::istringstream words(lines[next]);
      int at = 0;
      std::string kind;
      std::size_t index = 0;
      words >> at;
      if (at != step) break;
      words >> kind >> index;
      ASSERT_LT(index, units.size());
      if (kind == "push") {
        float v[3] = {0.0f, 0.0f, 0.0f};
        words >> v[0] >> v[1];
        units[index]->addVelocity(v);
      } else {
        float amount = 0.0f;
        words >> amount;
        units[index]->takeDamage(amount, nullptr);
      }
    }
    getProjData()->setFrameTime(STEP_MS);
    getProjData()->advanceGameTime();
    for (CAnimal* unit : units) unit->animate(STEP_MS);
  }
  // The script moves and hurts: a run where nothing happened would match any model.
  int moved = 0, hurt = 0;
  for (CAnimal* unit : units) {
    Vector3 p;
    unit->GetCurrentPosition(p);
    // A fractional x counts as moved, so a unit displaced only along y, or by a whole distance, is
    // not counted.
    moved += p.x != std::floor(p.x);
    hurt += unit->d_health < unit->d_maxHealth;
  }
  EXPECT_GT(moved, 3);
  EXPECT_GT(hurt, 3);
  const std::string results = scratch.path() + "/results.txt";
  {
    // The enclosing block ends the stream's life, so the results are flushed and closed before the
    // check command reads them.
    std::ofstream out(results);
    for (CAnimal* unit : units) {
      Vector3 p;
      ASSERT_TRUE(unit->GetCurrentPosition(p));
      char line[128];
      std::snprintf(line, sizeof line, "%.6f %.6f %.6f %d\n", static_cast<double>(p.x), static_cast<double>(p.y),
                    static_cast<double>(p.z), unit->d_health);
      out << line;
    }
  }
  EXPECT_EQ(std::system((python + " " + model + " check " + script + " " + results).c_str()), 0);
#endif
}

}  // namespace unit_scenario_test
