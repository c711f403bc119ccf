// The link's settings files: the first-run copy of the shipped defaults, reading the block
// into the link and applying what changed (gamma, volumes), the clamps on user values, the
// reports of missing blocks and keys, saving, and the languages and key bindings start-up
// reads through the link.
#include "Audio/RecordingBackEnd.h"
#include "FEGameLink/FEGameLink.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include "utility/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <memory>
#include <string>
#include <vector>

namespace link_settings_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

// Every block and key the program reads, as the shipped file holds them.
std::string gameConfig(const std::string& videoExtra = "", const std::string& audioVolumes = "") {
  // Five players with five keys each, all 0 except Player2Controller. That single 1 shows whether
  // the player number in the key reaches the matching array slot.
  std::string players;
  for (int p = 0; p < 5; ++p)
    for (const char* key : {"ControlStyle", "InvertAim", "Controller", "Team", "Rumble"})
      players += "  Player" + std::to_string(p) + key + " " + std::to_string(p == 2 && std::string(key) == "Controller" ? 1 : 0) + "\n";
  // videoExtra is added at the end of the video block, while audioVolumes replaces all three
  // volume lines. Several tests search this text for an exact key and value, so changing a value
  // here means changing their search strings and lengths too.
  return "gameconfig\n{\n gameinfo\n {\n  mousesensitivity 6\n  numplayers 2\n  timelimit 5\n  fraglimit 10\n"
         "  gametype 0\n  pickuprespawndelay 30\n  Player0ControlStyleIdx 1\n" +
         players +
         "  activecontroller -1\n }\n Mech\n {\n  SkinIndex 2\n }\n level\n {\n  levelindex 3\n"
         "  currentlevelpath data\\levels\\vale\\\n }\n video\n {\n  DisplayType 1\n  AspectRatio 0\n"
         "  Brightness 5\n  ResolutionIdx -1\n  AntialiasingIdx 0\n  VideoQuality -1\n  BitDepthIdx 1\n"
         "  Subtitles 1\n  2PlayerSplit 0\n  TerrainDetail 1\n  DrawDistance 2\n  CloudShadows 1\n  LensFlare 1\n"
         "  SunGlare 0\n" +
         videoExtra +
         " }\n audio\n {\n  SoundtrackIDHI 1\n  SoundtrackIDLO 2\n  SoundtrackIndex 4\n" +
         (audioVolumes.empty() ? "  MusicVolume 7\n  EffectsVolume 8\n  SpeechVolume 9\n" : audioVolumes) +
         "  InGameMusic data\\music\\level.wav\n }\n FEWeapons\n {\n  plane1index 1\n  plane2index 2\n"
         "  plane3index 3\n  mech1index 4\n  mech2index 5\n  mech3index 6\n  mech4index 7\n }\n"
         " PlaneWeapons\n {\n  Gun 1\n }\n MechWeapons\n {\n  Gun 1\n }\n}\n";
}

// Gamma shifts the link hands the display.
std::vector<std::int32_t> g_shifts;
// The display check reads this on each call, so a test can take the display away after SetUp.
bool g_displayExists = true;

class LinkSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shifts.clear();
    g_displayExists = true;
    // Puts the test's own display check and gamma output in place of the link's. The functions
    // capture nothing and work through the two globals, which is why those are reset first.
    setLinkOutputs({[] { return g_displayExists; }, [](std::int32_t shift) { g_shifts.push_back(shift); }});
  }
  void TearDown() override { resetLinkOutputs(); }

  // A block parsed from text, owned by the caller.
  std::unique_ptr<CBlock> block(const std::string& text) {
    // Goes through a real file because loadFirstBlock reads from a path. The check is an EXPECT,
    // as an ASSERT cannot be used in a function that returns a value.
    dir.writeFile("block.txt", text);
    CBlock* out = nullptr;
    EXPECT_TRUE(loadFirstBlock("block.txt", &out, 64)) << text;
    return std::unique_ptr<CBlock>(out);
  }

  ScratchDir dir;
};

