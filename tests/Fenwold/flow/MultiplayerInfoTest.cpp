// The multiplayer rules on a bare object manager: scoring of each game type, the kill and time
// limits, the spawn-point blocks, shuffle and choice (machines of the players standing on
// points), the pickup types of data\pickups.txt and their points, and the respawn of machines
// whose death sequence is over.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "support/TestResourceManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "ai/WorldMgr.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "support/AssertCapture.h"
#include "support/BareVadad.h"
#include "support/RecordingWeaponSet.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace multiplayer_info_test {

namespace {

using testing_support::AssertCapture;

// A pickup object that only keeps the type it was dealt.
class DealtPickup final : public CInertGameObject {
 public:
  DealtPickup() : CInertGameObject(CMultiplayerInfo::PICKUP_TYPE_ID) {}
  const char* getTypeName() const override { return "DealtPickup"; }
  // The object manager passes the creation arguments as a variadic list, and the first one is read
  // as the 32-bit index of the pickup type. Reading it with va_arg moves the caller's list on by
  // one argument.
  bool initialise(std::uint32_t, std::va_list* args) override {
    dealt.push_back(va_arg(*args, std::uint32_t));
    return true;
  }
  // Shared by all the pickups, because the rules create them and a test never holds one. The
  // record outlives the objects, so SetUp empties it before each test.
  static inline std::vector<std::uint32_t> dealt;
};

// A player's machine standing where the test puts it.
class Machine final : public AnimalVadad {
 public:
  // The bare brain has to exist before it can be given the recording weapon set. The other helpers
  // use the brain without checking it, and pickupsGiven() relies on the weapon set being of this
  // type.
  Machine() { giveRecordingWeaponSet(giveBareBrain(this)); }
  // The player number is kept twice, on the machine and in its brain, and both have to agree.
  void setPlayer(std::uint32_t player) {
    d_player = static_cast<std::int32_t>(player);
    brain()->d_playerIndex = static_cast<std::int32_t>(player);
  }
  // Sets only the dead flag. The end of the death sequence is a separate state, which a test sets
  // with setDeathSequenceOver() on the brain; a machine that is merely dead is not respawned.
  void setDead(bool dead) { brain()->d_dead = dead ? 1 : 0; }
  const auto& pickupsGiven() const { return static_cast<RecordingWeaponSet*>(brain()->d_pWeaponSet)->pickupsGiven; }
  // Answers with the position the test chose, so the distances to spawn points follow from the
  // test's numbers alone, without any motion behind them.
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position;
};

class MultiplayerInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list element pool is global and outlasts a test, so only the first test that finds it
    // missing creates it.
    if (!pElementMem) initListElementPool();
    // The reset comes before the pointers are fetched: they must refer to the new project data,
    // not to what an earlier test left behind.
    resetProjData();
    proj = getProjData();
    world = proj->createWorldMgr();
    objects = proj->createLevelObjectManager();
    logic = proj->getGameLogic();
    rules = &logic->multiplayerInfo;
    *rules = CMultiplayerInfo{};
    machines = new CTestResourceManager(0x02000000, 8, false);
    machines->addKind("vadad", 2, [](std::uint32_t) -> CResource* { return new Machine; });
    ASSERT_TRUE(objects->registerResourceManager(machines));
    auto* models = new CTestResourceManager(0x83000000, 64, true);
    // Model requests that reach this factory get a null resource, so the tests need no model files
    // on disk.
    models->setRuntimeFactory([](std::uint32_t) -> CResource* { return nullptr; });
    ASSERT_TRUE(objects->registerResourceManager(models));
    // The constructor table is static and shared between tests. It is emptied before the pickup's
    // entry is set, and again in TearDown, so no entry leaks into another test.
    CSampleObjectResourceManager::resetConstructors();
    // The manager supplies a raw block of the given size and the lambda constructs the pickup
    // inside it, so the size must be that of the class being constructed.
    CSampleObjectResourceManager::setConstructor(
        CMultiplayerInfo::PICKUP_TYPE_ID, sizeof(DealtPickup),
        [](void* block, std::uint32_t) -> CGameObject* { return new (block) DealtPickup; });
    ASSERT_TRUE(objects->registerResourceManager(new CSampleObjectResourceManager));
    // Runs once all three managers are registered, since it initialises those the object manager
    // already knows.
    objects->initialiseResourceManagers();
    DealtPickup::dealt.clear();
  }
  void TearDown() override {
    // The objects go first, while the managers and project data they were created from still
    // exist.
    objects->releaseAllObjects();
    CSampleObjectResourceManager::resetConstructors();
    resetProjData();
  }

  // Both limits are zero, which means no limit, so neither kills nor time can end a level in tests
  // that use this. The 5000 is the pickup respawn time.
  void players(std::uint32_t n, std::int32_t type) {
    logic->numPlayers = n;
    rules->setup(type, 0, 0, 5000);
  }
  // The player's machine standing at (x, y).
  Machine* machine(std::uint32_t player, float x = 0.0f, float y = 0.0f) {
    // Creates the machine through the object manager, so that it has a real handle, and stores
    // that handle in the player's slot, where the rules look the machine up. Returns null if
    // creation or lookup fails. The cast holds because the fixture's factory makes nothing but
    // Machine objects.
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (!objects->instantiateByTypeId(0x02000000, AnimalVadad::TYPE_ID, &handle) || !objects->acquireResource(handle, &r))
      return nullptr;
    auto* m = static_cast<Machine*>(r);
    m->position = Vector3(x, y, 0.0f);
    m->setPlayer(player);
    logic->players[player].vadadHandle = handle;
    return m;
  }
  // The parser moves a cursor through writable text, so it works on a copy of the string. The
  // caller owns the returned block; null means the text did not parse.
  std::unique_ptr<CBlock> parse(const std::string& text) {
    std::string copy = text;
    char* cursor = copy.data();
    CBlock* block = nullptr;
    if (!parseBlock(&cursor, &block, 0, 16)) return nullptr;
    return std::unique_ptr<CBlock>(block);
  }
  // Passing null for the position or the orientation leaves that key out of the block, which is
  // how the malformed cases are built.
  static std::string spawnPoint(int i, const char* position, const char* orientation = "0, 0, 0.5") {
    std::string s = "\tPoint" + std::to_string(i) + "\n\t{\n\t\tPlayer\t" + std::to_string(i) + "\n";
    if (position) s += std::string("\t\tPosition\t") + position + "\n";
    if (orientation) s += std::string("\t\tOrientation\t") + orientation + "\n";
    return s + "\t}\n";
  }
  // Replaces the list directly, without the parsing of LoadSpawnPoints, and leaves nextSpawn where
  // it was.
  void setPoints(std::initializer_list<TSpawnPoint> points) { rules->d_spawnPoints = points; }

  testing_support::ScratchDir dir;
  CGlobal* proj = nullptr;
  CGameObjectManager* objects = nullptr;
  CWorldMgr* world = nullptr;
  CGameLogic* logic = nullptr;
  CMultiplayerInfo* rules = nullptr;
  CTestResourceManager* machines = nullptr;
};

