// CGameLogic: construction, level set-up, the logic step and the player cameras.
#include "Fenwold/flow/GameLogic.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/flow/DemoFile.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/flow/MachinePoseTrace.h"
#include "FEGameLink/FEGameLink.h"
#include "Fenwold/flow/WorldDigest.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameClump.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AnimalMgr.h"
#include "ai/WorldMgr.h"
#include "global/NodeManagerLink.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "weapons/Weapon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
// The style id of player 0 (Player0ControlStyle) that means keyboard and mouse; the key
// tables' style index is another number.
constexpr std::uint32_t MOUSE_CONTROL_SCHEME = 5;

// What player 0's keys and mouse mean in this game: the bindings its machine's controls were
// made from (the brain resolves them whenever it makes them) and the mouse's aim.
TDemoBindings playerZeroBindings() {
  TDemoBindings bindings;
  const std::uint32_t* resolved = getProjData()->resolvedBindings;
  std::copy(resolved, resolved + TDemoBindings::ACTIONS, bindings.resolved);
  bindings.invertAim = feLink().PlayerInvertAim[0] != 0;
  return bindings;
}

// The keyboard and mouse of this step for the keyboard-and-mouse sample. A replay takes the
// demo's record of them, nothing pressed in a step that has none, so that keys and mouse
// touched while a demo plays do not reach the game; a recording writes what was read.
void takeKeyboardMouse() {
  CDemoFile& demo = getDemoFile();
  if (demo.isPlaying()) {
    const TMouseInput* recorded = demo.stepKeyboardMouse();
    g_mouseInput = recorded ? *recorded : TMouseInput{};
    return;
  }
  const CFEGameLink& link = feLink();
  prepareMouseInput(static_cast<std::uint32_t>(link.mousesensitivity < 0 ? 0 : link.mousesensitivity),
                    static_cast<std::int32_t>(GetScreenWidth()), static_cast<std::int32_t>(GetScreenHeight()));
  if (demo.isRecording() && (!demo.writeKeyBindings(playerZeroBindings()) || !demo.writeKeyboardMouse(g_mouseInput))) {
    demo.close();
    ASSERTMSG(false, "Failed to write demo frame");
  }
}

// Logic steps between world digest lines: QUARNEL_DIGEST_PERIOD (1 to 1000) when set, for
// replay checks that compare worlds more closely than every DIGEST_PERIOD steps.
std::uint32_t digestPeriod() {
  const char* text = std::getenv("QUARNEL_DIGEST_PERIOD");
  if (!text) return CGameLogic::DIGEST_PERIOD;
  const long period = crt::strtol(text, nullptr, 10);
  return period >= 1 && period <= 1000 ? static_cast<std::uint32_t>(period) : CGameLogic::DIGEST_PERIOD;
}

bool isNetworkClient() {
  const CGlobal* proj = getProjData();
  return proj->hasNetwork() && !proj->isServer();
}

// The scene camera at `from` looking along `forward`, the world's z up.
void placeCameraLooking(const Vector3& from, Vector3 forward) {
  const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
  forward = length > 0.0f && std::isfinite(length) ? forward * (1.0f / length) : Vector3(1.0f, 0.0f, 0.0f);
  Vector3 left(-forward.y, forward.x, 0.0f);
  const float leftLength = std::sqrt(left.x * left.x + left.y * left.y);
  left = leftLength > 1e-6f ? left * (1.0f / leftLength) : Vector3(0.0f, 1.0f, 0.0f);
  const Vector3 up(forward.y * left.z - forward.z * left.y, forward.z * left.x - forward.x * left.z,
                   forward.x * left.y - forward.y * left.x);
  Matrix3x3 orientation;
  const float rows[9] = {forward.x, forward.y, forward.z, left.x, left.y, left.z, up.x, up.y, up.z};
  for (int i = 0; i < 9; ++i) orientation.M[i] = rows[i];
  SetCameraPositionOrientation(from, orientation);
}
}  // namespace

void CGamePlayer::init() {
  vadadHandle = 0;
  spawnHeading = 0.0f;
  const auto rig = reinterpret_cast<std::intptr_t>(&cameraRig);
  modeRunner.start(cameraRig.getMode(RIG_MODE_FREE_FLY), rig);
  modeRunner.start(cameraRig.getMode(3), rig);
  modeRunner.start(cameraRig.getMode(RIG_MODE_CHASE), rig);
}

