#pragma once
// ===========================================================================================
// STAND-IN project data (CGlobal) and game logic, for the object manager and its neighbours
// until the game flow exists. It holds only what they read: the game time and step length
// (set by tests), the landscape tree, the network switch with the server flag and a node
// manager link, the game logic with theObjectManager, the game-info object and
// currentPlayer with each player's view position, the effects' vertex-buffer manager, the
// ShowCullSpheres setting, the collision objects' mission, debug switches and viewer, and
// the network start-up and shut-down calls with their settings (StartUp, SessionName), and
// the game logic's player count with the start and stop of the weapon system.
// Replaced as a whole by the game flow's project data.
// ===========================================================================================
#include "GameObjects/InertGameObject.h"
#include "global/GameInfo.h"
#include "Fenwold/InputFrame.h"
#include "global/MultiplayerInfoStandIn.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <deque>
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

class CGlobal {
 public:
  ~CGlobal();

  // The level's world manager. The level load makes it (createWorldMgr) and the unload
  // deletes it; between levels the first ask makes an empty one for tools and tests.
  CWorldMgr* getWorldMgr();
  CGameLogic* getGameLogic() { return &m_gameLogic; }
  // The level's landscape: the world manager's once it has one, else the one tests set.
  CTreeInterface* getTree();
  bool hasNetwork() const { return m_networkOn; }
  bool isServer() const { return m_server; }
  // Asserts "pNetwork" without a session.
  CNodeManagerLink* getNetworkNode();
  std::uint32_t getTime() const { return m_timeMs; }
  std::uint32_t getFrameTime() const { return m_frameTimeMs; }

  bool createVBManager();
  void destroyVBManager();
  CVBManager* getVBManager() { return pVBManager; }

  // Set by tests and tools that have no level loaded.
  void setTree(CTreeInterface* tree) { m_pTree = tree; }
  void setNetwork(bool on, bool server, CNodeManagerLink* node) {
    m_networkOn = on;
    m_server = server;
    m_pNode = node;
  }
  void setTime(std::uint32_t ms) { m_timeMs = ms; }
  // The game configuration's "level" block key "currentlevelpath": the current level's
  // folder, prefix of the landscape's ground-cloud textures. Longer paths are cut.
  const char* getCurrentLevelPath() const { return m_currentLevelPath; }
  void setCurrentLevelPath(const char* path);
  void setFrameTime(std::uint32_t ms) { m_frameTimeMs = ms; }

  CVBManager* pVBManager = nullptr;
  // The current world's folder, prefix of the cloud layer image (level settings).
  char currentworldpath[256] = {};

  // Added for the effect manager: ShowCullSpheres of the Effects section of
  // data\gamevars.ini (set by tests until the game flow reads the file).
  bool getShowCullSpheres() const { return m_showCullSpheres; }
  void setShowCullSpheres(bool on) { m_showCullSpheres = on; }

  // Added for the particle systems: the game sounds' audio manager, not owned (set by
  // tests until the game flow makes it); null plays nothing.
  CAudioManager* getAudioManager() { return m_pAudioManager; }
  void setAudioManager(CAudioManager* audio) { m_pAudioManager = audio; }

  // Added for the collision objects: the mission, whose name picks the level's collision
  // limits file "%scollision_init_%s.txt" with the level path. Longer names are cut.
  const char* getCurrentMission() const { return currentmission; }
  void setCurrentMission(const char* mission);
  char currentmission[256] = {};
  // [Debug] ShowCollisionSpheres of the project data's ini: non-zero turns the collision
  // debug display on, and shapes then prepare what it draws at creation.
  int ShowCollisionSpheres = 0;
  // [FrontEnd] DisableInGameFrontEnd: non-zero plays without the in-game front end and
  // lets the debug keys switch the free camera.
  std::int32_t DisableInGameFrontEnd = 0;
  // The identity orientation of owners without one of their own.
  Matrix3x3 m3Ident;
  // Debug-key switches of the hierarchies' debug display; both on at start.
  bool drawRootShapes = true;
  bool drawChildShapes = true;
  // Debug-key switches of the effect objects, both off at start: one stops the effects'
  // update, one stops their drawing.
  bool freezeEffects = false;
  bool hideEffects = false;
  // Where debug drawing looks from: the active camera's position and view direction in the
  // full game (else the camera rig's eye and view direction); set by tests until then.
  void getDebugViewer(Vector3* position, Vector3* direction) const {
    *position = m_debugViewerPosition;
    *direction = m_debugViewerDirection;
  }
  void setDebugViewer(const Vector3& position, const Vector3& direction) {
    m_debugViewerPosition = position;
    m_debugViewerDirection = direction;
  }

  // --- network (stand-in of the game flow's start-up, level load and shut-down) ---
  void setNetworkSettings(bool startUp, const char* sessionName);
  bool networkStartUp() const { return m_networkStartUp; }
  const char* sessionName() const { return m_sessionName; }
  // With StartUp set: creates the session, Init and createNodeManager; a failure writes
  // its line to the debug output and stops the program.
  void startNetwork();
  // Level load on a client: the hello and the clock synchronisation, stopping on failure.
  void synchroniseNetwork();
  // Program end: goodbye, a 1000 ms wait, shut-down and the session deleted.
  void shutdownPreD3D();
  net::NetworkSession* getNetworkSession() { return m_pNetwork; }

