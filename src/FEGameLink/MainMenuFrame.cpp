// One pass of the main menu: a front-end frame, the game messages of the script handed to
// their handlers, and the way out into a mission; plus the departure itself and the front
// end's music stream.
#include "FEGameLink/FEGameLink.h"

#include "Audio/AudioManager.h"
#include "D3DCore8/D3DCore.h"
#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEMessages.h"
#include "FrontEnd/FEText.h"
#include "WinCore/WinCore.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32User.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cctype>

namespace {

// Idle time on the title past which the attract (the rolling demo) starts; the quit question
// holds it back.
constexpr std::uint32_t IDLE_HOLD_MS = 10000;
constexpr BYTE ESCAPE = 27;
// Pack levels from this index on are multiplayer levels.
constexpr std::int32_t MULTIPLAYER_PACK_LEVELS = 30;

frontendelement* mainMenuFrameElementAt(CFrontEnd* engine, std::int32_t screen, std::int32_t element) {
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || element < 0) return nullptr;
  return engine->GetScreen(screen)->GetElement(element);
}

bool hasGameInfo(CBlock* block) {
  CBlock* info = nullptr;
  return block && block->findSubBlock("gameinfo", &info);
}

}  // namespace

// The front end's two tracks are soundtrack entries 0 and 1 (musicFiles); the in-game
// soundtracks are the level's and never play here.
void CFEGameLink::StartMusicStream() {
  if (!playMusic || !AudioManager) return;
  const std::int32_t index = SoundtrackIndex == 1 ? 1 : 0;
  if (musicFiles[index][0] == '\0') return;
  MusicStream = AudioManager->openStream(musicFiles[index], true, static_cast<float>(MusicVolume) * 0.1f, 0);
  MusicStreamOpen = MusicStream >= 0;
  MusicState = 2;
}

void CFEGameLink::StopMusicStream() {
  if (!playMusic) return;
  if (AudioManager && MusicStreamOpen) AudioManager->closeStream(MusicStream);
  MusicStreamOpen = false;
  MusicStream = -1;
  MusicState = 0;
}

void CFEGameLink::OnMainMenuMessage(CFrontEnd* engine, const FEGameMessage& m) {
  auto is = [this, &m](const char* screen, const char* element) {
    const std::int32_t s = Main.Screen(screen);
    return s >= 0 && m.ScreenID == s && m.ElementID == Main.Element(screen, element);
  };
  const std::int32_t gameStart = Main.Screen("GameStart");
  if (gameStart >= 0 && m.ScreenID == gameStart) IdleStartTime = timeGetTime();
  if (is("GameStart", "prestartbutton")) {
    IdleDisabled = false;
    // The title's own start, after its first frame set aside the presses made before it: a
    // tap since then is the player's on the title (dropping it lost a Return now and then).
    ResetPadInput(true);
    IdleStartTime = timeGetTime();
  }
  if (is("GameStart", "YesButtonDummy")) {
    HWND window = nullptr;
    HINSTANCE instance = nullptr;
    WinCore::getHandles(&window, &instance);
    PostMessageA(window, WM_CLOSE, 0, 0);
  }
  if (is("GameStart", "OptionsButton") && m.Code == FE_PRESS) OnStartPress(engine, m);
  if (is("GameStart", "PlayableButton") && m.Code == FE_PRESS) StartDemoGame(engine, m, false);
  if (is("GameStart", "RollingButton") && m.Code == FE_PRESS) StartDemoGame(engine, m, true);
  if (is("MainMenu", "MainGameButton") && m.Code == FE_PRESS) EnterMainGame(engine);
  if (is("MainMenu", "yesbutton") && m.Code == FE_PRESS) {
    ResetProgress(-1);
    if (frontendelement* e = mainMenuFrameElementAt(engine, Main.Screen("MainMenu"), Main.Element("MainMenu", "mainmenubackindirector")))
      e->SetState(1);
    ActiveController = -1;
    IdleDisabled = false;
    ResetPadInput();
    IdleStartTime = timeGetTime();
  }
  if (is("MainMenu", "prestartbutton")) {
    if (TitlePending) std::copy(std::begin(DefaultSaveName), std::end(DefaultSaveName), SaveGameName);
    ShowSaveNameInHelp(engine);
  }
  if (is("Armoury", "LaunchButton") && m.Code == FE_SELECT && getProjData()->playDemo) LoadDemoSettings(engine);
  for (const char* settingsScreen : {"advancedsettings", "Audio"}) {
    const std::int32_t s = Main.Screen(settingsScreen);
    if (s >= 0 && m.ScreenID == s) CommitSettings(engine);
  }
}

