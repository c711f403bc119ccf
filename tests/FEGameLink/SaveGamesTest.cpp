// The campaign's save files against an independent Python writer and reader (crcmod for the
// checksum): what the save list shows and what a load takes for each kind of damaged file, the
// files the link writes, the local time texts under two time zones, the progress resets and
// the finished-game save.
#include "FEGameLink/FEGameLink.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace save_games_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

#ifdef QUARNEL_SAVE_PYTHON
// The tests that need the script ask this flag in SetUp and skip when it is false. The empty
// macros of the other branch are there only so that python() still compiles.
constexpr bool HAVE_PYTHON = true;
#else
constexpr bool HAVE_PYTHON = false;
#define QUARNEL_SAVE_PYTHON ""
#define QUARNEL_SAVE_SCRIPT ""
#endif

// Runs the script through a shell and returns what it prints, so callers must quote arguments that
// may be empty or hold spaces. A pipe that cannot be opened gives an empty text. A nonzero exit
// fails the test without ending it, and the text read so far is still returned.
std::string python(const std::string& arguments) {
  const std::string command = std::string(QUARNEL_SAVE_PYTHON) + " " + QUARNEL_SAVE_SCRIPT + " " + arguments;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "";
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(pclose(pipe), 0) << command;
  return out;
}

// "key value" lines of the reader.
std::map<std::string, std::string> fields(const std::string& text) {
  std::map<std::string, std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    // A last line without a newline still counts: its end is then the end of the text.
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const std::size_t space = line.find(' ');
    // The split is at the first space only, so "weapons 0 2 4" gives the key "weapons" and the
    // value "0 2 4". A line without a space is dropped, and a later at() for its key throws, which
    // fails the test.
    if (space != std::string::npos) result[line.substr(0, space)] = line.substr(space + 1);
    start = end + 1;
  }
  return result;
}

// Widens char by char without decoding, so it is right for ASCII text only.
std::u16string wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Clearing the whole array first and stopping one unit before its end keeps the name terminated,
// whatever the length of the text. Longer texts are cut.
void setName(char16_t (&target)[SAVE_NAME_UNITS], const std::string& text) {
  std::memset(target, 0, sizeof target);
  for (std::size_t i = 0; i < text.size() && i + 1 < SAVE_NAME_UNITS; ++i) target[i] = static_cast<char16_t>(text[i]);
}

// Index into the link's parallel Save... arrays for save n of the disk port; each test reads the
// list through it.
std::uint32_t cell(std::int32_t n) { return saveCell(DISK_PORT, 0, n); }

class SaveGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once, and the test body is not run either.
    if (!HAVE_PYTHON) GTEST_SKIP() << "python3 with crcmod not found";
    link.Semi.TotalMissions = 12;
    setName(link.UnusableSaveName, "UNUSABLE");
    // Writing any file here makes sure the folder exists before the script puts saves into it.
    dir.writeFile("data/savedgames/.keep", "");
  }
  void writeCase(std::int32_t n, const std::string& kind, const std::string& name = "") {
    python("write " + dir.path() + "/data/savedgames/" + std::to_string(n) + " " + kind +
           (name.empty() ? "" : " '" + name + "'"));
  }
  std::string savePath(std::int32_t n) const { return dir.path() + "/data/savedgames/" + std::to_string(n); }

  ScratchDir dir;
  CFEGameLink link;
};

TEST_F(SaveGamesTest, TheChecksumIsTheNonReflectedCrcFromTheLinksStart) {
  std::string bytes;
  // 37 is odd, so the first 256 values are all different (11, 48, 85, 122, 159, ...) and the run
  // of 304 bytes puts every byte value through the checksum.
  for (int i = 0; i < 304; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{304}}) {
    std::string hex;
    char two[3];
    for (std::size_t i = 0; i < length; ++i) {
      // The bytes travel as hex because a command line cannot carry raw ones. Without the cast a
      // byte such as 159 would, where char is signed, print as "ffffff9f" and be cut to "ff"
      // instead of "9f".
      std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(bytes[i]));
      hex += two;
    }
    std::uint32_t value = 0;
    const std::int32_t handle = link.CrcBegin();
    EXPECT_EQ(link.CrcUpdate(handle, bytes.data(), static_cast<std::int32_t>(length)), 0);
    EXPECT_EQ(link.CrcUpdate(handle, bytes.data(), 0), 0);  // a count below 1 changes nothing
    EXPECT_EQ(link.CrcEnd(handle, &value), 0);
    char ours[16];
    // Eight digits with leading zeros and a newline, to match the script's printed line as a
    // whole.
    std::snprintf(ours, sizeof ours, "%08x\n", value);
    EXPECT_EQ(python("crc '" + hex + "'"), ours) << length;
  }
}

