#pragma once
// The sample world's main front end driven as a player would, headless: the link's main menu
// run frame by frame on a virtual clock, keys pressed through the pad reader's keyboard, the
// screen and the chosen element read back.
#include "../FrontEnd/SampleScriptFixture.h"

#include "D3DCore8/D3DCore.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/PadReader.h"
#include "Fenwold/flow/IngameFE.h"
#include "FrontEnd/FEText.h"
#include "utility/blockFile.h"
#include "WinCore/WinCore.h"
#include "platform/dinput/DInputKeys.h"
#include "platform/win32/Win32Clock.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/CpuInfo.h"
#include "utility/InputDevices.h"
#include "support/VirtualProcessor.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace main_menu_road_test {

using namespace fe_test;

inline std::uint8_t g_keys[256] = {};

class MainMenuRoadTest : public SampleScriptTest {
 protected:
  void SetUp() override {
    setUpSampleScripts("data/frontend/main_frontend/DE5frontend.fe", {"data/frontend", "classdef"});
    if (IsSkipped() || HasFatalFailure()) return;
    const std::filesystem::path game = QUARNEL_GAME_FOLDER;
    for (const char* file : {"data/DefaultKeyAssignments.txt", "data/gameconfig.txt"})
      std::filesystem::copy_file(game / file, std::filesystem::path(dir.path()) / file);
    std::filesystem::create_directories(std::filesystem::path(dir.path()) / "data/savedgames");
    std::fill(std::begin(g_keys), std::end(g_keys), 0);
    resetPadReader();
    setPadReaderDevices({[](std::uint8_t* keys) {
                           std::copy(std::begin(g_keys), std::end(g_keys), keys);
                           return true;
                         },
                         [](int, JoystickState*) { return false; }});
    WinCore.clearCharCounts();
    platform::setClock(&clock);
    detectCPUWith(virtualProcessor());
    readTimeStampCounter(D3DCore.TimeStampStart);
    D3DCore.UpdateAnimTime();
    link = &feLink();
    std::snprintf(link->Language, sizeof link->Language, "english");
    link->LoadSettingsFiles(0);
    link->VideoQuality = 1;  // as start-up's first-run rule leaves it
    link->FirstRun = true;
  }
  void TearDown() override {
    if (IngameFE.IsInitialised()) IngameFE.Unload();
    WinCore.clearCharCounts();
    resetCPUInfo();
    readTimeStampCounter(D3DCore.TimeStampStart);
    platform::resetClock();
    resetPadReader();
    resetFELink();
    SampleScriptTest::TearDown();
  }

  std::string screenName() {
    if (!IngameFE.IsInitialised() || IngameFE.CurrentScreen < 0) return "";
    return IngameFE.GetScreen(IngameFE.CurrentScreen)->IDString;
  }
  // Frames of 20 ms until the screen is shown (the scripts wait a little between steps).
  bool runUntilScreen(const char* name, int frames = 200) {
    for (int i = 0; i < frames; ++i) {
      if (screenName() == name) return true;
      step();
    }
    return screenName() == name;
  }
  // Behind a load or save worker, a real thread: a loaded machine may need many frames of
  // real time before it ends, so the wait is bounded by real time.
  bool runUntilScreenAfterWorker(const char* name) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (screenName() != name && std::chrono::steady_clock::now() < giveUp) {
      step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return screenName() == name;
  }
  std::int32_t step() {
    clock.advance(20);
    last = link->UpdateMainMenu(&IngameFE, false);
    return last;
  }
  // A frame with the key up first: a screen change resets the pad reader, which takes a key
  // first seen down afterwards for one held across the change.
  void press(BYTE key) {
    step();
    g_keys[key] = 0x80;
    step();
    g_keys[key] = 0;
    for (int i = 0; i < 10; ++i) step();
  }

  // The screen opened the way its menu row opens it, its start sequence run.
  bool open(const char* name) {
    std::int32_t s = -1;
    if (!IngameFE.FindScreen(name, &s)) return false;
    IngameFE.GotoScreen(s);
    for (int i = 0; i < 25; ++i) step();
    return screenName() == name;
  }
  std::string chosenElement() {
    CFEScreen* screen = IngameFE.GetScreen(IngameFE.CurrentScreen);
    frontendelement* e = screen->GetElement(screen->CurrentElement);
    return e ? e->GetName() : "";
  }
  void pressTimes(BYTE key, int times) {
    for (int i = 0; i < times; ++i) press(key);
  }

  // The player's campaign VALE, to be saved in disk slot 0 when asked, with a fresh record of
  // the sample's two missions (none won, no best times): the caller sets what it has won.
  TCampaignGame& aimCampaignVALEAtSlot0() {
    const std::u16string name = u"VALE";
    std::copy(name.begin(), name.end() + 1, link->SaveGameName);
    link->SaveTargetPort = DISK_PORT;
    link->SaveTargetSlot = 0;
    link->SaveTargetNumber = 0;
    link->SaveRequestOff = false;
    link->Semi.TotalMissions = 2;
    TCampaignGame& game = link->Semi.CurrentGame;
    game = TCampaignGame{};
    for (std::int32_t& best : game.BestTime) best = NO_BEST_TIME;
    return game;
  }

  // A text value of a sub-block of the settings block ("" when missing), or of the settings
  // file the link wrote.
  static std::string valueOf(CBlock* settings, const char* block, const char* key) {
    CBlock* sub = nullptr;
    char value[256] = {};
    if (!settings || !settings->findSubBlock(block, &sub) || !sub || !sub->parseString(key, value, sizeof value))
      return "";
    return value;
  }
  std::string settingsValue(const char* block, const char* key) { return valueOf(link->FELinkBlock, block, key); }
  std::string savedValue(const char* block, const char* key) {
    CBlock* saved = nullptr;
    if (!loadFirstBlock(PERSIST_FILE, &saved, 8)) return "";
    const std::string value = valueOf(saved, block, key);
    delete saved;
    return value;
  }

  CFEGameLink* link = nullptr;
  platform::VirtualClock clock{100000};
  std::int32_t last = 1;
};

}  // namespace main_menu_road_test