void CFEGameLink::OnStartPress(CFrontEnd* engine, const FEGameMessage& m) {
  SetSelectGameStart(engine);
  ASSERT_TEXT(m.Value >= 0 && m.Value <= 3, "GameMessage.Pad >= 0 && GameMessage.Pad <= 3");
  ASSERT_TEXT(m.Value != -1, "GameMessage.Pad != -1");
  ActiveController = m.Value;
  ControllerChosen = true;
  if (!hasGameInfo(FELinkBlock)) assertFailedMsg("FE failed to save gameinfo block!", "0", __FILE__, __LINE__);
  IdleDisabled = true;
  if (frontendelement* e = mainMenuFrameElementAt(engine, Main.Screen("Save"), Main.Element("Save", "Player0Controller")))
    e->SetState(m.Value);
  if (frontendelement* dummy = mainMenuFrameElementAt(engine, Main.Screen("GameStart"), Main.Element("GameStart", "MainButtonDummy"));
      dummy && dummy->GetType() == ET_BUTTON)
    dummy->AsButton()->SetGotoTarget(FE_SELECT, Main.Element("GameStart", "ToSelectGame"));
  TitlePending = false;
}

// Automatic pack building walks the levels itself: the first level still to pack becomes the
// chosen mission, as if the player had picked it. False when none is left.
bool CFEGameLink::ChooseAutoPackLevel(CFrontEnd* engine) {
  std::int32_t level = -1;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(MAXMISSIONSPACK); ++i)
    if (autoPackSteps[i] != 0) {
      level = i;
      break;
    }
  if (level < 0) return false;
  if (frontendelement* e = MainElement(engine, "Save", "LevelPath")) e->Message(FE_SET, -1, -1, static_cast<float>(level), 0);
  if (frontendelement* e = MainElement(engine, "Save", "GameType"))
    e->Message(FE_SET, -1, -1, level >= MULTIPLAYER_PACK_LEVELS ? 1.0f : 0.0f, 0);
  engine->FlushCommandQueue();
  Semi.CurrentGame.NextMission = level;
  return true;
}

std::int32_t CFEGameLink::UpdateMainMenu(CFrontEnd* engine, bool present) {
  ActiveController = 0;
  if (!IdleDisabled && timeGetTime() - IdleStartTime >= IDLE_HOLD_MS) {
    const std::int32_t gameStart = Main.Screen("GameStart");
    if (gameStart >= 0 && engine->CurrentScreen == gameStart) {
      const std::int32_t current = engine->GetScreen(gameStart)->CurrentElement;
      if (current >= 0 && (current == Main.Element("GameStart", "YesButton2") ||
                           current == Main.Element("GameStart", "NoButton2")))
        IdleStartTime = timeGetTime();
    }
  }
  const std::int32_t load = Main.Screen("LoadScreen");
  if (load >= 0 && engine->CurrentScreen == load) UpdateLoadScreen(engine);

  const bool choosingKey = ChooseKeyState != 0;
  if (choosingKey) ChooseKeyUpdate(engine);
  // A name's letters typed before this frame's Return select OK before Return is read.
  UpdateNameEntry(engine, true);
  UpdateFrontEnd(engine, !choosingKey, false, false, present);

  const bool autoPackLevel = AutoPack && ChooseAutoPackLevel(engine);
  UpdateNameEntry(engine);
  UpdateMissionArrows(engine);

  FEGameMessage m;
  bool leave = autoPackLevel;
  while (!leave && engine->ReadGameMessage(&m)) {
    OnSaveScreenMessage(engine, m);
    if (m.Code == FE_EXITFRONTEND) {
      leave = true;
      break;
    }
    OnMissionMessage(engine, m);
    OnMainMenuMessage(engine, m);
    OnOptionsMessage(engine, m);
  }
  if (leave) {
    // The campaign's end plays only on the way into a campaign game: a multiplayer match
    // (the Save screen's game type) started after the last mission is still a match.
    const bool multiplayer = MainState(engine, "Save", "GameType", 0) != 0;
    if (Semi.CurrentGame.NextMission == Semi.TotalMissions && !multiplayer) return 8;
    LeaveFrontEnd(engine);
    if (DoorsFE.IsInitialised()) DoorsFE.Unload();
    return 2;
  }

  if (WinCore.pWinKeyStack) {
    BYTE typed = 0;
    while (WinCore.pWinKeyStack->pop(&typed)) {
      if (getProjData()->BypassFrontEnd && std::toupper(typed) == ESCAPE) {
        engine->Unload();
        return 0;
      }
    }
  }
  return 1;
}