TEST_F(LinkSettingsTest, FirstRunCopiesTheDefaultsByteForByteAndReadsThemQuietly) {
  const std::string shipped = gameConfig();
  dir.writeFile("data/gameconfig.txt", shipped);
  CFEGameLink link;
  AssertCapture asserts;
  // persist2.txt does not exist yet, which makes this a first run: the shipped file is copied and
  // the copy must match it byte for byte.
  link.LoadSettingsFiles(0);
  EXPECT_EQ(asserts.count(), 0u);
  EXPECT_TRUE(link.FirstRun);
  EXPECT_EQ(dir.readFile("data/persist2.txt"), shipped);
  ASSERT_NE(link.FELinkBlock, nullptr);
  EXPECT_EQ(link.mousesensitivity, 6);
  EXPECT_EQ(link.Player0ControlStyleIdx, 1);
  EXPECT_EQ(link.PlayerController[2], 1);
  EXPECT_EQ(link.SkinIndex, 2);
  EXPECT_EQ(link.levelindex, 3);
  // The file has no key for these two, so they end up at -1 without a report.
  EXPECT_EQ(link.LocationIdx, -1);
  EXPECT_EQ(link.SubMissionIdx, -1);
  EXPECT_EQ(link.ResolutionIdx, -1);
  EXPECT_EQ(link.VideoQuality, 200);  // -1 in the file keeps the link's value
  EXPECT_EQ(link.TwoPlayerSplit, 0);
  // The id is stored as two 16-bit halves: 1 * 65536 + 2 = 65538.
  EXPECT_EQ(link.SoundtrackID, 65538u);
  EXPECT_EQ(link.InGameMusic, "data\\music\\level.wav");
  // The keys count from 1 and the arrays from 0, so plane3index is slot 2 and mech4index below is
  // slot 3.
  EXPECT_EQ(link.planeIndex[2], 3);
  EXPECT_EQ(link.mechIndex[3], 7);

  // Later runs read the user's copy, not the shipped defaults.
  std::string users = gameConfig();
  // The shipped file still says 1, so reading 0 proves that the user's copy was used.
  users.replace(users.find("Subtitles 1"), 11, "Subtitles 0");
  dir.writeFile("data/persist2.txt", users);
  CFEGameLink again;
  again.LoadSettingsFiles(0);
  EXPECT_FALSE(again.FirstRun);
  EXPECT_EQ(again.Subtitles, 0);
}

TEST_F(LinkSettingsTest, AStoredMovieQualityOutsideItsTwoStatesIsReportedAndBounded) {
  struct Case {
    const char* stored;
    std::int32_t quality;
    bool reported;
  };
  // 200 is what a run that never chose a quality used to store.
  for (const Case& c : {Case{"0", 0, false}, Case{"1", 1, false}, Case{"-1", 200, false}, Case{"200", 1, true},
                        Case{"-7", 0, true}}) {
    std::string users = gameConfig();
    users.replace(users.find("VideoQuality -1"), 15, std::string("VideoQuality ") + c.stored);
    // With the user's file already there, the load is not a first run and needs no shipped
    // defaults.
    dir.writeFile("data/persist2.txt", users);
    CFEGameLink link;
    AssertCapture asserts;
    link.LoadSettingsFiles(0);
    EXPECT_EQ(link.VideoQuality, c.quality) << c.stored;
    EXPECT_EQ(asserts.sawMessage("settings value out of range, clamped: VideoQuality"), c.reported) << c.stored;
  }
}

TEST_F(LinkSettingsTest, SaveThenReloadThenSaveGivesTheSameFile) {
  dir.writeFile("data/gameconfig.txt", gameConfig());
  CFEGameLink first;
  first.LoadSettingsFiles(0);
  // Each value differs from the one in the shipped text, so finding it after the reload shows that
  // it went through the file.
  first.WriteResolutionIdx(3);
  first.WriteAntialiasingIdx(2);
  first.WriteVideoQuality(1);
  first.WriteBitDepthIdx(0);
  ASSERT_TRUE(first.SaveSettings());
  const std::string saved = dir.readFile("data/persist2.txt");
  // Saved keys are separated from their values by a tab, where the shipped file has a space.
  EXPECT_NE(saved.find("ResolutionIdx\t3"), std::string::npos) << saved;

  CFEGameLink second;
  second.LoadSettingsFiles(0);
  EXPECT_EQ(second.ResolutionIdx, 3);
  EXPECT_EQ(second.AntialiasingIdx, 2);
  EXPECT_EQ(second.VideoQuality, 1);
  EXPECT_EQ(second.BitDepthIdx, 0);
  ASSERT_TRUE(second.SaveSettings());
  // Writing what was just read must change nothing, or the file would drift a little with each
  // run.
  EXPECT_EQ(dir.readFile("data/persist2.txt"), saved);
}

