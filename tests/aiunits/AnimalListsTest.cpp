// The level's animal lists: ANIMALS, VADADS and ANIMAL_PLACEMENT read from a level file,
// the definitions they load, the roaming animals placed at level load (against a configparser
// reading of the same file), spawned units and the player machines.
#include "AnimalFixture.h"
#include "Fenwold/flow/GameLogic.h"
#include "support/AssertCapture.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"
#include "ai/AnimalResourceManager.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace animal_lists_test {

using namespace animal_fixture;
using testing_support::AssertCapture;

namespace {

// Writes small level files to the scratch folder, loads them through the animal manager and checks
// the units that come out. The level text passes through loadDefinitions, which fills the
// definition slots and placement records, and then createLevelAnimals, which makes units from
// them, so loading has to come first. A Python script reads the same file for an independent
// expectation; without it that expectation is empty and the checks that need it are passed over.
// The later tests fill slots directly and try spawning, player machines, the brain limit and the
// debug text.
struct Expected {
  std::int32_t definition = 0, count = 0;
  // Holds x1, y1, x2, y2; the position check takes the first pair as included and the second as
  // excluded.
  std::int32_t area[4] = {0, 0, 0, 0};
};

// Only the health varies, so a unit's health tells which definition it was made from: 150 for the
// stegs, 80 for the infantry.
std::string definitionFile(int health) {
  return "[AI_GROWTH]\r\nhealth = <int> " + std::to_string(health) + "\r\nfullscale = <float> 1.0\r\n"
         "[AI_MOVEMENT]\r\nrunspeed = <int> 40\r\n";
}

}  // namespace

class AnimalListsTest : public AnimalWorld {
 protected:
  // A level of stegs (slot 0) and enemy infantry (slot 1) with the given placements.
  std::string writeLevel(const std::string& placements, int total = 10, const std::string& extra = "") {
    scratch.writeFile("steg.txt", definitionFile(150));
    scratch.writeFile("bloke.txt", definitionFile(80));
    const std::string folder = scratch.path() + "/";
    // A type's quota is the level total times its proportion: 10 * 0.5 = 5 of each by default. The
    // extra text lands before the placement header, so bare keys in it still belong to [ANIMALS],
    // while a section header in it would open a section of its own.
    const std::string level =
        "[ANIMALS]\r\ntotalinlevel = <int> " + std::to_string(total) +
        "\r\ntype0 = <int> 1\r\ntype0id = <int> 33554432\r\ntypeproportion0 = <float> 0.5\r\n"
        "typescript0 = <string> \"" + folder + "steg.txt\"\r\ncontroller0 = <int> 6\r\n"
        "type1 = <int> 1\r\ntype1id = <int> 33554436\r\ntypeproportion1 = <float> 0.5\r\n"
        "typescript1 = <string> \"" + folder + "bloke.txt\"\r\ncontroller1 = <int> 6\r\n" + extra +
        "[ANIMAL_PLACEMENT]\r\n" + placements;
    scratch.writeFile("level.scr", level);
    return folder + "level.scr";
  }
  // Writes the keys of one placement record, each carrying the record number as its suffix. Route
  // 99 stands for no route. The area is passed as raw text so that a test can write a malformed
  // one.
  static std::string place(int record, int definition, const char* area, float proportion = 1.0f, int inHerd = 0) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "use%d = <int> 1\r\ntype%d = <int> %d\r\nproportion%d = <float> %g\r\ninherd%d = <int> %d\r\n"
                  "herdroute%d = <int> 99\r\nroutestart%d = <int> 0\r\nrandomarea%d = <string> \"%s\"\r\n",
                  record, record, definition, record, static_cast<double>(proportion), record, inHerd, record, record,
                  record, area);
    return text;
  }

  // Runs the Python reader on the level and maps each record number to its expected definition,
  // count and area. Lines that don't begin with "place" are ignored. The map is empty when no
  // Python is configured, so callers have to allow for that.
  std::map<int, Expected> reference(const std::string& level) {
    std::map<int, Expected> out;
#ifdef QUARNEL_AIUNITS_PYTHON
    const std::string command = std::string(QUARNEL_AIUNITS_PYTHON) + " " + QUARNEL_AIUNITS_TEST_DIR +
                                "/animal_lists.py " + level;
    std::FILE* pipe = popen(command.c_str(), "r");
    EXPECT_TRUE(pipe);
    // The expectation above has already recorded the failure but doesn't leave the function; this
    // return keeps fgets from getting a null pipe.
    if (!pipe) return out;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
      std::istringstream words(line);
      std::string kind;
      words >> kind;
      if (kind != "place") continue;
      int record = 0;
      Expected e;
      words >> record >> e.definition >> e.count >> e.area[0] >> e.area[1] >> e.area[2] >> e.area[3];
      out[record] = e;
    }
    // Waits for the script to end, so a script that fails after printing some good lines still
    // fails the test.
    EXPECT_EQ(pclose(pipe), 0);