CGameLogic::CGameLogic(void* /*mainWindow*/, bool makeObjectManager) {
  CGlobal* proj = getProjData();
  const auto doubleTap = static_cast<std::uint32_t>(proj->DoubleClickDuration > 0 ? proj->DoubleClickDuration : 0);
  for (CGamePlayer& player : players) player.inputMap.setDoubleTapWindow(doubleTap);

  m_start.m_play = &m_play;
  m_play.m_freeCam = &m_freeCam;
  m_freeCam.m_play = &m_play;
  for (CGamePlayer& player : players) player.init();
  viewRunner.start(&m_start, reinterpret_cast<std::intptr_t>(this));

  if (makeObjectManager) createObjectManager();

  if (!isNetworkClient()) {
    gameInfo = new GameInfo;
    m_ownsGameInfo = true;
    gameInfo->setDeathmatch();
    gameInfo->setServerRunning();
    if (proj->hasNetwork()) {
      // The node assigns the object and spawner ids.
      if (CNodeManagerLink* node = proj->getNetworkNode()) node->registerObject(gameInfo, -1, -1);
    }
  }
  logicTime = 0;
  numPlayers = 1;
}

CGameLogic::~CGameLogic() {
  // No project-data calls here: the project data may be going (and would be made again).
  if (m_ownsGameInfo) delete gameInfo;
  gameInfo = nullptr;
  // The objects go before the weapon pools that some of them live in.
  destroyObjectManager();
  if (m_weaponsStarted) stopWeaponSystem();
}

bool CGameLogic::createObjectManager() {
  if (!m_ownedObjectManager) m_ownedObjectManager = new (std::nothrow) CGameObjectManager;
  ASSERTMSG(m_ownedObjectManager, "theObjectManager");
  if (m_ownedObjectManager) theObjectManager = m_ownedObjectManager;
  return m_ownedObjectManager != nullptr;
}

void CGameLogic::destroyObjectManager() {
  CGameObjectManager* owned = m_ownedObjectManager;
  if (!owned) return;
  // The objects' own releases may still look the object manager up through the game logic.
  owned->releaseAllObjects();
  delete owned;
  m_ownedObjectManager = nullptr;
  if (theObjectManager == owned) theObjectManager = nullptr;
}

void CGameLogic::startWeapons() {
  m_weaponsStarted = true;
  startWeaponSystem();
}

// ---------------------------------------------------------------- level set-up

bool CGameLogic::setupPlayers() {
  CGlobal* proj = getProjData();
  const CFEGameLink& link = feLink();
  for (int i = 0; i < MAX_PLAYERS; ++i) proj->controllerPlayer[i] = proj->playerController[i] = NO_CONTROLLER;
  multiplayerInfo.setup(link.gametype, link.fraglimit,
                        static_cast<std::uint32_t>(link.timelimit > 0 ? link.timelimit : 0) * 60000u,
                        static_cast<std::uint32_t>(link.pickuprespawndelay > 0 ? link.pickuprespawndelay : 0) * 1000u);

  const std::int32_t requested = link.gametype == 0 ? 1 : link.numplayers;
  numPlayers = static_cast<std::uint32_t>(requested < 1 ? 1 : (requested > MAX_PLAYERS ? MAX_PLAYERS : requested));
  for (std::uint32_t p = 0; p < numPlayers; ++p) {
    // A single player drives from the link's chosen slot, else from the default one.
    std::int32_t slot = link.PlayerController[p];
    if (link.gametype == 0 && slot == -1) slot = link.defaultController;
    const bool validSlot = slot >= 0 && slot < MAX_PLAYERS;
    ASSERTMSG(validSlot, "(controller >= 0) && (controller < MAX_PLAYERS)");
    if (validSlot) {
      proj->controllerPlayer[slot] = static_cast<std::int32_t>(p);
      proj->playerController[p] = slot;
    }
    if (link.gametype == 0) {
      players[p].teamCode = CGamePlayer::TEAM_CODE_0;
      continue;
    }
    const std::int32_t team = link.PlayerTeam[p];
    if (team != 0 && team != 1) {
      char message[64];
      std::snprintf(message, sizeof message, "Invalid Team %d from frontend", team);
      assertFailedMsg(message, "((team == 0) || (team == 1))", __FILE__, __LINE__);
    }
    players[p].teamCode = team != 0 ? CGamePlayer::TEAM_CODE_1 : CGamePlayer::TEAM_CODE_0;
  }
  return true;
}

