// The sample world's main menu in-process, read through the SDL back ends with one of SDL's
// virtual pads as the only controller: the pad's A button walks the title, a new game in the
// first empty slot, the name typed as text, mission select and the armoury's launch.
#include "SampleScriptFixture.h"

#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "WinCore/WinCore.h"
#include "platform/com/Com.h"
#include "platform/sdl/SdlBackEnds.h"
#include "platform/sdl/SdlEventPump.h"
#include "platform/sdl/SdlWindowHook.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/CpuInfo.h"
#include "platform/win32/Win32User.h"
#include "utility/InputSetup.h"

#include <SDL2/SDL.h>
#include "support/VirtualProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace virtual_pad_road_test {

using namespace fe_test;

namespace {

class VirtualPadRoadTest : public SampleScriptTest {
 protected:
  void SetUp() override {
    // The window the fixture opens is an SDL window, in SDL's memory only.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::setWindowLockFolder(dir.path().c_str());
    const platform::sdl::WindowBackEndChoice choice = platform::sdl::startWindowBackEnds("sdl");
    ASSERT_EQ(choice.kind, platform::sdl::WindowBackEndKind::Sdl) << choice.reason;
    sdlStarted = true;
    platform::sdl::EventPump::instance().setGatherInterval(0);
    setUpSampleScripts("data/frontend/main_frontend/DE5frontend.fe", {"data/frontend", "classdef"});
    if (IsSkipped() || HasFatalFailure()) return;
    const std::filesystem::path game = QUARNEL_GAME_FOLDER;
    for (const char* file : {"data/DefaultKeyAssignments.txt", "data/gameconfig.txt"})
      std::filesystem::copy_file(game / file, std::filesystem::path(dir.path()) / file);
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "data/savedgames");
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    comStarted = true;

    // The pad exists before the input starts, as one plugged in before the game.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, 15, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    WinCore.pWinKeyStack = &keys;
    WinCore.pWinExtendedKeyStack = &extendedKeys;
    WinCore.showWindow(true);
    const bool use[MAX_JOYSTICKS] = {true, false, false, false};  // the one pad there is
    ASSERT_TRUE(inputInit(window, use));
    inputStarted = true;
    resetPadReader();
    platform::setClock(&clock);
    detectCPUWith(virtualProcessor());
    readTimeStampCounter(D3DCore.TimeStampStart);
    D3DCore.UpdateAnimTime();

    link = &feLink();
    std::snprintf(link->Language, sizeof link->Language, "english");
    link->LoadSettingsFiles(0);
    link->VideoQuality = 1;
    link->FirstRun = true;
  }
  void TearDown() override {
    if (IngameFE.IsInitialised()) IngameFE.Unload();
    if (inputStarted) inputShutdown();
    if (pad) SDL_JoystickClose(pad);
    WinCore.pWinKeyStack = WinCore.pWinExtendedKeyStack = nullptr;
    WinCore.clearCharCounts();
    resetPadReader();
    resetFELink();
    resetCPUInfo();
    readTimeStampCounter(D3DCore.TimeStampStart);
    platform::resetClock();
    if (comStarted) CoUninitialize();
    SampleScriptTest::TearDown();
    if (sdlStarted) platform::sdl::stopWindowBackEnds();
    platform::setWindowLockFolder(nullptr);
  }

  std::string screenName() {
    if (!IngameFE.IsInitialised() || IngameFE.CurrentScreen < 0) return "";
    return IngameFE.GetScreen(IngameFE.CurrentScreen)->IDString;
  }
  // One pass as the game makes it: the window's messages, then a frame of the menu.
  std::int32_t step() {
    WinCore.processMessages(true);
    clock.advance(20);
    last = link->UpdateMainMenu(&IngameFE, false);
    return last;
  }
  // Bounded by real time: the save worker behind the name entry is a real thread.
  bool runUntilScreen(const char* name, int seconds = 30) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (screenName() != name && std::chrono::steady_clock::now() < giveUp) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return screenName() == name;
  }
  // The A button down for a few frames, then up for a few.
  void pressA() {
    for (Uint8 down : {1, 0}) {
      SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, down);
      for (int i = 0; i < 8; ++i) step();
    }
  }

  CFEGameLink* link = nullptr;
  SDL_Joystick* pad = nullptr;
  bool sdlStarted = false, comStarted = false, inputStarted = false;
  std::int32_t last = 1;
  platform::VirtualClock clock{100000};
  BYTE keyData[100]{};
  BYTE extendedData[100]{};
  KeyStack keys{keyData, 0, 100};
  KeyStack extendedKeys{extendedData, 0, 100};
};

TEST_F(VirtualPadRoadTest, ThePadsButtonWalksFromTheTitleToTheLaunch) {
  ASSERT_TRUE(link->SetupMainFrontEnd(&IngameFE));
  ASSERT_EQ(screenName(), "GameStart");
  for (int i = 0; i < 5; ++i) step();
  pressA();  // the start press
  ASSERT_TRUE(runUntilScreen("SelectGame")) << screenName();
  pressA();  // New game
  ASSERT_TRUE(runUntilScreen("LoadScreen")) << screenName();
  pressA();  // the first slot, empty
  ASSERT_TRUE(runUntilScreen("IDEntry")) << screenName();
  // One letter a frame, as a person types.
  for (const char* letter : {"V", "A", "L", "E"}) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(platform::sdl::sdlWindowOf(window));
    std::snprintf(text.text.text, sizeof text.text.text, "%s", letter);
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    for (int i = 0; i < 3; ++i) step();
  }
  pressA();  // OK
  ASSERT_TRUE(runUntilScreen("MainMenu", 60)) << screenName();
  EXPECT_EQ(std::u16string(link->SaveGameName), u"VALE");
  // Main game. A press that comes while the menu is still coming in is dropped, as a
  // person's is: pressed again while the menu still shows.
  for (int tries = 0; tries < 3 && screenName() == "MainMenu"; ++tries) {
    pressA();
    if (runUntilScreen("NewMissionSelect", 10)) break;
  }
  ASSERT_TRUE(runUntilScreen("NewMissionSelect")) << screenName();
  pressA();  // the first mission
  ASSERT_TRUE(runUntilScreen("Armoury")) << screenName();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);  // launch
  for (int i = 0; i < 200 && last == 1; ++i) step();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(link->Semi.CurrentGame.NextMission, 0);
}

}  // namespace

}  // namespace virtual_pad_road_test