TEST_F(SaveGamesTest, EachKindOfFileIsListedAndLoadedAsItDeserves) {
  // The list and the load judge a file separately. Most damaged kinds are refused by both, but
  // "tail" and "tail308" show a normal row and fail only when loaded, so a usable row is no
  // promise that the load will pass.
  struct Case {
    const char* kind;
    bool unusableInList;
    bool loads;
    std::int32_t failType;
  };
  // Seven saves a round; the list and the load of each.
  const Case cases[] = {{"valid", false, true, 0},         {"short", true, false, 1},
                        {"long", true, false, 1},          {"badsum", true, false, 1},
                        {"badmagic", true, false, 1},      {"tail", false, false, 1},
                        {"tail308", false, false, 1},      {"noterminator", false, true, 0},
                        {"wildnext", true, false, 1},      {"wildcompleted", true, false, 1},
                        {"negative", true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    writeCase(3, c.kind);
    link.ScanSaveSlots(DISK_PORT, 0);
    // A damaged file still gets its row; it is marked by SaveUnusable and the replacement name,
    // not left out.
    ASSERT_TRUE(link.SaveListed[cell(3)]);
    EXPECT_EQ(link.SaveUnusable[cell(3)], c.unusableInList);
    const std::u16string listed = link.SaveName[cell(3)];
    if (c.unusableInList) {
      EXPECT_EQ(listed, wide("UNUSABLE"));
      EXPECT_STREQ(link.SaveTimeText[cell(3)], "");
    } else {
      // The name without a terminator is shown cut to 63 characters, so reading it cannot run on
      // past the name field.
      EXPECT_EQ(listed, std::string(c.kind) == "noterminator" ? std::u16string(63, u'N') : wide("Campaign Two"));
      EXPECT_EQ(link.SaveMissionsComplete[cell(3)], 3);
    }
    for (std::int32_t other : {0, 1, 2, 4, 5, 6}) EXPECT_FALSE(link.SaveListed[cell(other)]) << other;

    // The live record and the loaded name and time stay as they were unless the load passes.
    std::memset(&link.Semi.CurrentGame, 0x5C, sizeof link.Semi.CurrentGame);
    setName(link.LoadedSaveName, "before");
    link.LoadedSaveTime = SYSTEMTIME{1999, 1, 2, 3, 4, 5, 6, 7};
    const TCampaignGame before = link.Semi.CurrentGame;
    // Starts at a value that no case expects, which proves that the load sets it on success (0) as
    // well as on failure (1).
    std::int32_t failType = -1;
    EXPECT_EQ(link.LoadSaveGame(nullptr, DISK_PORT, 0, 3, &failType), c.loads);
    EXPECT_EQ(failType, c.failType);
    if (c.loads) {
      EXPECT_EQ(link.Semi.CurrentGame.Magic, SAVEGAME_MAGIC);
      EXPECT_EQ(link.Semi.CurrentGame.TotalMissionsCompleted, 3);
      EXPECT_EQ(link.Semi.CurrentGame.NextMission, 2);
      EXPECT_EQ(link.Semi.CurrentGame.BestTime[0], 321);
      EXPECT_EQ(link.Semi.CurrentGame.BestTime[1], NO_BEST_TIME);
      EXPECT_EQ(link.LoadedSaveTime.wYear, 2002);
      EXPECT_EQ(link.LoadedSaveTime.wSecond, 7);
    } else {
      EXPECT_EQ(std::memcmp(&before, &link.Semi.CurrentGame, sizeof before), 0);
      EXPECT_EQ(std::u16string(link.LoadedSaveName), wide("before"));
      EXPECT_EQ(link.LoadedSaveTime.wYear, 1999);
    }
  }
}

TEST_F(SaveGamesTest, AMissingSaveIsNotListedAndLoadsAsAPlainFailure) {
  link.ScanSaveSlots(DISK_PORT, 0);
  for (std::int32_t n = 0; n < 7; ++n) {
    EXPECT_FALSE(link.SaveListed[cell(n)]);
    // An unlisted cell has a null name, so SaveListed must be looked at before the name is used.
    EXPECT_EQ(link.SaveName[cell(n)], nullptr);
  }
  std::int32_t failType = -1;
  EXPECT_FALSE(link.LoadSaveGame(nullptr, DISK_PORT, 0, 5, &failType));
  // A missing file gives false with type 0, a damaged one false with type 1; the type alone does
  // not tell a missing file from a good load.
  EXPECT_EQ(failType, 0);
  // Other ports are not scanned on this platform.
  writeCase(0, "valid");
  link.RefreshSaves(0, 0, nullptr);
  EXPECT_FALSE(link.SaveListed[saveCell(0, 0, 0)]);
  link.RefreshSaves(DISK_PORT, 1, nullptr);
  EXPECT_TRUE(link.SaveListed[cell(0)]);
}

TEST_F(SaveGamesTest, AWrittenSavePassesTheReaderAndComesBackWhole) {
  const std::string name63(63, 'q');
  setName(link.SaveGameName, name63);
  TCampaignGame& game = link.Semi.CurrentGame;
  game.TotalMissionsCompleted = 4;
  game.NextMission = 1;
  // Ten different values, so that a choice written to the wrong place shows in the reader's line.
  for (int g = 0; g < 10; ++g) game.WeaponChoice[g] = g * 2;
  game.BestTime[0] = 77;
  // The file is named by this number: the call below passes 0, yet the save lands in file 2.
  link.SaveTargetNumber = 2;
  ASSERT_TRUE(link.WriteSaveGame(DISK_PORT, 0, 0));
  // Written as "SavedGames", read as "savedgames": the same folder.
  const auto read = fields(python("read " + savePath(2)));
  EXPECT_EQ(read.at("problems"), "none");
  EXPECT_EQ(read.at("name"), name63);
  EXPECT_LE(std::abs(std::atoi(read.at("age").c_str())), 5);
  EXPECT_EQ(read.at("completed"), "4");
  EXPECT_EQ(read.at("next"), "1");
  EXPECT_EQ(read.at("weapons"), "0 2 4 6 8 10 12 14 16 18");
  EXPECT_EQ(read.at("best0"), "77");
  // Writing also sets the loaded name and time, with no load in between.
  EXPECT_EQ(std::u16string(link.LoadedSaveName), wide(name63));
  char utc[64];
  std::snprintf(utc, sizeof utc, "%u %u %u %u %u %u %u %u", link.LoadedSaveTime.wYear, link.LoadedSaveTime.wMonth,
                link.LoadedSaveTime.wDayOfWeek, link.LoadedSaveTime.wDay, link.LoadedSaveTime.wHour,
                link.LoadedSaveTime.wMinute, link.LoadedSaveTime.wSecond, link.LoadedSaveTime.wMilliseconds);
  EXPECT_EQ(read.at("utc"), utc);

  link.ScanSaveSlots(DISK_PORT, 0);
  EXPECT_EQ(std::u16string(link.SaveName[cell(2)]), wide(name63));
  EXPECT_EQ(link.SaveMissionsComplete[cell(2)], 4);
  // game is a reference to the live record, so a copy must be taken before the record is cleared
  // for the load.
  const TCampaignGame written = game;
  std::memset(&game, 0, sizeof game);
  std::int32_t failType = -1;
  ASSERT_TRUE(link.LoadSaveGame(nullptr, DISK_PORT, 0, 2, &failType));
  EXPECT_EQ(std::memcmp(&written, &game, sizeof game), 0);
  EXPECT_FALSE(dir.exists("data/SavedGames/0"));  // the arguments do not name the file
}

TEST_F(SaveGamesTest, TheListsTimeTextIsTheLocalTimeOfTheZone) {
  writeCase(1, "valid");
  const char* old = std::getenv("TZ");
  // Copied, because the pointer from getenv may no longer be good once setenv has replaced the
  // variable.
  const std::string saved = old ? old : "";
  // POSIX zones count westward: "ABC+10" is ten hours behind UTC and "DEF-5:30" five and a half
  // ahead. A UTC time of 09:05:07 on 3 November becomes 23:05:07 on the 2nd in the first, so the
  // date changes too, and 14:35:07 in the second.
  for (const char* zone : {"ABC+10", "DEF-5:30"}) {
    setenv("TZ", zone, 1);
    // Makes the C library take up the new TZ; the script, as a child process, inherits the
    // variable by itself.
    tzset();
    link.ScanSaveSlots(DISK_PORT, 0);
    ASSERT_NE(link.SaveTimeText[cell(1)], nullptr);
    EXPECT_EQ(std::string(link.SaveTimeText[cell(1)]) + "\n", python("localtext 2002 11 3 9 5 7")) << zone;
  }
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(SaveGamesTest, TheFinishedGameSaveIsNamedByItsMission) {
  struct Case {
    std::int32_t mission;
    const char* name;
  };
  // Mission 12 equals TotalMissions and gets the name of a completed game; an earlier one is named
  // by its number.
  for (const Case& c : {Case{12, "GAME COMPLETE"}, Case{3, "FINISHED 3"}}) {
    link.CreateFinishedGameSave = c.mission;
    link.ResetProgress(-1);
    ASSERT_TRUE(link.SaveFinishedGame());
    EXPECT_EQ(link.SaveTargetNumber, 6);
    const auto read = fields(python("read " + savePath(6)));
    EXPECT_EQ(read.at("problems"), "none");
    EXPECT_EQ(read.at("name"), c.name);
    EXPECT_EQ(read.at("completed"), std::to_string(c.mission));
  }
  AssertCapture asserts;
  // One past the campaign's 12 missions, which raises the assertion; the capture lets the test
  // read its message.
  link.CreateFinishedGameSave = 13;
  link.SaveFinishedGame();
  EXPECT_TRUE(asserts.sawMessage("Can't create game save for mission 13"));
}

}  // namespace

// ---------------------------------------------------------------- progress resets

namespace {

class CampaignProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link.Semi.TotalMissions = 12;
    link.WeaponGroups = 10;
    // Group g holds two weapons, unlocked after g and g + 5 missions; group 9 holds one
    // weapon that is never unlocked within the campaign, group 8 none.
    std::int32_t w = 0;
    // WeaponUnlock is one packed list without gaps, so a group's place depends on the sizes before
    // it. Groups 0 to 7 fill entries 0 to 15, group 8 takes none and group 9 has entry 16; group 6
    // thus owns entries 12 and 13, unlocked after 6 and 11 missions.
    for (std::int32_t g = 0; g < 10; ++g) {
      link.WeaponGroupSize[g] = g == 9 ? 1 : g == 8 ? 0 : 2;
      if (g == 9) link.WeaponUnlock[w++] = 99;
      else if (g != 8) {
        link.WeaponUnlock[w++] = g;
        link.WeaponUnlock[w++] = g + 5;
      }
    }
    for (std::int32_t m = 0; m < 20; ++m) link.Semi.CurrentGame.BestTime[m] = 100 + m;
  }
  CFEGameLink link;
};

