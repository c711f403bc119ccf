// Start-up and shut-down of the game: the four moments at which the window layer hands
// control to the game flow (GameFlow.h), and the main module's objects they fill.
//
// GameStartup builds, in order: the project data, the front-end link, the settings
// (data\init.ini, then data\gamevars.ini while data\Init.pck is open), the device through
// the scene core, the first pack, the screenshot surface and damage material, the main
// viewport and window title, the audio managers, the coms manager and the input devices.
// GameShutdown takes it all down in the reverse order; FinalShutdown ends COM and, when
// the player started a level with Reboot set, starts the program again.
#include "Fenwold/flow/GameFlow.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/flow/DemoRecovery.h"
#include "Fenwold/flow/GameObjectClasses.h"
#include "Fenwold/flow/LevelLoad.h"
#include "Fenwold/flow/LevelPack.h"
#include "Fenwold/flow/GameStartup.h"

#include "Fenwold/flow/FrontEndMovies.h"
#include "Fenwold/flow/LoadingFE.h"
#include "Fenwold/flow/GameStates.h"
#include "FEGameLink/FEGameLink.h"
#include "FEGameLink/Relaunch.h"
#include "FEGameLink/WindowFit.h"
#include "Fenwold/flow/SettingsFiles.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Screenshot.h"
#include "DXSetup8/DXSetup.h"
#include "DXSetup8/FourCCFile.h"
#include "GameObjects/PhysicsObject.h"
#include "MatCore8/MatCore.h"
#include "WinCore/WinCore.h"
#include "global/ProjectData.h"
#include "platform/com/Com.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32User.h"
#include "utility/Assert.h"
#include "utility/CpuInfo.h"
#include "utility/FatalStop.h"
#include "utility/InputDevices.h"
#include "utility/InputSetup.h"
#include "utility/Log.h"
#include "utility/MemStacks.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "utility/vectormath.h"

#include <cstdio>
#include <string>

namespace {
// Until start-up fills it from the settings: a 640 x 480 view, 24 units high at its near
// plane 20 units out, seeing to the far distance.
const TViewportSetup kUnsetMainViewport{0, 4.0f / 3.0f, 0, 0, 640, 480, 24.0f, 20.0f, 1000000.0f, false, true, false};
}  // namespace

TViewportSetup mainViewport = kUnsetMainViewport;
std::int32_t firstGameState = GAMESTATE_DISCLAIMER_LOAD;
bool padInputInUse = false;
bool relaunchPending = false;

void resetStartupState() {
  mainViewport = kUnsetMainViewport;
  firstGameState = GAMESTATE_DISCLAIMER_LOAD;
  padInputInUse = false;
  relaunchPending = false;
  RelaunchRequested = false;
}

void loadStartupMaterials() {
  MatCore.LoadDamageMaterial(DAMAGE_MATERIAL_FILE);
  // Without it a hit object's flash is neither drawn nor allowed (EnableHighlight asserts).
  MatCore.LoadHighlight(HIGHLIGHT_MATERIAL_FILE);
}

namespace {

constexpr std::uint32_t SETTINGS_NESTING = 64;
constexpr std::uint32_t FIRST_RUN_WIDTH = 1024;
constexpr std::uint32_t FIRST_RUN_HEIGHT = 768;
constexpr std::uint32_t FAST_PROCESSOR_MHZ = 1100;

bool g_sceneStarted = false;
bool g_deviceStarted = false;

// A start-up that cannot go on: the reason goes to the log and to stderr (the window is
// about to close, so nothing else would show it).
bool startupFailed(const char* reason) {
  writeLogEntry(reason);
  sayFatalReason(reason);
  return false;
}

// The mode of this screen for the player's chosen size: its own, else the largest listed that
// it holds (a size chosen on a larger screen, whose list this one lacks), else the first.
std::int32_t modeForChosenSize(const CFEGameLink& link, std::int32_t modes) {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!link.ChosenResolution(&width, &height)) return 0;
  const std::int32_t own = D3DCore.FindMode(0, 0, width, height);
  if (own >= 0 && own < modes) return own;
  std::int32_t best = 0;
  std::uint64_t bestArea = 0;
  for (std::int32_t m = 0; m < modes; ++m) {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    D3DCore.GetModeSize(0, 0, m, &w, &h);
    const std::uint64_t area = std::uint64_t{w} * h;
    if (w <= width && h <= height && area > bestArea) {
      best = m;
      bestArea = area;
    }
  }
  return best;
}

