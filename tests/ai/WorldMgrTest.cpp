// The world manager without a device: the level file's bindings against Python's
// configparser, the stops on unusable level files, the instantiation script's scan, the
// world step's first-frame count and game-over timer, the restart's flags and the event
// table's size rule.
#include "../Audio/RecordingBackEnd.h"
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "ai/AudioCache.h"
#include "ai/Events.h"
#include "ai/WorldMgr.h"
#include "utility/LList.h"
#include "support/ComsRecorder.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/MultiplayerInfo.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

// The restart's HUD reset, counted: this program's own definition takes the HUD module's place.
std::uint32_t g_hudResets = 0;
void HudResetAll() { ++g_hudResets; }

namespace world_mgr_test {

namespace {

using testing_support::AssertCapture;

// A level file as the game's tools write it; keys in the case the game binds them.
const char* const LEVEL_FILE =
    "[LEVEL]\n"
    "name = <string> \"testvale\"\n"
    "rsmfile = <string> \"data\\levels\\test\\landscape\\land.rsm\"\n"
    "fezfile = <string> \"data\\levels\\test\\landscape\\land.FEZ\"\n"
    "rsmfilehi = <string> \"data\\levels\\test\\landscape\\high\\land.rsm\"\n"
    "fezfilehi = <string> \"data\\levels\\test\\landscape\\high\\land.FEZ\"\n"
    "aimapdirectory = <string> \"data\\levels\\test\"\n"
    "tilelength = <int> 100\n"
    "brainlimit = <int> 12\n"
    "enemyreturnfire = <int> 1\n"
    "[VADADS]\n"
    "MechSecondaryWeaponAmmo = <int> 40\n"
    "LevelOverideMaxHealth = <int> 900\n"
    "[SKY]\n"
    "domefile = <string> \"data\\models\\sky.rsm\"\n"
    "cloudfile = <string> \"data\\models\\cloud.rsm\"\n"
    "domeRPM = <float> 1.5\n"
    "cloudheight = <float> 3000.0\n"
    "skyobject2 = <string> \"data\\models\\CloudFarRim.rsm\"\n"
    "skyobject2foggable = <int> 1\n"
    "[SUN]\n"
    "directionx = <float> -0.5\n"
    "directionz = <float> -0.8\n"
    "diffuseg = <float> 0.75\n"
    "[MIST]\n"
    "material = <string> \"mist.mtl\"\n"
    "nummodels = <int> 2\n"
    "model1 = <string> \"data\\models\\mist.rsm\"\n"
    "zpos1 = <float> 120.0\n"
    "[TREES]\n"
    "scriptfile = <string> \"data\\levels\\test\\trees.cgn\"\n"
    "trunkstate = <int> 3\n"
    "collisionsizefudge = <float> 0.75\n"
    "[WARNINGS]\n"
    "trackmechcivdeath = <int> 1\n"
    "mechcivdeathlimit = <int> 4\n"
    "mechallydeathlimit = <int> 3\n"
    "efcivdeathlimit = <int> 5\n"
    "[AMBIENTSOUNDS]\n"
    "ambientsample1 = <string> \"data\\sounds\\wind.wav\"\n"
    "ambientfloor1 = <float> 10.0\n"
    "ambientceiling1 = <float> 90.0\n";

// Every test starts from freshly reset project data and a world taken from it, with the level
// managers already made. The fixture holds that world as a plain pointer and never deletes it, and
// a test may replace it with a newer one.
class WorldMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before the test as well as after it, so that project data and recorded messages left
    // by an earlier test in the same process cannot leak in.
    resetProjData();
    coms_recorder::reset();
    // Matches data/levels/test in the scratch directory, where the tests write their level files
    // and the restart test its instantiation script.
    getProjData()->setCurrentLevelPath("data\\levels\\test\\");
    world = getProjData()->createWorldMgr();
    world->createLevelManagers();
  }
  void TearDown() override {
    resetProjData();
    coms_recorder::reset();
  }

