// The sample campaign's mission list, new weapons and finished campaign driven as a player
// would, headless: the row chosen is the level the launch loads (its letter in the settings,
// its name, picture and best time on the list), a win that opened weapons presents them before
// the armoury, and with both missions won every row is a mission that launches.
#include "MainMenuRoadFixture.h"

#include "FrontEnd/FEText.h"
#include "platform/dinput/DInputKeys.h"

#include "winfile/BaseFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace main_menu_road_test {

namespace {

class CampaignRoadTest : public MainMenuRoadTest {
 protected:
  // The main front end set up on a campaign with `completed` missions won, the list's next
  // mission the frontier (as a win leaves it), no new weapon waiting unless asked.
  bool setUpCampaign(std::int32_t completed, bool newWeapons = false) {
    TCampaignGame& game = link->Semi.CurrentGame;
    game.TotalMissionsCompleted = completed;
    game.NextMission = completed;
    game.NewWeaponsToShow = newWeapons ? 1 : 0;
    game.MainGameEntered = 1;
    for (std::int32_t& best : game.BestTime) best = NO_BEST_TIME;
    game.BestTime[0] = 61;    // 1:01 by day
    game.BestTime[1] = 3599;  // 59:59 by night
    if (!link->SetupMainFrontEnd(&IngameFE)) return false;
    return open("MainMenu");
  }
  frontendelement* element(const char* screen, const char* name) {
    std::int32_t s = -1, e = -1;
    if (!IngameFE.FindScreen(screen, &s) || !IngameFE.GetScreen(s)->FindElement(name, &e)) return nullptr;
    return IngameFE.GetScreen(s)->GetElement(e);
  }
  std::int32_t stateOf(const char* screen, const char* name) {
    frontendelement* e = element(screen, name);
    return e ? e->GetState() : -99;
  }
  bool visible(const char* screen, const char* name) {
    frontendelement* e = element(screen, name);
    return e && !e->Invisible;
  }
  std::string bestTime() {
    frontendelement* e = element("NewMissionSelect", "CompletionTime");
    if (!e || e->Invisible) return "";
    const FETextAtom& atom = e->AsText()->Atom;
    return atom.Text.empty() ? "" : atom.Text[0].c_str();
  }
  // Return held a frame on the armoury: the main menu's answer once the script has left.
  std::int32_t launch() {
    step();
    g_keys[DIK_RETURN] = 0x80;
    step();
    g_keys[DIK_RETURN] = 0;
    last = 1;
    for (int i = 0; i < 50 && last == 1; ++i) step();
    return last;
  }
};

// Each row of the list, before a win and after one (the list opening on the night, the
// frontier), chosen by Left and Right: the list shows the row's own name, picture and best time,
// and the launch loads the row's level (its letter, which names the level's files) and records
// the play as that mission.
TEST_F(CampaignRoadTest, TheRowChosenIsTheLevelLaunchedWithItsOwnNamePictureAndBestTime) {
  const struct {
    const char* what;
    std::int32_t completed;
    std::vector<BYTE> keys;
    std::int32_t mission;
    const char* letter;
    const char* time;  // "" where the mission has no best time to show yet
  } cases[] = {
      {"a new campaign's only row", 0, {}, 0, "A", ""},
      {"after a win, the row it opens on", 1, {}, 1, "B", ""},
      {"after a win, Left to the day", 1, {DIK_LEFT}, 0, "A", "1:01"},
      {"after a win, Left and back Right", 1, {DIK_LEFT, DIK_RIGHT}, 1, "B", ""},
      {"both won, Left to the day", 2, {DIK_LEFT}, 0, "A", "1:01"},
      {"both won, Left and back Right", 2, {DIK_LEFT, DIK_RIGHT}, 1, "B", "59:59"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(setUpCampaign(c.completed)) << screenName();
    press(DIK_RETURN);  // Main game
    ASSERT_TRUE(runUntilScreen("NewMissionSelect")) << screenName();
    for (int f = 0; f < 10; ++f) step();
    for (BYTE key : c.keys) press(key);
    EXPECT_EQ(chosenElement(), "Mission" + std::to_string(c.mission + 1) + "Button");
    EXPECT_EQ(stateOf("NewMissionSelect", "MissionNames"), c.mission);
    EXPECT_TRUE(visible("NewMissionSelect", "MissionNames")) << "a blank row";
    EXPECT_EQ(bestTime(), c.time);
    for (std::int32_t i = 0; i <= link->Semi.TotalMissions; ++i)
      EXPECT_EQ(stateOf("NewMissionSelect", ("Mission" + std::to_string(i + 1) + "Image").c_str()),
                i == c.mission ? 0 : STATE_DISABLED)
          << "the picture of row " << i + 1;
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen("Armoury")) << screenName();
    ASSERT_EQ(launch(), 2) << "the row launches no mission";
    EXPECT_EQ(link->Semi.CurrentGame.NextMission, c.mission) << "the mission the win is recorded as";
    EXPECT_EQ(settingsValue("level", "currentmission"), c.letter);
    EXPECT_EQ(savedValue("level", "currentmission"), c.letter);
  }
}

// The first mission won opens a second weapon in the first eight rows: Return on the mission
// list presents them one at a time on the new-weapon screen (each Return the next), then the
// armoury, where each is its row's choice.
TEST_F(CampaignRoadTest, AWinThatOpensWeaponsPresentsThemBeforeTheArmoury) {
  ASSERT_TRUE(setUpCampaign(1, true)) << screenName();
  press(DIK_RETURN);  // Main game
  ASSERT_TRUE(runUntilScreen("NewMissionSelect")) << screenName();
  for (int f = 0; f < 10; ++f) step();
  std::vector<std::int32_t> shown;
  press(DIK_RETURN);
  for (int i = 0; i < 12 && runUntilScreen("NewWeapon", 50); ++i) {
    shown.push_back(stateOf("NewWeapon", "CurrentWeaponDesc"));
    EXPECT_EQ(stateOf("NewWeapon", "TopText"), i == 0 ? 0 : 1);
    press(DIK_RETURN);
    for (int f = 0; f < 10 && screenName() == "NewWeapon"; ++f) step();
  }
  EXPECT_EQ(shown, (std::vector<std::int32_t>{1, 3, 5, 7, 9, 11, 13, 15})) << "each group's second weapon, in order";
  ASSERT_TRUE(runUntilScreen("Armoury")) << screenName();
  EXPECT_EQ(link->Semi.CurrentGame.NewWeaponsToShow, 0);
  for (std::int32_t g = 1; g <= 8; ++g)
    EXPECT_EQ(stateOf("Armoury", ("Armoury" + std::to_string(g) + "Choice").c_str()), 1) << "row " << g;
  // Where Left and Right choose, the row says so; the last two rows have one weapon yet.
  EXPECT_TRUE(visible("Armoury", "Armoury1Right"));
  EXPECT_FALSE(visible("Armoury", "Armoury9Right"));
  EXPECT_EQ(launch(), 2);
}

// With both missions won the list opens on the last mission (the rows are the missions, no
// blank campaign row): Right goes no further, and the launch is that mission, not an ending.
// The title left alone still plays its demo.
TEST_F(CampaignRoadTest, WithBothMissionsWonTheListsRowsAreTheMissionsAndTheTitleStillPlaysItsDemo) {
  ASSERT_TRUE(setUpCampaign(2)) << screenName();
  press(DIK_RETURN);  // Main game
  ASSERT_TRUE(runUntilScreen("NewMissionSelect")) << screenName();
  for (int f = 0; f < 10; ++f) step();
  press(DIK_RIGHT);
  EXPECT_EQ(chosenElement(), "Mission2Button");
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 1);
  EXPECT_TRUE(visible("NewMissionSelect", "MissionNames"));
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("Armoury")) << screenName();
  EXPECT_EQ(launch(), 2) << "the last mission plays again";
  EXPECT_EQ(settingsValue("level", "currentmission"), "B");

  const std::filesystem::path game = QUARNEL_GAME_FOLDER;
  for (const char* settings : {"data/sampleworld/vale/demoA000_25.dmx", "data/sampleworld/vale/demoB000_25.dmx"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "data/sampleworld/vale");
    std::filesystem::copy_file(game / settings, std::filesystem::path(dir.path()) / settings,
                               std::filesystem::copy_options::overwrite_existing);
  }
  // A demo game is a new campaign's; this one starts with both missions won (the sample's
  // settings show every mission, and the finished-game setting says how many are won).
  link->XBoxShowAllMissions = 1;
  link->CreateFinishedGameSave = 2;
  ASSERT_TRUE(setUpCampaign(2)) << screenName();
  IngameFE.GotoScreen(-1);
  ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
  link->IdleStartTime = timeGetTime() - 10000;
  ASSERT_TRUE(link->StartAttractWhenIdle(&IngameFE));
  last = 1;
  for (int i = 0; i < 50 && last == 1; ++i) step();
  EXPECT_EQ(last, 2) << "the title's idle led to no demo";
  EXPECT_TRUE(link->RollingDemo);
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 1) << "the demo plays the last mission";
  EXPECT_EQ(settingsValue("level", "currentmission"), "B");
  link->EndRollingDemo();
}

