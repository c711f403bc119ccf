// The sample world's main front end driven as a player would, headless: Return on the title,
// a new game in the first empty slot, a typed name, the save worker, the main menu, mission
// select and the armoury's launch, after which the main menu answers 2 (start the mission);
// the options pages and the multiplayer page reached from the main menu.
#include "MainMenuRoadFixture.h"

#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/IngameFE.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"
#include "platform/dinput/DInputKeys.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace main_menu_road_test {

namespace {

TEST_F(MainMenuRoadTest, TheSampleScriptSetsUpWithoutAReport) {
  capture.clear();
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  EXPECT_EQ(capture.count(), 0u) << reports();
  EXPECT_EQ(screenName(), "GameStart");
  EXPECT_EQ(link->Semi.TotalMissions, 2);
}

TEST_F(MainMenuRoadTest, FromTheTitleThroughANewCampaignToTheLaunchAndTheWonMissionsAutosave) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  step();
  press(DIK_RETURN);  // the start press
  ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
  EXPECT_EQ(link->ActiveController, 0);
  press(DIK_RETURN);  // New game: a first run starts there
  ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
  EXPECT_EQ(link->LoadScreenMode, 2);
  press(DIK_RETURN);  // the first slot, empty
  ASSERT_TRUE(runUntilScreen("IDEntry")) << screenName();
  for (char c : std::string("VALE")) {
    WinCore.charCounts[static_cast<unsigned char>(c)] = 1;
    step();
  }
  press(DIK_RETURN);  // OK, selected by the first letter
  ASSERT_TRUE(runUntilScreenAfterWorker("MainMenu")) << screenName();
  EXPECT_EQ(link->SaveDialogueState, 0);
  EXPECT_EQ(std::u16string(link->SaveGameName), u"VALE");
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/savedgames/0"));
  EXPECT_FALSE(link->FirstRun);
  press(DIK_RETURN);  // Main game
  ASSERT_TRUE(runUntilScreen("NewMissionSelect")) << screenName();
  press(DIK_RETURN);  // the first mission, the only one open
  ASSERT_TRUE(runUntilScreen("Armoury")) << screenName();
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 0);
  step();
  g_keys[DIK_RETURN] = 0x80;  // launch
  step();
  g_keys[DIK_RETURN] = 0;
  for (int i = 0; i < 50 && last == 1; ++i) step();
  EXPECT_EQ(last, 2);
  EXPECT_FALSE(IngameFE.IsInitialised());

  // The first mission won: back in the main menu its progress goes into the campaign's save
  // by itself, and mission select follows.
  advanceCampaign();
  ASSERT_TRUE(link->SaveRequest);
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  EXPECT_EQ(screenName(), "AutoSaveScreen");
  ASSERT_TRUE(runUntilScreenAfterWorker("NewMissionSelect")) << screenName();
  link->ScanSaveSlots(DISK_PORT, 0);
  EXPECT_FALSE(link->SaveUnusable[saveCell(DISK_PORT, 0, 0)]);
  EXPECT_EQ(link->SaveMissionsComplete[saveCell(DISK_PORT, 0, 0)], 1);
  EXPECT_EQ(std::u16string(link->SaveName[saveCell(DISK_PORT, 0, 0)]), u"VALE");
}

// The title's second row starts the playable demo: the first mission of a new campaign,
// straight from the title, as the player plays it.
TEST_F(MainMenuRoadTest, TheTitlesDemoRowStartsThePlayableDemo) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  press(DIK_DOWN);
  EXPECT_EQ(chosenElement(), "PlayableButton");
  step();
  g_keys[DIK_RETURN] = 0x80;
  step();
  g_keys[DIK_RETURN] = 0;
  for (int i = 0; i < 50 && last == 1; ++i) step();
  EXPECT_EQ(last, 2);
  EXPECT_FALSE(link->RollingDemo);
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 0);
  EXPECT_EQ(link->MissileAllowance[0], 4);  // the first mission's allowance
  EXPECT_EQ(link->MissileAllowance[1], 2);
}