TEST_F(LinkSettingsTest, BrightnessIsAppliedOnceWhenItChangesAndOnlyWithADisplay) {
  struct Case {
    int brightness;
    std::int32_t shift;
  };
  // Step 5 is neutral and each step is worth 10, so 0 gives (0 - 5) * 10 = -50 and 10 gives 50.
  for (const Case c : {Case{5, 0}, Case{0, -50}, Case{10, 50}}) {
    g_shifts.clear();
    CFEGameLink link;
    auto settings = block(gameConfig().replace(gameConfig().find("Brightness 5"), 12,
                                               "Brightness " + std::to_string(c.brightness)));
    link.ReadSettings(settings.get(), 1);
    // The second read finds the value unchanged and must not send another shift, so exactly one is
    // recorded.
    link.ReadSettings(settings.get(), 1);
    EXPECT_EQ(g_shifts, std::vector<std::int32_t>{c.shift}) << c.brightness;
    EXPECT_EQ(link.Brightness, c.brightness);
  }
  g_shifts.clear();
  // Without a display the step is still stored, but no shift goes out.
  g_displayExists = false;
  CFEGameLink link;
  auto settings = block(gameConfig());
  link.ReadSettings(settings.get(), 1);
  EXPECT_TRUE(g_shifts.empty());
  EXPECT_EQ(link.Brightness, 5);
  // The offset adds to the step's shift; one outside -256..256 is reported and still applied.
  AssertCapture asserts;
  // Step 5 adds nothing, so the shift is the offset itself. It is passed on although the display
  // flag is still off: the display check belongs to ReadSettings, not to this call.
  link.ApplyBrightness(300);
  EXPECT_TRUE(asserts.sawExpression("Value >= -256 && Value <= 256"));
  EXPECT_EQ(g_shifts, std::vector<std::int32_t>{300});
}

TEST_F(LinkSettingsTest, AspectRatioIsStoredPlusOneAndChoosesTheAspectMode) {
  for (int file : {0, 1}) {
    CFEGameLink link;
    auto settings = block(gameConfig().replace(gameConfig().find("AspectRatio 0"), 13,
                                               "AspectRatio " + std::to_string(file)));
    link.ReadSettings(settings.get(), 1);
    // The file's 0 and 1 become 1 and 2 in the link, and AspectMode follows with the same numbers.
    EXPECT_EQ(link.AspectRatio, file + 1);
    EXPECT_EQ(link.AspectMode, file == 0 ? 1 : 2);
  }
}

TEST_F(LinkSettingsTest, VolumesAreAppliedOnceToBothManagersFromTheFirstRead) {
  // Both managers are declared before the link that points to them, so they are destroyed after
  // it.
  CAudioManager frontEnd, game;
  RecordingBackEnd* fe = RecordingBackEnd::install(frontEnd);
  RecordingBackEnd* gm = RecordingBackEnd::install(game);
  auto link = std::make_unique<CFEGameLink>();
  link->AudioManager = &frontEnd;
  link->GameAudioManager = &game;
  auto settings = block(gameConfig());
  link->ReadSettings(settings.get(), 1);
  for (RecordingBackEnd* backEnd : {fe, gm}) {
    // Volume steps are tenths: effects 8 sets categories 0 and 1 to 0.8, and speech 9 sets
    // category 3 to 0.9. The music step goes to a stream instead, so category 2 is left alone.
    EXPECT_TRUE(backEnd->called("setCategoryVolume 0 0.8"));
    EXPECT_TRUE(backEnd->called("setCategoryVolume 1 0.8"));
    EXPECT_TRUE(backEnd->called("setCategoryVolume 3 0.9"));
    EXPECT_EQ(backEnd->count("setCategoryVolume 2"), 0);
    EXPECT_EQ(backEnd->count("setStreamVolume"), 0);  // no front-end music playing
    backEnd->calls.clear();
  }
  // The same block again: nothing differs from the stored steps, so neither manager is called.
  link->ReadSettings(settings.get(), 1);
  EXPECT_EQ(fe->count("setCategoryVolume"), 0);
  EXPECT_EQ(gm->count("setCategoryVolume"), 0);

  // With the music playing, a new music volume reaches its stream on both managers.
  link->MusicStreamOpen = true;
  link->MusicState = 1;
  link->MusicStream = 4;
  // Only the music step differs, 7 to 10, which is 1.0 on stream 4. Effects and speech are
  // unchanged and cause no category calls.
  auto louder = block(gameConfig("", "  MusicVolume 10\n  EffectsVolume 8\n  SpeechVolume 9\n"));
  link->ReadSettings(louder.get(), 1);
  EXPECT_TRUE(fe->called("setStreamVolume 4 1"));
  EXPECT_TRUE(gm->called("setStreamVolume 4 1"));
  EXPECT_EQ(fe->count("setCategoryVolume"), 0);

  fe->calls.clear();
  // Unlike ReadSettings, this sends the current volumes without looking for a change: three
  // categories and the playing stream.
  link->ApplyAudioVolumes();
  EXPECT_TRUE(fe->called("setStreamVolume 4 1"));
  EXPECT_EQ(fe->count("setCategoryVolume"), 3);
  EXPECT_EQ(fe->count("setCategoryVolume 2"), 0);
  link->AudioManager = nullptr;  // the test's, not the link's to delete
}