// A returning player's campaign: both missions won with their best times and the weapons
// the armoury chose, saved in slot 2. Loaded from the title with the sample's settings (every
// mission shown) and with none (the same by default), the mission list, its best times and
// the armoury are the save's; a win of the last mission again autosaves both missions and
// the better time; the next main menu that no mission preceded offers no autosave.
TEST_F(CampaignRoadTest, ALoadKeepsTheSavesMissionsBestTimesAndWeaponsAndTheNextWinSavesThem) {
  const std::string save = dir.path() + "/data/savedgames/2";
  for (const bool showAll : {true, false}) {
    SCOPED_TRACE(showAll ? "every mission shown" : "the switch off");
    link->XBoxShowAllMissions = showAll ? 1 : 0;
    link->CreateFinishedGameSave = 0;
    link->SaveRequest = false;
    link->SaveRequestOff = true;
    ASSERT_TRUE(setUpCampaign(2)) << screenName();
    TCampaignGame& game = link->Semi.CurrentGame;
    game.BestTime[0] = 223;
    game.BestTime[1] = 249;
    game.WeaponChoice[0] = 1;
    const std::u16string name = u"VALE";
    std::copy(name.begin(), name.end() + 1, link->SaveGameName);
    link->SaveTargetNumber = 2;
    ASSERT_TRUE(link->WriteSaveGame(DISK_PORT, 0, 2));
    const TCampaignGame saved = game;
    IngameFE.Unload();

    // A new start: nothing of the campaign in memory, the title.
    game = TCampaignGame{};
    link->FirstRun = false;
    link->FrontEndReturnCode = 0;
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE));
    ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
    for (int f = 0; f < 25; ++f) step();
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
    EXPECT_EQ(chosenElement(), "LoadGameButton");
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
    EXPECT_EQ(chosenElement(), "Slot3Button");
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreenAfterWorker("MainMenu")) << screenName();
    EXPECT_EQ(game.TotalMissionsCompleted, 2);
    EXPECT_EQ(game.BestTime[0], 223);
    EXPECT_EQ(game.BestTime[1], 249);
    EXPECT_EQ(game.WeaponChoice[0], saved.WeaponChoice[0]);
    EXPECT_EQ(std::memcmp(&game, &saved, sizeof game), 0) << "the record loaded is not the one saved";

    press(DIK_RETURN);  // Main game
    ASSERT_TRUE(runUntilScreen("NewMissionSelect")) << screenName();
    for (int f = 0; f < 10; ++f) step();
    EXPECT_EQ(chosenElement(), "Mission2Button") << "the list opens on the last mission won";
    EXPECT_EQ(bestTime(), "4:09");
    press(DIK_LEFT);
    EXPECT_EQ(bestTime(), "3:43");
    press(DIK_RIGHT);
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen("Armoury")) << screenName();
    EXPECT_TRUE(visible("Armoury", "Armoury1Right")) << "the first win's weapons are not open";
    ASSERT_EQ(launch(), 2);

    // The night won again, faster: the autosave holds both missions and both times.
    game.BestTime[1] = 240;
    link->BestTimeChanged = true;
    advanceCampaign();
    ASSERT_TRUE(link->SaveRequest);
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE));
    EXPECT_EQ(screenName(), "AutoSaveScreen");
    ASSERT_TRUE(runUntilScreenAfterWorker("NewMissionSelect")) << screenName();
    TCampaignGame written{};
    {
      CBaseFile file;
      ASSERT_TRUE(file.Open("data\\savedgames\\2", FILE_READ | FILE_NOPACK));
      char16_t storedName[SAVE_NAME_UNITS];
      ASSERT_TRUE(link->ReadSaveHeader(&file, storedName, nullptr, nullptr, &written, nullptr));
    }
    EXPECT_EQ(written.TotalMissionsCompleted, 2);
    EXPECT_EQ(written.BestTime[0], 223);
    EXPECT_EQ(written.BestTime[1], 240);
    IngameFE.Unload();

    // The way back from a movie the list started: a main menu that no mission preceded.
    link->FrontEndReturnCode = 1;
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE));
    EXPECT_NE(screenName(), "AutoSaveScreen") << "an autosave offered again with no mission played";
    IngameFE.Unload();
    std::filesystem::remove(save);
  }
}