// Left alone for ten seconds, the title presses its RollingButton: the rolling demo starts
// with the recorded demo's settings; a moment less changes nothing.
TEST_F(MainMenuRoadTest, LeftAloneTheTitleStartsTheRollingDemo) {
  const std::filesystem::path game = QUARNEL_GAME_FOLDER;
  const char* settings = "data/sampleworld/vale/demoA000_25.dmx";
  std::filesystem::create_directories(std::filesystem::path(dir.path()) / "data/sampleworld/vale");
  std::filesystem::copy_file(game / settings, std::filesystem::path(dir.path()) / settings);
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
  link->IdleStartTime = timeGetTime();
  for (int i = 0; i < 600 && timeGetTime() - link->IdleStartTime + 20 < 10000; ++i) {
    ASSERT_FALSE(link->StartAttractWhenIdle(&IngameFE)) << timeGetTime() - link->IdleStartTime;
    step();
  }
  ASSERT_FALSE(link->StartAttractWhenIdle(&IngameFE));
  step();  // ten seconds
  ASSERT_TRUE(link->StartAttractWhenIdle(&IngameFE)) << timeGetTime() - link->IdleStartTime;
  for (int i = 0; i < 50 && last == 1; ++i) step();
  EXPECT_EQ(last, 2);
  EXPECT_TRUE(link->RollingDemo);
  EXPECT_EQ(link->DemoControlStyle, 5);
  EXPECT_EQ(link->MissileAllowance[0], 4);
  link->EndRollingDemo();
  EXPECT_FALSE(link->RollingDemo);
}