// Unless the front end is bypassed: the stored video values brought within the device's reach.
// The mode is this start's only (set in memory, not written): the settings keep the player's
// choice, and the options screen shows it.
void clampVideoSettings(CFEGameLink& link) {
  const bool limit = link.GraphicsClass <= 1;
  const std::int32_t modes = D3DCore.GetModeCount(0, 0, limit);
  if (link.ResolutionIdx != -1) link.ResolutionIdx = modeForChosenSize(link, modes);
  link.WriteAntialiasingIdx(link.SupportedMultisampleAtOrBelow(link.AntialiasingIdx));
  if (link.VideoQuality != -1) link.WriteVideoQuality(link.VideoQuality);
}

// Full-size movies on a fast processor, half-size ones otherwise.
std::int32_t firstRunVideoQuality() { return cpuMHz > FAST_PROCESSOR_MHZ ? 1 : 0; }

// The first run's size: the hardware class's, or in a window the largest smaller class's
// size that fits the screen (640 x 480 at the least).
TVideoDefaults firstRunDefaults(std::int32_t cls, bool fullScreen) {
  TVideoDefaults defaults = CFEGameLink::videoDefaults[cls];
  if (!fullScreen) stepWindowDownToFit(&defaults.width, &defaults.height);
  return defaults;
}

struct ModeChoice {
  std::int32_t mode = -1;
  std::int32_t format = -1;
  std::int32_t refresh = -1;
};

ModeChoice findMode(std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
  ModeChoice c;
  c.mode = D3DCore.FindMode(0, 0, width, height);
  if (c.mode >= 0) c.format = D3DCore.FindModeDepth(0, 0, c.mode, depth);
  if (c.format >= 0) c.refresh = D3DCore.FindRefreshRate(0, 0, c.mode, c.format, 0);
  return c;
}

// A saved window size that no longer fits the screen (a size chosen on a larger one, or a
// first run's front end that stored its class's size) steps down as a first run's does, for
// this start only: the settings keep the player's choice for the larger screen.
void stepSavedWindowDown(CFEGameLink& link, std::uint32_t* width, std::uint32_t* height) {
  const std::uint32_t savedWidth = *width, savedHeight = *height;
  if (!stepWindowDownToFit(width, height)) return;
  const ModeChoice choice = findMode(*width, *height, 32);
  if (choice.mode < 0 || choice.format < 0) {
    *width = savedWidth;
    *height = savedHeight;
    return;
  }
  link.ResolutionIdx = choice.mode;
  link.BitDepthIdx = choice.format;
}

// Said in the log when this start's window is not the size the player chose.
void sayStartSize(std::uint32_t chosenWidth, std::uint32_t chosenHeight, std::uint32_t width, std::uint32_t height) {
  if (chosenWidth == 0 || chosenHeight == 0 || (chosenWidth == width && chosenHeight == height)) return;
  const std::string line = "the saved window size " + std::to_string(chosenWidth) + " x " +
                           std::to_string(chosenHeight) + " does not fit the screen: " + std::to_string(width) +
                           " x " + std::to_string(height) + " for this start";
  writeLogEntry(line.c_str());
}

// The display mode of adapter 0, device 0, recorded for the device creation.
void chooseDisplayMode(CGlobal& global, CFEGameLink& link) {
  ModeChoice choice;
  const bool firstRun = link.ResolutionIdx == -1;
  if (global.BypassFrontEnd) {
    // No settings file and no first-run rule have chosen the movie quality: the link's
    // placeholder would reach the options screens and the settings file as a state of 200.
    if (link.VideoQuality != 0 && link.VideoQuality != 1) link.VideoQuality = firstRunVideoQuality();
    choice = findMode(static_cast<std::uint32_t>(global.ScreenX), static_cast<std::uint32_t>(global.ScreenY),
                      static_cast<std::uint32_t>(global.ScreenDepth));
  } else if (firstRun) {
    // The first run takes the hardware class's defaults; a device without 1024 x 768 gets
    // them too (there is no stored index to fall back on).
    link.VideoQuality = firstRunVideoQuality();
    const std::int32_t cls = link.GraphicsClass < 0 ? 0 : link.GraphicsClass > 4 ? 4 : link.GraphicsClass;
    const TVideoDefaults defaults = firstRunDefaults(cls, global.FullScreen != 0);
    choice = findMode(defaults.width, defaults.height, 32);
    if (choice.mode < 0) choice = findMode(640, 480, 32);
    global.ScreenX = static_cast<std::int32_t>(defaults.width);
    global.ScreenY = static_cast<std::int32_t>(defaults.height);
    if (choice.mode >= 0) {
      std::uint32_t w = 0;
      std::uint32_t h = 0;
      D3DCore.GetModeSize(0, 0, choice.mode, &w, &h);
      global.ScreenX = static_cast<std::int32_t>(w);
      global.ScreenY = static_cast<std::int32_t>(h);
    }
    link.ResolutionIdx = choice.mode < 0 ? 0 : choice.mode;
    link.BitDepthIdx = choice.format < 0 ? 0 : choice.format;
    link.AntialiasingIdx = link.SupportedMultisampleAtOrBelow(defaults.antialiasing);
  } else {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    D3DCore.GetModeSize(0, 0, link.ResolutionIdx, &w, &h);
    std::uint32_t chosenWidth = 0;
    std::uint32_t chosenHeight = 0;
    if (!link.ChosenResolution(&chosenWidth, &chosenHeight)) chosenWidth = chosenHeight = 0;
    if (global.FullScreen == 0) stepSavedWindowDown(link, &w, &h);
    sayStartSize(chosenWidth, chosenHeight, w, h);
    global.ScreenX = static_cast<std::int32_t>(w);
    global.ScreenY = static_cast<std::int32_t>(h);
    choice.mode = link.ResolutionIdx;
    choice.format = link.BitDepthIdx;
    choice.refresh = D3DCore.FindRefreshRate(0, 0, link.ResolutionIdx, link.BitDepthIdx, 0);
  }
  if (choice.mode < 0 || choice.format < 0 || choice.refresh < 0) choice = ModeChoice{0, 0, 0};
  const auto multisample = static_cast<D3DMULTISAMPLE_TYPE>(link.AntialiasingIdx);
  D3DCore.SelectDevice(0, 0, choice.mode, choice.format, choice.refresh, 0, global.FullScreen != 0, 0, 0, multisample);
}