void CGameLogic::initialiseWeapons() {
  // Again now that the players are known (the pools are sized by them) and the object
  // manager stands (the shared physics object comes from it); an earlier shared object goes.
  if (const std::uint32_t shared = weaponSystemPhysicsHandle(); shared != 0 && theObjectManager)
    theObjectManager->releaseResource(shared);
  const bool retval = startWeaponSystem();
  m_weaponsStarted = true;
  ASSERTMSG(retval, "retval");
  // The level's weapons take their refresh stagger from zero: the count a previous level left
  // would hold back each weapon's first look for targets by 150 ms per weapon made before.
  resetWeaponStagger();
}

void CGameLogic::resetPlayerScores() {
  for (std::uint32_t p = 0; p < numPlayers && p < MAX_PLAYERS; ++p) {
    spawnPlayerMachine(p);
    players[p].score = 0;
    players[p].deaths = 0;
    players[p].deathRegistered = 0;
  }
}

void CGameLogic::spawnPlayerMachine(std::uint32_t player) {
  if (player >= MAX_PLAYERS) return;
  CGamePlayer& record = players[player];
  // A machine that still lives is set up again where it is; otherwise a new one is made at
  // the player's spawn point.
  if (AnimalVadad* machine = playerMachine(player)) {
    machine->resetForRespawn();
    return;
  }
  CWorldMgr* world = getWorldMgr();
  CAnimalMgr* animals = world ? world->d_pAnimalMgr : nullptr;
  if (!animals) {
    record.vadadHandle = 0;
    return;
  }
  std::int32_t x = 0, y = 0;
  float heading = 0.0f;
  getSpawnPosition(player, &x, &y, &heading);
  record.cameraRig.m_body.setPosition(Vector3(static_cast<float>(x), static_cast<float>(y), 0.0f));
  record.spawnHeading = heading;
  record.vadadHandle = animals->createPlayerMachine(static_cast<std::int32_t>(player));
}

AnimalVadad* CGameLogic::playerMachine(std::uint32_t player) const {
  if (player >= MAX_PLAYERS || players[player].vadadHandle == 0 || !theObjectManager) return nullptr;
  CResource* resource = nullptr;
  std::uint32_t handle = players[player].vadadHandle;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource ||
      resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT)
    return nullptr;
  return dynamic_cast<AnimalVadad*>(static_cast<CGameObject*>(resource));
}

void CGameLogic::getSpawnPosition(std::uint32_t player, std::int32_t* x, std::int32_t* y, float* heading) {
  ASSERTMSG(player < MAX_PLAYERS, "playerNum < MAX_PLAYERS");
  const TSpawnPoint point = multiplayerInfo.chooseSpawnPoint();
  *x = point.x;
  *y = point.y;
  *heading = point.heading;
}

void CGameLogic::resetInputMaps() {
  for (CGamePlayer& player : players) player.inputMap.reset();
  logicInputMap.reset();
  // The restarted mission starts with the cursor in the middle, as a loaded one does.
  centreVirtualCursor();
}

// ---------------------------------------------------------------- the logic step

void CGameLogic::update(std::uint32_t /*unused*/) {
  if (!gameInfo || !gameInfo->isServerRunning()) return;
  CGlobal* proj = getProjData();
  proj->trimFrameQueue();
  if (logicTime == 0) logicTime = proj->getGameTime() - proj->getFrameTime();
  runStep();
}

void CGameLogic::applyInputFrame() {
  CGlobal* proj = getProjData();
  // A replay's keys mean what they meant when it was recorded, from its first step on.
  if (getDemoFile().takeBindingsChange()) applyPlayerControlConfig();
  TInputFrame frame{};
  if (!proj->popFrame(&frame)) frame = TInputFrame{};
  const std::uint32_t now = proj->getGameTime();
  const CFEGameLink& link = feLink();
  bool anyApplied = false;
  bool mouseSampled = false;
  for (std::uint32_t k = 0; k < TInputFrame::NUM_PADS; ++k) {
    if (!frame.present[k]) continue;
    // A present slot may belong to nobody (an emulated pad, a demo recorded with more
    // players): only a player of this game takes its record.
    const std::int32_t p = proj->controllerPlayer[k];
    if (p < 0 || static_cast<std::uint32_t>(p) >= numPlayers) continue;
    if (!anyApplied && link.PlayerControlStyle[0] == static_cast<std::int32_t>(MOUSE_CONTROL_SCHEME)) {
      takeKeyboardMouse();
      mouseSampled = true;
    }
    anyApplied = true;
    players[p].inputMap.sample(frame.pads[k], now, mouseSampled);
  }
}