// An autosave never writes less progress over its save than the save holds: the campaign in
// memory behind the save (fewer missions, a lost best time) leaves the save as it was, and the
// save-error panel lets the player choose where to save.
TEST_F(CampaignRoadTest, AnAutosaveWithLessProgressThanItsSaveLeavesTheSaveAsItWas) {
  const std::string save = dir.path() + "/data/savedgames/0";
  const auto bytes = [&save] {
    std::ifstream in(save, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    const char* what;
    std::int32_t completed;
    std::int32_t bestDay;
    bool kept;
  } cases[] = {
      {"fewer missions won", 0, 223, true},
      {"a best time lost", 2, NO_BEST_TIME, true},
      {"the same progress", 2, 223, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(setUpCampaign(2)) << screenName();
    TCampaignGame& game = link->Semi.CurrentGame;
    game.BestTime[0] = 223;
    const std::u16string name = u"VALE";
    std::copy(name.begin(), name.end() + 1, link->SaveGameName);
    link->SaveTargetPort = DISK_PORT;
    link->SaveTargetSlot = 0;
    link->SaveTargetNumber = 0;
    ASSERT_TRUE(link->WriteSaveGame(DISK_PORT, 0, 0));
    const std::string before = bytes();
    IngameFE.Unload();

    game.TotalMissionsCompleted = game.NextMission = c.completed;
    game.BestTime[0] = c.bestDay;
    link->SaveRequest = true;
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE));
    ASSERT_EQ(screenName(), "AutoSaveScreen");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (link->SaveDialogueState != 7 && screenName() != "NewMissionSelect" &&
           std::chrono::steady_clock::now() < giveUp) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(bytes() == before, c.kept);
    EXPECT_EQ(link->SaveDialogueState, c.kept ? 7 : 0) << "the save-error panel waits for a confirm";
    IngameFE.Unload();
    link->SaveDialogueState = 0;
    link->SaveToSlotMode = 0;
  }
}

}  // namespace

}  // namespace main_menu_road_test