const char* adapterDescription() {
  const Adapter* adapter = D3DCore.CurrentAdapter;
  return adapter && adapter->Description ? adapter->Description : "unknown adapter";
}

}  // namespace

bool PreWindowStartup() {
  setMainThread(GetCurrentThread());
  checkSimdSupport();
  initFloatInfinities();
  WinCore.setAppName("Quarnel");
  WinCore.setIconId(101);
  // Everything after COM depends on it: without it the program cannot go on.
  if (FAILED(CoInitialize(nullptr))) return startupFailed("start-up failed: COM could not be started");
  if (!DXSetup.LoadD3D()) return startupFailed("start-up failed: Direct3D 8 (d3d8.dll) could not be loaded");
  crt::srand(0);
  initMemStacks();
  WinCore.backgroundDefault = false;
  return true;
}

namespace {
// A demo the settings ask to play at start-up that cannot be played: the player would watch
// a level with nobody at the controls.
void stopOnUnplayableDemo(CGlobal& global) {
  if (!global.playDemo) return;
  MakeDemoFileName();
  const std::string fault = demoFileFault(global.demoFileName);
  if (!fault.empty()) fatalStop(concatStrings("the demo ", global.demoFileName, " cannot be played: ", fault.c_str()));
}
}  // namespace

bool GameStartup() {
  createProjData();
  CGlobal& global = *getProjData();
  auto* link = new CFEGameLink;
  global.FELink = link;
  link->ResetRunRecord();

  CIniManager& ini = *global.getIniManager();
  registerInitSettings(ini, global, *link);
  loadInitSettings(ini);
  refuseOutOfRangePackSettings(*link);
  registerGameVarsSettings(ini, global, *link);
  link->brightnessGamma = 1.0f;
  link->brightnessRange = 255.0f;
  link->OpenInitPack();
  loadGameVarsSettings(ini);

  D3DCore.SafeAreaVisible = link->ShowSafeArea ? 1 : 0;
  SetRenderQuality(link->RSMQuality);
  link->readAutoPackList();
  if (!global.BypassFrontEnd) {
    link->LoadSettingsFiles(0);
    link->TakeSavedReturnCode();
    if (link->FELinkBlock) global.readLevelSettings(link->FELinkBlock);
  }
  link->ReadLanguages(global.Language);
  adoptListedLanguage(global, *link);
  deriveSettings(global);
  const TModuleSettings& module = moduleSettings();
  setGlobalGravity(Vector3(module.GravityX, module.GravityY, module.GravityZ));
  ASSERTMSG(registerGameObjectClasses(), "registerGameObjectClasses()");

  EnumFilter filter = gameEnumFilter();
  DXSetup.SetEnumFilter(filter);
  if (!R3AdudezInit()) {
    // A damaged codes file leaves no card with the formats the game needs: name the file.
    const std::string fourCC = fourCCFileFault();
    if (!fourCC.empty()) return startupFailed(("start-up failed: " + fourCC + " (see quarnel.log)").c_str());
    return startupFailed("start-up failed: the material system could not start (see quarnel.log)");
  }
  g_sceneStarted = true;
  link->DetectGraphicsClass();
  if (!global.BypassFrontEnd) clampVideoSettings(*link);
  WinCore.showWindow(true);
  chooseDisplayMode(global, *link);
  if (!R3AdudezInitScene(true, false, 1))
    return startupFailed("start-up failed: the Direct3D device could not be made (see quarnel.log)");
  g_deviceStarted = true;

  ASSERTMSG(!(global.BypassFrontEnd && link->Reboot),
            "BypassFrontEnd and Reboot options are mutually exclusive in gamevars.ini");
  if (!global.EnableDebugOutput) D3DCore.SetTextMode(2);
  link->CloseInitPack();
  if (link->FrontEndReturnCode == LAUNCH_LEVEL_START) {
    OpenLevelPack();
  } else {
    link->OpenMainFEPack();
  }

  createScreenshotSurface();
  MatCore.ValidateFlag = global.ForceValidate != 0;
  loadStartupMaterials();

  mainViewport = TViewportSetup{};
  mainViewport.displayType = 0;
  mainViewport.aspectRatio = GetAspectRatioValue(0);
  mainViewport.width = D3DCore.GetScreenWidth();
  mainViewport.height = D3DCore.GetScreenHeight();
  mainViewport.nearPlaneHeight = global.nearplaneH;
  mainViewport.nearZ = global.nearZ;
  mainViewport.farZ = START_FAR_Z;
  SetViewport(mainViewport);

  char title[300];
  std::snprintf(title, sizeof title, "Quarnel: %s", adapterDescription());
  HWND window;
  WinCore::getHandles(&window, nullptr);
  SetWindowTextA(window, title);

  global.createAudioManager();
  link->createFrontEndAudio(global.getAudioManager(), global.PlayMusic != 0, global.FrontEndMusic, global.FrontEndMusic2);

  if (global.BypassFrontEnd) {
    delete link->FELinkBlock;
    link->FELinkBlock = nullptr;
    const bool loaded = loadFirstBlock(GAMECONFIG_FILE, &link->FELinkBlock, SETTINGS_NESTING) && link->FELinkBlock;
    ASSERTMSG(loaded, concatStrings(GAMECONFIG_FILE, " could not be read: the level settings keep their defaults"));
    if (loaded) {
      global.readLevelSettings(link->FELinkBlock);
      link->ReadSettings(link->FELinkBlock, 0);
    }
  }
  InitComs(global.ComsDataPath, global.Language);
  recoverDemoRecording();

  if (global.BypassFrontEnd) {
    stopOnUnplayableDemo(global);
    link->pendingController = 0;
    firstGameState = GAMESTATE_LEVEL_PREPARE;
  } else {
    firstGameState = link->FrontEndReturnCode == LAUNCH_LEVEL_START ? GAMESTATE_LEVEL_PREPARE : GAMESTATE_DISCLAIMER_LOAD;
  }
  gameFlowState().state = firstGameState;

  JoystickList pads;
  joystickEnumerate(window, pads);
  bool use[MAX_JOYSTICKS] = {};
  for (int i = 0; i < MAX_JOYSTICKS; ++i) use[i] = i < pads.count;
  if (!inputInit(window, use)) MatCore::Error("Joystick/joypad not found");
  padInputInUse = joystickPresent;
  mouseUnacquire();

  char line[700];
  std::snprintf(line, sizeof line,
                "Quarnel started: settings %s and %s, %s %d x %d x %d, window title \"%s\", first state %d",
                INIT_INI_PATH, GAMEVARS_INI_PATH, global.FullScreen ? "full screen" : "window", global.ScreenX,
                global.ScreenY, global.ScreenDepth, title, firstGameState);
  writeLogEntry(line);
  return true;
}

void GameShutdown() {
  CGlobal* global = getProjData();
  CFEGameLink* link = global->FELink;
  relaunchPending = link && link->Reboot != 0;
  // The player's recording before anything that waits on the display or the sound.
  if (getDemoFile().isRecording()) getDemoFile().close();
  stopFrontendVideo();
  UnloadLevel();
  unloadLoadingFrontend();
  unloadFrontEndEngines();
  ShutdownComs();
  global->destroyAudioManager();
  ASSERT_TEXT(link, "getProjData().FELink != NULL");
  delete link;
  global->FELink = nullptr;
  if (g_deviceStarted) {
    MatCore.ReleaseDamageMaterial();
    releaseScreenshotSurface();
    R3AdudezShutdownScene();
  }
  if (g_sceneStarted) R3AdudezShutdown();
  g_deviceStarted = g_sceneStarted = false;
  destroyProjData();
  inputShutdown();
  freeMemStacks();
  writeLogEntry("Quarnel shut down");
}

void FinalShutdown() {
  CoUninitialize();
  if (relaunchPending) RelaunchIfRequested();
}