TEST_F(LinkSettingsTest, UserValuesOutsideTheirRangeAreClampedAndReported) {
  struct Case {
    const char* video;
    const char* audio;
    // A pointer to member lets each row name the field it checks, so one loop covers settings from
    // both blocks.
    std::int32_t CFEGameLink::*member;
    std::int32_t expected;
  };
  // The ranges shown are 0 to 16 for antialiasing and 0 to 10 for the volumes. ResolutionIdx goes
  // down to -1, which is a valid setting, so -7 stops there and not at 0.
  const Case cases[] = {
      {"  AntialiasingIdx 40\n", "", &CFEGameLink::AntialiasingIdx, 16},
      {"  AntialiasingIdx -3\n", "", &CFEGameLink::AntialiasingIdx, 0},
      {"  ResolutionIdx -7\n", "", &CFEGameLink::ResolutionIdx, -1},
      {"", "  MusicVolume 15\n  EffectsVolume 8\n  SpeechVolume 9\n", &CFEGameLink::MusicVolume, 10},
      {"", "  MusicVolume 7\n  EffectsVolume -2\n  SpeechVolume 9\n", &CFEGameLink::EffectsVolume, 0},
      {"", "  MusicVolume 7\n  EffectsVolume 8\n  SpeechVolume 11\n", &CFEGameLink::SpeechVolume, 10},
  };
  for (const Case& c : cases) {
    std::string text = gameConfig("", c.audio);
    // A later key of the same name would not be read: replace the shipped one.
    if (*c.video) {
      // Cuts the key out of the line, from behind the two leading spaces up to the next space: "
      // AntialiasingIdx 40" gives "AntialiasingIdx".
      const std::string key = std::string(c.video).substr(2, std::string(c.video).find(' ', 2) - 2);
      const std::size_t at = text.find("  " + key + " ");
      // Removes the shipped line together with its line end, then puts the new one before
      // Subtitles, which keeps it inside the video block.
      text.erase(at, text.find('\n', at) - at + 1);
      text.insert(text.find("  Subtitles"), c.video);
    }
    CFEGameLink link;
    AssertCapture asserts;
    auto settings = block(text);
    link.ReadSettings(settings.get(), 1);
    EXPECT_EQ(link.*c.member, c.expected) << c.video << c.audio;
    // Exactly one report: the clamped value is named once and the rest of the file raises nothing.
    EXPECT_EQ(asserts.count(), 1u) << c.video << c.audio;
  }
  CFEGameLink link;
  AssertCapture asserts;
  std::string text = gameConfig();
  text.replace(text.find("Player3Controller 0"), 19, "Player3Controller 9");
  auto settings = block(text);
  link.ReadSettings(settings.get(), 1);
  // A controller number stops at 3, so 9 becomes 3.
  EXPECT_EQ(link.PlayerController[3], 3);
  EXPECT_EQ(asserts.count(), 1u);
}