TEST_F(CampaignProgressTest, ResettingFromAMissionClearsItsTimesAndThoseAfter) {
  struct Case {
    std::int32_t first;
    std::int32_t firstCleared;  // 20: none
  };
  // -1 clears every time and 5 clears 5 to 19, beyond the campaign's 12 missions. A first mission
  // of 12 or 30 is outside the campaign and clears nothing, not even entries 12 to 19.
  for (const Case& c : {Case{-1, 0}, Case{5, 5}, Case{12, 20}, Case{30, 20}}) {
    // Called again by hand to put back the times that the case before cleared.
    SetUp();
    link.CreateFinishedGameSave = 0;
    link.ResetProgress(c.first);
    const TCampaignGame& game = link.Semi.CurrentGame;
    for (std::int32_t m = 0; m < 20; ++m)
      EXPECT_EQ(game.BestTime[m], m >= c.firstCleared ? NO_BEST_TIME : 100 + m) << c.first << " " << m;
    EXPECT_EQ(game.TotalMissionsCompleted, 0);
    EXPECT_EQ(game.NextMission, 0);
    EXPECT_EQ(game.NewWeaponsToShow, 0);
    EXPECT_EQ(game.MainGameEntered, 1);
  }
}

TEST_F(CampaignProgressTest, TheProgressAndWeaponsFollowTheFinishedMissionCount) {
  struct Case {
    std::int32_t finished;
    std::int32_t demo;
    std::int32_t completed, next, newWeapons;
    std::int32_t choice0, choice6, choice8, choice9;
  };
  // The choice is the last unlocked weapon of the group, or the group's size when none is. After 6
  // missions group 0 (unlocked at 0 and 5) gives 1 and group 6 (6 and 11) gives 0; group 9 stays
  // at its size 1, and the empty group 8 at 0.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 2, 0, 1},    // group 0's first weapon; group 6 has none yet: its size
      {6, 0, 6, 6, 1, 1, 0, 0, 1},    // group 0 both, group 6 its first
      {12, 0, 12, 12, 0, 1, 1, 0, 1}, // the whole campaign: nothing new to show
      {3, 1, 12, 0, 0, 1, 1, 0, 1},   // a demo build opens every mission
  };
  for (const Case& c : cases) {
    SetUp();
    link.CreateFinishedGameSave = c.finished;
    link.GameDemo = c.demo;
    link.ResetProgress(-1);
    const TCampaignGame& game = link.Semi.CurrentGame;
    EXPECT_EQ(game.TotalMissionsCompleted, c.completed) << c.finished;
    EXPECT_EQ(game.NextMission, c.next) << c.finished;
    EXPECT_EQ(game.NewWeaponsToShow, c.newWeapons) << c.finished;
    EXPECT_EQ(game.WeaponChoice[0], c.choice0) << c.finished;
    EXPECT_EQ(game.WeaponChoice[6], c.choice6) << c.finished;
    EXPECT_EQ(game.WeaponChoice[8], c.choice8) << c.finished;
    EXPECT_EQ(game.WeaponChoice[9], c.choice9) << c.finished;
  }
  AssertCapture asserts;
  // The last case left the demo flag up, and SetUp does not touch it.
  link.GameDemo = 0;
  link.CreateFinishedGameSave = 13;
  link.ResetProgress(-1);
  EXPECT_TRUE(asserts.sawMessage("Can't create game save for mission 13\nFix CreateFinishedSaveGame in gamevars"));
}

