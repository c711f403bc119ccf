// The front end's text tables on small fixtures: what each fills in and what it reports,
// word for word, for the shapes a hand-edited table takes.
#include "FEGameLink/FEGameLink.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace front_end_tables_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// The same table has two spellings here: forward slashes for writing the file through ScratchDir,
// and WEAPONS_NAME with backslashes because that is how the link's reports print it. If the two
// drift apart, the expected reports stop matching.
const char* const WEAPONS = "data/frontend/de5weaponsavailable.txt";
const std::string WEAPONS_NAME = "data\\frontend\\de5weaponsavailable.txt";

// A weapons table: 10 groups of the given sizes, unlock values 0, 1, 2, ..., then the index section.
std::string weaponsTable(const std::vector<int>& sizes, const std::string& indexSection) {
  // The group count is fixed at 10, so sizes has to hold ten numbers; a table with another count,
  // such as the nine-group case below, is written out by hand.
  std::string text = "; armoury\r\n10\r\n";
  int total = 0;
  for (int size : sizes) {
    text += std::to_string(size) + "  // group\r\n";
    total += size;
  }
  // One unlock value per weapon, equal to the weapon's own index, so a test can tell from the
  // value which line landed in which slot: WeaponUnlock[28] must be 28.
  for (int w = 0; w < total; ++w) text += std::to_string(w) + "\r\n";
  return text + indexSection;
}

// Flattens the captured failures into strings in the order they were raised. A failure without a
// message is represented by its expression in parentheses, which is why some expected reports look
// like "(WeaponGroups == 10)".
std::vector<std::string> messages(const AssertCapture& asserts) {
  std::vector<std::string> out;
  for (const auto& f : asserts.failures()) out.push_back(f.message.empty() ? "(" + f.expression + ")" : f.message);
  return out;
}

using Reports = std::vector<std::string>;

TEST(FrontEndTables, WeaponsTableSectionsAndTheirReports) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::string text;
    Reports reports;
  };
  // Nine groups of 3 and one of 2 make 29, the largest total that passes; one more weapon makes 30
  // and fails the strict "less than" check.
  const std::vector<int> sum29 = {3, 3, 3, 3, 3, 3, 3, 3, 3, 2};
  const std::vector<int> sum30 = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  const std::vector<int> none = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"29 weapons", weaponsTable(sum29, "2\r\n\r\n// entries\r\n0 4\r\n8 5\r\n"), {}},
      {"30 weapons", weaponsTable(sum30, "0\r\n"), {"(TotalWeapons < MAXSELECTABLEWEAPONS)"}},
      {"a line after the entries", weaponsTable(sum29, "1\r\n3 3\r\n7\r\n9\r\n"),
       {"Unexpected data at end of " + WEAPONS_NAME, "Unexpected data at end of " + WEAPONS_NAME}},
      {"no weapons", weaponsTable(none, "1\r\n3 3\r\n"),
       {WEAPONS_NAME + " doesn't define 0 weapons", WEAPONS_NAME + " doesn't define 0 weapons"}},
      {"nine groups", "9\r\n" + std::string("1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n1\r\n") +
                          "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n",
       {"(WeaponGroups == 10)"}},
      {"an index outside the table", weaponsTable(sum29, "1\r\n9 1\r\n"), {WEAPONS_NAME + ": weapon index outside 0..8"}},
  };
  // Each case gets a new link and a new capture, so neither table contents nor reports carry over
  // from the case before.
  for (const Case& c : cases) {
    dir.writeFile(WEAPONS, c.text);
    CFEGameLink link;
    AssertCapture asserts;
    link.readWeaponsTable();
    EXPECT_EQ(messages(asserts), c.reports) << c.what;
  }

  dir.writeFile(WEAPONS, weaponsTable(sum29, "2\r\n0 4\r\n8 5\r\n"));
  CFEGameLink link;
  link.readWeaponsTable();
  EXPECT_EQ(link.WeaponGroups, 10);
  EXPECT_EQ(link.TotalWeapons, 29);
  EXPECT_EQ(link.WeaponGroupSize[9], 2);
  EXPECT_EQ(link.WeaponUnlock[28], 28);
  EXPECT_EQ(link.WeaponIndexEntries, 2);
  EXPECT_EQ(link.WeaponIndexTable[0], 4);
  EXPECT_EQ(link.WeaponIndexTable[8], 5);
  // An index that no entry names reads as -1, so it can be told apart from a stored value.
  EXPECT_EQ(link.WeaponIndexTable[1], -1);

  // With an index count of 0 every further line is an entry.
  dir.writeFile(WEAPONS, weaponsTable(sum29, "0\r\n1 11\r\n2 12\r\n3 13\r\n"));
  AssertCapture asserts;
  // This reads into the link that already holds the previous table. The three lines would be
  // unexpected data if the count were taken literally.
  link.readWeaponsTable();
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_EQ(link.WeaponIndexTable[3], 13);
}

