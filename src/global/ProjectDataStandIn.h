#pragma once
// ===========================================================================================
// STAND-IN game logic and game-info object, for the object manager and its neighbours until
// the game logic exists: theObjectManager, the game-info object, currentPlayer with each
// player's view position, the player count with the start and stop of the weapon system,
// the multiplayer rules and the score and input-map resets; also the debug-text lines and
// the HUD reset of the state machine. Replaced by the game logic and the HUD.
// The project data itself is real (global/ProjectData.h, included below for the callers
// that reach it through this header).
// ===========================================================================================
#include "GameObjects/InertGameObject.h"
#include "global/GameInfo.h"
#include "global/MultiplayerInfoStandIn.h"
#include "global/ProjectData.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameObjectManager;
class CTreeInterface;
class CWorldMgr;
class CNetworkObject;
namespace net {
class NetworkSession;
}

// What the object manager asks of the node manager; tests fake it.
class CNodeManagerLink {
 public:
  virtual ~CNodeManagerLink() = default;
  virtual bool registerObject(CNetworkObject* object, std::int32_t objectId, std::int32_t spawnerId) = 0;
  virtual void removeObject(CNetworkObject* object) = 0;
};

class CVBManager;  // the effects' vertex-buffer manager (Effects/CVBManager.h)
class CAudioManager;  // Audio/AudioManager.h

// Added for the effect manager: a player's view orientation, whose first field is the
// view's world position (set by tests until the player machine sets it).
struct CViewOrientation {
  Vector3 position{0.0f, 0.0f, 0.0f};
};
class CCameraRig;  // Fenwold/CameraRig.h
struct CPlayerRecord {
  CViewOrientation viewOrientation;
  // Added for the AI's senses: the handle of the player's machine (0: none).
  std::uint32_t vadadHandle = 0;
  // Added for the mech data: the player's camera rig, which each load hands the walking
  // offset; set by the game logic (tests set it), null while the player has none.
  CCameraRig* cameraRig = nullptr;
  // STAND-IN overview camera until the player's game camera exists: where the view of this
  // player is placed from, looking at overviewTarget.
  Vector3 overviewCamera{0.0f, 0.0f, 0.0f};
  Vector3 overviewTarget{1.0f, 0.0f, 0.0f};
  // The camera rig's mode state with id 2; the level load sets its three values.
  float rigModeState2[3] = {0.0f, 0.0f, 0.0f};
};

class CGameLogic {
 public:
  static constexpr std::uint16_t MAX_PLAYERS = 4;

  // The game logic starts the weapon system once it is made (the project data calls this
  // when it is in place, since the pools read the player count through it) and stops it at
  // its end. In the stand-in the object manager comes after the game logic, so the shared
  // physics object is missing until a test starts the system again with one.
  CGameLogic() = default;
  void startWeapons();
  ~CGameLogic();
  CGameLogic(const CGameLogic&) = delete;
  CGameLogic& operator=(const CGameLogic&) = delete;

  // Refreshes the current player's view orientation; the stand-in counts the calls.
  void getCurrentPlayerOrientation() { ++orientationRefreshes; }

  CGameObjectManager* theObjectManager = nullptr;
  GameInfo* gameInfo = nullptr;  // set by the object manager's createEmptyObject
  std::uint16_t currentPlayer = 0xFFFF;
  CPlayerRecord players[MAX_PLAYERS];
  std::uint32_t orientationRefreshes = 0;
  // Players of this game; read once when the weapon pools are made.
  std::uint32_t numPlayers = 1;

  // Added for the world manager: the multiplayer rules, and the players' scores and input
  // maps, which a level restart clears (the stand-in counts the calls).
  CMultiplayerInfo multiplayerInfo;
  void resetPlayerScores() { ++scoreResets; }
  void resetInputMaps() { ++inputMapResets; }
  std::uint32_t scoreResets = 0;
  std::uint32_t inputMapResets = 0;

  // Added for the level load and the in-game frame: the players of the game from the link's
  // settings (count, multiplayer game type, controller tables), the weapon system's start,
  // one logic step, and the view of the current player, which the stand-in takes from a
  // marked overview camera per player (CPlayerRecord::overviewCamera).
  void setupPlayers(std::int32_t players, std::int32_t gameType, const std::int32_t controllers[MAX_PLAYERS]);
  void initialiseWeapons() { ++weaponInitialisations; }
  void update() { ++updates; }
  void applyCurrentPlayerCamera();
  void drawDebugInfo() {}
  std::int32_t multiplayerGameType = 0;  // 0 a single-player game
  std::uint32_t weaponInitialisations = 0;
  std::uint32_t updates = 0;
  std::uint32_t cameraApplications = 0;
};

// Test fixtures: clears what this stand-in keeps beside the project data (debug text lines,
// HUD reset count, the render switch). resetProjData calls it.
void resetProjDataStandIns();

// Added for the state machine's debug output: one line of debug text at pixel (x, y). The
// stand-in draws nothing; it keeps the lines since the last resetProjData for tests.
struct TDebugTextLine {
  std::string text;
  std::int32_t x;
  std::int32_t y;
};
void drawDebugText(const char* text, std::int32_t x, std::int32_t y);
const std::vector<TDebugTextLine>& drawnDebugText();

// Added for the world manager: resets every HUD at a level's start (the stand-in counts the calls).
void HudResetAll();
std::uint32_t hudResets();

// Added for the flip animations: the game flow's switch that stops all drawing of animated
// units (set while the frame must not draw them); tests set it.
extern bool g_suppressRender;