// A demo game after the player's campaign has ended: its end's autosave has written save 0,
// and the title's demo (left alone, or its demo row) plays a campaign of its own. Neither way
// back from it offers the autosave: save 0 keeps the player's bytes.
TEST_F(MainMenuRoadTest, ADemoGameAfterTheCampaignsEndLeavesThePlayersSaveAsItWas) {
  for (const char* settings : {"data/sampleworld/vale/demoA000_25.dmx", "data/sampleworld/vale/demoB000_25.dmx"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "data/sampleworld/vale");
    std::filesystem::copy_file(std::filesystem::path(QUARNEL_GAME_FOLDER) / settings,
                               std::filesystem::path(dir.path()) / settings,
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string save = dir.path() + "/data/savedgames/0";
  const auto bytes = [&save] {
    std::ifstream in(save, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const struct {
    bool rolling;
    const char* back;  // the screen the front end opens at after the demo
  } cases[] = {{true, "GameStart"}, {false, "GameStartInScreen"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rolling ? "rolling demo" : "playable demo");
    // The player's campaign VALE in save 0, saved through the worker, its last mission won.
    TCampaignGame& game = aimCampaignVALEAtSlot0();
    game.TotalMissionsCompleted = game.NextMission = 1;
    game.BestTime[1] = 95;
    advanceCampaign();
    game.GameCompleted = 1;
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
    EXPECT_EQ(screenName(), "AutoSaveScreen");
    ASSERT_TRUE(runUntilScreenAfterWorker("NewMissionSelect")) << screenName();
    const std::string players = bytes();
    ASSERT_EQ(players.size(), static_cast<std::size_t>(GAMESAVESIZE));

    // Back to the title, as the player goes: the list, the main menu, its question's Yes.
    press(DIK_ESCAPE);
    ASSERT_TRUE(runUntilScreen("MainMenu")) << screenName();
    press(DIK_ESCAPE);
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
    for (int f = 0; f < 25; ++f) step();
    if (c.rolling) {
      link->IdleStartTime = timeGetTime() - 10000;
      ASSERT_TRUE(link->StartAttractWhenIdle(&IngameFE));
    } else {
      press(DIK_DOWN);
      ASSERT_EQ(chosenElement(), "PlayableButton");
      step();
      g_keys[DIK_RETURN] = 0x80;
      step();
      g_keys[DIK_RETURN] = 0;
    }
    last = 1;
    for (int i = 0; i < 50 && last == 1; ++i) step();
    ASSERT_EQ(last, 2) << "no demo game started";

    // The game side's end of it: the rolling demo's return, the playable demo's mission won.
    if (c.rolling)
      link->FrontEndReturnCode = 5;
    else
      advanceCampaign();
    ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
    EXPECT_EQ(screenName(), c.back);
    EXPECT_FALSE(link->SaveRequest);
    // Time for a save worker, had one started, to have written.
    for (int f = 0; f < 100; ++f) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(link->SaveDialogueState, 0);
    EXPECT_TRUE(bytes() == players) << "save 0 changed";
    IngameFE.Unload();
  }
}

// The rolling demo replays with the weapons recorded with it: the demo settings' armoury states
// (here the first group's second weapon, though a new campaign has not opened it) are the ones
// the settings hand the machine's lists.
TEST_F(MainMenuRoadTest, TheRollingDemoCarriesItsRecordedWeaponsIntoTheSettings) {
  const char* settings = "data/sampleworld/vale/demoA000_25.dmx";
  std::filesystem::create_directories(std::filesystem::path(dir.path()) / "data/sampleworld/vale");
  std::string recorded;
  const auto i32 = [&recorded](std::int32_t v) {
    for (int b = 0; b < 4; ++b) recorded += static_cast<char>((v >> (8 * b)) & 0xFF);
  };
  for (std::int32_t g = 0; g < 10; ++g) {
    i32(g == 0 ? 1 : 0);      // Armoury%dChoice
    i32(2 * g + (g == 0));    // Armoury%dValue: the group's first weapon number plus the choice
  }
  i32(4), i32(2), i32(5);
  std::ofstream(std::filesystem::path(dir.path()) / settings, std::ios::binary) << recorded;
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
  link->IdleStartTime = timeGetTime() - 10000;
  ASSERT_TRUE(link->StartAttractWhenIdle(&IngameFE));
  for (int i = 0; i < 50 && last == 1; ++i) step();
  ASSERT_EQ(last, 2);
  EXPECT_EQ(settingsValue("MechWeapons", "MechWeapon1"), "data\\weapons\\player_volley.txt");
  EXPECT_EQ(settingsValue("MechWeapons", "MechWeapon2"), "data\\weapons\\player_swarm.txt");
  link->EndRollingDemo();
}

// A press acts once: Return held for a tap's 100 ms (five frames) moves the road one screen on
// and no further, also where every pad is read (the title, the save list) and on the frames
// after the new screen opened with the key still down.
// Without a saved game (the settings kept from an earlier run, the saves gone) the campaign
// screen opens on New game, and Load game says there is nothing to load until Return, which
// leads back to the row; Delete game the same.
TEST_F(MainMenuRoadTest, WithoutSavesTheCampaignScreenOpensOnNewGameAndLoadSaysSo) {
  link->FirstRun = false;
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  step();
  press(DIK_RETURN);  // the start press
  ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  EXPECT_EQ(chosenElement(), "NewGameButton");
  auto message = [this] {
    std::int32_t select = -1, text = -1;
    IngameFE.FindScreen("SelectGame", &select);
    IngameFE.GetScreen(select)->FindElement("NoSavesText", &text);
    return IngameFE.GetScreen(select)->GetElement(text)->GetState();
  };
  for (const char* row : {"LoadGameButton", "DeleteGameButton"}) {
    press(DIK_DOWN);
    ASSERT_EQ(chosenElement(), row);
    EXPECT_EQ(message(), 0) << row;
    press(DIK_RETURN);
    EXPECT_EQ(screenName(), "SelectGame") << row;
    EXPECT_EQ(message(), 1) << row << ": nothing said";
    press(DIK_RETURN);
    EXPECT_EQ(message(), 0) << row;
    EXPECT_EQ(chosenElement(), row);
  }
}

// The save slots tell the player once what Return does: no second text on the list says it too.
TEST_F(MainMenuRoadTest, TheSaveSlotsSayOnceWhatReturnDoes) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  for (const char* screen : {"GameStart", "SelectGame"}) {
    ASSERT_TRUE(runUntilScreen(screen)) << screenName();
    for (int f = 0; f < 25; ++f) step();
    press(DIK_RETURN);
  }
  ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
  for (int f = 0; f < 25; ++f) step();
  // Every line the list shows now, of its texts and of its texts' current states.
  std::vector<std::string> saying;
  CFEScreen* list = IngameFE.GetScreen(IngameFE.CurrentScreen);
  for (std::int32_t e = 0; e < list->GetNumElements(); ++e) {
    frontendelement* element = list->GetElement(e);
    if (!element || element->Invisible) continue;
    const FETextAtom* atom = nullptr;
    if (auto* text = dynamic_cast<frontendelement_text*>(element)) atom = &text->Atom;
    if (auto* multi = dynamic_cast<frontendelement_multitext*>(element))
      if (multi->GetState() >= 0 && multi->GetState() < multi->GetNumStates()) atom = multi->GetStateAtom(multi->GetState());
    if (!atom) continue;
    for (const std::string& line : atom->Text)
      if (line.find("Return") != std::string::npos) saying.push_back(element->GetName() + (": " + line));
  }
  EXPECT_EQ(saying.size(), 1u) << ::testing::PrintToString(saying);
}

TEST_F(MainMenuRoadTest, OneTapOfReturnMovesOneScreenOn) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  const char* road[] = {"GameStart", "SelectGame", "LoadScreen", "IDEntry"};
  for (std::size_t i = 0; i + 1 < std::size(road); ++i) {
    ASSERT_TRUE(runUntilScreen(road[i])) << screenName();
    for (int f = 0; f < 25; ++f) step();  // the screen's own wait before it takes input
    std::vector<std::string> seen;
    auto frame = [&] {
      step();
      if (seen.empty() || seen.back() != screenName()) seen.push_back(screenName());
    };
    g_keys[DIK_RETURN] = 0x80;
    for (int f = 0; f < 5; ++f) frame();
    g_keys[DIK_RETURN] = 0;
    for (int f = 0; f < 60; ++f) frame();
    if (seen.front() == road[i]) seen.erase(seen.begin());
    EXPECT_EQ(seen, std::vector<std::string>{road[i + 1]}) << "Return on " << road[i];
  }
}

// Every options page opens from the main menu's Options row by its own row and goes back to
// the options page by Escape; the controls and video pages also by their Back row.
TEST_F(MainMenuRoadTest, EveryOptionsPageOpensFromTheMainMenuAndEscapeLeadsBack) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(open("MainMenu")) << screenName();
  pressTimes(DIK_DOWN, 2);
  EXPECT_EQ(chosenElement(), "ToOptions");
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("options")) << screenName();
  const char* pages[] = {"Control", "Control2", "Video", "Audio", "advancedsettings"};
  for (int row = 0; row < static_cast<int>(std::size(pages)); ++row) {
    SCOPED_TRACE(pages[row]);
    ASSERT_TRUE(runUntilScreen("options")) << screenName();
    for (int f = 0; f < 10; ++f) step();
    pressTimes(DIK_DOWN, row);
    press(DIK_RETURN);
    ASSERT_TRUE(runUntilScreen(pages[row])) << screenName();
    press(DIK_ESCAPE);
    const char* back = row == 1 ? "Control" : "options";  // the keys page is below the controls page
    ASSERT_TRUE(runUntilScreen(back)) << screenName();
    if (row == 1) {
      press(DIK_ESCAPE);
      ASSERT_TRUE(runUntilScreen("options")) << screenName();
    }
  }
  for (const char* page : {"Control", "Video"}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(open(page));
    press(DIK_UP);  // from the first row round to Back
    EXPECT_EQ(chosenElement(), "BackButton");
    press(DIK_RETURN);
    EXPECT_TRUE(runUntilScreen("options")) << screenName();
  }
  press(DIK_ESCAPE);
  EXPECT_TRUE(runUntilScreen("MainMenu")) << screenName();
  EXPECT_EQ(capture.count(), 0u) << reports();
}