TEST_F(LinkSettingsTest, MissingBlocksAndKeysAreReportedAsQuietAllows) {
  struct Case {
    const char* text;
    std::int32_t quiet;
    std::vector<std::string> reports;
  };
  // With quiet set, missing mech, level and video blocks pass without a word, while gameinfo,
  // audio and FEWeapons are reported either way. Inside the blocks, the empty gameinfo and audio
  // cause no report, but each missing weapon index does.
  const Case cases[] = {
      {"gameconfig\n{\n}\n", 1, {"Missing gameinfo block", "Missing audio block", "Missing FEWeapons block"}},
      {"gameconfig\n{\n}\n",
       0,
       {"Missing gameinfo block", "Missing mech block", "Missing level block", "Missing video block",
        "Missing audio block", "Missing FEWeapons block"}},
      {"gameconfig\n{\n gameinfo\n {\n }\n audio\n {\n }\n FEWeapons\n {\n  plane1index 2\n }\n}\n",
       1,
       {"missing FEWeapons/plane2index", "missing FEWeapons/plane3index", "missing FEWeapons/mech1index",
        "missing FEWeapons/mech2index", "missing FEWeapons/mech3index", "missing FEWeapons/mech4index"}},
  };
  for (const Case& c : cases) {
    CFEGameLink link;
    AssertCapture asserts;
    auto settings = block(c.text);
    link.ReadSettings(settings.get(), c.quiet);
    std::vector<std::string> seen;
    for (const auto& f : asserts.failures()) seen.push_back(f.message);
    // The whole list is compared, so the order of the reports counts as well as their texts.
    EXPECT_EQ(seen, c.reports) << c.text << " quiet " << c.quiet;
    // What was missing is left as it was.
    EXPECT_EQ(link.mousesensitivity, 5);
    EXPECT_EQ(link.MusicVolume, -1);
  }
}

TEST_F(LinkSettingsTest, AFileThatDoesNotLoadIsKeptAsBadAndReported) {
  const std::string broken = "gameconfig\n{\n video\n";  // no closing brace
  // Since the user's file exists, this is not a first run and nothing is copied over it. The load
  // fails, the file is moved to persist2.bad with its bytes unchanged, and the link is left
  // without a block.
  dir.writeFile("data/persist2.txt", broken);
  CFEGameLink link;
  AssertCapture asserts;
  link.LoadSettingsFiles(0);
  EXPECT_TRUE(asserts.sawExpression("PersistLoaded"));
  EXPECT_FALSE(dir.exists("data/persist2.txt"));
  EXPECT_EQ(dir.readFile("data/persist2.bad"), broken);
  EXPECT_EQ(link.FELinkBlock, nullptr);
}

// Damaged settings of every kind are kept aside with one line, whether the start reads them
// or (the front end bypassed) only writes its own settings over them.
TEST_F(LinkSettingsTest, DamagedSettingsAreKeptAsBadWhenReadOrBeforeBeingWrittenOver) {
  const std::string whole = gameConfig();
  std::string random;
  // A fixed formula instead of a random source, so each run gets the same bytes. Zero bytes occur
  // among them, which is why the text is kept and compared as a std::string with its length.
  for (int i = 0; i < 1500; ++i) random += static_cast<char>((i * 7919 + 13) % 251);
  const struct {
    const char* name;
    std::string text;
  } damaged[] = {{"emptied", ""}, {"cut", whole.substr(0, whole.size() / 2)}, {"random", random}};
  for (const auto& d : damaged) {
    for (const bool read : {true, false}) {
      SCOPED_TRACE(std::string(d.name) + (read ? ", read" : ", written over"));
      // The tests write persist2.txt and the save creates Persist2.txt. Where file names are
      // case-sensitive these are two files, so both spellings are removed, along with the last
      // case's .bad file.
      for (const char* old : {"data/persist2.bad", "data/persist2.txt", "data/Persist2.txt"}) std::filesystem::remove(old);
      dir.writeFile("data/gameconfig.txt", whole);
      dir.writeFile("data/persist2.txt", d.text);
      // Keeps the log where the test can search it. It is reset at the end of each pass, so a line
      // from one pass cannot satisfy the next.
      keepLogInMemory(true);
      CFEGameLink link;
      if (read) {
        AssertCapture asserts;
        link.LoadSettingsFiles(0);
        // The shipped defaults lie beside the damaged file, yet this load does not fall back to
        // them.
        EXPECT_EQ(link.FELinkBlock, nullptr);
      } else {
        // release() leaves the block with the link; the temporary unique_ptr would otherwise free
        // it at the end of this statement.
        link.FELinkBlock = block(whole).release();
        EXPECT_TRUE(link.SaveSettings());
        EXPECT_TRUE(dir.exists("data/Persist2.txt"));
      }
      EXPECT_EQ(dir.readFile("data/persist2.bad"), d.text);
      EXPECT_NE(memoryLogContents().find("does not load: kept as data\\persist2.bad"), std::string::npos);
      resetLog();
    }
  }
  // Good settings are written over without a copy.
  for (const char* old : {"data/persist2.bad", "data/persist2.txt", "data/Persist2.txt"}) std::filesystem::remove(old);
  dir.writeFile("data/persist2.txt", whole);
  CFEGameLink link;
  link.FELinkBlock = block(whole).release();
  EXPECT_TRUE(link.SaveSettings());
  EXPECT_FALSE(dir.exists("data/persist2.bad"));
}

