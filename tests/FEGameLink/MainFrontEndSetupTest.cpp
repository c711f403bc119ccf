// The main menu's set-up on a fixture script that holds every name game code looks up:
// what a missing name reports, the screen each way into the menu opens at, the texts taken
// from the script, the mission families sized by the script, and the autosave redirect.
#include "MainScriptFixture.h"

#include "FEGameLink/CampaignState.h"
#include "FEGameLink/KeyAssignments.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <iterator>

namespace main_front_end_setup_test {

using namespace fe_test;
using namespace main_script;

namespace {

using MainFrontEndSetupTest = MainScriptTest;

// Three lookups through the link fix its contract: a plain name, a pattern filled with a number
// ("Slot%dButton" with 7 means Slot7Button), and an unknown name. Found elements give an index of
// 0 or more, so -1 is free to mean absent.
TEST_F(MainFrontEndSetupTest, FullScriptReportsNothingAndOpensAtStartScreen) {
  ASSERT_TRUE(setUp()) << reports();
  EXPECT_TRUE(missing().empty()) << reports();
  EXPECT_FALSE(reported("Num Missions mis-match")) << reports();
  EXPECT_EQ(link->MainEngine, &main);
  EXPECT_EQ(main.CurrentScreen, screen("MainMenu"));
  EXPECT_EQ(link->Main.Screen("LoadScreen"), screen("LoadScreen"));
  EXPECT_GE(link->Main.Element("Armoury", "Armoury10Icon"), 0);
  EXPECT_GE(link->Main.Element("LoadScreen", "Slot%dButton", 7), 0);
  EXPECT_EQ(link->Main.Element("LoadScreen", "NoSuchThing"), -1);
}

TEST_F(MainFrontEndSetupTest, EachMissingNameIsReportedAloneAndArmouryArrowsAreOptional) {
  // leaveOut is dropped from the generated script, and reported is the exact set of names the
  // set-up must then complain about. An empty reported set marks names that may be absent without
  // a word.
  const struct {
    std::set<std::string> leaveOut;
    std::set<std::string> reported;
  } cases[] = {
      {{"LoadScreen.Slot4Time"}, {"LoadScreen.Slot4Time"}},
      {{"GameStart.YesButton2"}, {"GameStart.YesButton2"}},
      {{"NewMissionSelect.Mission3Image"}, {"NewMissionSelect.Mission3Image"}},
      {{"AutoSaveScreen"}, {"AutoSaveScreen"}},  // each of its elements then stays unset quietly
      {{"Armoury.Armoury3Left", "Armoury.Armoury10Right"}, {}},
      {{"Armoury.Armoury3Image"}, {"Armoury.Armoury3Image"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.leaveOut.begin());
    // The front end stays loaded from the round before, so it is unloaded before the next script
    // is set up.
    if (main.IsInitialised()) main.Unload();
    ASSERT_TRUE(setUp({2, c.leaveOut})) << reports();
    std::set<std::string> got = missing();
    // A missing screen is named once; its elements are not looked up in a screen that is not there.
    std::erase_if(got, [](const std::string& n) { return n.rfind("AutoSaveScreen.", 0) == 0; });
    // Comparing whole sets rather than looking for one name also catches a missing element that
    // drags further reports along with it.
    EXPECT_EQ(got, c.reported) << reports();
  }
  // This relies on the last case of the table, whose script has no Armoury3Image and is still
  // loaded here. Adding a case after it changes what this line checks.
  EXPECT_EQ(link->Main.Element("Armoury", "Armoury3Image"), -1);
}

// With a finished-game save asked for, it is written at start-up only: a demo game's way back
// (5) writes no save.
TEST_F(MainFrontEndSetupTest, FirstScreenAndResetsByReturnCode) {
  const struct {
    std::int32_t code;
    const char* first;
    bool statesDeleted;
    std::int32_t activeController;
  } cases[] = {
      {0, "MainMenu", true, -1},          {1, "GameStartInScreen", false, 7}, {2, "GameStartInScreen", false, 7},
      {3, "MainMenu", false, 7},          {4, "MainMenu", false, 7},          {5, "MainMenu", false, -1},
  };
  // The writer spells the folder "SavedGames", the folder here is "savedgames": either way.
  const auto finishedSaved = [this] {
    return std::filesystem::exists(dir.path() + "/data/savedgames/6") ||
           std::filesystem::exists(dir.path() + "/data/SavedGames/6");
  };
  for (const auto& c : cases) {
    // Each code starts from the same state: the save from an earlier round is removed in both
    // spellings, and the request flag, the return code and the controller are set again. Otherwise
    // the file written for code 0 would still be found for code 1.
    SCOPED_TRACE(c.code);
    if (main.IsInitialised()) main.Unload();
    dir.writeFile("data/savedgames/level0.sav", "state");
    for (const char* folder : {"/data/savedgames/6", "/data/SavedGames/6"}) std::filesystem::remove(dir.path() + folder);
    link->CreateFinishedGameSave = 1;
    link->FrontEndReturnCode = c.code;
    // 7 is a marker outside the pad range 0 to 3. If it is still there after set-up, the code left
    // the controller alone, while -1 shows that set-up cleared it.
    link->ActiveController = 7;
    ASSERT_TRUE(setUp());
    EXPECT_EQ(main.CurrentScreen, screen(c.first));
    EXPECT_EQ(link->ActiveController, c.activeController);
    EXPECT_EQ(finishedSaved(), c.code == 0);
    EXPECT_EQ(reported("false"), c.code == 4) << reports();
    // Codes 0 and 5 are the two that clear the controller, and the settings block has to agree
    // with the member. The local starts at 0 so that -1 can only have come from the block.
    if (c.code == 0 || c.code == 5) {
      CBlock* info = nullptr;
      ASSERT_TRUE(link->FELinkBlock->findSubBlock("gameinfo", &info));
      std::int32_t active = 0;
      EXPECT_TRUE(info->parseInt("activecontroller", &active));
      EXPECT_EQ(active, -1);
    }
  }
}

// The campaign screen opens on Load only where there is a game to load: never on a first
// run, and not when no saved game is listed.
TEST_F(MainFrontEndSetupTest, SelectGameStartsAtLoadOnlyAfterAFirstRunWithASavedGame) {
  const struct {
    bool firstRun, saved;
    const char* start;
  } cases[] = {{true, true, "PreStartButtonNew"}, {false, true, "PreStartButtonLoad"}, {false, false, "PreStartButtonNew"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "first run " << c.firstRun << ", saved " << c.saved);
    if (main.IsInitialised()) main.Unload();
    link->FirstRun = c.firstRun;
    // The listing entry for disk slot 0 is set by hand, so the choice of start element is tested
    // without a save file being written.
    link->SaveListed[saveCell(DISK_PORT, 0, 0)] = c.saved;
    ASSERT_TRUE(setUp());
    // Indices depend on the loaded script, so screen and element are looked up again after every
    // set-up instead of being kept across rounds.
    const std::int32_t s = screen("SelectGame");
    std::int32_t expected = -1;
    main.GetScreen(s)->FindElement(c.start, &expected);
    EXPECT_EQ(main.GetScreen(s)->StartElement, expected);
  }
}

// The script holds one more mission element than the count. With n = 5, Mission6Button is found
// and Mission7Button gives -1; with n = 0, Mission1Button still exists. The counts run up to 19,
// the largest value that is not clamped.
TEST_F(MainFrontEndSetupTest, MissionFamilyFollowsTheScriptsMissionCount) {
  for (std::int32_t n : {0, 2, 5, 19}) {
    SCOPED_TRACE(n);
    if (main.IsInitialised()) main.Unload();
    // The tables are written for the same count before set-up, so that the script and the tables
    // agree and nothing is reported.
    writeTables(n);
    ASSERT_TRUE(setUp({n, {}}));
    EXPECT_EQ(link->Semi.TotalMissions, n);
    EXPECT_GE(link->Main.Element("NewMissionSelect", "Mission%dButton", n + 1), 0);
    EXPECT_GE(link->Main.Element("NewMissionSelect", "Mission%dImage", n + 1), 0);
    EXPECT_EQ(link->Main.Element("NewMissionSelect", "Mission%dButton", n + 2), -1);
    EXPECT_TRUE(missing().empty()) << reports();
  }
}

// A count of 27 is cut to 19 and reported, yet set-up still succeeds. The element family follows
// the clamped value, so its last member is number 19 + 1 = 20.
TEST_F(MainFrontEndSetupTest, MissionCountPastTheTablesIsClampedAndReported) {
  ASSERT_TRUE(setUp({27, {}}));
  EXPECT_TRUE(reported("TotalMissions out of range")) << reports();
  EXPECT_EQ(link->Semi.TotalMissions, 19);
  EXPECT_GE(link->Main.Element("NewMissionSelect", "Mission%dButton", 20), 0);
}

// The default save name is kept twice, as UTF-16 and as plain characters, and both copies have to
// match the script's text.
TEST_F(MainFrontEndSetupTest, TextsAreTakenFromTheScript) {
  ASSERT_TRUE(setUp());
  EXPECT_EQ(std::u16string(link->DefaultSaveName), u"NEW BASE");
  EXPECT_STREQ(link->DefaultSaveNameAscii, "NEW BASE");
  EXPECT_EQ(std::u16string(link->UnusableSaveName), u"BAD");
  EXPECT_STREQ(link->MultisampleName[0], "OFF");
  EXPECT_EQ(link->EmptySlotText, u"EMPTY");
  EXPECT_EQ(link->SaveEmptySlotText, u"");  // a leading blank stands for no text
  EXPECT_EQ(link->MUDamagedBrief, u"DAMAGED");
}

TEST_F(MainFrontEndSetupTest, AutosaveRequestOpensTheAutosaveScreenAndRedirectsOnlyForTheDisk) {
  // Port 4 must lead the start button to SaveHD, and port 0 must lead it to SaveMU. Both rounds
  // open the same screen, so only the target of the button tells them apart.
  for (std::int32_t port : {4, 0}) {
    SCOPED_TRACE(port);
    if (main.IsInitialised()) main.Unload();
    link->SaveRequest = true;
    link->SaveTargetPort = port;
    ASSERT_TRUE(setUp());
    const std::int32_t s = screen("AutoSaveScreen");
    EXPECT_EQ(main.CurrentScreen, s);
    std::int32_t start = -1, hd = -1, mu = -1;
    main.GetScreen(s)->FindElement("PreStartButton", &start);
    main.GetScreen(s)->FindElement("SaveHD", &hd);
    main.GetScreen(s)->FindElement("SaveMU", &mu);
    // selectGoto is asked about a button below, so the test stops here if the element is missing
    // or of another kind.
    ASSERT_NE(main.GetScreen(s)->GetElement(start)->AsButton(), nullptr);
    EXPECT_EQ(selectGoto(main.GetScreen(s)->GetElement(start)), port == 4 ? hd : mu);
  }
}

TEST_F(MainFrontEndSetupTest, MissingScriptIsReportedAndNothingStaysLoaded) {
  // Earlier reports are dropped so that the file name checked below can only come from this call.
  // The link is called directly here, not through the fixture's setUp.
  capture.clear();
  EXPECT_FALSE(link->SetupMainFrontEnd(&main));
  EXPECT_TRUE(reported("DE5frontend.fe")) << reports();
  EXPECT_FALSE(main.IsInitialised());
}

// A return value of 1 means the menu goes on. The controller set before the frame is back at 0
// after it, so a pad chosen by a message handler has to be read before the next frame runs.
TEST_F(MainFrontEndSetupTest, FrameStaysWithoutAnExitMessage) {
  ASSERT_TRUE(setUp());
  link->ActiveController = 3;
  EXPECT_EQ(link->UpdateMainMenu(&main, false), 1);
  EXPECT_EQ(link->ActiveController, 0);
  EXPECT_TRUE(main.IsInitialised());
}

TEST_F(MainFrontEndSetupTest, ExitPastTheLastMissionEndsTheCampaignAndKeepsTheScript) {
  ASSERT_TRUE(setUp());
  // Missions count from 0, so a NextMission equal to TotalMissions is one past the last. The
  // update then returns 8 and leaves the front end loaded, whereas an exit into a real mission
  // returns 2 and unloads it.
  link->Semi.CurrentGame.TotalMissionsCompleted = link->Semi.CurrentGame.NextMission = link->Semi.TotalMissions;
  postExit();
  EXPECT_EQ(link->UpdateMainMenu(&main, false), 8);
  EXPECT_TRUE(main.IsInitialised());
}

TEST_F(MainFrontEndSetupTest, ExitIntoAMissionStoresWeaponChoicesAndUnloads) {
  ASSERT_TRUE(setUp());
  link->Semi.CurrentGame.NextMission = 1;
  // One choice for each of the ten weapon groups. The elements count from 1 and the stored array
  // from 0: choices[2] = 3 is set on Armoury3Choice and comes back in WeaponChoice[2].
  const std::int32_t choices[] = {1, 0, 3, 2, 0, 1, 0, 0, 2, 3};
  for (std::int32_t g = 0; g < 10; ++g)
    elementOf("Armoury", ("Armoury" + std::to_string(g + 1) + "Choice").c_str())->SetState(choices[g]);
  postExit();
  EXPECT_EQ(link->UpdateMainMenu(&main, false), 2);
  EXPECT_FALSE(main.IsInitialised());
  // The choices are read from the campaign record, because the elements that held them went away
  // when the menu was unloaded.
  for (std::int32_t g = 0; g < 10; ++g) EXPECT_EQ(link->Semi.CurrentGame.WeaponChoice[g], choices[g]) << g;
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/Persist2.txt"));
}

TEST_F(MainFrontEndSetupTest, StartPressTakesThePadAndLeadsToGameSelect) {
  ASSERT_TRUE(setUp());
  link->TitlePending = true;
  link->FirstRun = true;
  // The message is only posted here; the next UpdateMainMenu handles it. The last argument is the
  // pad, which becomes the active controller.
  post("GameStart", "OptionsButton", FE_PRESS, 2);
  link->UpdateMainMenu(&main, false);
  EXPECT_EQ(link->ActiveController, 2);  // set by the handler, lasting until the next pass
  EXPECT_TRUE(link->ControllerChosen);
  EXPECT_TRUE(link->IdleDisabled);
  EXPECT_FALSE(link->TitlePending);
  EXPECT_EQ(selectGoto(elementOf("GameStart", "MainButtonDummy")), elementIndex("GameStart", "ToSelectGame"));
  EXPECT_FALSE(reported("GameMessage.Pad")) << reports();

  // Pad 6 lies outside the accepted range 0 to 3, so the handler's check is reported. The valid
  // press above was expected to leave no such report.
  post("GameStart", "OptionsButton", FE_PRESS, 6);
  link->UpdateMainMenu(&main, false);
  EXPECT_TRUE(reported("GameMessage.Pad >= 0 && GameMessage.Pad <= 3")) << reports();
}

TEST_F(MainFrontEndSetupTest, QuitQuestionHoldsTheIdleTime) {
  ASSERT_TRUE(setUp());
  main.GotoScreen(screen("GameStart"));
  // The queue is flushed before an element is chosen by hand, so that nothing left from the screen
  // change acts on the choice afterwards.
  main.FlushCommandQueue();
  for (const char* selected : {"YesButton2", "MainButton"}) {
    SCOPED_TRACE(selected);
    main.GetScreen(screen("GameStart"))->CurrentElement = elementIndex("GameStart", selected);
    // The idle time is started at the present moment and the clock then moved on by 10000 ms. With
    // YesButton2 chosen the update brings the start time up to now, so no idle time has built up;
    // with MainButton the start stays 10000 ms back.
    link->IdleStartTime = clock.milliseconds();
    clock.advance(10000);
    link->UpdateMainMenu(&main, false);
    const bool held = std::string(selected) == "YesButton2";
    EXPECT_EQ(link->IdleStartTime, held ? clock.milliseconds() : clock.milliseconds() - 10000);
  }
}

TEST_F(MainFrontEndSetupTest, MissionTablesReadTheSaveScreensLinesAndZeroTheRest) {
  ASSERT_TRUE(setUp()) << reports();
  // Expected values for the first four missions, one array per table. The fourth column is 0
  // throughout: it stands for the entries that no line fills. The negative location shows that the
  // sign is kept.
  const std::int32_t location[] = {4, 5, -6, 0}, subMission[] = {1, 2, 0, 0}, letter[] = {2, 3, 1, 0},
                     persistent[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(link->MissionLocationIdx[i], location[i]);
    EXPECT_EQ(link->MissionSubMissionIdx[i], subMission[i]);
    EXPECT_EQ(link->MissionLetter[i], letter[i]);
    EXPECT_EQ(link->MissionPersistent[i], persistent[i]);
  }
  // Index 19 is the entry reached by the highest mission count, so the zeroing is checked at the
  // far end as well as just after the filled lines.
  EXPECT_EQ(link->MissionLetter[19], 0);
  EXPECT_FALSE(reported("p != NULL")) << reports();
}

TEST_F(MainFrontEndSetupTest, SaveNameShowsInHelpUnlessTheMenuStartsAfresh) {
  const std::u16string name = u"BASE " + std::u16string(70, u'X');  // longer than a name may be
  for (std::int32_t code : {0, 3}) {
    SCOPED_TRACE(code);
    if (main.IsInitialised()) main.Unload();
    link->FrontEndReturnCode = code;
    // The buffer is cleared first, so the 63 characters copied next are followed by a terminator.
    // Of the 75 characters in the name, 63 remain: "BASE " and 58 times X.
    std::fill(std::begin(link->SaveGameName), std::end(link->SaveGameName), u'\0');
    std::copy_n(name.begin(), 63, link->SaveGameName);
    ASSERT_TRUE(setUp());
    const char* shown = static_cast<frontendelement_multitext*>(elementOf("MainMenu", "helptext"))->GetStateText(0);
    // Code 0 shows the script's own help text although a save name is set, while code 3 shows the
    // name.
    EXPECT_STREQ(shown, code == 0 ? "HELP" : ("BASE " + std::string(58, 'X')).c_str());
  }
}

// ---- demo settings ----

std::string i32le(std::initializer_list<std::int32_t> values) {
  std::string out;
  // Each value becomes four bytes, lowest first, whatever the byte order of the machine: 4 gives
  // 04 00 00 00. The unsigned cast lets negative values shift cleanly, so -2 gives FE FF FF FF.
  for (std::int32_t v : values)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xFF));
  return out;
}

TEST_F(MainFrontEndSetupTest, DemoSettingsNameFollowsLevelMissionIndexAndRate) {
  ASSERT_TRUE(setUp()) << reports();
  // The demo index is written into the name with three digits, so 7 becomes 007. The number after
  // the underscore is the game rate: 25 as set up, then 30, while 27 is refused and reported.
  getProjData()->currentDemoIdx = 7;
  char name[300];
  ASSERT_TRUE(link->MakeDemoSettingsName(&main, name, sizeof name)) << reports();
  EXPECT_STREQ(name, "levels\\vale\\demob007_25.dmx");
  link->GameRate = 30;
  ASSERT_TRUE(link->MakeDemoSettingsName(&main, name, sizeof name));
  EXPECT_STREQ(name, "levels\\vale\\demob007_30.dmx");
  link->GameRate = 27;
  EXPECT_FALSE(link->MakeDemoSettingsName(&main, name, sizeof name));
  EXPECT_TRUE(reported("Invalid game rate 27")) << reports();
  // The index is put back to 0 because the other demo tests expect names with 000.
  getProjData()->currentDemoIdx = 0;
}

TEST_F(MainFrontEndSetupTest, DemoSettingsWrittenAreReadBack) {
  ASSERT_TRUE(setUp()) << reports();
  // Choice and value get different numbers in each group, so a swapped pair or a shifted group
  // would show: group 3 has choice 3 and value 0.
  for (std::int32_t g = 1; g <= 10; ++g) {
    elementOf("Armoury", ("Armoury" + std::to_string(g) + "Choice").c_str())->SetState(g % 4);
    elementOf("Armoury", ("Armoury" + std::to_string(g) + "Value").c_str())->SetState((g + 1) % 4);
  }
  link->MissileAllowance[0] = 4;
  link->MissileAllowance[1] = -2;
  link->PlayerControlStyle[0] = 1;
  ASSERT_TRUE(link->WriteDemoSettings(&main)) << reports();
  // The file layout is ten pairs of choice and value, then two missile allowances and the control
  // style, each a 32-bit number: 80 + 8 + 4 = 92 bytes. Saved demo files depend on this order.
  std::string expected;
  for (std::int32_t g = 1; g <= 10; ++g) expected += i32le({g % 4, (g + 1) % 4});
  expected += i32le({4, -2, 1});
  EXPECT_EQ(dir.readFile("levels/vale/demob000_25.dmx"), expected);

  // The choices and allowances are cleared between writing and loading, so the values found
  // afterwards must have come from the file.
  for (std::int32_t g = 1; g <= 10; ++g)
    elementOf("Armoury", ("Armoury" + std::to_string(g) + "Choice").c_str())->SetState(0);
  link->MissileAllowance[0] = link->MissileAllowance[1] = 0;
  ASSERT_TRUE(link->LoadDemoSettings(&main)) << reports();
  // The queue is flushed before the states are read, so that changes made through it have taken
  // effect.
  main.FlushCommandQueue();
  for (std::int32_t g = 1; g <= 10; ++g)
    EXPECT_EQ(elementOf("Armoury", ("Armoury" + std::to_string(g) + "Choice").c_str())->GetState(), g % 4) << g;
  EXPECT_EQ(link->MissileAllowance[0], 4);
  EXPECT_EQ(link->MissileAllowance[1], -2);
  EXPECT_EQ(link->DemoControlStyle, 1);
}

TEST_F(MainFrontEndSetupTest, DemoSettingsOfEachLength) {
  ASSERT_TRUE(setUp()) << reports();
  std::string armoury;
  for (std::int32_t g = 1; g <= 10; ++g) armoury += i32le({3, 2});
  // Whole files have 88 bytes without a control style, which then becomes 2, or 92 with one. The
  // cut files have 42 bytes, ending two bytes into the sixth pair, and 84, ending after the first
  // allowance.
  const struct {
    const char* what;
    std::string bytes;
    bool loads;
    std::int32_t style;
  } cases[] = {
      {"without a control style", armoury + i32le({5, 6}), true, 2},
      {"with one", armoury + i32le({5, 6, 0}), true, 0},
      {"cut inside the armoury", armoury.substr(0, 42), false, 9},
      {"cut inside the missiles", armoury + i32le({5}), false, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("levels/vale/demob000_25.dmx", c.bytes);
    elementOf("Armoury", "Armoury1Choice")->SetState(1);
    // 9 is a marker: a load that fails must leave it in place, while a load that succeeds replaces
    // it with 2 or with the style in the file.
    link->DemoControlStyle = 9;
    capture.clear();
    EXPECT_EQ(link->LoadDemoSettings(&main), c.loads);
    main.FlushCommandQueue();
    // Both cut files hold a complete first choice of 3, yet the element keeps its 1. A load must
    // therefore not apply part of a file before the rest has been read.
    EXPECT_EQ(elementOf("Armoury", "Armoury1Choice")->GetState(), c.loads ? 3 : 1);
    EXPECT_EQ(link->DemoControlStyle, c.style);
    EXPECT_EQ(reported("demob000_25.dmx"), !c.loads) << reports();
  }
  // A file that is absent has its own message, distinct from the report that names a file cut
  // short.
  std::filesystem::remove(dir.path() + "/levels/vale/demob000_25.dmx");
  capture.clear();
  EXPECT_FALSE(link->LoadDemoSettings(&main));
  EXPECT_TRUE(reported("No demo recorded for this level")) << reports();
}

}  // namespace

namespace {

TEST_F(MainFrontEndSetupTest, AutomaticPackingChoosesTheFirstLevelLeftAndLeaves) {
  ASSERT_TRUE(setUp()) << reports();
  link->AutoPack = 1;
  EXPECT_EQ(link->UpdateMainMenu(&main, false), 1);  // nothing left to pack: the menu stays
  // Levels 1 and 3 both have steps left. Level 1 is taken because it comes first, not because of
  // its number of steps, and the menu is left with 2 as for any mission.
  link->autoPackSteps[1] = 2;
  link->autoPackSteps[3] = 1;
  EXPECT_EQ(link->UpdateMainMenu(&main, false), 2);
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 1);
  EXPECT_FALSE(main.IsInitialised());
}

TEST_F(MainFrontEndSetupTest, DemoGamesStartAFreshCampaignWithTheMissionsAllowance) {
  ASSERT_TRUE(setUp()) << reports();
  // The player's keys are 100 + k and the recording's 200 + k, so row 5 alone tells which set is
  // in use: 105 or 205.
  for (std::int32_t k = 0; k < 18; ++k) {
    link->KeyTable[2][0][k] = 100 + k;
    link->DefaultKeyTable[3][0][k] = 200 + k;
  }
  // One mission is marked as completed so that the campaign is not already fresh when the demo
  // button is pressed.
  link->Semi.CurrentGame.TotalMissionsCompleted = 1;
  post("GameStart", "PlayableButton", FE_PRESS, 2);
  link->UpdateMainMenu(&main, false);
  EXPECT_FALSE(link->RollingDemo);
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 0);
  EXPECT_EQ(link->MissileAllowance[0], 4);  // mission 0's line of the missiles table
  EXPECT_EQ(link->MissileAllowance[1], 2);
  EXPECT_EQ(elementOf("Save", "Player0Controller")->GetState(), 2);
  EXPECT_EQ(link->KeyTable[2][0][5], 105u);