TEST_F(CampaignProgressTest, ANewCampaignStartsClearAndOffersOnlyUnlockedWeapons) {
  ScratchDir dir;
  // The four files stand on either side of the limits: campaign numbers up to 19 and mission
  // numbers up to 5 are deleted, while C20 and M6 must survive.
  dir.writeFile("data/savedstates/C00M1.pst", "x");
  dir.writeFile("data/savedstates/C19M5.pst", "x");
  dir.writeFile("data/savedstates/C20M1.pst", "x");
  dir.writeFile("data/savedstates/C03M6.pst", "x");
  // Fills the record with nonzero bytes, so a field that the new campaign forgot to clear would
  // show.
  std::memset(&link.Semi.CurrentGame, 0x33, sizeof link.Semi.CurrentGame);
  link.XBoxShowAllMissions = 0;
  link.StartNewCampaign(nullptr);
  const TCampaignGame& game = link.Semi.CurrentGame;
  EXPECT_EQ(game.TotalMissionsCompleted, 0);
  EXPECT_EQ(game.NextMission, 0);
  EXPECT_EQ(game.Reserved, 0);
  EXPECT_EQ(game.MainGameEntered, 0);
  EXPECT_EQ(game.WeaponChoice[0], 0);
  // Nothing unlocked: the group's size (its "no weapon" entry), whatever the size is.
  EXPECT_EQ(game.WeaponChoice[6], 2);
  EXPECT_EQ(game.WeaponChoice[9], 1);
  for (std::int32_t m = 0; m < 20; ++m) EXPECT_EQ(game.BestTime[m], NO_BEST_TIME);
  EXPECT_FALSE(dir.exists("data/savedstates/C00M1.pst"));
  EXPECT_FALSE(dir.exists("data/savedstates/C19M5.pst"));
  EXPECT_TRUE(dir.exists("data/savedstates/C20M1.pst"));
  EXPECT_TRUE(dir.exists("data/savedstates/C03M6.pst"));

  AssertCapture asserts;
  link.XBoxShowAllMissions = 1;
  link.StartNewCampaign(nullptr);  // no states left to delete: nothing to report
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(link.Semi.CurrentGame.MainGameEntered, 1);
  // Showing all missions sets MainGameEntered but unlocks no weapons: group 6 still has its "no
  // weapon" entry.
  EXPECT_EQ(link.Semi.CurrentGame.WeaponChoice[6], 2);
}

}  // namespace

}  // namespace save_games_test