TEST(FrontEndTables, MissilesAndIntelligenceCountPerMission) {
  ScratchDir dir;
  std::string missiles;
  // Twenty-one lines against room for 20: the last is reported and dropped. The 20 kept match
  // TotalMissions, so no mismatch report follows, and mission 19 holds "19 190".
  for (int m = 0; m < 21; ++m) missiles += std::to_string(m) + " " + std::to_string(m * 10) + "\r\n";
  dir.writeFile("data/frontend/missilesavailable.txt", missiles);
  CFEGameLink link;
  link.Semi.TotalMissions = 20;
  {
    AssertCapture asserts;
    link.readMissilesTable();
    EXPECT_EQ(messages(asserts), Reports{"Maximum number of missions exceeded"});
    EXPECT_EQ(link.MissileMissionsAvailable, 20);
    EXPECT_EQ(link.MissionMissiles[19][1], 190);
  }
  // Three lines carry data, one more than the two missions set below, and all three are still
  // stored. In "12//x 3" the comment starts right behind the number, and the first value must
  // still read as 12.
  dir.writeFile("data/frontend/missilesavailable.txt", "4 2\r\n; none after\r\n5\r\n12//x 3\r\n");
  {
    AssertCapture asserts;
    link.Semi.TotalMissions = 2;
    link.readMissilesTable();
    EXPECT_EQ(messages(asserts), Reports{"Num Missions mis-match between FE scripts & MissilesAvailable.txt"});
    EXPECT_EQ(link.MissileMissionsAvailable, 3);
    EXPECT_EQ(link.MissionMissiles[1][0], 5);
    // The earlier read gave this mission the line "1 10", so the 0 also shows that a second read
    // leaves no old value behind.
    EXPECT_EQ(link.MissionMissiles[1][1], 0);  // a line with one value
    EXPECT_EQ(link.MissionMissiles[2][0], 12);
  }

  // The counts are stored as running totals: 2, then 2 + 0 = 2, then 2 + 3 = 5. TotalMissions is
  // still 2 from the block above, and these three lines raise no report.
  dir.writeFile("data/frontend/intelligenceavailable.txt", "2\r\n\r\n0\r\n// later\r\n3\r\n");
  {
    AssertCapture asserts;
    link.readIntelligenceTable();
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(link.IntelligenceCount[0], 2);
    EXPECT_EQ(link.IntelligenceCount[1], 2);
    EXPECT_EQ(link.IntelligenceCount[2], 5);
    EXPECT_EQ(link.IntelligenceTotal, 5);
  }
  std::string many;
  for (int m = 0; m < 21; ++m) many += "1\n";
  dir.writeFile("data/frontend/intelligenceavailable.txt", many);
  {
    AssertCapture asserts;
    link.readIntelligenceTable();
    EXPECT_EQ(messages(asserts), (Reports{"Maximum number of missions exceeded",
                                          "Num Missions mis-match between FE scripts & IntelligenceAvailable.txt"}));
    // The 21st line is not added, and the total starts afresh instead of growing from the earlier
    // 5.
    EXPECT_EQ(link.IntelligenceTotal, 20);
  }
}

