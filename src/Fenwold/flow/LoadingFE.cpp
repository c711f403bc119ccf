/*
 * Loads the next mission's loading script into LoadingFE, looks its element names up once, and
 * steps the screen until a message lets the game flow go on. The indexes live in g_loadingIds,
 * which initLoadingFrontend refills, so updating and resetting the screen must come after it. The
 * model's turn is driven from the draw callback through LoadRotateState, LoadingModelLastCall and
 * LoadingModelYaw; a state of 1 asks for a restart, and the callback itself moves it on to 2.
 */
#include "Fenwold/flow/LoadingFE.h"

#include "D3DCore8/StateBlocks.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/FEScriptLookup.h"
#include "FrontEnd/FEButton.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/Strings.h"
#include "winfile/PackFile.h"

#include <cstdio>
#include <string>

CFrontEnd LoadingFE;
std::int32_t LoadRotateState = 0;
std::uint32_t LoadingModelLastCall = 0;
float LoadingModelYaw = 0.0f;

namespace {

// Valid only for the script loaded last, since the indexes are positions within that script.
LoadingScreenIds g_loadingIds;

// Radians per millisecond: a 16 ms frame turns the model by 0.008, and a full turn takes about
// 12.6 seconds.
constexpr float TURN_PER_MS = 0.0005f;
constexpr float TILT_DEGREES = 40.0f;
constexpr float LOADING_FE_DEGREES_TO_RADIANS = 0.017453292f;
constexpr std::int32_t MAX_FACING_NODES = 10;

// Checks only; the handles are not kept. A missing material also fails the stage check, because
// the stage is not looked up without it.
void checkScroller(const char* materialName, const char* stageName) {
  const std::uint32_t material = MatCore::FindStateBlock(materialName);
  ASSERT_TEXT(material != NO_STATEBLOCK_HANDLE, "ScrollerMatHandle != MATCORE_NOTFOUND");
  const std::uint32_t stage =
      material != NO_STATEBLOCK_HANDLE ? MatCore::GetMaterialIDHandle(material, stageName) : NO_IDHANDLE;
  ASSERT_TEXT(stage != NO_IDHANDLE, "ScrollerStageHandle != MATCORE_NOTFOUND");
}

// The screen's index comes first because the element lookups all search within it. In game type 1
// the three match settings are also written into the script's elements; in any other type their
// indexes stay -1.
void lookUpMissionScreen(CFEGameLink& link) {
  CFrontEnd& fe = LoadingFE;
  LoadingScreenIds& ids = g_loadingIds;
  ids.missionScreen = lookUpScreen(fe, "MissionScreen");
  const std::int32_t s = ids.missionScreen;
  ids.startText = lookUpElement(fe, s, "StartText");
  ids.progressLine1 = lookUpElement(fe, s, "ProgressLine1");
  ids.progressLine2 = lookUpElement(fe, s, "ProgressLine2");
  ids.progressBar = lookUpElement(fe, s, "ProgressBar");
  ids.loadingText = lookUpElement(fe, s, "LoadingText");
  ids.red2Line1Text = lookUpElement(fe, s, "Red2Line1Text");
  ids.mainButton = lookUpElement(fe, s, "MainButton");
  ids.controllerActive = lookUpElement(fe, s, "ControllerActive");
  ids.controllerInactive = lookUpElement(fe, s, "ControllerInactive");
  ids.readyToLoad = lookUpElement(fe, s, "ReadyToLoad");
  ASSERTMSG(link.gametype == 0 || link.gametype == 1, "Invalid game type");
  if (link.gametype != 1) return;
  std::int32_t players = -1;
  // Looked up directly instead of through lookUpElement, so that a script without the multiplayer
  // elements is reported by a message of its own.
  if (s < 0 || !fe.GetScreen(s)->FindElement("playersvalue", &players)) {
    const std::string message = "LoadingFrontend\\Frontend " + std::to_string(link.Semi.CurrentGame.NextMission) +
                                ".fe is not set up for multi-player mode!";
    assertFailedMsg(message.c_str(), "0", __FILE__, __LINE__);
    // Restores the unset value whatever the failed search left in it.
    players = -1;
  }
  ids.playersValue = players;
  ids.timeLimitValue = lookUpElement(fe, s, "timelimitvalue");
  ids.killLimitValue = lookUpElement(fe, s, "killlimitvalue");
  const std::pair<std::int32_t, std::int32_t> numbers[] = {
      {ids.playersValue, link.numplayers}, {ids.timeLimitValue, link.timelimit}, {ids.killLimitValue, link.fraglimit}};
  // A script may keep the numbers hidden for its single-player missions: they show once filled.
  for (const auto& [element, value] : numbers) {
    setElementText(fe, s, element, std::to_string(value).c_str());
    showElement(fe, s, element, true);
  }
}

// The script carries a line for a controller that is there and one for none: only the true
// one shows.
void showControllerLine(const CFEGameLink& link) {
  const LoadingScreenIds& ids = g_loadingIds;
  // Controller 0 counts as present; only -1 means none.
  const bool active = link.ActiveController != -1;
  showElement(LoadingFE, ids.missionScreen, ids.controllerActive, active);
  showElement(LoadingFE, ids.missionScreen, ids.controllerInactive, !active);
}

}  // namespace