#else
    (void)level;
#endif
    return out;
  }
};

// Each record takes its own share of its type's quota of 5: record 4 asks for 5 * 0.4 = 2 beside
// the 5 of record 1. The records together may therefore pass the level total of 10, and do, with
// 12 units. Record 1 has spaces in its area, record 2 lacks a number and record 3 has no width.
TEST_F(AnimalListsTest, PlacementsMatchTheConfigparserReading) {
  const std::string level = writeLevel(place(0, 0, "0,0,1000,1000") + place(1, 1, "2000, 2000, 3000, 2500") +
                                       place(2, 0, "0,0,1000") + place(3, 1, "500,0,500,100") +
                                       place(4, 1, "0,0,100,100", 0.4f));
  {
    // The two captures have separate scopes because the faults surface at different stages: an
    // unreadable area is reported while loading, an empty one only when animals are placed.
    AssertCapture capture;
    ASSERT_TRUE(mgr->loadDefinitions(level.c_str(), &animMgr));
    EXPECT_TRUE(capture.sawMessage(level + ": [ANIMAL_PLACEMENT] randomarea2: not four numbers x1,y1,x2,y2"));
  }
  EXPECT_TRUE(mgr->d_enabled);
  EXPECT_EQ(mgr->d_def.d_numTypes, 2);
  // The record with the unreadable area still counts as a place; it just gets no animals.
  EXPECT_EQ(mgr->d_def.d_numPlaces, 5);
  EXPECT_EQ(mgr->d_def.d_animalDef[0].quota, 5);
  EXPECT_EQ(mgr->d_def.d_animalDef[0].aiDef.d_health, 150);
  EXPECT_EQ(mgr->d_def.d_animalDef[1].aiDef.d_health, 80);
  {
    AssertCapture capture;
    mgr->createLevelAnimals(nullptr);
    // Record 3 runs from x 500 to x 500, a spread of 0.
    EXPECT_TRUE(capture.sawExpression("spread>0"));
  }
  // Stegs: 5 from record 0 (record 2's area is refused); infantry: 5 from record 1, 2 from record 4.
  std::map<int, int> perDefinition;
  const std::map<int, Expected> expected = reference(level);
  for (const auto& [record, e] : expected) perDefinition[e.definition] += e.count;
  // at() would throw on an empty map, so these checks run only when the Python reader gave
  // results. The unit counts below hold either way.
  if (!expected.empty()) {
    EXPECT_EQ(expected.at(0).count, 5);
    EXPECT_EQ(expected.at(2).count, 0);
    EXPECT_EQ(expected.at(3).count, 0);
    EXPECT_EQ(perDefinition[0], 5);
    EXPECT_EQ(perDefinition[1], 7);
  }
  ASSERT_EQ(mgr->d_def.d_animalDef[0].units.size(), 5u);
  ASSERT_EQ(mgr->d_def.d_animalDef[1].units.size(), 7u);
  for (std::uint32_t d : {0u, 1u}) {
    for (CGameObject* unit : mgr->d_def.d_animalDef[d].units) {
      auto* animal = dynamic_cast<CAnimal*>(unit);
      ASSERT_TRUE(animal);
      EXPECT_EQ(animal->d_health, d == 0 ? 150 : 80);
      const Vector3 at = animal->d_position;
      // Every unit lies inside the area of one record of its definition.
      bool inside = false;
      for (const auto& [record, e] : expected) {
        if (e.definition == static_cast<int>(d) && e.count > 0 && at.x >= e.area[0] && at.x < e.area[2] &&
            at.y >= e.area[1] && at.y < e.area[3])
          inside = true;
      }
      EXPECT_TRUE(inside || expected.empty()) << at.x << " " << at.y;
      // Converting to int and back changes nothing only for whole numbers, so this checks that
      // animals are placed at whole x coordinates.
      EXPECT_EQ(at.x, static_cast<float>(static_cast<int>(at.x)));
    }
  }
  // Only the seven infantry count as enemies; the five stegs don't.
  EXPECT_EQ(CAnimal::s_numEnemies, 7);
  // Once the level holds its total no more are made.
  mgr->createLevelAnimals(nullptr);
  EXPECT_EQ(mgr->countAnimals(), 12);
}