void CGameLogic::runStep() {
  CGlobal* proj = getProjData();
  logicTime += proj->getFrameTime();
  const bool running = theObjectManager && (theObjectManager->m_objectsRunning || theObjectManager->m_objectsStep);
  if (running) applyInputFrame();
  if (theObjectManager) theObjectManager->update();
  if (!running) return;
  updateGameClumps();
  viewRunner.update(reinterpret_cast<std::intptr_t>(&players[0].inputMap));
  CDemoFile& demo = getDemoFile();
  // A step that cannot be written (a full disk, said by the demo) ends the recording: the
  // demo keeps the steps before it and the mission goes on.
  if (demo.isRecording() && !demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr)) demo.close();
  static const std::uint32_t period = digestPeriod();
  if (++stepsRun % period == 0) logWorldDigest();
  if (stepsRun % POSE_TRACE_PERIOD == 0 && traceEnabled()) {
    traceMachinePose(playerMachine(0), proj->getTime());
    // Where each player looks from: the place the units' activation ranges are measured from.
    for (std::uint32_t i = 0; i < numPlayers && i < MAX_PLAYERS; ++i) {
      const Vector3 v = players[i].viewPosition();
      trace("view %u at %.0f %.0f %.0f time %u", static_cast<unsigned>(i), static_cast<double>(v.x),
            static_cast<double>(v.y), static_cast<double>(v.z), static_cast<unsigned>(proj->getTime()));
    }
  }
}

std::uint64_t CGameLogic::logWorldDigest() {
  const std::uint64_t digest = theObjectManager ? worldDigest(*theObjectManager) : worldDigestOfNothing();
  logWorldDigestLine(digest, stepsRun);
  return digest;
}

// ---------------------------------------------------------------- the views

bool CGameLogic::playerHasMachine(std::uint32_t player) const {
  return player < MAX_PLAYERS && players[player].vadadHandle != 0;
}

void CGameLogic::applyCurrentPlayerCamera() {
  // The in-game frame's game-camera switch decides between the game camera and the rig.
  applyCamera(currentPlayer == NO_PLAYER ? 0 : currentPlayer, true);
}

void CGameLogic::applyPlayerCamera(std::uint32_t player) { applyCamera(player, false); }

void CGameLogic::applyCamera(std::uint32_t player, bool followSwitch) {
  if (player >= MAX_PLAYERS) return;
  CGamePlayer& record = players[player];
  // The player's game camera places the view unless the game-camera switch (asked only by
  // the current player's view) hands it to the rig.
  if (record.gameCamera && (!followSwitch || inGameFrameState().gameCameraSwitch)) {
    record.gameCamera->applyView();
    return;
  }
  CBehaveBody& body = record.cameraRig.m_body;
  if (!playerHasMachine(player)) {
    // Fallback while there is no machine to follow: the overview camera, which the rig's
    // body takes on so that what asks where the view is (effects, sky) agrees with it.
    body.setPosition(record.overviewCamera);
    record.cameraRig.aimBody(record.overviewCamera, record.overviewTarget);
    placeCameraLooking(record.overviewCamera, record.overviewTarget - record.overviewCamera);
    return;
  }
  const float yaw = body.getYaw(), pitch = body.getPitch();
  const Vector3 forward(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch));
  placeCameraLooking(body.getPosition(), forward);
}

void CGameLogic::getCurrentPlayerOrientation() {
  const std::uint32_t player = currentPlayer == NO_PLAYER ? 0 : currentPlayer;
  if (player < MAX_PLAYERS) players[player].cameraRig.m_body.updateVectors();
}

void CGameLogic::applyPlayerControlConfig() {
  // The control configuration belongs to the player machine; without one there is nothing to apply.
  if (!playerHasMachine(0) || !theObjectManager) return;
  if (AnimalVadad* machine = playerMachine(0)) machine->applyControlConfig();
}

bool CGameLogic::isSinglePlayerDeathOver() {
  if (multiplayerInfo.gameType != 0) return false;
  CResource* resource = nullptr;
  std::uint32_t handle = players[0].vadadHandle;
  // A machine that cannot be acquired has finished dying.
  if (!theObjectManager || handle == 0 || !theObjectManager->acquireResource(handle, &resource) || !resource)
    return true;
  AnimalVadad* machine = playerMachine(0);
  return machine && machine->isDeathSequenceOver();
}