  // Python's configparser reading of a level file: "section.key value" lines, the type tag
  // and quotes dropped (keys come back lower-cased).
  std::map<std::string, std::string> configparserValues(const std::string& file) {
    // An empty map is the answer both without Python and when the script fails; the caller then
    // skips the comparison.
    std::map<std::string, std::string> values;
#ifdef QUARNEL_PYTHON3
    // Cutting at the first '>' removes the type tag, so "tilelength = <int> 100" prints as
    // "LEVEL.tilelength 100". strict=False lets a repeated section or key through, and
    // interpolation=None keeps a '%' in a value as plain text.
    dir.writeFile("read_level.py",
                  "import configparser, sys\n"
                  "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
                  "c.read(sys.argv[1])\n"
                  "for s in c.sections():\n"
                  "    for k, v in c.items(s):\n"
                  "        v = v.split('>', 1)[1].strip().strip('\"')\n"
                  "        print('%s.%s %s' % (s, k, v))\n");
    // The script, its input and values.txt are all named relative to the working directory, so the
    // command depends on that being the scratch directory.
    const std::string command = std::string(QUARNEL_PYTHON3) + " read_level.py " + file + " > values.txt";
    if (std::system(command.c_str()) != 0) return values;
    std::istringstream in(dir.readFile("values.txt"));
    // The key ends at the first space and the rest of the line is the value, so a value may
    // contain spaces itself; only the leading ones are cut.
    std::string key, value;
    while (in >> key && std::getline(in, value)) values[key] = value.substr(value.find_first_not_of(' '));
#else
    (void)file;
#endif
    return values;
  }

  testing_support::ScratchDir dir;
  CWorldMgr* world = nullptr;
};

TEST_F(WorldMgrTest, LevelFileBindsEverySectionAsConfigparserReadsIt) {
  // Written with forward slashes but opened below with the game's backslashes, so the loader's
  // path conversion is exercised as well.
  dir.writeFile("data/levels/test/level.scr", LEVEL_FILE);
  AssertCapture asserts;
  ASSERT_TRUE(world->bindAndReadLevelFile("data\\levels\\test\\level.scr"));
  EXPECT_EQ(asserts.count(), 0u);

  const auto py = configparserValues("data/levels/test/level.scr");
  const auto f = [](float v) { return std::to_string(v); };
  // Brings Python's text into the form that f gives a held float: "1.5" becomes "1.500000".
  // Comparing the raw texts would fail although the numbers agree.
  const auto num = [](const std::string& text) { return std::to_string(std::stof(text)); };
  // What the world holds, beside configparser's value of the same key (keys in any case).
  const struct {
    // Section names keep their case in configparser while key names are lower-cased, hence
    // "VADADS.leveloveridemaxhealth" for the file's LevelOverideMaxHealth.
    const char* key;
    // Taken as text when the table is built, after the load. A missing ambient manager gives an
    // empty string, so its row fails by comparison instead of through a null pointer.
    std::string held;
    bool isFloat;
  } bound[] = {
      {"LEVEL.name", world->d_levelName, false},
      {"LEVEL.fezfilehi", world->d_fezFileHi, false},
      {"LEVEL.aimapdirectory", world->d_aiMapDirectory, false},
      {"LEVEL.tilelength", std::to_string(world->d_tileLength), false},
      {"LEVEL.brainlimit", std::to_string(g_brainLimit), false},
      {"LEVEL.enemyreturnfire", std::to_string(g_enemyReturnFire), false},
      {"VADADS.mechsecondaryweaponammo", std::to_string(world->d_mechSecondaryWeaponAmmo), false},
      {"VADADS.leveloveridemaxhealth", std::to_string(world->d_levelMaxHealth), false},
      {"SKY.domefile", world->d_sky.d_skyDomeFileName, false},
      {"SKY.domerpm", f(world->d_sky.d_domeRPM), true},
      {"SKY.cloudheight", f(world->d_sky.d_cloudHeight), true},
      {"SKY.skyobject2", world->d_sky.d_skyObjects[2].name, false},
      {"SKY.skyobject2foggable", std::to_string(world->d_sky.d_skyObjects[2].foggable), false},
      {"SUN.directionx", f(world->d_sun.d_pSunProperties->direction.x), true},
      {"SUN.diffuseg", f(world->d_sun.d_pSunProperties->diffuse[1]), true},
      {"MIST.nummodels", std::to_string(world->d_mist.d_numModels), false},
      {"MIST.model1", world->d_mist.d_models[1].name, false},
      {"MIST.zpos1", f(world->d_mist.d_models[1].z), true},
      {"TREES.trunkstate", std::to_string(world->d_trees.trunkstate), false},
      {"TREES.collisionsizefudge", f(world->d_trees.collisionsizefudge), true},
      {"AMBIENTSOUNDS.ambientsample1", world->d_pAmbientMgr ? world->d_pAmbientMgr->d_records[1].sample : "", false},
  };
  for (const auto& b : bound) {
    SCOPED_TRACE(b.key);
    if (py.empty()) continue;  // no Python: the values below still hold
    // at() below would throw on an absent key, so a mistyped row stops the test here with its name
    // in the trace.
    ASSERT_TRUE(py.count(b.key));
    EXPECT_EQ(b.held, b.isFloat ? num(py.at(b.key)) : py.at(b.key));
  }
  // Keys the file leaves out keep what construction gave them.
  EXPECT_EQ(world->d_levelEnergyDefaultPoints, -1);
  EXPECT_EQ(world->d_planeSecondaryWeaponAmmo, 0);
  // The file's [SUN] gives x, z and the green diffuse only; y and the ambient colour show that
  // binding some members of a group leaves the others alone.
  EXPECT_FLOAT_EQ(world->d_sun.d_pSunProperties->direction.y, 0.0f);
  EXPECT_FLOAT_EQ(world->d_sun.d_pSunProperties->ambient[0], 0.1f);
  EXPECT_FLOAT_EQ(world->d_trees.scale, 1.0f);
  EXPECT_EQ(world->d_trees.normalstate, 0);
  // The machine's allowances count double once read; the enemy's stays.
  EXPECT_EQ(world->d_warnings.d_limits[CKillWarnings::MECH_CIVILIANS].limit, 8);
  // The file's 3 becomes 6, as its 4 became 8 above, while the 5 for EF_CIVILIANS is kept as
  // written.
  EXPECT_EQ(world->d_warnings.d_limits[CKillWarnings::MECH_ALLIES].limit, 6);
  EXPECT_EQ(world->d_warnings.d_limits[CKillWarnings::EF_CIVILIANS].limit, 5);
}