void CFEGameLink::StartDemoGame(CFrontEnd* engine, const FEGameMessage& m, bool rolling) {
  StartNewCampaign(engine);
  // The demo's campaign has no save of its own: the save chosen last is still the player's,
  // and an autosave (pending from the player's last win, or raised by the demo's) would write
  // the demo over it. None is offered until a campaign is saved or loaded again.
  SaveRequest = false;
  SaveRequestOff = true;
  gametype = 0;
  ASSERT_TEXT(Semi.CurrentGame.NextMission != 14, "Semi.CurrentGame.NextMission != 14");
  // A demo game plays a mission: a new campaign that starts finished (CreateFinishedGameSave
  // with every mission shown) would have it leave past the last mission, into the ending.
  if (Semi.TotalMissions > 0 && Semi.CurrentGame.NextMission >= Semi.TotalMissions) {
    Semi.CurrentGame.NextMission = Semi.TotalMissions - 1;
    RefreshMissionSelect(engine);
  }
  RollingDemo = rolling;
  if (rolling) {
    LoadDemoSettings(engine);
    // A pad demo was played with the fourth default keys in style 2, a keyboard-and-mouse
    // demo with the default keys of the keyboard-and-mouse style: the keys it was recorded
    // with, whatever the player has made of them since. The player's own keys of that style
    // and the style index are kept aside until the demo ends.
    const bool keyboardMouse = DemoControlStyle == DEMO_KEYBOARD_MOUSE_STYLE;
    SavedDemoKeyStyle = keyboardMouse ? 0 : 2;
    const auto& demoKeys = DefaultKeyTable[keyboardMouse ? 0 : 3];
    auto& keys = KeyTable[SavedDemoKeyStyle];
    std::copy(&keys[0][0], &keys[0][0] + std::size(keys) * std::size(keys[0]), &SavedDemoKeyTable[0][0]);
    std::copy(&demoKeys[0][0], &demoKeys[0][0] + std::size(keys) * std::size(keys[0]), &keys[0][0]);
    SavedDemoStyleIdx = Player0ControlStyleIdx;
    Player0ControlStyleIdx = SavedDemoKeyStyle;
  }
  BuildBindings();
  SetMainState(engine, "Save", "Player0Controller", m.Value);
  if (!getProjData()->playDemo) {
    const std::int32_t completed = Semi.CurrentGame.TotalMissionsCompleted;
    const std::int32_t mission = std::clamp(completed == Semi.TotalMissions ? completed - 1 : completed, 0,
                                            static_cast<std::int32_t>(MAXMISSIONS) - 1);
    MissileAllowance[0] = MissionMissiles[mission][0];
    MissileAllowance[1] = MissionMissiles[mission][1];
  }
  // The title's demo plays the stored demo (and its settings): it records nothing over them.
  if (getProjData()->recordDemo && !rolling) WriteDemoSettings(engine);
}

bool CFEGameLink::StartAttractWhenIdle(CFrontEnd* engine) {
  if (IdleDisabled || !engine || !engine->IsInitialised() || timeGetTime() - IdleStartTime < IDLE_HOLD_MS)
    return false;
  const std::int32_t gameStart = Main.Screen("GameStart");
  const std::int32_t rolling = Main.Element("GameStart", "RollingButton");
  if (gameStart < 0 || rolling < 0 || engine->CurrentScreen != gameStart) return false;
  CFEScreen* screen = engine->GetScreen(gameStart);
  const std::int32_t current = screen->CurrentElement;
  if (current >= 0 && (current == Main.Element("GameStart", "YesButton2") ||
                       current == Main.Element("GameStart", "NoButton2")))
    return false;
  frontendelement* button = screen->GetElement(rolling);
  if (!button) return false;
  IdleStartTime = timeGetTime();
  trace("title idle: the rolling demo starts");
  if (frontendelement* was = screen->GetElement(current)) was->Message(FE_DESELECT, -1, -1, 0.0f, 0);
  screen->CurrentElement = rolling;
  button->Message(FE_PRESS, -1, -1, 0.0f, 0);  // as pad 0
  return true;
}

void CFEGameLink::EndRollingDemo() {
  if (!RollingDemo) return;
  auto& keys = KeyTable[SavedDemoKeyStyle];
  std::copy(&SavedDemoKeyTable[0][0], &SavedDemoKeyTable[0][0] + std::size(keys) * std::size(keys[0]), &keys[0][0]);
  Player0ControlStyleIdx = SavedDemoStyleIdx;
  RollingDemo = false;
  BuildBindings();
}

void CFEGameLink::LeaveFrontEnd(CFrontEnd* engine) {
  UpdateFrontEnd(engine, false, false, false, true);
  if (FELinkBlock) engine->ExportSettings(FELinkBlock);
  if (!hasGameInfo(FELinkBlock)) assertFailedMsg("FE failed to save gameinfo block!", "0", __FILE__, __LINE__);
  for (std::int32_t group = 1; group <= WeaponGroups && group <= static_cast<std::int32_t>(MAX_WEAPON_GROUPS); ++group) {
    if (frontendelement* e = mainMenuFrameElementAt(engine, Main.Screen("Armoury"), Main.Element("Armoury", "Armoury%dChoice", group)))
      Semi.CurrentGame.WeaponChoice[group - 1] = e->GetState();
  }
  // A recording's settings as the armoury launched it (a demo game wrote them before its choice).
  if (getProjData()->recordDemo && !RollingDemo) WriteDemoSettings(engine);
  engine->Unload();
  setTextAppendFilter(nullptr, nullptr);
  if (FELinkBlock) ReadSettings(FELinkBlock, 0);
  SaveSettings();
  D3DCore.ResetDebugPrintBuffer();
  D3DCore.FreeDynamicVertexBuffers();
  if (playMusic && AutoPack) {
    for (int i = 0; i < 10; ++i) {
      if (GameAudioManager) GameAudioManager->update();
      Sleep(5);
    }
  }
  StopMusicStream();
  D3DCore.CreateDebugPrintBuffer();
}