TEST_F(LinkSettingsTest, AFailedSaveLeavesTheOldFileWhole) {
  dir.writeFile("data/gameconfig.txt", gameConfig());
  CFEGameLink link;
  link.LoadSettingsFiles(0);
  const std::string before = dir.readFile("data/persist2.txt");
  // A temporary that cannot be written (a folder stands in its place).
  char temporary[FILE_NAME_SIZE];
  // The save writes to this temporary name first. A directory of that name stops it from being
  // opened, so the save fails before the real file is touched.
  ASSERT_TRUE(makeTemporaryPath("data\\Persist2.txt", temporary));
  ASSERT_TRUE(CreateDirectoryA(temporary, nullptr));
  // A value that differs from the stored one, so even a partly successful save would change the
  // file compared below.
  link.WriteResolutionIdx(9);
  EXPECT_FALSE(link.SaveSettings());
  EXPECT_EQ(dir.readFile("data/persist2.txt"), before);

  // A link that has loaded nothing has no block to write: the save reports that and returns false.
  CFEGameLink empty;
  AssertCapture asserts;
  EXPECT_FALSE(empty.SaveSettings());
  EXPECT_TRUE(asserts.sawExpression("FELinkBlock != NULL"));
}

// A settings file that cannot be written is named on stderr and in the log, once however many
// changes fail to be written, and again after a write has succeeded in between: the settings
// and the key assignments alike.
TEST_F(LinkSettingsTest, ASettingsFileThatCannotBeWrittenIsSaidOncePerFailure) {
  dir.writeFile("data/gameconfig.txt", gameConfig());
  CFEGameLink link;
  link.LoadSettingsFiles(0);
  // Both savers sit behind the same call type, so the settings and the key assignments go through
  // identical rounds. The lambdas refer to link, which must outlive the table.
  const struct {
    const char* file;
    std::function<bool()> save;
  } files[] = {
      {"data\\Persist2.txt", [&] {
         link.WriteResolutionIdx(3);
         return link.SaveSettings();
       }},
      {"data\\KeyAssignments.txt", [&] { return link.SaveKeyAssignments(); }},
  };
  auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const auto& f : files) {
    // Saving works before anything is blocked, so the failures below come from the folder alone.
    ASSERT_TRUE(f.save()) << f.file;
    char temporary[FILE_NAME_SIZE];
    ASSERT_TRUE(makeTemporaryPath(f.file, temporary));
    const std::string said = std::string("settings file ") + f.file + " could not be written";
    // Round 0 shows that repeated failures are said once. The successful save at its end allows
    // the message again, which round 1 then expects once more.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(std::string(f.file) + (round == 0 ? ": first failures" : ": failures after a write succeeded"));
      ASSERT_TRUE(CreateDirectoryA(temporary, nullptr));  // a folder where the temporary goes
      keepLogInMemory(true);
      testing::internal::CaptureStderr();
      {
        AssertCapture asserts;
        // Three failed saves in a row must leave one line on stderr and one in the log.
        for (int change = 0; change < 3; ++change) EXPECT_FALSE(f.save());
      }
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(count(err, "quarnel: " + said), 1u) << err;
      EXPECT_EQ(count(memoryLogContents(), said), 1u);
      resetLog();
      // With the folder gone the temporary can be written again, and this success is what
      // separates the two rounds.
      ASSERT_TRUE(RemoveDirectoryA(temporary));
      EXPECT_TRUE(f.save());
    }
  }
}

TEST_F(LinkSettingsTest, VideoWritersNeedTheVideoBlock) {
  CFEGameLink link;
  auto settings = block("gameconfig\n{\n audio\n {\n }\n}\n");
  // The block is handed over directly, without a load, so the writer itself has to find that the
  // video block is missing.
  link.FELinkBlock = settings.release();
  AssertCapture asserts;
  link.WriteBitDepthIdx(1);
  EXPECT_TRUE(asserts.sawMessage("Missing video block"));
}