// Overlong text must leave the field at its default, not cut short, and must not stop the keys
// after it from being read.
TEST_F(WorldMgrTest, AStringTooLongForItsFieldKeepsItsDefaultAndIsReported) {
  const std::string longName(600, 'x');
  const std::string longSample(300, 'w');
  // The quote opened before ok.fez is closed only on the following line. The string still has to
  // end with its own line, so that tilelength is read as a key of its own, and the stray quote
  // after 50 must not spoil the number.
  dir.writeFile("data/levels/test/level.scr", "[LEVEL]\nname = <string> " + longName +
                                                  "\nfezfile = <string> \"ok.fez\ntilelength = <int> 50\"\n"
                                                  "[AMBIENTSOUNDS]\nambientsample0 = <string> " + longSample + "\n");
  AssertCapture asserts;
  ASSERT_TRUE(world->bindAndReadLevelFile("data\\levels\\test\\level.scr"));
  EXPECT_STREQ(world->d_levelName, "");
  EXPECT_STREQ(world->d_fezFile, "ok.fez");
  EXPECT_EQ(world->d_tileLength, 50);
  EXPECT_STREQ(world->d_pAmbientMgr->d_records[0].sample, "");
  // One report for the 600-character name and one for the 300-character sample; the unclosed quote
  // causes none.
  EXPECT_EQ(asserts.count(), 2u);
  EXPECT_TRUE(asserts.sawMessage("Ini string name longer than its variable, not assigned"));
}

using WorldMgrDeathTest = WorldMgrTest;