  // --- Added for the world manager: level load and unload, the settings the load,
  // restart and warnings read, and the clocks they reset. ---
  // A fresh world manager for a level load (any earlier one is unloaded and deleted first).
  CWorldMgr* createWorldMgr();
  CWorldMgr* peekWorldMgr() { return m_pWorldMgr; }
  // The level's object manager, made at the level load, deleted by deleteWorldMgr. Tests
  // that make their own object manager keep it.
  CGameObjectManager* createLevelObjectManager();
  // The level's end in the game's order: the game logic's part (the object manager, which
  // the caller made, and the animation manager), releaseAnimalMgrAndAIMap, the world manager.
  void deleteWorldMgr();
  // Start-up settings: 0 no pack file, 1 reading from one, 2 building one.
  std::int32_t packMode = 0;
  // 1: the high-detail landscape and clumps.
  std::int32_t terrainDetail = 0;
  // The mission's extension of the level file names ("level%s.scr", "instancescript%s1.txt").
  char missionExtension[64] = "";
  // The far-rim sky setting (0 hides a sky object named "cloudfarrim").
  std::int32_t farRimSky = 1;
  // The game's own far clip distance, given back after the sky's passes.
  float farDistance = 20000.0f;
  // The coms samples folder of the current language.
  char comsSampleFolder[64] = "english";
  static constexpr std::uint32_t MAX_MISSIONS = 32;
  std::uint32_t currentCampaign = 0;
  std::uint32_t currentMission = 0;
  // Per mission of the campaign: whether its level keeps a saved state (deletions tracked).
  bool missionSavesState[MAX_MISSIONS] = {};
  // The game flow's switch for ignoring saved level states.
  bool ignoreSavedStates = false;
  void resetGameTime() { m_timeMs = 0; }
  // Frees the queued input frames (the calls are counted for tests).
  void clearFrameQueue() {
    ++frameQueueClears;
    m_frameQueue.clear();
  }
  std::uint32_t frameQueueClears = 0;
  // The input frames the in-game frame sampled and the game logic has not yet taken.
  void queueFrame(const TInputFrame& frame) { m_frameQueue.push_back(frame); }
  std::uint32_t getFrameQueueCount() const { return static_cast<std::uint32_t>(m_frameQueue.size()); }
  bool takeFrame(TInputFrame* frame) {
    if (m_frameQueue.empty()) return false;
    *frame = m_frameQueue.front();
    m_frameQueue.pop_front();
    return true;
  }
  // The demo index of the current mission (part of the demo file name).
  std::int32_t currentdemoidx = 0;

  // --- Added for the level load, the state machine and the in-game frame. ---
  bool LevelLoaded = false;
  std::int32_t recordDemo = 0, playDemo = 0, dumpDemoAnim = 0, flushDemoFileAfterFrame = 0;
  char demoFileName[285] = "";  // at most 284 characters
  std::int32_t EnableDebugOutput = 0;
  std::int32_t PlayMusic = 1;
  std::int32_t BypassFrontEnd = 0;
  char ComsDataPath[256] = "data\\coms";
  char Language[16] = "english";
  std::int32_t displayType = 0;  // 0 a 4:3 display, 1 16:9
  std::int32_t aspectCode = 6;   // 0 to 5 a fixed aspect, 6 automatic
  std::int32_t variableUpdate = 1, variableUpdateTime = 33, maxFrameTime = 30, skipFrames = 1;
  // For controller slot c the player it drives, for player p its slot; 0x7FFF none.
  std::int32_t controllerPlayer[4] = {0, 0x7FFF, 0x7FFF, 0x7FFF};
  std::int32_t playerController[4] = {0, 0x7FFF, 0x7FFF, 0x7FFF};
  // The real clock: milliseconds since start, advanced by update while not paused.
  struct CStopwatch {
    void start();
    void pause() { paused = true; }
    void resume();
    void update();
    std::uint32_t elapsed = 0;
    std::uint32_t last = 0;
    bool paused = true;
  } realClock;
  // One logic step of game time (the object manager runs the level at this pace).
  void advanceGameTime(std::uint32_t ms) { m_timeMs += ms; }

 private:
  std::deque<TInputFrame> m_frameQueue;
  CWorldMgr* m_pWorldMgr = nullptr;
  CGameObjectManager* m_pLevelObjectManager = nullptr;
  CGameLogic m_gameLogic;
  CTreeInterface* m_pTree = nullptr;
  bool m_networkOn = false;
  bool m_server = false;
  CNodeManagerLink* m_pNode = nullptr;
  std::uint32_t m_timeMs = 0;
  std::uint32_t m_frameTimeMs = 33;
  bool m_networkStartUp = false;
  char m_sessionName[64] = "DefaultSession";
  char m_currentLevelPath[256] = "";
  net::NetworkSession* m_pNetwork = nullptr;
  CNodeManagerLink* m_pNetworkLink = nullptr;
  bool m_showCullSpheres = false;
  CAudioManager* m_pAudioManager = nullptr;
  Vector3 m_debugViewerPosition{0.0f, 0.0f, 0.0f};
  Vector3 m_debugViewerDirection{1.0f, 0.0f, 0.0f};
};

// The process-wide project data, made on first use.
CGlobal* getProjData();
// Deletes it (and its game-info object); the next getProjData makes a fresh one.
void resetProjData();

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