TEST(LinkLanguages, LanguagesAreListedAndTheChosenOneLowerCased) {
  ScratchDir dir;
  // The list starts with the number of names and closes with "end". The demo list is shorter,
  // which shows which of the two files was read.
  dir.writeFile("data/languages.txt", "3\r\nenglish\r\nfrench\r\ngerman\r\nend\r\n");
  dir.writeFile("data/demolanguages.txt", "1\r\nenglish\r\nend\r\n");
  struct Case {
    const char* wanted;
    std::int32_t demo;
    std::uint32_t count;
    const char* current;
  };
  // Names match whatever their case and are stored in lower case. One that is not in the list
  // falls back to the first, which is also what French gets from the demo list of one.
  const Case cases[] = {{"French", 0, 3, "french"}, {"GERMAN", 0, 3, "german"}, {"klingon", 0, 3, "english"},
                        {"French", 1, 1, "english"}};
  for (const Case& c : cases) {
    CFEGameLink link;
    link.GameDemo = c.demo;
    link.ReadLanguages(c.wanted);
    EXPECT_EQ(link.SupportedLanguages, c.count) << c.wanted;
    EXPECT_STREQ(link.Language, c.current) << c.wanted;
  }
  // Twelve names are more than the link has room for. The list is cut at MAX_LANGUAGES, and
  // lang11, lying past the cut, falls back to lang0.
  std::string many = "12\n";
  for (int i = 0; i < 12; ++i) many += "lang" + std::to_string(i) + "\n";
  many += "end\n";
  dir.writeFile("data/languages.txt", many);
  CFEGameLink link;
  link.ReadLanguages("lang11");
  EXPECT_EQ(link.SupportedLanguages, MAX_LANGUAGES);
  EXPECT_STREQ(link.Language, "lang0");
}

TEST(LinkConstruction, InitialValuesAndTheChecksumTable) {
  CFEGameLink link;
  // -1 is outside the 0 to 10 steps a file can give, as is the -1 in MusicVolume, so the first
  // settings read counts as a change and is applied.
  EXPECT_EQ(link.Brightness, -1);
  EXPECT_EQ(link.VideoQuality, 200);
  EXPECT_EQ(link.MusicVolume, -1);
  EXPECT_EQ(link.mousesensitivity, 5);
  EXPECT_EQ(link.numplayers, 2);
  EXPECT_EQ(link.fraglimit, 10);
  EXPECT_EQ(link.timelimit, 5);
  // At the two players checked, the controller number starts one below the player's index.
  EXPECT_EQ(link.PlayerController[1], 0);
  EXPECT_EQ(link.PlayerController[4], 3);
  EXPECT_EQ(link.LogoSkip, 1);
  EXPECT_EQ(link.RSMQuality, 2);
  EXPECT_TRUE(link.SaveRequestOff);
  EXPECT_EQ(link.GameRate, 25);
  // Entry 0 of the table has no bits set and stays 0. Entry 1 is the CRC-32 polynomial itself, as
  // in a table built high bit first, and entry 255 has all eight steps behind it.
  EXPECT_EQ(link.CrcTable[0], 0u);
  EXPECT_EQ(link.CrcTable[1], 0x04C11DB7u);
  EXPECT_EQ(link.CrcTable[255], 0xB1F740B4u);
}

TEST(LinkKeys, KeyBindingsResolveThroughTheLink) {
  resetProjData();
  // The resolved codes are stored in the project data, so it has to exist before the bindings are
  // resolved.
  createProjData();
  CFEGameLink& link = feLink();
  link.Binding[0] = 65;
  link.Binding[1] = 258;
  // Slot 33 is the last of the 34, so a resolve that stopped early would be noticed. Code 65
  // passes through unchanged, while 258 and 290 are translated to 4 and 0x80000008.
  link.Binding[33] = 290;
  ResolveKeyBindings();
  EXPECT_EQ(getProjData()->resolvedBindings[0], 65u);
  EXPECT_EQ(getProjData()->resolvedBindings[1], 4u);
  EXPECT_EQ(getProjData()->resolvedBindings[33], 0x80000008u);
  resetProjData();
}

}  // namespace

}  // namespace link_settings_test
