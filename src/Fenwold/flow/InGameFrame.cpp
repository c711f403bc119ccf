// InGameFrame and the player viewports.
//
// Logic and pictures are kept apart: the logic always advances in whole steps of a fixed
// length against the real clock, and the pictures are drawn once per rendered pass for each
// player's viewport, so a slow renderer costs frames, never game time.
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/PictureShape.h"

#include "Audio/AudioManager.h"
#include "Audio/AudioResourceManager.h"
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Screenshot.h"
#include "Effects/CEffectManager.h"
#include "FrontEnd/FrontEnd.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/flow/SettingsFiles.h"
#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/lights/LensFlare.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/camera/PlayerCameraHold.h"
#include "Fenwold/flow/GameStates.h"
#include "Fenwold/flow/InGameDebug.h"
#include "Fenwold/flow/LevelLoad.h"
#include "Fenwold/lights/LightEffects.h"
#include "Fenwold/lights/Volume.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "R3Adudez/SceneLight.h"
#include "WinCore/WinCore.h"
#include "ai/AmbientSounds.h"
#include "ai/Events.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cmath>
#include <ctime>
#include <cstdio>


namespace {

InGameFrameState g_frame;
constexpr std::uint32_t NO_PLAYER = 0xFFFF;
constexpr std::int32_t NO_CONTROLLER = 0x7FFF;
constexpr std::uint32_t MAX_CATCH_UP_STEPS = 3;
constexpr std::uint32_t NO_HANDLE = 0xFFFFFFFF;
constexpr std::uint32_t CAMERA_MANAGER = 0x06000000;
// The settings' picture: the display type, and the aspect code's ratio or (automatic) the
// viewport's own shape. The cameras and the cursor's aim take the same settings.
void takeSettingsAspect(const CGlobal& proj) {
  mainViewport.displayType = static_cast<std::uint32_t>(proj.displayType);
  mainViewport.useViewportAspect = proj.aspectCode == AUTOMATIC_PICTURE_ASPECT;
  if (proj.aspectCode != AUTOMATIC_PICTURE_ASPECT && !g_frame.sixViewCapture)
    mainViewport.aspectRatio = GetAspectRatioValue(static_cast<std::uint32_t>(proj.aspectCode));
}

void applyMainViewportAspect() {
  takeSettingsAspect(*getProjData());
  SetViewport(mainViewport);
}

void screenshot() {
  if (SUCCEEDED(takeScreenshot())) ++g_frame.screenshots;
}

// The direction of a yaw about the world's z axis and a pitch up from the level.
Vector3 yawPitchDirection(float yaw, float pitch) {
  return Vector3(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
}

// Six square 90-degree views around player 0's viewpoint, one screenshot each, with the
// logic and the animation clock held still so that the six meet without seams.
void sixViewCapture() {
  constexpr float PI = 3.14159265f;
  const float views[6][2] = {{0.0f, 0.0f},       {-PI / 2, 0.0f},  {-PI, 0.0f},
                             {-3 * PI / 2, 0.0f}, {-PI / 2, PI / 2}, {-PI / 2, -PI / 2}};
  CGlobal* proj = getProjData();
  CGamePlayer& player = proj->getGameLogic()->players[0];
  const Vector3 savedTarget = player.overviewTarget;
  const TViewportSetup savedViewport = mainViewport;
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;

  g_frame.sixViewCapture = true;
  mainViewport.noLetterbox = true;
  mainViewport.aspectRatio = 1.0f;
  mainViewport.useViewportAspect = false;
  mainViewport.nearPlaneHeight = 2.0f * mainViewport.nearZ;
  D3DCore.SuppressSceneCallbacks = 1;
  D3DCore.SetTextMode(2);
  if (objects) objects->m_objectsRunning = false;
  D3DCore.FreezeAnimTime = 1;
  const double OldAnimTime = D3DCore.GetAnimTime();
  g_frame.gameCameraSwitch = false;
  for (const auto& view : views) {
    player.overviewTarget = player.overviewCamera + yawPitchDirection(view[0], view[1]) * 1000.0f;
    InGameFrame();
    screenshot();
    ASSERTMSG(OldAnimTime == D3DCore.GetAnimTime(), "OldAnimTime == D3DCore.GetAnimTime()");
  }
  D3DCore.FreezeAnimTime = 0;
  D3DCore.SetTextMode(0);
  if (objects) objects->m_objectsRunning = true;
  mainViewport = savedViewport;
  D3DCore.SuppressSceneCallbacks = 0;
  player.overviewTarget = savedTarget;
  g_frame.gameCameraSwitch = true;
  g_frame.sixViewCapture = false;
}

// Acts on one typed debug key; false for Escape (leave the level).
bool debugKey(char key) {
  CGlobal* proj = getProjData();
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  switch (key) {
    case 27:
      ASSERTMSG(false, "Exiting");
      return false;
    case '=':
    case ' ':
      if (!proj->dumpDemoAnim) screenshot();
      break;
    case '[':
      proj->dumpDemoAnim = 0;
      break;
    case ']':
      proj->dumpDemoAnim = 1;
      break;
    case '0':
      if (objects) objects->m_objectsRunning = false;
      break;
    case '9':
      if (objects) objects->m_objectsRunning = true;
      break;
    case '6':
      if (objects) objects->m_objectsStep = true;
      break;
    case '1':
      sixViewCapture();
      break;
    case '#': {
      CResourceManager* pCamManager = objects ? objects->getResourceManager(CAMERA_MANAGER) : nullptr;
      ASSERT(pCamManager);
      if (pCamManager) loadCameraSetup();
      break;
    }
    case ',':
      g_frame.collisionCountRequested = true;
      break;
    case '8':
      switchToGodCam();
      break;
    case '7':
      switchToMechCam();
      break;
    case '5':
      g_frame.godCamFreeFly = !g_frame.godCamFreeFly;
      break;
    case 'X':
      disableMouse();
      break;
    case 'Z': {
      // Keys are read between passes, when no player is current: the wreck goes to player 0's.
      const std::uint16_t current = proj->getGameLogic()->currentPlayer;
      dropWreckAtPlayer(current < CGameLogic::MAX_PLAYERS ? current : 0);
      break;
    }
    case 'A':
      proj->aspectCode = proj->aspectCode >= AUTOMATIC_PICTURE_ASPECT ? 0 : proj->aspectCode + 1;
      applyMainViewportAspect();
      break;
    case 'T':
      proj->displayType ^= 1;
      applyMainViewportAspect();
      break;
    case 'F':
      g_frame.textMode = (g_frame.textMode + 1) % 3;
      D3DCore.SetTextMode(g_frame.textMode);
      break;
    case 'H':
      g_frame.hudShown = !g_frame.hudShown;
      HudToggleDrawSwitch();
      break;
    case 'G':
      g_frame.drawObjects = !g_frame.drawObjects;
      break;
    case 'W':
      g_frame.landHighlight = !g_frame.landHighlight;
      break;
    case 'C':
      g_frame.collisionDebug = !g_frame.collisionDebug;
      break;
    case 'D':
      g_frame.brainDebug = !g_frame.brainDebug;
      break;
    case 'Y':
      g_frame.gameCameraSwitch = !g_frame.gameCameraSwitch;
      break;
    case 'U':
      proj->freezeEffects = !proj->freezeEffects;
      break;
    case 'R':
      proj->hideEffects = !proj->hideEffects;
      break;
    case 'E':
      // Ends the mission as won: the mission end without playing it through.
      if (CWorldMgr* world = proj->peekWorldMgr()) world->requestLevelEnd(false);
      break;
    case 'P':
      g_frame.playerActiveSwitch = !g_frame.playerActiveSwitch;
      if (CWorldMgr* world = proj->peekWorldMgr()) world->d_playerActive = g_frame.playerActiveSwitch;
      break;
    case '.':
      proj->drawRootShapes = !proj->drawRootShapes;
      break;
    case '/':
      proj->drawChildShapes = !proj->drawChildShapes;
      break;
    default:
      break;
  }
  return true;
}

// Every typed character, newest first; thrown away unless AllowConfig is on.
bool readDebugKeys() {
  KeyStack* stack = WinCore.pWinKeyStack;
  // The capture's own passes leave the keys typed after its key for the passes after it.
  if (!stack || g_frame.sixViewCapture) return true;
  bool stay = true;
  BYTE typed = 0;
  while (stack->pop(&typed)) {
    if (!feLink().AllowConfig || !stay) continue;
    char key = static_cast<char>(typed);
    if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
    if (key == '+' || key == '=') g_frame.debugKeyMode = !g_frame.debugKeyMode;
    if (g_frame.debugKeyMode) stay = debugKey(key);
  }
  return stay;
}

std::uint32_t stepLength(const CGlobal* proj) {
  return static_cast<std::uint32_t>(proj->variableUpdate ? proj->variableUpdateTime : proj->maxFrameTime);
}

// The steps this pass owes the real clock; beyond three the owed time is dropped.
std::uint32_t stepsOwed(CGlobal* proj) {
  if (!proj->variableUpdate) return 1;
  const std::int32_t step = proj->variableUpdateTime > 0 ? proj->variableUpdateTime : 1;
  const std::int32_t owed =
      (static_cast<std::int32_t>(proj->realClock.elapsed) - static_cast<std::int32_t>(proj->getTime())) / step;
  if (owed <= 0) return 0;
  if (owed > static_cast<std::int32_t>(MAX_CATCH_UP_STEPS)) {
    proj->realClock.elapsed = proj->getTime() + MAX_CATCH_UP_STEPS * static_cast<std::uint32_t>(step);
    return MAX_CATCH_UP_STEPS;
  }
  return static_cast<std::uint32_t>(owed);
}

void logicStep(CGlobal* proj) {
  CGameObjectManager* objects = proj->getGameLogic()->theObjectManager;
  const bool running = objects && (objects->m_objectsRunning || objects->m_objectsStep);
  if (running) proj->advanceGameTime();
  DemoInputFrame();
  if (running) {
    if (CWorldMgr* world = proj->peekWorldMgr()) {
      world->update();
      // The level script's timers, stop objects and other polled connections fire here.
      CEvents::updateTimed();
      if (!g_frame.lightEffectsTimed) {
        g_frame.lastLightEffectsTime = proj->getTime();
        g_frame.lightEffectsTimed = true;
      }
      UpdateLightEffects(proj->getTime() - g_frame.lastLightEffectsTime);
      g_frame.lastLightEffectsTime = proj->getTime();
      // The multiplayer time limit ends the level as won.
      if (!proj->getGameLogic()->multiplayerInfo.updateTimer()) world->requestLevelEnd(false);
    }
  }
  proj->getGameLogic()->update();
  // Radio messages end by the game time, so the script that waits for one goes on at the
  // same step however often the game is drawn.
  UpdateComs(proj->getTime(), playerCameraHoldsControl(0));
  ++g_frame.stepsRun;
}

// Player 0's pad follows the link's controller choice; a slot outside the four is
// reported and leaves the tables as they are.
void followPlayer0Controller(CGlobal* proj) {
  if (proj->getGameLogic()->multiplayerInfo.gameType != 0) return;
  const CFEGameLink& link = feLink();
  const std::int32_t player0Stick = link.PlayerController[0] != -1 ? link.PlayerController[0] : link.defaultController;
  const bool valid = player0Stick >= 0 && player0Stick < 4;
  ASSERTMSG(valid, "(player0Stick >= 0) && (player0Stick < 4)");
  if (!valid || player0Stick == proj->playerController[0]) return;
  const std::int32_t old = proj->playerController[0];
  if (old >= 0 && old < 4) proj->controllerPlayer[old] = NO_CONTROLLER;
  proj->playerController[0] = player0Stick;
  proj->controllerPlayer[player0Stick] = 0;
}

void scrollRiver() {
  const RiverMaterial& river = riverMaterial();
  if (river.stateBlock == NO_HANDLE) return;
  const double t = static_cast<double>(timeGetTime());
  const float offsets[2][2] = {{static_cast<float>(t * 0.00005), static_cast<float>(t * 0.0000012314771)},
                               {static_cast<float>(t * 0.0001), static_cast<float>(-(t * 0.0000023906803))}};
  for (int layer = 0; layer < 2; ++layer) {
    if (river.layer[layer] == NO_HANDLE) continue;
    Matrix3x3 m;
    m.M[6] = offsets[layer][0];
    m.M[7] = offsets[layer][1];
    MatCore::SetMaterialTextureMatrix(river.stateBlock, river.layer[layer], m);
  }
}

// The listener stands at the camera.
void placeListener(CWorldMgr* world) {
  CAudioManager* audio = getProjData()->getAudioManager();
  const Vector3& eye = GetCameraPosition();
  float front[3], top[3];
  listenerOrientationFromView(GetCameraMatrix(), front, top);
  if (audio && audio->m_pResourceManager) {
    CAudioResourceManager* listener = audio->m_pResourceManager;
    listener->setListenerVelocity(0.0f, 0.0f, 0.0f);
    listener->setListenerPosition(eye.x, eye.y, eye.z);
    listener->setListenerOrientation(front[0], front[1], front[2], top[0], top[1], top[2]);
  }
  if (world && world->d_pAmbientMgr) world->d_pAmbientMgr->updateAmbientSounds(eye.z);
}

// Draws one player's view; false when the device was lost (the scene is ended).
bool drawPlayerView(CGlobal* proj, std::uint32_t player, std::uint32_t numPlayers) {
  CGameLogic* logic = proj->getGameLogic();
  logic->currentPlayer = static_cast<std::uint16_t>(player);
  SetPlayerViewport(player, numPlayers);
  HudSetViewport(&D3DCore.CurrentViewportInfo, player);
  L3BeginScene(true);
  if (D3DCore.DeviceLost) {
    L3EndScene();
    logic->currentPlayer = NO_PLAYER;
    return false;
  }
  if (!g_frame.sixViewCapture && !proj->variableUpdate) D3DCore.AnimTime = static_cast<double>(proj->getTime());
  logic->applyCurrentPlayerCamera();
  CWorldMgr* world = proj->peekWorldMgr();
  if (world) {
    world->d_sky.drawSkyDome();
    world->d_sky.drawSkyLayers(false);
    if (world->d_pVisMgr) world->d_pVisMgr->applyFog();
    scrollRiver();
    if (world->d_pVisMgr) world->d_pVisMgr->applyFog();
    if (CTreeInterface* tree = world->getTree()) {
      tree->render();
      if (g_frame.landHighlight) {
        MatCore.EnableHighlight(true);
        tree->render();
        MatCore.EnableHighlight(false);
      }
    }
    const float fogDistance = world->d_pVisMgr ? world->d_pVisMgr->fogend : 20000.0f;
    SetVisibleZRange(fogDistance * 0.8f, fogDistance);
  }
  SetDistanceFade(true);
  if (g_frame.drawObjects && logic->theObjectManager) {
    logic->theObjectManager->renderObjects();
    // The level's objects (the machines, units, effects) are filed by render key as they
    // are made; the plain render list holds only what asks to be drawn first.
    logic->theObjectManager->renderKeyedObjects();
    logic->drawDebugInfo();
  }
  SetDistanceFade(false);
  if (g_frame.collisionDebug) drawCollisionDebug();
  if (world && world->d_pVisMgr) world->d_pVisMgr->fogOff();
  drawPlayerDebugText(player, static_cast<std::uint32_t>(proj->displayType), static_cast<std::uint32_t>(proj->aspectCode));
  brainDebugPass(&g_frame.brainDebug);
  Volume.Update();
  if (player == 0) placeListener(world);
  RenderLightEffects();
  L3EndScene();
  return true;
}

bool doorsShown() {
  const GameFlowState& flow = gameFlowState();
  return flow.doorOpening || flow.doorClosing;
}

// The full-screen overlays (the HUD's among them) draw over the level, not over the doors:
// while the doors are shut or opening they are held back. Only they: the doors' own step
// below draws with the scene callbacks on, or the doors would not show.
void fullScreenOverlays() {
  const std::uint8_t before = D3DCore.SuppressSceneCallbacks;  // the six-view capture's
  if (doorsShown()) D3DCore.SuppressSceneCallbacks = 1;
  R3AdudezOverlays();
  D3DCore.SuppressSceneCallbacks = before;
}

// While the doors run, the strips outside a letterboxed view are black at each scene's start
// but not cleared again at present: the doors, drawn over the whole screen, show whole. Once
// they have opened the strips are cleared again at present too, so nothing drawn into them
// during the frame shows; the picture inside the view is never touched.
void doorsOverlay() {
  if (!doorsShown()) return;
  MatCore::SetBorderColour(true, 0, 0, 0, false);
  GameFlowState& flow = gameFlowState();
  if (feLink().UpdateUntilExitMessage(&DoorsFE, false, false) == 2) {
    flow.doorOpening = flow.doorClosing = false;
    feLink().MenuBlocked = false;  // the doors' sequence is over: Escape opens the menu again
    MatCore::SetBorderColour(true, 0, 0, 0, true);
  }
}

}  // namespace

InGameFrameState& inGameFrameState() { return g_frame; }

namespace {

// The loading screen's own light is off while the warm-up draws the level: a lit model's
// program depends on how many lights reach it, and play lights the level without it.
class LoadingLightOff {
 public:
  LoadingLightOff() : light_(FrontEndLight), wasEnabled_(light_ && light_->enabled), wasActive_(light_ && light_->active) {
    if (wasActive_) CLightManager::GetInstance()->SetLightActive(light_, false);
  }
  ~LoadingLightOff() {
    if (!wasActive_) return;
    CLightManager::GetInstance()->SetLightActive(light_, true);
    if (wasEnabled_ && !light_->enabled) {
      light_->enabled = true;
      light_->ApplyToDevice();
    }
  }
  LoadingLightOff(const LoadingLightOff&) = delete;
  LoadingLightOff& operator=(const LoadingLightOff&) = delete;