// The audio and advanced-settings pages change the link's settings as the player moves a
// value, and the settings file keeps them.
TEST_F(MainMenuRoadTest, TheAudioAndAdvancedPagesApplyAndStoreEachChange) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(open("Audio")) << screenName();
  const std::int32_t music = link->MusicVolume, speech = link->SpeechVolume;
  press(DIK_RIGHT);
  EXPECT_EQ(link->MusicVolume, music + 1);
  press(DIK_DOWN);
  press(DIK_LEFT);
  press(DIK_LEFT);
  EXPECT_EQ(link->SpeechVolume, speech - 2);

  ASSERT_TRUE(open("advancedsettings")) << screenName();
  const std::int32_t terrain = link->TerrainDetail, distance = link->DrawDistance;
  press(terrain == 0 ? DIK_RIGHT : DIK_LEFT);
  EXPECT_EQ(link->TerrainDetail, 1 - terrain);
  press(DIK_DOWN);
  press(distance == 0 ? DIK_RIGHT : DIK_LEFT);
  EXPECT_EQ(link->DrawDistance, distance == 0 ? 1 : distance - 1);

  // What the settings file holds now is what a fresh run reads.
  const std::int32_t stored[] = {link->MusicVolume, link->SpeechVolume, link->TerrainDetail, link->DrawDistance};
  IngameFE.Unload();
  resetFELink();
  link = &feLink();
  link->LoadSettingsFiles(0);
  EXPECT_EQ(link->MusicVolume, stored[0]);
  EXPECT_EQ(link->SpeechVolume, stored[1]);
  EXPECT_EQ(link->TerrainDetail, stored[2]);
  EXPECT_EQ(link->DrawDistance, stored[3]);
}