TEST(FrontEndTables, DemosKeepTheSectionOfTheGameRate) {
  ScratchDir dir;
  const std::string name = "data\\frontend\\demosavailable.txt";
  struct Case {
    const char* text;
    std::int32_t rate;
    std::int32_t count;
    std::vector<std::int32_t> entries;
    Reports reports;
  };
  // The file holds two sections, each a count and its entries: the first is kept at rate 25, the
  // second at rate 30. Both are checked whichever is kept. In the last case "0" is a complete
  // section for rate 25, but the next one announces 7 entries and has only 8, so the report still
  // comes.
  const Case cases[] = {
      {"2\n7\n8\n1\n9\n", 25, 2, {7, 8}, {}},
      {"2\n7\n8\n1\n9\n", 30, 1, {9}, {}},
      {"2\n7\n8\n1\n", 30, 1, {}, {name + " - not enough entries"}},
      {"2\n7\n8\n1\n9\n4\n", 25, 2, {7, 8}, {name + " has invalid number of lines/format"}},
      {"0\n7\n8\n", 25, 0, {}, {name + " - not enough entries"}},
  };
  for (const Case& c : cases) {
    dir.writeFile("data/frontend/demosavailable.txt", c.text);
    CFEGameLink link;
    link.GameRate = c.rate;
    AssertCapture asserts;
    link.readDemosTable();
    EXPECT_EQ(messages(asserts), c.reports) << c.text;
    EXPECT_EQ(link.DemoCount, c.count) << c.text;
    // Only the listed entries are compared; where a section is cut short, DemoCount still holds
    // the announced number.
    for (std::size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(link.DemoEntry[i], c.entries[i]) << c.text;
  }
}

TEST(FrontEndTables, MultiplayerLevelsInFileOrderUpToTheirCapacity) {
  ScratchDir dir;
  std::string text = "; levels\n";
  // Descending numbers show that levels stay in file order and are not sorted. The cast keeps the
  // subtraction signed, so a large capacity would give negative numbers, not wrapped ones. Three
  // lines too many produce a single report.
  for (std::uint32_t i = 0; i < CFEGameLink::MAX_MP_LEVELS + 3; ++i) text += std::to_string(40 - static_cast<int>(i)) + "\n";
  dir.writeFile("data/frontend/MPLevelsAvailable.txt", text);
  CFEGameLink link;
  AssertCapture asserts;
  link.readMPLevelsTable();
  EXPECT_EQ(link.MPLevelCount, static_cast<std::int32_t>(CFEGameLink::MAX_MP_LEVELS));
  EXPECT_EQ(link.MPLevel[0], 40);
  EXPECT_EQ(link.MPLevel[1], 39);
  EXPECT_EQ(messages(asserts), Reports{"data\\frontend\\MPLevelsAvailable.txt: more levels than the front end holds"});
}

TEST(FrontEndTables, LanguagesNeedALineAfterTheirNames) {
  ScratchDir dir;
  struct Case {
    const char* text;
    std::uint32_t supported;
    Reports reports;
  };
  // The first two texts differ only in the line after the names; without it the language search
  // fails, although both names are stored. A count of 0 raises the range check and the failed
  // search together.
  const Case cases[] = {
      {"2\nEnglish\nFRENCH\n", 2, {"Failed to find the right language in languages.txt!"}},
      {"2\nEnglish\nFRENCH\nend\n", 2, {}},
      {"0\nenglish\nend\n", 0,
       {"(SupportedLanguages >= 1 && SupportedLanguages <= MAXSUPPORTEDLANGUAGES)",
        "Failed to find the right language in languages.txt!"}},
  };
  for (const Case& c : cases) {
    dir.writeFile("data/languages.txt", c.text);
    CFEGameLink link;
    AssertCapture asserts;
    link.readLanguagesTable();
    EXPECT_EQ(messages(asserts), c.reports) << c.text;
    EXPECT_EQ(link.SupportedLanguages, c.supported) << c.text;
    // Names are stored in lower case, whatever the file's spelling.
    if (c.supported == 2) {
      EXPECT_STREQ(link.LanguageNames[0], "english");
      EXPECT_STREQ(link.LanguageNames[1], "french");
    }
  }
  CFEGameLink demo;
  // The languages.txt of the last case is still in the folder, so the missing-file report here
  // comes from GameDemo being set.
  demo.GameDemo = 1;
  AssertCapture asserts;
  demo.readLanguagesTable();
  EXPECT_EQ(messages(asserts), (Reports{"Missing data\\languages.txt file",
                                        "Failed to find the right language in languages.txt!"}));
}

TEST(FrontEndTables, AMissingTableIsReportedAndFailsItsCount) {
  ScratchDir dir;
  CFEGameLink link;
  link.Semi.TotalMissions = 3;
  AssertCapture asserts;
  // A table that cannot be opened does not end the read early: the mission count is still compared
  // with TotalMissions, so each table gives two reports.
  link.readMissilesTable();
  link.readIntelligenceTable();
  EXPECT_EQ(messages(asserts), (Reports{"Failed to open data\\frontend\\missilesavailable.txt",
                                        "Num Missions mis-match between FE scripts & MissilesAvailable.txt",
                                        "Failed to open data\\frontend\\intelligenceavailable.txt",
                                        "Num Missions mis-match between FE scripts & IntelligenceAvailable.txt"}));
  EXPECT_EQ(link.IntelligenceTotal, 0);
}

}  // namespace