// Record 0 sets inherd, so its five stegs must share one herd object. Record 1 leaves it at 0, and
// its infantry must have no herd at all.
TEST_F(AnimalListsTest, HerdsGatherTheirPlacedAnimals) {
  const std::string level = writeLevel(place(0, 0, "0,0,1000,1000", 1.0f, 1) + place(1, 1, "0,0,50,50"));
  ASSERT_TRUE(mgr->loadDefinitions(level.c_str(), &animMgr));
  mgr->createLevelAnimals(nullptr);
  ASSERT_EQ(mgr->d_def.d_animalDef[0].units.size(), 5u);
  auto* first = dynamic_cast<CAnimal*>(mgr->d_def.d_animalDef[0].units.front());
  ASSERT_TRUE(first && first->d_pMyHerd);
  EXPECT_EQ(first->d_pMyHerd->getNumAnimals(), 5u);
  for (CGameObject* unit : mgr->d_def.d_animalDef[0].units)
    EXPECT_EQ(dynamic_cast<CAnimal*>(unit)->d_pMyHerd, first->d_pMyHerd);
  EXPECT_EQ(dynamic_cast<CAnimal*>(mgr->d_def.d_animalDef[1].units.front())->d_pMyHerd, nullptr);
}

// Shares that ask for more animals than the unit pool takes place what fits (room kept for the
// four player machines); shares that are no count place none. Each is reported with the level
// file and the keys, and the level goes on.
TEST_F(AnimalListsTest, LevelCountsBeyondThePoolOrNoCountAtAllAreReportedWithTheirKeys) {
  // 512 units less 4 player machines leaves 508, the number the reports below name.
  constexpr std::size_t ROOM = CAnimalResourceManager::MAX_ANIMALS - CGameLogic::MAX_PLAYERS;
  // The asked-for number is share * 10 * placement proportion: 100 gives 1000, and 1e30 with 0.5
  // gives 5e30, far beyond any integer type, yet both end at ROOM. A "nan" is refused as text and
  // the default kept, whereas 1e999 is reported as not finite and taken as 0. A bad herd route
  // costs the herd its route but not its five animals.
  const struct {
    const char* share;      // typeproportion0 of the stegs (totalinlevel 10)
    const char* placement;  // ANIMAL_PLACEMENT record 0, all stegs
    std::size_t placed;
    const char* report;  // after "<level>: "; empty: none
  } cases[] = {
      {"0.5", "proportion0 = <float> 1", 5, ""},
      {"100", "proportion0 = <float> 1", ROOM,
       "[ANIMAL_PLACEMENT] proportion0 1 of [ANIMALS] typeproportion0 100 x totalinlevel 10: 1000 animals asked for, "
       "508 placed; the unit pool holds 512 units with room kept for the player machines"},
      {"1e30", "proportion0 = <float> 0.5", ROOM,
       "[ANIMAL_PLACEMENT] proportion0 0.5 of [ANIMALS] typeproportion0 1e+30 x totalinlevel 10: 5e+30 animals "
       "asked for, 508 placed; the unit pool holds 512 units with room kept for the player machines"},
      {"nan", "proportion0 = <float> 1", 0, "typeproportion0 is not a decimal number, default kept"},
      {"1e999", "proportion0 = <float> 1", 0,
       "[ANIMALS] typeproportion0: not a finite number; taken as 0, the level places none"},
      {"-2", "proportion0 = <float> 1", 0, "[ANIMALS] typeproportion0: -2.000000 is below 0; taken as 0, the level places none"},
      {"0.5", "proportion0 = <float> nan", 0, "proportion0 is not a decimal number, default kept"},
      {"0.5", "proportion0 = <float> 1\r\ninherd0 = <int> 1\r\nherdroute0 = <int> 7", 5,
       "[ANIMAL_PLACEMENT] herdroute0 7: the level's herd routes are 0 to 4 (99: none); the herd has no route"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.share) + " / " + c.placement);
    // Each case gets a new world, so units and slots of the case before can't affect the counts.
    // The framework's own TearDown at the end pairs with the last SetUp here. The scratch folder
    // belongs to the fixture and stays, so the files are simply overwritten.
    TearDown();
    SetUp();
    // Despite its name, text holds the path of the level file, which is also the prefix of the
    // expected reports. The record is written by hand because place() takes numbers, and a share
    // such as nan has to reach the file as text.
    std::string text = writeLevel(std::string("use0 = <int> 1\r\ntype0 = <int> 0\r\n") + c.placement +
                                  "\r\nrandomarea0 = <string> \"0,0,1000,1000\"\r\n");
    // The lambda runs before writeFile is entered, so the old level is read in full before it is
    // overwritten. Only the stegs' share changes; the infantry's key has another number.
    scratch.writeFile("level.scr", [&] {
      std::string level = scratch.readFile("level.scr");
      const std::string from = "typeproportion0 = <float> 0.5";
      level.replace(level.find(from), from.size(), std::string("typeproportion0 = <float> ") + c.share);
      return level;
    }());
    AssertCapture reports;
    mgr->loadDefinitions(text.c_str(), &animMgr);
    mgr->createLevelAnimals(nullptr);
    EXPECT_EQ(mgr->d_def.d_animalDef[0].units.size(), c.placed);
    if (c.report[0]) {
      // The trailing lambda runs only on failure and lists the captured messages, to show what was
      // reported instead.
      EXPECT_TRUE(reports.sawMessage(text + ": " + c.report)) << [&] {
        std::string all;
        for (const auto& f : reports.failures()) all += f.message + "\n";
        return all;
      }();
    } else {
      // rfind with position 0 returns 0 only if the message starts with the level path. Messages
      // that begin otherwise are tolerated here.
      for (const auto& f : reports.failures()) EXPECT_NE(f.message.rfind(text, 0), 0u) << f.message;
    }
  }
}