TEST_F(MultiplayerInfoTest, SetupReportsTheUnbuiltTypesAndClearsTeamScores) {
  const struct {
    std::int32_t type;
    const char* message;
    bool clearsTeams;
  } cases[] = {{0, nullptr, false},
               {1, nullptr, false},
               {2, "Domination not yet implemented", false},
               {3, nullptr, true},
               {4, "Team Domination not yet implemented", true},
               {9, "Unknown game type!", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A non-zero start tells a cleared score from an untouched one: the team types 3 and 4 bring 7
    // down to 0, the others leave it at 7. The type and limits are stored even when the type is
    // reported.
    rules->teamScores[0] = rules->teamScores[1] = 7;
    AssertCapture asserts;
    rules->setup(c.type, 5, 60000, 2000);
    EXPECT_EQ(asserts.count(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_TRUE(asserts.sawMessage(c.message));
    }
    EXPECT_EQ(rules->teamScores[0], c.clearsTeams ? 0 : 7);
    EXPECT_EQ(rules->gameType, c.type);
    EXPECT_EQ(rules->killLimit, 5);
    EXPECT_EQ(rules->timeLimit, 60000u);
    EXPECT_EQ(rules->d_pickupRespawnTime, 2000u);
  }
}

TEST_F(MultiplayerInfoTest, KillsScoreByGameType) {
  constexpr std::uint32_t NONE = CMultiplayerInfo::NO_PLAYER;
  constexpr std::uint32_t T0 = CGamePlayer::TEAM_CODE_0, T1 = CGamePlayer::TEAM_CODE_1;
  // Players 0 and 1 are on team 0, players 2 and 3 on team 1. In team deathmatch, player 2 killing
  // player 0 gives player 2 and team 1 a point each, while player 1 killing player 0 costs player
  // 1 and team 0 a point each. The score and team columns are values after one kill, starting from
  // zero.
  const struct {
    const char* what;
    std::int32_t type;
    std::uint32_t victim, killer;
    std::int32_t victimScore, killerScore;
    std::uint32_t victimDeaths;
    std::int32_t team0, team1;
  } cases[] = {
      {"single player: nothing counts", 0, 0, 1, 0, 0, 0, 0, 0},
      {"deathmatch kill", 1, 0, 1, 0, 1, 1, 0, 0},
      {"deathmatch suicide", 1, 0, 0, -1, -1, 1, 0, 0},
      {"deathmatch without a killer", 1, 0, NONE, -1, 0, 1, 0, 0},
      {"domination counts deaths only", 2, 0, 1, 0, 0, 1, 0, 0},
      {"team deathmatch, enemy kill", 3, 0, 2, 0, 1, 1, 0, 1},
      {"team deathmatch, team-mate kill", 3, 0, 1, 0, -1, 1, -1, 0},
      {"team deathmatch without a killer", 3, 2, NONE, -1, 0, 1, 0, -1},
      {"team domination counts deaths only", 4, 0, 1, 0, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The registered mark has to be cleared as well as the scores, because RegisterKill ignores a
    // victim whose death is already registered.
    for (CGamePlayer& p : logic->players) p.score = 0, p.deaths = 0, p.deathRegistered = 0;
    logic->players[0].teamCode = logic->players[1].teamCode = T0;
    logic->players[2].teamCode = logic->players[3].teamCode = T1;
    players(4, c.type);
    // Zeroed after setup, which clears the team scores only for the team types.
    rules->teamScores[0] = rules->teamScores[1] = 0;
    rules->RegisterKill(c.victim, c.killer);
    EXPECT_EQ(logic->players[c.victim].deathRegistered, 1);
    // NO_PLAYER is not an index into the players, and in a suicide the killer's score is the
    // victim's, which is checked below.
    if (c.killer != NONE && c.killer != c.victim) {
      EXPECT_EQ(logic->players[c.killer].score, c.killerScore);
    }
    EXPECT_EQ(logic->players[c.victim].score, c.victimScore);
    EXPECT_EQ(logic->players[c.victim].deaths, c.victimDeaths);
    EXPECT_EQ(rules->teamScores[0], c.team0);
    EXPECT_EQ(rules->teamScores[1], c.team1);
    // A second report before the respawn changes nothing.
    rules->RegisterKill(c.victim, c.killer);
    EXPECT_EQ(logic->players[c.victim].deaths, c.victimDeaths);
    EXPECT_EQ(logic->players[c.victim].score, c.victimScore);
  }
  players(2, 3);
  // A team code that matches neither team. Player 0 was the last case's victim, so its mark is
  // cleared to let the kill reach the team check.
  logic->players[1].teamCode = 9;
  logic->players[0].deathRegistered = 0;
  AssertCapture asserts;
  rules->RegisterKill(0, 1);
  EXPECT_TRUE(asserts.sawMessage("Invalid mech team for Team Deathmatch game"));
}

TEST_F(MultiplayerInfoTest, KillLimitEndsTheLevelWon) {
  for (const std::int32_t limit : {0, 2}) {
    SCOPED_TRACE(limit);
    world->d_levelOver = false;
    // Starts as failed, so that finding it false afterwards proves the kill limit marked the level
    // as won.
    world->d_levelFailed = true;
    logic->numPlayers = 2;
    rules->setup(1, limit, 0, 0);
    logic->players[0].score = 0;
    for (int kill = 0; kill < 3; ++kill) {
      // Stands in for the victim's respawn, without which the next kill would not count. With a
      // limit of 2, the first kill leaves the score at 1 and the level running, and the second
      // ends it; with 0, all three kills leave it running.
      logic->players[1].deathRegistered = 0;
      rules->RegisterKill(1, 0);
      const bool ended = limit != 0 && logic->players[0].score >= limit;
      EXPECT_EQ(world->d_levelOver, ended) << kill;
      if (ended) {
        EXPECT_FALSE(world->d_levelFailed);
        break;
      }
    }
  }
}

TEST_F(MultiplayerInfoTest, TimeLimitRunsOnTheLogicClock) {
  for (const std::uint32_t limit : {0u, 1000u}) {
    SCOPED_TRACE(limit);
    proj->resetGameTime();
    logic->numPlayers = 2;
    rules->setup(1, 0, limit, 0);
    proj->setFrameTime(100);
    // Moves the clock to 500 before the timer starts, so a timer that counted from the start of
    // the game would stop five steps early.
    for (int i = 0; i < 5; ++i) proj->advanceGameTime();
    rules->restartTimer();
    int steps = 0;
    bool running = true;
    // The cap of 30 steps ends the loop when there is no limit. With a limit of 1000 and steps of
    // 100, the timer stops on the tenth, when elapsed equals the limit.
    while (running && steps < 30) {
      proj->advanceGameTime();
      ++steps;
      running = rules->updateTimer();
    }
    EXPECT_EQ(running, limit == 0);
    if (limit) {
      EXPECT_EQ(steps, 10);
    }
    EXPECT_EQ(rules->elapsed, 100u * static_cast<std::uint32_t>(steps));
  }
  // A single-player game has no timer.
  rules->setup(0, 0, 1, 0);
  // The limit of 1 would be passed by a single step of 100, yet a game of type 0 goes on and
  // elapsed stays at 0.
  rules->restartTimer();
  proj->advanceGameTime();
  EXPECT_TRUE(rules->updateTimer());
  EXPECT_EQ(rules->elapsed, 0u);
}

TEST_F(MultiplayerInfoTest, ShuffleFollowsTheGameRandSeededZero) {
  rules->d_spawnPoints.clear();
  // Each point's x holds its original index, so the x values read in order give the permutation.
  for (int i = 0; i < 9; ++i) rules->d_spawnPoints.push_back({i, 0, 0.0f});
  crt::srand(0);
  rules->ShuffleSpawnPoints();
  std::string order;
  for (const TSpawnPoint& p : rules->d_spawnPoints) order += std::to_string(p.x) + " ";
#ifdef QUARNEL_PYTHON3
  // The runtime's generator: state = state * 214013 + 2531011, value = (state >> 16) & 0x7fff.
  dir.writeFile("shuffle.py",
                "s = 0\n"
                "def rand():\n"
                "    global s\n"
                "    s = (s * 214013 + 2531011) & 0xFFFFFFFF\n"
                "    return (s >> 16) & 0x7FFF\n"
                "p = list(range(9))\n"
                "for i in range(8, 0, -1):\n"
                "    j = rand() % (i + 1)\n"
                "    p[i], p[j] = p[j], p[i]\n"
                "open('expected.txt', 'w').write(''.join('%d ' % v for v in p))\n");
  // The script repeats the shuffle independently, swapping from the last point down with an
  // inclusive draw. From seed 0 the first state is 2531011, which gives 38, and 38 % 9 = 2, so
  // points 8 and 2 are swapped first.
  ASSERT_EQ(std::system((std::string(QUARNEL_PYTHON3) + " shuffle.py").c_str()), 0);
  EXPECT_EQ(order, dir.readFile("expected.txt"));
#endif
  // Checked with or without Python, so a shuffle that leaves the points in order fails in either
  // build.
  EXPECT_NE(order, "0 1 2 3 4 5 6 7 8 ");
}

TEST_F(MultiplayerInfoTest, SpawnPointsNearLiveMachinesAreSkipped) {
  setPoints({{0, 0, 0.1f}, {5000, 0, 0.2f}, {10000, 0, 0.3f}});
  // Player 2 counts as a player but is never given a machine, so the search also has to cope with
  // an empty slot.
  players(3, 1);
  Machine* onFirst = machine(0, 999.0f, 0.0f);  // just within 1000 of point 0
  machine(1, 5000.0f, 1000.0f);                     // exactly 1000 from point 1: not within
  ASSERT_NE(onFirst, nullptr);
  TSpawnPoint p = rules->chooseSpawnPoint();
  EXPECT_EQ(p.x, 5000);
  // Point 0 was passed over and point 1 taken, so the next search starts at index 2.
  EXPECT_EQ(rules->nextSpawn, 2u);
  onFirst->setDead(true);  // a dead machine blocks nothing
  rules->nextSpawn = 0;
  EXPECT_EQ(rules->chooseSpawnPoint().x, 0);

  // With one player nothing is rejected.
  onFirst->setDead(false);
  logic->numPlayers = 1;
  rules->nextSpawn = 0;
  EXPECT_EQ(rules->chooseSpawnPoint().x, 0);
  EXPECT_EQ(rules->chooseSpawnPoint().x, 5000);
}

TEST_F(MultiplayerInfoTest, EveryPointTakenReportsAndUsesTheFirstTried) {
  setPoints({{0, 0, 0.0f}, {3000, 0, 0.0f}});
  players(2, 1);
  machine(0, 10.0f, 10.0f);
  machine(1, 3010.0f, 0.0f);
  // The search starts at point 1, blocked by the machine 10 units away, wraps round to point 0,
  // blocked as well, and falls back to point 1. The next index is then (1 + 1) % 2 = 0.
  rules->nextSpawn = 1;
  AssertCapture asserts;
  EXPECT_EQ(rules->chooseSpawnPoint().x, 3000);
  EXPECT_TRUE(asserts.sawMessage("No available spawn points"));
  EXPECT_EQ(rules->nextSpawn, 0u);
}

TEST_F(MultiplayerInfoTest, WithoutPointsTheFirstDefaultPointIsUsed) {
  players(2, 1);
  const TSpawnPoint p = rules->chooseSpawnPoint();
  EXPECT_EQ(p.x, 15401);
  EXPECT_EQ(p.y, 14415);
}

TEST_F(MultiplayerInfoTest, SpawnBlocksGivePointsOrNothing) {
  auto good = parse("class_player_spawn_point\n{\n" + spawnPoint(0, "100.7, 200.2, 5") +
                    spawnPoint(1, "-300.5, 40, 0", "0, 0, -1.25") + "}\n");
  ASSERT_TRUE(good);
  ASSERT_TRUE(rules->LoadSpawnPoints(good.get()));
  ASSERT_EQ(rules->getNumSpawnPoints(), 2u);
  // Coordinates are cut towards zero, so 100.7 becomes 100 and -300.5 becomes -300, not -301. The
  // heading is the third orientation number with its sign reversed: 0.5 gives -0.5.
  EXPECT_EQ(rules->getSpawnPoint(0).x, 100);
  EXPECT_EQ(rules->getSpawnPoint(0).y, 200);
  EXPECT_FLOAT_EQ(rules->getSpawnPoint(0).heading, -0.5f);
  EXPECT_EQ(rules->getSpawnPoint(1).x, -300);
  EXPECT_FLOAT_EQ(rules->getSpawnPoint(1).heading, 1.25f);

  const struct {
    const char* what;
    std::string text;
  } bad[] = {
      {"a point without a position", "s\n{\n" + spawnPoint(0, "1, 2, 3") + spawnPoint(1, nullptr) + "}\n"},
      {"a point without an orientation", "s\n{\n" + spawnPoint(0, "1, 2, 3", nullptr) + "}\n"},
      {"no points", "s\n{\n\tname\t1\n}\n"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    // Drops the points of the good block, or of the case before. In the first bad block the
    // leading point is valid, so a count of zero shows that one bad point discards the whole
    // block.
    rules->d_spawnPoints.clear();
    auto block = parse(c.text);
    ASSERT_TRUE(block);
    AssertCapture asserts;
    EXPECT_FALSE(rules->LoadSpawnPoints(block.get()));
    EXPECT_EQ(rules->getNumSpawnPoints(), 0u);
  }
  // The defaults replace whatever was there.
  setPoints({{1, 1, 0.0f}});
  // One point is already in the list, so a count of 4 rather than 5 shows that the defaults
  // replace it.
  rules->CreateDefaultSpawnPoints();
  ASSERT_EQ(rules->getNumSpawnPoints(), 4u);
  EXPECT_EQ(rules->getSpawnPoint(3).x, 15701);
  EXPECT_EQ(rules->getSpawnPoint(3).y, 14715);
}

// data\pickups.txt with types 0, 2 and 5; type 3 lacks its model key.
constexpr const char* PICKUPS =
    "pickups\n{\n"
    "\tPickup00\n\t{\n\t\tWeaponDef\tdata\\weapons\\a.txt\n\t\tModelFile\ta.rsm\n\t\tAnimFile\ta.txt\n"
    "\t\tIsPlaneWeapon\t0\n\t}\n"
    "\tPickup02\n\t{\n\t\tWeaponDef\tdata\\weapons\\b.txt\n\t\tModelFile\tb.rsm\n\t\tAnimFile\t\"\"\n"
    "\t\tIsPlaneWeapon\t1\n\t}\n"
    "\tPickup03\n\t{\n\t\tWeaponDef\tdata\\weapons\\c.txt\n\t\tAnimFile\tc.txt\n\t\tIsPlaneWeapon\t0\n\t}\n"
    "\tPickup05\n\t{\n\t\tWeaponDef\tdata\\weapons\\d.txt\n\t\tModelFile\td.rsm\n\t\tAnimFile\td.txt\n"
    "\t\tIsPlaneWeapon\t0\n\t}\n"
    "}\n";

TEST_F(MultiplayerInfoTest, PickupTypesComeFromTheSwitchedOnBlocks) {
  CIniManager ini;
  rules->RegisterLevelScriptVariables(&ini);
  EXPECT_EQ(rules->d_varsRegistered, 1);
  // Block 03 has no model key and block 04 is not in the file. Both are reported and skipped
  // without failing the load.
  for (int i : {0, 2, 3, 4, 5}) rules->pickupSwitches[i] = 1;
  dir.writeFile("data/pickups.txt", PICKUPS);
  AssertCapture asserts;
  ASSERT_TRUE(rules->loadPickupTypes());
  EXPECT_TRUE(asserts.sawMessage("Missing ModelFile parameter in gameconfig.txt, block Pickup03"));
  EXPECT_TRUE(asserts.sawMessage("Unable to find block Pickup04 in data/pickups.txt"));
  // The loaded types are packed without gaps: blocks 00, 02 and 05 become indices 0, 1 and 2, so a
  // type's index is not its block number.
  ASSERT_EQ(rules->getNumPickupTypes(), 3u);
  EXPECT_STREQ(rules->getPickupType(0)->modelName, "a.rsm");
  EXPECT_STREQ(rules->getPickupType(1)->weaponName, "data\\weapons\\b.txt");
  EXPECT_EQ(rules->getPickupType(1)->isPlaneWeapon, 1);
  EXPECT_STREQ(rules->getPickupType(2)->animName, "d.txt");
  EXPECT_NE(rules->getPickupType(0)->modelTypeId, rules->getPickupType(2)->modelTypeId);
  EXPECT_EQ(rules->getPickupType(3), nullptr);
}

TEST_F(MultiplayerInfoTest, BadPickupFilesGiveNoTypesAndNameTheFile) {
  const struct {
    const char* what;
    const char* text;  // null: no file
    const char* message;
  } cases[] = {
      {"no file", nullptr, "Unable to open data/pickups.txt"},
      {"no pickups block", "weapons\n{\n\tPickup00\n\t{\n\t}\n}\n", "Unable to find 'pickups' block in data/pickups.txt"},
      {"an unbalanced block", "pickups\n{\n\tPickup00\n\t{\n", "data/pickups.txt"},
      {"binary noise", "\x01\xff{{}}\x7f\n}}}", "data/pickups.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rules->pickupSwitches[0] = 1;
    // Removes the file of the case before, so that the case without text really finds none.
    std::remove("data/pickups.txt");
    if (c.text) dir.writeFile("data/pickups.txt", c.text);
    AssertCapture asserts;
    EXPECT_FALSE(rules->loadPickupTypes());
    EXPECT_EQ(rules->getNumPickupTypes(), 0u);
    bool named = false;
    // Searched as a substring among all the reports: for the last two cases it is enough that one
    // of them names the file.
    for (const auto& f : asserts.failures()) named = named || f.message.find(c.message) != std::string::npos;
    EXPECT_TRUE(named);
  }
}

TEST_F(MultiplayerInfoTest, PickupPointsDealTheTypesInTurn) {
  // Sets the flag that RegisterLevelScriptVariables would set, since no script variables are
  // needed here.
  rules->d_varsRegistered = 1;
  std::string points = "class_Weapon_pickup_point\n{\n";
  for (int i = 0; i < 5; ++i)
    points += "\tP" + std::to_string(i) + "\n\t{\n\t\tPosition\t" + std::to_string(100 * i) + ", 0, 0\n\t}\n";
  auto block = parse(points + "}\n");
  ASSERT_TRUE(block);
  // No types: nothing is spawned and the block counts as read.
  EXPECT_TRUE(rules->LoadPickupPoints(block.get()));
  EXPECT_TRUE(DealtPickup::dealt.empty());
  for (const char* model : {"a.rsm", "b.rsm", "c.rsm"}) ASSERT_TRUE(rules->addPickupType(model, "", "w"));
  EXPECT_TRUE(rules->LoadPickupPoints(block.get()));
  // The types are dealt by point index modulo the number of types: five points and three types
  // give 0, 1, 2, 0, 1.
  EXPECT_EQ(DealtPickup::dealt, (std::vector<std::uint32_t>{0, 1, 2, 0, 1}));

  auto noPosition = parse("p\n{\n\tP0\n\t{\n\t\tPlace\t1, 2, 3\n\t}\n}\n");
  EXPECT_FALSE(rules->LoadPickupPoints(noPosition.get()));
  rules->d_varsRegistered = 0;
  AssertCapture asserts;
  rules->LoadPickupPoints(block.get());
  EXPECT_TRUE(asserts.sawMessage("CMultiplayerInfo::LoadPickupPoints called before RegisterLevelScriptVariables"));
}

TEST_F(MultiplayerInfoTest, PickupsGoToThePlayersMachine) {
  ASSERT_TRUE(rules->addPickupType("a.rsm", "", "data\\weapons\\a.txt", true));
  players(2, 1);
  Machine* m = machine(1);
  rules->GivePickupToPlayer(1, 0);
  rules->GivePickupToPlayer(2, 0);  // beyond the players
  AssertCapture asserts;
  rules->GivePickupToPlayer(1, 4);  // a type the level does not have
  // Of the three calls only the first is valid, so exactly one pickup reaches the weapon set. With
  // two players, index 2 is the first one out of range.
  ASSERT_EQ(m->pickupsGiven().size(), 1u);
  EXPECT_TRUE(m->pickupsGiven()[0].isPlaneWeapon);
  EXPECT_STREQ(m->pickupsGiven()[0].pickup.weaponName, "data\\weapons\\a.txt");
}

TEST_F(MultiplayerInfoTest, MachinesRespawnOnceTheirDeathSequenceIsOver) {
  players(2, 1);
  rules->restartTimer();
  Machine* dying = machine(0);
  Machine* over = machine(1);
  // Kept now, because the respawn replaces the machine and its old handle must then no longer
  // resolve.
  const std::uint32_t overHandle = logic->players[1].vadadHandle;
  dying->setDead(true);
  over->setDead(true);
  over->brain()->setDeathSequenceOver();
  logic->players[0].deathRegistered = logic->players[1].deathRegistered = 1;
  // The respawn happens inside the timer's update. Both machines are dead, but only player 1's has
  // finished its death sequence, so only that one is replaced and has its registered mark cleared.
  EXPECT_TRUE(rules->updateTimer());
  CResource* r = nullptr;
  std::uint32_t handle = overHandle;
  EXPECT_FALSE(objects->acquireResource(handle, &r)) << "the old machine is gone";
  EXPECT_EQ(logic->players[1].deathRegistered, 0);
  EXPECT_EQ(logic->players[0].deathRegistered, 1) << "still in its death sequence";
  handle = logic->players[0].vadadHandle;
  EXPECT_TRUE(objects->acquireResource(handle, &r));
}

TEST_F(MultiplayerInfoTest, ClearFreesThePointsAndTypesAndZeroesTheTimer) {
  setPoints({{1, 2, 0.0f}});
  ASSERT_TRUE(rules->addPickupType("a.rsm", "", "w"));
  rules->clear();
  EXPECT_EQ(rules->getNumSpawnPoints(), 0u);
  EXPECT_EQ(rules->getNumPickupTypes(), 0u);
  EXPECT_EQ(rules->timerStart, 0u);
  // Clearing zeroes the start time but leaves the timer marked as running.
  EXPECT_EQ(rules->timerRunning, 1);
}

}  // namespace

}  // namespace multiplayer_info_test