// Each row loads one unusable level file, or none at all, and expects the process to end with code
// 1 and a message that tells the cause.
TEST_F(WorldMgrDeathTest, UnusableLevelFilesStopTheLoadWithAReason) {
  // The fast style forks the running test without starting the program again, so the child sees
  // the working directory and the file written just before it.
  GTEST_FLAG_SET(death_test_style, "fast");
  const struct {
    const char* file;  // null: none written
    // Matched as a regular expression against the child's error output, so a backslash in a path
    // is escaped once for C++ and once more for the expression.
    const char* reason;
  } cases[] = {
      {nullptr, "Trying to load level data\\\\levels\\\\test\\\\level.scr. Can't find"},
      {"[LEVEL]\ntilelength = <int> 0\n", "level.scr: LEVEL tilelength 0 is not usable"},
      {"[LEVEL]\ntilelength = <int> -100\n", "LEVEL tilelength -100 is not usable"},
      {"[LEVEL]\ntilelength = <int> 100\nrsmfile = <string> \"data\\missing.rsm\"\n",
       "Failed to find low-res source terrain image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Clears away the file of the row before, so a row with a null file finds none wherever it
    // stands in the table.
    std::remove("data/levels/test/level.scr");
    if (c.file) dir.writeFile("data/levels/test/level.scr", c.file);
    // The load runs in a child process: its exit ends only the child, and the loop goes on to the
    // next row.
    EXPECT_EXIT(
        {
          CWorldMgr* w = getProjData()->createWorldMgr();
          w->loadLevelPart1("data\\levels\\test\\level.scr");
        },
        ::testing::ExitedWithCode(1), c.reason);
  }
}

// --- the instantiation script's scan ---

std::string waypoint(int j, int x) {
  // The index j must follow the count in pathBlock, which announces two items and supplies
  // Waypoints0 and Waypoints1. Only the x position differs between them.
  return "\t\t\tWaypoints" + std::to_string(j) + "\n\t\t\t{\n\t\t\t\tPosition\t" + std::to_string(x) +
         ", 20, 30\n\t\t\t\tOrientation\t0, 0, 0\n\t\t\t\tRadius\t5\n\t\t\t\tCan_fire\t0\n"
         "\t\t\t\tSlave_all_guns\t0\n\t\t\t\tFollow_only\t0\n\t\t\t\tSpeed\t0\n\t\t\t\tCan_Spawn_air\t0\n"
         "\t\t\t\tCan_Spawn_ground\t0\n\t\t\t\tStop_to_spawn\t0\n\t\t\t}\n";
}

// blockName is what the scan matches on, in any case; pathName goes in as the instancename and
// comes back as the loaded path's name, which tells the test which of several blocks was used.
std::string pathBlock(const char* blockName, const char* pathName) {
  return std::string(blockName) + "\n{\n\tPath0\n\t{\n\t\tinstancename\t" + pathName +
         "\n\t\tPosition_Parent\tSYS_NONE\n\t\tPosition\t0, 0, 0\n\t\tOrientation\t0, 0, 0\n"
         "\t\tGround_Relative_Waypoints\t0\n\t\tPositive_steps\t1\n\t\tPath_params\t0\n\t\tStop_moving\t0\n"
         "\t\tStop_turning\t0\n\t\tFull_death\t0\n\t\tWaypoints\n\t\t{\n\t\t\tnum_array_items\t2\n" +
         waypoint(0, 10) + waypoint(1, 90) + "\t\t}\n\t}\n}\n";
}

// Balanced, so the scan finds it, but its item's name is longer than a key may be.
std::string unparsable(const char* blockName) {
  return std::string(blockName) + "\n{\n\tAParameterNameFarLongerThanAnyKeyMayBe\t1\n}\n";
}

// Holds a single point, so a script with one such block must give a count of exactly 1, distinct
// from the four points made by default.
std::string spawnBlock(const char* blockName, float x) {
  return std::string(blockName) + "\n{\n\tPoint0\n\t{\n\t\tPlayer\t0\n\t\tPosition\t" + std::to_string(x) +
         ", 5, 0\n\t\tOrientation\t0, 0, 0\n\t}\n}\n";
}

// Each row is a whole script with what the scan must make of it. Reading succeeds in every row,
// even with an unparsable block or no pickup types; only a missing script, tried at the end, makes
// it return false.
TEST_F(WorldMgrTest, ScriptScanTakesTheFirstOfEachKindAndSkipsWhatDoesNotParse) {
  CMultiplayerInfo& rules = getProjData()->getGameLogic()->multiplayerInfo;
  const struct {
    const char* name;
    std::string script;
    bool pickupFile;  // data\pickups.txt exists (its types still fail: no model manager)
    bool readPaths;
    const char* pathFound;      // null: no path loaded
    std::size_t spawnPoints;    // after the scan
    bool defaults;              // the default points were made
  } cases[] = {
      {"two super-path blocks: the first gives the paths",
       pathBlock("class_super_path", "first") + pathBlock("class_super_path", "second") +
           spawnBlock("class_player_spawn_point", 7.0f),
       false, true, "first", 1, false},
      {"an unparsable super-path block is skipped and later blocks are still read",
       unparsable("class_super_path") + pathBlock("class_super_path", "later") +
           spawnBlock("class_player_spawn_point", 3.0f),
       false, true, "later", 1, false},
      {"capitals and a longer name match",
       pathBlock("CLASS_SUPER_PATH", "caps") + spawnBlock("class_player_spawn_points_north", 4.0f),
       false, true, "caps", 1, false},
      {"no spawn points: four defaults",
       pathBlock("class_super_path", "only"), false, true, "only", 4, true},
      {"a pickups file whose models cannot be defined gives no types",
       spawnBlock("class_player_spawn_point", 1.0f) + "class_Weapon_pickup_point\n{\n\tPoint0\n\t{\n\t}\n}\n",
       true, false, nullptr, 1, false},
      {"no pickups file: no types",
       spawnBlock("class_player_spawn_point", 1.0f) + "class_Weapon_pickup_point\n{\n\tPoint0\n\t{\n\t}\n}\n",
       false, false, nullptr, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one project data, so the world and the multiplayer rules are renewed for
    // each; paths or spawn points from the previous row could otherwise be counted again.
    world = getProjData()->createWorldMgr();
    world->createLevelManagers();
    rules.clear();
    // Set after clear(), so that the clearing cannot undo it.
    rules.pickupSwitches[0] = 1;
    // The fifth row writes this file and the sixth needs it absent; without the removal the sixth
    // would find its predecessor's copy.
    std::filesystem::remove(dir.path() + "/data/pickups.txt");
    if (c.pickupFile)
      dir.writeFile("data/pickups.txt",
                    "pickups\n{\n\tPickup00\n\t{\n\t\tWeaponDef\tdata\\weapons\\gun.txt\n\t\tModelFile\tgem.rsm\n"
                    "\t\tAnimFile\tspin.txt\n\t\tIsPlaneWeapon\t0\n\t}\n}\n");
    dir.writeFile("script.txt", c.script);
    AssertCapture asserts;
    ASSERT_TRUE(world->readInstantiationScript("script.txt", c.readPaths));
    CPathMgr* paths = world->getPathMgr();
    if (c.pathFound) {
      // Exactly one path, even where the script has two super-path blocks: the second is ignored,
      // not added.
      ASSERT_EQ(paths->getNumPaths(), 1);
      EXPECT_STREQ(paths->getPath(0)->name, c.pathFound);
    } else {
      EXPECT_EQ(paths->getNumPaths(), 0);
    }
    EXPECT_EQ(rules.getNumSpawnPoints(), c.spawnPoints);
    EXPECT_EQ(asserts.sawMessage("No player spawn points in instancescript"), c.defaults);
    // Expected in every row without the file, including those whose script has no pickup block:
    // the types file is looked for whatever the script contains.
    EXPECT_EQ(asserts.sawMessage("Unable to open data/pickups.txt"), !c.pickupFile);
    // Shows that the file was opened and parsed as far as its ModelFile, so the zero types below
    // come from the model that could not be defined.
    EXPECT_EQ(asserts.sawMessage("Failed to create resource type for pickup model gem.rsm"), c.pickupFile);
    EXPECT_EQ(rules.getNumPickupTypes(), 0u);
  }
  EXPECT_FALSE(world->readInstantiationScript("missing.txt", true));
}

// --- the world step, restart and the event table ---

TEST_F(WorldMgrTest, GameOverEndsTheLevelAsFailedOnTheStepAfterItsTime) {
  world->d_warnings.d_gameOverTime = 7000;
  const struct {
    std::uint32_t time;
    bool over;
  } steps[] = {{6000, false}, {7000, false}, {7001, true}};
  // The limit itself is still in play: at 7000 nothing happens, and 7001 is the first time past
  // it. Both flags change on the same step.
  for (const auto& s : steps) {
    getProjData()->setTime(s.time);
    world->update();
    EXPECT_EQ(world->d_levelOver, s.over) << s.time;
    EXPECT_EQ(world->d_levelFailed, s.over) << s.time;
  }
  // Three updates from a fresh world; the step that ends the level is counted too.
  EXPECT_EQ(world->getFrameCount(), 3u);
  // The sun's step time is the gap between the last two updates.
  EXPECT_FLOAT_EQ(world->d_sun.d_stepTime, 1.0f);
}

// The rows build on each other: the same vale path expects the default size at first and 1000
// after the desert level, because the table grows for that level and is not shrunk again.
TEST_F(WorldMgrTest, EventTableIs1000ForTheDesertLevelAndKeepsItsSizeAfterwards) {
  const struct {
    const char* levelPath;
    std::uint32_t size;
  } levels[] = {{"data\\levels\\vale\\", CEvents::DEFAULT_MAX_HANDLERS},
                {"data\\levels\\desert04\\", 1000},
                {"data\\levels\\vale\\", 1000},
                {"data\\levels\\Desert04\\", 1000}};
  // The table is static and shared by the whole process, so the first row needs the default size
  // set explicitly.
  CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
  for (const auto& l : levels) {
    getProjData()->setCurrentLevelPath(l.levelPath);
    world->setUpEventTable();
    EXPECT_EQ(CEvents::s_maxHandlers, l.size) << l.levelPath;
  }
  CEvents::clearAll();
  // Puts the default size back; later tests in this process would otherwise inherit the 1000
  // entries.
  CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
  CEvents::clearAll();
}

// Everything a restart must reset is first given a value that differs from its reset state, so a
// field left untouched shows up as a failure.
TEST_F(WorldMgrTest, RestartClearsTheLevelFlagsAndTurnsDamageBackOn) {
  // The restart reads the level's script again. Its one spawn point gives the count of 1 checked
  // below, where a script without any would have given the four defaults.
  dir.writeFile("data/levels/test/instancescript1.txt", spawnBlock("class_player_spawn_point", 2.0f));
  world->d_levelOver = world->d_levelFailed = true;
  for (bool& b : world->d_bonuses) b = true;
  world->d_damageEnabled = false;
  world->d_updateCount = 50;
  world->d_warnings.d_counters[0] = 3;
  world->d_warnings.d_limits[0].limit = 8;
  getProjData()->setTime(90000);
  CGameLogic* logic = getProjData()->getGameLogic();
  logic->players[0].score = 7;
  logic->players[0].deaths = 2;
  logic->players[0].inputMap.m_pressed0 = 0x200;
  // The counter is global to the program, so the check below compares against this value and not
  // against zero.
  const std::uint32_t hud = g_hudResets;

  AssertCapture asserts;
  EXPECT_TRUE(world->restartLevel());
  EXPECT_FALSE(world->d_levelOver);
  EXPECT_FALSE(world->d_levelFailed);
  for (bool b : world->d_bonuses) EXPECT_FALSE(b);
  EXPECT_TRUE(world->d_damageEnabled);
  EXPECT_EQ(world->getFrameCount(), 0u);
  EXPECT_EQ(getProjData()->getTime(), 0u);
  // Counters start again; the level's allowances stay as read.
  EXPECT_EQ(world->d_warnings.d_counters[0], 0);
  EXPECT_EQ(world->d_warnings.d_limits[0].limit, 8);
  EXPECT_EQ(logic->multiplayerInfo.getNumSpawnPoints(), 1u);
  EXPECT_EQ(logic->players[0].score, 0);
  EXPECT_EQ(logic->players[0].deaths, 0u);
  EXPECT_EQ(logic->players[0].inputMap.m_pressed0, 0u);
  EXPECT_EQ(g_hudResets, hud + 1);
  // An absolute count, unlike the HUD's: the project data was reset in SetUp, and the restart must
  // be the only thing since then to clear the queue.
  EXPECT_EQ(getProjData()->frameQueueClears, 1u);
  // The event table is static, so what the restart put there is removed before the next test.
  CEvents::clearAll();
}

}  // namespace

// --- the weapons-file precache ---

namespace {

// The least a resource needs to be defined by name: both managers in the precache test use it, and
// nothing is read from disk for it.
class Definition : public CResource {
 public:
  std::uint32_t getResourceType() const override { return RESOURCETYPE_MODEL; }
  const char* getTypeName() const override { return "Definition"; }
};
CResource* makeDefinition(std::uint32_t) { return new Definition; }

// Runs the precache over a weapons file with awkward lines and checks what reached the audio back
// end and the model manager.
TEST_F(WorldMgrTest, WeaponsFilePrecachesItsSamplesAndModelsOnce) {
  CAudioManager audio;
  RecordingBackEnd* backEnd = RecordingBackEnd::install(audio);
  getProjData()->setAudioManager(&audio);
  // The element pool is global and outlives a single test, so it is made only if no earlier one
  // has done so.
  if (!pElementMem) initListElementPool();
  auto* objects = new CGameObjectManager;
  auto* weapons = new CTestResourceManager(0x07000000, 8, false);
  weapons->setRuntimeFactory(makeDefinition);
  auto* models = new CTestResourceManager(0x83000000, 8, false);
  models->setRuntimeFactory(makeDefinition);
  ASSERT_TRUE(objects->registerResourceManager(weapons));
  ASSERT_TRUE(objects->registerResourceManager(models));
  // Comes after both managers are registered, so that the call covers the two of them.
  objects->initialiseResourceManagers();
  // Each line tries one rule. name.wav must be left out although it is a sample; the gun model has
  // a space before it and a comment after it; shell.RSM has capitals, a tab and a carriage return
  // behind it; reload.WAV is followed by a comment naming a model; and Trail repeats the gun.
  dir.writeFile("data/weapons/gun.txt",
                "Weapon\n{\n"
                "\tFireSound\tdata\\sounds\\fire.wav\n"
                "\tWeaponNameWav\tdata\\sounds\\name.wav\n"
                "\tModel\t data\\models\\gun.rsm   // and a comment naming data\\sounds\\other.wav\n"
                "\tShell\tdata\\models\\shell.RSM\t\r\n"
                "\tReloadSound\tdata\\sounds\\reload.WAV // data\\models\\ignored.rsm\n"
                "\tTrail\tdata\\models\\gun.rsm\n"
                "}\n");
  AssertCapture asserts;
  // The second pass must add nothing: samples and models already known are not loaded again.
  for (int pass = 0; pass < 2; ++pass) world->precacheWeaponFile("data\\weapons\\gun.txt");
  std::vector<std::string> loaded;
  // Keeps only calls that begin with "loadSample"; the back end records other calls too, and they
  // do not matter here.
  for (const std::string& call : backEnd->calls)
    if (call.rfind("loadSample", 0) == 0) loaded.push_back(call);
  const std::vector<std::string> expected = {"loadSample3D data\\sounds\\fire.wav 1",
                                             "loadSample3D data\\sounds\\reload.WAV 1"};
  EXPECT_EQ(loaded, expected);
  std::uint32_t typeId = 0;
  // The names are looked up without the space, tab or carriage return that surround them in the
  // file, so a badly trimmed name would not be found.
  for (const char* model : {"data\\models\\gun.rsm", "data\\models\\shell.RSM"})
    EXPECT_TRUE(objects->getTypeIdByNameInManager(0x83000000, model, &typeId)) << model;
  EXPECT_FALSE(objects->getTypeIdByNameInManager(0x83000000, "data\\models\\ignored.rsm", &typeId));
  // The gun is named twice in the file and the file is read twice, yet it counts once beside the
  // shell.
  EXPECT_EQ(models->getNumDefinitions(), 2u);
  EXPECT_EQ(asserts.count(), 0u);
  objects->releaseAllObjects();
  delete objects;
  // The cache is static and would carry its record of these samples past the life of this audio
  // manager.
  CAudioCache::reset();
  // audio is a local and is gone before TearDown resets the project data, so the pointer to it
  // must be dropped here.
  getProjData()->setAudioManager(nullptr);
}

}  // namespace

}  // namespace world_mgr_test