// A level with a total of 0 still loads successfully and merely leaves the manager disabled; only
// the missing file makes loading return false.
TEST_F(AnimalListsTest, LevelsWithoutAnimalsStayDisabled) {
  const std::string level = writeLevel("", 0);
  EXPECT_TRUE(mgr->loadDefinitions(level.c_str(), &animMgr));
  EXPECT_FALSE(mgr->d_enabled);
  mgr->createLevelAnimals(nullptr);
  EXPECT_EQ(mgr->countAnimals(), 0);
  EXPECT_FALSE(mgr->loadDefinitions((scratch.path() + "/missing.scr").c_str(), &animMgr));
}

TEST_F(AnimalListsTest, SpawnedUnitsAreNamedByTheirType) {
  struct Case {
    std::uint32_t typeId;
    std::int32_t controller;
    const char* name;
  };
  const Case cases[] = {
      {ANIMAL_STEG, MOTION_NONE, "sp-steg"},
      {ANIMAL_BLOKE_ISC, MOTION_NONE, "sp-isc bloke"},
      {ANIMAL_BLOKE_EF, MOTION_NONE, "sp-ef bloke"},
      {ANIMAL_LANDVEHICLE_EF, MOTION_GROUND_VEHICLE, "sp-ef landv"},
      {ANIMAL_LANDVEHICLE_ISC, MOTION_GROUND_VEHICLE, "sp-isc landv"},
      {ANIMAL_AIRVEHICLE_EF, MOTION_HOVER_VEHICLE, "sp-ef airv"},
      {ANIMAL_AIRVEHICLE_ISC, MOTION_HOVER_VEHICLE, "sp-isc airv"},
      {ANIMAL_DOODLEBUG, MOTION_FLIGHT, "sp-ef doodle"},
      {ANIMAL_CIVILIAN, MOTION_NONE, "sp-civilian"},
      {ANIMAL_CIVILIAN_CAR, MOTION_GROUND_VEHICLE, "sp-civvy car"},
  };
  std::uint32_t index = 0;
  for (const Case& c : cases) {
    // Slots kept for player machines are stepped over, so a slot index can run ahead of the case's
    // position in the table.
    if (CAnimScriptDef::isPlayerSlot(index)) ++index;
    define(index, c.typeId, c.controller);
    const Vector3 at(100.0f + static_cast<float>(index), 200.7f, 0.0f);
    CGameObject* unit = mgr->spawnAnimal(index, &at, nullptr, 0, 0);
    ASSERT_TRUE(unit) << c.name;
    EXPECT_STREQ(unit->getInstanceName(), c.name);
    CGameObject* found = nullptr;
    std::uint32_t handle = 0;
    // The names in the table all differ, so the lookup can't hit a unit spawned by an earlier
    // case.
    ASSERT_TRUE(objects->findHandleByName(c.name, &handle));
    CResource* resource = nullptr;
    objects->acquireResource(handle, &resource);
    found = static_cast<CGameObject*>(resource);
    EXPECT_EQ(found, unit);
    const auto& units = mgr->d_def.d_animalDef[index].units;
    // Besides being found by name, the unit must be listed in its definition slot, the list the
    // placement tests count.
    EXPECT_NE(std::find(units.begin(), units.end(), unit), units.end()) << c.name;
    ++index;
  }
  // An AI-driven machine is a whole player machine: without its mech data, animation groups
  // and models (none in this level) its spawn is refused and nothing stays listed.
  for (std::uint32_t type : {ANIMAL_ISCVADAD, ANIMAL_EFVADAD}) {
    define(index, type, MOTION_NONE);
    AssertCapture refused;
    const Vector3 at(100.0f, 200.0f, 0.0f);
    EXPECT_EQ(mgr->spawnAnimal(index, &at, nullptr, 0, 0), nullptr);
    EXPECT_TRUE(refused.sawExpression("!buggerd"));
    EXPECT_TRUE(mgr->d_def.d_animalDef[index].units.empty());
    ++index;
  }
  // A filled slot isn't enough to spawn from: the raptor's type is refused too. The capture starts
  // after the loop, so the assertion has to come from this spawn.
  define(40, ANIMAL_RAPTOR);
  AssertCapture capture;
  const Vector3 at;
  EXPECT_EQ(mgr->spawnAnimal(40, &at, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(capture.sawExpression("!buggerd"));
}

// The machines themselves are spawned on the sample level (the player machine's own tests);
// here the slots: a slot without the machine's data refuses, a disabled one says so.
TEST_F(AnimalListsTest, PlayerMachinesComeFromTheirSlots) {
  // Player 0 takes slot 9. It has the machine's type but no mech data, so creation returns handle
  // 0 and the slot's unit list stays empty.
  define(9, ANIMAL_VADAD);
  getProjData()->getGameLogic()->players[0].cameraRig.m_body.setPosition(Vector3(10.0f, 20.0f, 30.0f));
  AssertCapture capture;
  EXPECT_EQ(mgr->createPlayerMachine(0), 0u);
  EXPECT_TRUE(capture.sawMessage("player machine not created"));
  EXPECT_TRUE(mgr->d_def.d_animalDef[9].units.empty());
  EXPECT_EQ(mgr->createPlayerMachine(2), 0u);
  EXPECT_TRUE(capture.sawMessage("Player 2 disabled in level.scr (type 29)"));
  // Players run from 0 to 3, so 4 is the first index out of range and gives no machine.
  EXPECT_EQ(mgr->createPlayerMachine(4), 0u);
}

TEST_F(AnimalListsTest, BrainLimitAndDebugText) {
  // A limit of 0 means no limit, so five active brains don't block another. With a limit of 5 the
  // fifth active brain closes the door: 5 refuses, 4 still allows one more.
  g_brainLimit = 0;
  CAnimalMgr::s_numActiveBrains = 5;
  EXPECT_TRUE(CAnimalMgr::mayActivateBrain());
  g_brainLimit = 5;
  EXPECT_FALSE(CAnimalMgr::mayActivateBrain());
  CAnimalMgr::s_numActiveBrains = 4;
  EXPECT_TRUE(CAnimalMgr::mayActivateBrain());
  define(0, ANIMAL_STEG);
  CAnimal* steg = make(0);
  bool isAnimal = false;
  // The unit's lines (its brain's) start one line below the heading.
  EXPECT_EQ(mgr->drawDebug(5, 40, steg, &isAnimal), steg->getDebugText(5, 50));
  // The returned value is the y below the last line, so a value above the start shows that some
  // text was produced.
  EXPECT_GT(steg->getDebugText(5, 50), 50);
  EXPECT_TRUE(isAnimal);
  CHerd* herd = nullptr;
  std::uint32_t herdHandle = 0;
  ASSERT_TRUE(objects->createObjectOfTypeWithHandle(&herdHandle, HERD_BASIC, 0));
  CResource* resource = nullptr;
  objects->acquireResource(herdHandle, &resource);
  herd = dynamic_cast<CHerd*>(resource);
  // A herd is a game object but no animal: nothing is drawn, and the flag left true by the call
  // above must be set back to false.
  EXPECT_EQ(mgr->drawDebug(5, 40, herd, &isAnimal), 0);
  EXPECT_FALSE(isAnimal);
}

}  // namespace animal_lists_test