LoadingScreenIds& loadingScreenIds() { return g_loadingIds; }

// The ids can be looked up only after the script is loaded, and the controller line shown only
// after the ids are known.
void initLoadingFrontend() {
  CFEGameLink& link = feLink();
  link.PreloadFallbackMaterials();
  // An auto-pack run takes controller 0 for player 0, so showControllerLine below picks the active
  // line.
  if (link.AutoPack) {
    link.ActiveController = 0;
    link.PlayerController[0] = 0;
  }
  const char* language = getProjData()->Language;
  LoadingFE.SetLanguage(language);
  // The link keeps its own lowercase copy, cut to its buffer, while LoadingFE was given the
  // setting as spelt.
  boundedCopy(link.Language, sizeof link.Language, language);
  lowerCase(link.Language);

  // Set before the first file below is added and cleared after the script load, so the language
  // variants are tied to this stretch alone. The link travels as the callback's integer context.
  PackFile::SetAddCallback("data\\frontend\\loading_frontend\\languages", reinterpret_cast<std::uintptr_t>(&link),
                           &CFEGameLink::AddLanguageVariants);
  createFrontEndLight();
  CLightManager::GetInstance()->EnableLighting(true);
  // Pack mode 2 builds a pack; the attract script is added by name because the script loaded below
  // is the mission's.
  if (link.Level == 2) PackFile::AddFile("data\\frontend\\loading_frontend\\attract.fe", 1);

  char script[96];
  // NextMission counts from zero and the files from one: 0 gives frontend01.fe, 9 gives
  // frontend10.fe.
  std::snprintf(script, sizeof script, "data\\frontend\\loading_frontend\\frontend%02d.fe",
                link.Semi.CurrentGame.NextMission + 1);
  // Raised for this one load and lowered right after it.
  LoadingFE.CheatSamples = link.CheatSampleFlag;
  link.LoadFrontEndScript(&LoadingFE, script);
  LoadingFE.CheatSamples = false;
  PackFile::ClearAddCallback();

  LoadingFE.SetWideScreen(link.AppliedDisplayType != 0);
  LoadingFE.SetWideScreen(link.DisplayType != 0);

  // Indexes of an earlier script must not survive: a demo replay looks none up, and -1 makes
  // resetIngameFrontendElements skip its screen access.
  g_loadingIds = LoadingScreenIds{};
  if (link.DemoReplay) {
    checkScroller("MatLoadScrollerDoors", "StageLoadScrollerDoors");
  } else {
    checkScroller("MatLoadScroller", "StageLoadScroller");
    lookUpMissionScreen(link);
    showControllerLine(link);
  }
  LoadRotateState = 0;
  LoadingFE.SetDrawCallback(nullptr, &loadingModelCallback);
  if (LoadingFE.IsInitialised()) LoadingFE.GotoScreen(-1);
}

// Runs one front-end step, then reads messages until one ends the current wait. Returning 2 leaves
// any later messages unread; messages that do not match are dropped.
std::int32_t updateLoadingFrontend(std::int32_t waitForExit) {
  feLink().UpdateFrontEnd(&LoadingFE, waitForExit == 1, getProjData()->DisplayLoadStatusBar != 0, false, true);
  FEGameMessage message;
  while (LoadingFE.ReadGameMessage(&message)) {
    if (waitForExit != 0) {
      // A Select does not end this wait, nor does the script's exit end the other one.
      if (message.Code == FE_EXITFRONTEND) return 2;
    } else if (message.ElementID == g_loadingIds.readyToLoad && message.Code == FE_SELECT) {
      return 2;
    }
  }
  return 1;
}