// The main menu's Multiplayer row leads to a page where three players start a deathmatch in
// the vale, also after the campaign's last mission (no ending plays): the settings the level
// reads say so; the next campaign mission is single-player again.
TEST_F(MainMenuRoadTest, TheMultiplayerPageStartsASplitScreenMatchAndTheCampaignStaysSinglePlayer) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  // A finished campaign: the next mission lies past the last, yet a match is no campaign end.
  link->Semi.CurrentGame.TotalMissionsCompleted = link->Semi.TotalMissions;
  link->Semi.CurrentGame.NextMission = link->Semi.TotalMissions;
  ASSERT_TRUE(open("MainMenu")) << screenName();
  press(DIK_DOWN);
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("MultiPlayer")) << screenName();
  for (int f = 0; f < 10; ++f) step();
  EXPECT_EQ(chosenElement(), "Players2Button");
  pressTimes(DIK_DOWN, 3);  // the time limit
  press(DIK_LEFT);
  const std::int32_t minutes = link->timelimit;
  pressTimes(DIK_UP, 2);
  EXPECT_EQ(chosenElement(), "Players3Button");
  step();
  g_keys[DIK_RETURN] = 0x80;
  step();
  g_keys[DIK_RETURN] = 0;
  for (int i = 0; i < 50 && last == 1; ++i) step();
  ASSERT_EQ(last, 2);
  EXPECT_EQ(link->gametype, 1);
  EXPECT_EQ(link->numplayers, 3);
  for (std::int32_t p = 0; p < 4; ++p) EXPECT_EQ(link->PlayerController[p], p) << "player " << p << "'s pad";
  EXPECT_EQ(link->timelimit, minutes - 1 >= 0 ? minutes - 1 : 0);
  EXPECT_GT(link->timelimit + link->fraglimit, 0) << "a match that never ends";
  char level[256] = {};
  CBlock* levelBlock = nullptr;
  ASSERT_TRUE(link->FELinkBlock->findSubBlock("level", &levelBlock));
  ASSERT_TRUE(levelBlock->parseString("currentlevelpath", level, sizeof level));
  EXPECT_STREQ(level, "data\\sampleworld\\vale\\");

  link->Semi.CurrentGame.TotalMissionsCompleted = 0;
  link->Semi.CurrentGame.NextMission = 0;
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(open("MainMenu")) << screenName();
  press(DIK_RETURN);  // Main game
  ASSERT_TRUE(runUntilScreen("NewMissionSelect")) << screenName();
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("Armoury")) << screenName();
  step();
  g_keys[DIK_RETURN] = 0x80;
  step();
  g_keys[DIK_RETURN] = 0;
  last = 1;
  for (int i = 0; i < 50 && last == 1; ++i) step();
  ASSERT_EQ(last, 2);
  EXPECT_EQ(link->gametype, 0);
}