namespace {

// The sample world's two-mission campaign: every table reads without a report.
TEST(FrontEndTables, TheSampleWorldsTablesReadClean) {
  const std::filesystem::path game = QUARNEL_GAME_FOLDER;
  if (!std::filesystem::exists(game / "data/frontend/de5weaponsavailable.txt"))
    GTEST_SKIP() << "no sample world in " << game;
  ScratchDir dir;
  for (const char* file : {"data/frontend/de5weaponsavailable.txt", "data/frontend/missilesavailable.txt",
                           "data/frontend/intelligenceavailable.txt", "data/frontend/demosavailable.txt",
                           "data/frontend/MPLevelsAvailable.txt", "data/languages.txt", "data/autopack.txt"}) {
    // copy_file does not create folders, so the parent has to exist first.
    std::filesystem::create_directories((std::filesystem::path(dir.path()) / file).parent_path());
    std::filesystem::copy_file(game / file, std::filesystem::path(dir.path()) / file);
  }
  CFEGameLink link;
  // The missile table's line count is compared with this number, so it must be set before the
  // tables are read.
  link.Semi.TotalMissions = 2;
  link.AutoPack = 1;
  AssertCapture asserts;
  link.readMPLevelsTable();
  link.readWeaponsTable();
  link.readIntelligenceTable();
  link.readMissilesTable();
  link.readDemosTable();
  link.readAutoPackList();
  link.ReadLanguages("English");
  EXPECT_EQ(messages(asserts), Reports{});
  EXPECT_EQ(link.TotalWeapons, 20);
  // The armoury presents the weapons a mission unlocks in one list of eight.
  for (std::int32_t completed = 1; completed <= link.Semi.TotalMissions; ++completed) {
    std::int32_t unlocked = 0;
    // Counts the weapons whose unlock value equals the number of completed missions. Weapons with
    // value 0 fall outside the check because the loop starts at 1.
    for (std::int32_t w = 0; w < link.TotalWeapons; ++w) unlocked += link.WeaponUnlock[w] == completed ? 1 : 0;
    EXPECT_LE(unlocked, CFEGameLink::MAX_NEW_WEAPONS) << "after mission " << completed;
  }
  EXPECT_EQ(link.MissileMissionsAvailable, 2);
  EXPECT_EQ(link.DemoCount, 1);
  EXPECT_STREQ(link.Language, "english");
  EXPECT_EQ(link.autoPackSteps[1], 1);
  // Looked up in the game folder itself, since the music is not among the copied files.
  EXPECT_TRUE(std::filesystem::exists(game / "data/music/frontend.wav"));
}

}  // namespace

}  // namespace front_end_tables_test