void resetIngameFrontendElements() {
  const std::int32_t s = g_loadingIds.missionScreen;
  setElementState(LoadingFE, s, g_loadingIds.startText, 0);
  for (std::int32_t e : {g_loadingIds.progressLine1, g_loadingIds.progressLine2, g_loadingIds.progressBar, g_loadingIds.loadingText})
    setElementState(LoadingFE, s, e, STATE_DISABLED);
  // The current element is written straight into the screen, so both a loaded script and a found
  // screen are needed. A script without MainButton gives -1, which the check accepts.
  if (LoadingFE.IsInitialised() && s >= 0) {
    CFEScreen* screen = LoadingFE.GetScreen(s);
    const std::int32_t id = g_loadingIds.mainButton;
    ASSERT_TEXT(id >= -1 && id < screen->GetNumElements(), "ID >= -1 && ID < Elements");
    screen->CurrentElement = id;
  }
  // Set before the controller line is refreshed, so the active line is the one shown.
  feLink().ActiveController = 0;
  showControllerLine(feLink());
}

void loadingModelCallback(void*, std::int32_t, std::int32_t, void* value) {
  const std::uint32_t now = timeGetTime();
  // No time passes on the first call, when there is no previous one to measure from. Unsigned
  // subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  std::uint32_t dt = LoadingModelLastCall == 0 ? 0 : now - LoadingModelLastCall;
  LoadingModelLastCall = now;
  // Dropping the elapsed time keeps the turn from starting with a jump.
  if (LoadRotateState == 1) {
    dt = 0;
    LoadRotateState = 2;
    LoadingModelYaw = 0.0f;
  } else {
    ASSERT_TEXT(LoadRotateState == 0 || LoadRotateState == 2, "LoadRotateState == 0 || LoadRotateState == 2");
  }
  LoadingModelYaw += TURN_PER_MS * static_cast<float>(dt);
  // While resting the yaw is held at zero, though the call time above keeps advancing.
  if (LoadRotateState == 0) LoadingModelYaw = 0.0f;

  Matrix3x3 turn, tilt;
  turn.setRotationZ(LoadingModelYaw);
  tilt.setRotationY(TILT_DEGREES * LOADING_FE_DEGREES_TO_RADIANS);
  const Matrix3x3 rotation = turn.multiply(tilt);
  Matrix3x3 facing = rotation;
  // The transpose of a rotation is its inverse, which is what cancels the model's turn and tilt.
  facing.transpose();

  auto* instance = static_cast<CModelInst*>(value);
  // Tested only after the clock and yaw are updated, so calls without a model still advance them.
  if (!instance) return;
  instance->transform.rotation = rotation;
  instance->transform.translation = Vector3(5772.0f, 0.0f, 1600.0f);
  instance->transform.scale = Vector3(1.0f, 1.0f, 1.0f);
  CModel* model = instance->GetModel();
  if (!model) return;
  ASSERT_TEXT(model->classId < ModelClassManager::GetNumClasses(), "id < numClasses");
  const CModelClass* modelClass =
      model->classId < ModelClassManager::GetNumClasses() ? ModelClassManager::GetClass(model->classId) : nullptr;
  if (!modelClass || !instance->animNodes) return;
  // F nodes keep facing the viewer while the model turns: they undo the model's rotation.
  const auto node = [&](const char* format, std::int32_t n) -> TCascadedNode* {
    // Builds names such as FS10 from the format and number. A name the class lacks gives null, so
    // a model may carry any subset of these nodes.
    char name[16];
    std::snprintf(name, sizeof name, format, n);
    std::uint32_t index = 0;
    if (!modelClass->FindElementIndex(name, &index)) return nullptr;
    ASSERT_TEXT(index < model->GetNumAnimNodes(), "index < pModel->GetNumAnimNodes()");
    return index < model->GetNumAnimNodes() ? &instance->animNodes[index] : nullptr;
  };
  // FS nodes get both the facing rotation and unit scale, S nodes only the scale, F nodes only the
  // rotation.
  for (std::int32_t n = 1; n <= MAX_FACING_NODES; ++n) {
    if (TCascadedNode* fs = node("FS%d", n)) {
      fs->rotation = facing;
      fs->scale = Vector3(1.0f, 1.0f, 1.0f);
    }
    if (TCascadedNode* s = node("S%d", n)) s->scale = Vector3(1.0f, 1.0f, 1.0f);
    if (TCascadedNode* f = node("F%d", n)) f->rotation = facing;
  }
}

void unloadLoadingFrontend() {
  if (LoadingFE.IsInitialised()) LoadingFE.Unload();
}

void destroyFrontendLight() { destroyFrontEndLight(); }

// The front-end light is left alone; destroyFrontendLight handles it separately.
void resetLoadingFrontendState() {
  unloadLoadingFrontend();
  g_loadingIds = LoadingScreenIds{};
  LoadRotateState = 0;
  LoadingModelLastCall = 0;
  LoadingModelYaw = 0.0f;
}