  post("GameStart", "RollingButton", FE_PRESS, 1);
  link->UpdateMainMenu(&main, false);
  // The rolling demo is started even though no settings file exists for the level; its absence is
  // only reported.
  EXPECT_TRUE(link->RollingDemo);
  EXPECT_EQ(link->Player0ControlStyleIdx, 2);
  EXPECT_EQ(link->KeyTable[2][0][5], 205u);  // the recording's keys, the player's kept aside
  EXPECT_EQ(link->SavedDemoKeyTable[0][5], 105u);
  EXPECT_TRUE(reported("No demo recorded for this level")) << reports();
}

// A rolling demo plays with the keys it was recorded with: a pad demo with the fourth default
// group in key style 2, a keyboard-and-mouse demo (its settings' style 5) with the default
// keyboard-and-mouse keys in key style 0. The player's own keys of that style stay in the key
// file meanwhile (a key chosen in the demo's menu saves the file) and come back, with the
// player's style index, when the demo ends.
TEST_F(MainFrontEndSetupTest, ARollingDemoPlaysWithItsKeysAndGivesThePlayersBack) {
  const struct {
    const char* what;
    std::int32_t demoStyle;  // in the demo's settings file; -1: no file (a pad demo's default)
    // In both cases the player's style index differs from the demo's key style (0 against 2, then
    // 1 against 0), so both the switch and the return are visible.
    std::int32_t keyStyle, defaultGroup, playersStyleIdx;
  } cases[] = {
      {"a pad demo", -1, 2, 3, 0},
      {"a keyboard-and-mouse demo", 5, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(setUp()) << reports();
    // Steps of 0x20 leave room for 18 keys, so neighbouring styles do not share codes: style 2
    // holds 0x50 to 0x61, and default group 3 below holds 0xE0 to 0xF1. A key from the wrong table
    // cannot pass for the right one.
    for (std::int32_t s = 0; s < KEY_STYLES; ++s)
      for (std::int32_t col = 0; col < 2; ++col)
        for (std::int32_t k = 0; k < 18; ++k) link->KeyTable[s][col][k] = 0x10 + 0x20 * s + k;
    for (std::int32_t g = 0; g < 4; ++g)
      for (std::int32_t col = 0; col < 2; ++col)
        for (std::int32_t k = 0; k < 18; ++k) link->DefaultKeyTable[g][col][k] = 0x80 + 0x20 * g + k;
    link->Player0ControlStyleIdx = c.playersStyleIdx;
    // The player's whole table is copied before the demo starts, because the demo overwrites one
    // style in place. The key file and the restored table are both compared with this copy.
    std::uint32_t players[KEY_STYLES][KEY_COLUMNS][KEY_ROWS];
    std::copy(&link->KeyTable[0][0][0], &link->KeyTable[0][0][0] + KEY_STYLES * KEY_COLUMNS * KEY_ROWS,
              &players[0][0][0]);
    std::uint32_t demo[KEY_BINDINGS] = {}, player[KEY_BINDINGS] = {};
    // Both expected binding sets are built now, from the tables as they stand before the demo
    // swaps any keys.
    buildKeyBindings(c.keyStyle, link->DefaultKeyTable[c.defaultGroup], demo);
    buildKeyBindings(c.playersStyleIdx, link->KeyTable[c.playersStyleIdx], player);

    // The demo's settings file of the mission the rolling button starts (the first).
    link->StartNewCampaign(&main);
    main.FlushCommandQueue();
    char settings[FILE_NAME_SIZE];
    ASSERT_TRUE(link->MakeDemoSettingsName(&main, settings, sizeof settings));
    std::string armoury;
    for (std::int32_t g = 1; g <= 10; ++g) armoury += i32le({0, 0});
    std::string file = settings;
    // The link builds the name with backslashes, while the test folder is addressed with forward
    // slashes.
    std::replace(file.begin(), file.end(), '\\', '/');
    if (c.demoStyle >= 0) dir.writeFile(file, armoury + i32le({4, 2, c.demoStyle}));
    // Starting from 0 makes the case without a file checkable: the style must still be 0 after the
    // button, while the other case must read 5.
    link->DemoControlStyle = 0;
    post("GameStart", "RollingButton", FE_PRESS, 0);
    link->UpdateMainMenu(&main, false);
    ASSERT_TRUE(link->RollingDemo);
    ASSERT_EQ(link->DemoControlStyle, c.demoStyle >= 0 ? c.demoStyle : 0) << reports();
    EXPECT_EQ(link->Player0ControlStyleIdx, c.keyStyle);
    EXPECT_TRUE(std::equal(std::begin(demo), std::end(demo), link->Binding)) << "the demo plays with its own keys";

    // Saving in the middle of the demo must write the player's keys, although the live table holds
    // the demo's at that moment.
    ASSERT_TRUE(link->SaveKeyAssignments());
    EXPECT_EQ(dir.readFile("data/KeyAssignments.txt"), keyAssignmentFileText(players)) << "the file got the demo's keys";

    link->EndRollingDemo();
    EXPECT_FALSE(link->RollingDemo);
    EXPECT_EQ(link->Player0ControlStyleIdx, c.playersStyleIdx);
    EXPECT_EQ(std::memcmp(&link->KeyTable[0][0][0], &players[0][0][0], sizeof players), 0);
    EXPECT_TRUE(std::equal(std::begin(player), std::end(player), link->Binding)) << "the player's bindings are back";
    link->EndRollingDemo();  // once only: a second end changes nothing
    EXPECT_EQ(std::memcmp(&link->KeyTable[0][0][0], &players[0][0][0], sizeof players), 0);
    if (c.demoStyle >= 0) std::filesystem::remove(dir.path() + "/" + file);
  }
}

}  // namespace

}  // namespace main_front_end_setup_test