// The armoury's rows as a player moves them, a mission won so that each group's second weapon
// is open: Right on the first row and on the second chooses the lancer volley and the swarm
// battery. The launch hands each group's chosen weapon to the machine's lists in the settings
// (the walker's and the jet's, the blade marked as the melee weapon), and the settings file
// keeps them for the level's load.
TEST_F(MainMenuRoadTest, TheArmourysChoicesBecomeTheMachinesWeaponListsInTheSettings) {
  link->Semi.CurrentGame.TotalMissionsCompleted = 1;
  link->Semi.CurrentGame.NextMission = 0;
  getProjData()->recordDemo = 1;  // and, recorded, the demo's settings as launched
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(open("Armoury")) << screenName();
  EXPECT_EQ(chosenElement(), "Armoury1Button");
  press(DIK_RIGHT);
  press(DIK_DOWN);
  press(DIK_RIGHT);
  EXPECT_EQ(chosenElement(), "Armoury2Button");
  step();
  g_keys[DIK_RETURN] = 0x80;  // launch
  step();
  g_keys[DIK_RETURN] = 0;
  for (int i = 0; i < 50 && last == 1; ++i) step();
  ASSERT_EQ(last, 2);
  EXPECT_EQ(link->Semi.CurrentGame.WeaponChoice[0], 1);
  EXPECT_EQ(link->Semi.CurrentGame.WeaponChoice[1], 1);
  const struct {
    const char* block;
    const char* key;
    const char* weapon;
  } lists[] = {
      {"MechWeapons", "MechWeapon1", "data\\weapons\\player_volley.txt"},
      {"MechWeapons", "MechWeapon2", "data\\weapons\\player_battery.txt"},
      {"MechWeapons", "MechWeapon3", "data\\weapons\\player_beamgun.txt"},
      {"MechWeapons", "MechWeapon7", "data\\weapons\\player_cannon.txt"},
      {"MechWeapons", "MechWeapon8", "MELEE data\\weapons\\player_blade.txt"},
      {"PlaneWeapons", "PlaneWeapon1", "data\\weapons\\player_seeker.txt"},
      {"PlaneWeapons", "PlaneWeapon2", "data\\weapons\\player_spike.txt"},
  };
  for (const auto& entry : lists) {
    SCOPED_TRACE(entry.key);
    EXPECT_EQ(settingsValue(entry.block, entry.key), entry.weapon);
    EXPECT_EQ(savedValue(entry.block, entry.key), entry.weapon);
  }
  // The recording's demo settings hold the choice the armoury launched with: each of the first
  // two groups' second weapon (the states of Armoury1Choice and Armoury2Choice).
  std::ifstream dmx(std::filesystem::path(dir.path()) / "data/sampleworld/vale/demoA000_25.dmx", std::ios::binary);
  std::int32_t states[4] = {};
  ASSERT_TRUE(dmx.read(reinterpret_cast<char*>(states), sizeof states));
  EXPECT_EQ(states[0], 1);
  EXPECT_EQ(states[2], 1);
  getProjData()->recordDemo = 0;
}

// Escape on the main menu asks whether to go back; Yes leads to the title, whose start press
// leads on to the choice of campaign again, and No stays on the menu.
TEST_F(MainMenuRoadTest, EscapeOnTheMainMenuAsksAndYesLeadsBackToTheTitle) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE)) << reports();
  ASSERT_TRUE(open("MainMenu")) << screenName();
  press(DIK_ESCAPE);
  EXPECT_EQ(chosenElement(), "yesbutton");
  press(DIK_DOWN);
  EXPECT_EQ(chosenElement(), "nobutton");
  press(DIK_RETURN);
  for (int f = 0; f < 10; ++f) step();
  EXPECT_EQ(screenName(), "MainMenu");
  EXPECT_EQ(chosenElement(), "MainGameButton");

  link->Semi.CurrentGame.TotalMissionsCompleted = 1;
  link->Semi.CurrentGame.NextMission = 1;
  press(DIK_ESCAPE);
  press(DIK_RETURN);
  ASSERT_TRUE(runUntilScreen("GameStart")) << screenName();
  EXPECT_EQ(link->Semi.CurrentGame.TotalMissionsCompleted, 0) << "the campaign's progress in memory is forgotten";
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 0);
  EXPECT_FALSE(link->IdleDisabled);
  for (int f = 0; f < 25; ++f) step();
  press(DIK_RETURN);  // the start press
  EXPECT_TRUE(runUntilScreen("SelectGame")) << screenName();
  EXPECT_EQ(capture.count(), 0u) << reports();
}

}  // namespace

}  // namespace main_menu_road_test