 private:
  CSceneLight* light_;
  bool wasEnabled_;
  bool wasActive_;
};

// The players' machines as jets: the walker is what the objects draw at the start.
void warmUpJets(CGameLogic* logic) {
  for (std::uint32_t p = 0; p < logic->numPlayers; ++p) {
    AnimalVadad* machine = logic->playerMachine(p);
    CVadadBrain* brain = machine ? machine->brain() : nullptr;
    if (brain && brain->motion) brain->motion->warmUpPlaneDrawing();
  }
}

// A struck object flashes for a frame, drawn in the highlight material over its own vertex
// format: every object is drawn so once more, in the scene's state as play draws the flash,
// and each format's flash is ready before play.
void warmUpHitFlash(CGameLogic* logic) {
  if (!MatCore.HighlightSBLoaded) return;
  MatCore.EnableHighlight(true);
  logic->theObjectManager->renderObjects();
  logic->theObjectManager->renderKeyedObjects();
  warmUpJets(logic);
  MatCore.EnableHighlight(false);
}

}  // namespace

void WarmUpLevelDrawing() {
  CGlobal* proj = getProjData();
  CGameLogic* logic = proj->getGameLogic();
  CWorldMgr* world = proj->peekWorldMgr();
  if (!logic || D3DCore.DeviceLost) return;
  const TViewportSetup viewport = mainViewport;
  const std::uint32_t volumeTime = Volume.LastUpdateTime;
  SetEverythingInView(true);
  const LoadingLightOff loadingLightOff;
  // Effects started in play draw with what the load made: each pass draws every precached
  // effect's particles once, unseen.
  if (pTheEffectManager) pTheEffectManager->SetWarmingUp(true);
  for (std::uint32_t p = 0; p < logic->numPlayers; ++p) {
    logic->currentPlayer = static_cast<std::uint16_t>(p);
    SetPlayerViewport(p, logic->numPlayers);
    HudSetViewport(&D3DCore.CurrentViewportInfo, p);
    L3BeginScene(true);
    logic->applyCurrentPlayerCamera();
    if (world) {
      world->d_sky.drawSkyDome();
      world->d_sky.drawSkyLayers(false);
      if (world->d_pVisMgr) world->d_pVisMgr->applyFog();
      if (CTreeInterface* tree = world->getTree()) tree->renderAll();
    }
    SetDistanceFade(true);
    if (logic->theObjectManager) {
      logic->theObjectManager->renderObjects();
      logic->theObjectManager->renderKeyedObjects();
      warmUpJets(logic);
      warmUpHitFlash(logic);
    }
    SetDistanceFade(false);
    if (world && world->d_pVisMgr) world->d_pVisMgr->fogOff();
    Volume.Update();
    RenderLightEffects();
    L3EndScene();
  }
  if (pTheEffectManager) pTheEffectManager->SetWarmingUp(false);
  SetEverythingInView(false);
  logic->currentPlayer = NO_PLAYER;
  D3DCore.BeginScene(false, true);
  WarmUpLensFlare();
  D3DCore.EndScene(false);
  // The overlay pass as play runs it, then the HUD once more as it shows once the game
  // camera lets go.
  R3AdudezOverlays();
  D3DCore.BeginScene(false, true);
  HudWarmUpDraw();
  D3DCore.EndScene(false);
  Volume.LastUpdateTime = volumeTime;  // the clouds move from play's first pass on
  mainViewport = viewport;
  SetViewport(mainViewport);
}

void listenerOrientationFromView(const Matrix4x4& view, float front[3], float top[3]) {
  const float rows[6] = {view.M[0], -view.M[1], view.M[2], view.M[8], -view.M[9], view.M[10]};
  for (float value : rows) {
    if (std::isfinite(value)) continue;
    // A broken camera must not reach the sound device: a fixed upright orientation.
    front[0] = 0.0f, front[1] = 0.0f, front[2] = 1.0f;
    top[0] = 0.0f, top[1] = 1.0f, top[2] = 0.0f;
    return;
  }
  for (int i = 0; i < 3; ++i) {
    front[i] = rows[i];
    top[i] = rows[3 + i];
  }
}

void resetInGameFrameState() {
  g_frame = InGameFrameState{};
  resetBrainDebug();
}

void SetPlayerViewport(std::uint32_t player, std::uint32_t numPlayers) {
  ASSERTMSG(player < numPlayers, "player < numPlayers");
  takeSettingsAspect(*getProjData());
  const std::uint32_t W = GetScreenWidth(), H = GetScreenHeight();
  std::uint32_t x = 0, y = 0, w = W, h = H;
  switch (numPlayers) {
    case 2:
      if (feLink().TwoPlayerSplit) {
        x = player == 1 ? W / 2 : 0;
        w = W / 2;
      } else {
        y = player == 1 ? H / 2 : 0;
        h = H / 2;
      }
      break;
    case 3:
      w = W / 2;
      h = H / 2;
      x = player == 0 ? W / 4 : (player == 1 ? 0 : W / 2);
      y = player == 0 ? 0 : H / 2;
      break;
    case 4:
      w = W / 2;
      h = H / 2;
      x = (player & 1u) ? W / 2 : 0;
      y = player >= 2 ? H / 2 : 0;
      break;
    default:
      break;
  }
  mainViewport.x = x;
  mainViewport.y = y;
  mainViewport.width = w;
  mainViewport.height = h;
  SetViewport(mainViewport);
}

bool InGameFrame() {
  CGlobal* proj = getProjData();
  CWorldMgr* world = proj->peekWorldMgr();
  CVisMgr* vis = world ? world->d_pVisMgr : nullptr;
  if (vis && vis->fogenabled)
    D3DCore.SetClearColour(true, static_cast<std::uint32_t>(vis->fogr), static_cast<std::uint32_t>(vis->fogg),
                           static_cast<std::uint32_t>(vis->fogb));
  else
    D3DCore.SetClearColour(false, 0, 0, 0);
  if (g_frame.collisionCountRequested) {
    logCollisionObjectCount();
    g_frame.collisionCountRequested = false;
  }
  const DWORD passStart = timeGetTime();
  ++g_frame.passes;
  // When each pass began, and the processor time the program had used by then (its drawing
  // threads too): bench/d3d8gl/pass_times.py tells the passes' own stalls from a busy machine's.
  if (traceEnabled())
    trace("pass %u at %u cpu %ld", g_frame.passes, static_cast<unsigned>(passStart),
          static_cast<long>(std::clock() / (CLOCKS_PER_SEC / 1000)));
  if (!readDebugKeys()) return false;

  proj->realClock.update();
  const std::uint32_t steps = stepsOwed(proj);
  for (std::uint32_t i = 0; i < steps; ++i) logicStep(proj);
  CGameLogic* logic = proj->getGameLogic();
  // The steps above moved the world; the pass only tells objects how long since the last one.
  if (logic->theObjectManager) logic->theObjectManager->perFrameUpdate();

  if (--g_frame.renderCountdown == 0) {
    const std::int32_t skip = moduleSettings().skipFrames;
    g_frame.renderCountdown = skip > 0 ? static_cast<std::uint32_t>(skip) : 1;
    ++g_frame.passesRendered;
    HudUpdate(proj->getTime());
    updateRumble(stepLength(proj));
    const std::uint32_t numPlayers = logic->numPlayers;
    if (numPlayers == 3) D3DCore.SetFullViewport(false);
    followPlayer0Controller(proj);
    for (std::uint32_t p = 0; p < numPlayers; ++p)
      if (!drawPlayerView(proj, p, numPlayers)) return true;
    logic->currentPlayer = NO_PLAYER;
    L3EndScene();
    D3DCore.BeginScene(false, true);
    DrawLensFlare();
    D3DCore.EndScene(false);
    fullScreenOverlays();
    doorsOverlay();
    L3Present(false);
  }
  if (proj->dumpDemoAnim) screenshot();
  if (!proj->variableUpdate && !proj->dumpDemoAnim) {
    const std::int32_t wait = proj->maxFrameTime + static_cast<std::int32_t>(passStart - timeGetTime());
    if (wait > 0) Sleep(static_cast<DWORD>(wait));
  }
  return true;
}
