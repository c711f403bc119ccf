#pragma once
// ===========================================================================================
// CGlobal: the project data, root object of the running game, reached from everywhere
// through getProjData(). It holds the settings of data\init.ini and data\gamevars.ini, the
// game time and the real clock, the queue of sampled input frames, the resolved key
// bindings, the level names and the player weapon blocks, and it owns the ini manager, the
// audio manager and the effects' vertex-buffer manager.
//
// While a level is loaded it also owns the per-level objects: the network session, the game
// logic (with the object manager) and the world manager. startNetwork makes them at the
// start of a level load and shutdownPreD3D destroys them at the end of the unload; outside
// that window getGameLogic and getWorldMgr give null.
//
// Start-up makes the project data with createProjData. Tests and tools that run no
// start-up get one on first use of getProjData(); such a project data stands for a loaded
// level and makes the game logic and world manager the first time they are asked for.
// ===========================================================================================
#include "global/InputFrameQueue.h"
#include "global/Stopwatch.h"
#include "utility/vectormath.h"

#include <cstdint>

class CBlock;
class CFEGameLink;
class CGameLogic;
class CGameObjectManager;
class CIniManager;
class CNetworkObjectFactory;
class CNodeManagerLink;
class CTreeInterface;
class CVBManager;
class CWorldMgr;
class CAudioManager;
namespace net {
class NetworkSession;
}

constexpr std::int32_t NO_CONTROLLER = 0x7FFF;  // "no player" in the controller tables
constexpr std::uint32_t KEY_ASSIGNMENTS = 34;
constexpr std::uint32_t MAX_QUEUED_INPUT_FRAMES = 5;

class CGlobal {
 public:
  CGlobal();
  virtual ~CGlobal();
  CGlobal(const CGlobal&) = delete;
  CGlobal& operator=(const CGlobal&) = delete;

  // --- the per-level objects and their owners ---
  // The object manager as the network sees it; null without one. The game logic must exist.
  virtual CNetworkObjectFactory* getGameObjectRegistry();
  // The session's node manager; asserts "pNetwork" without a session.
  virtual CNodeManagerLink* getNetworkNode();
  virtual net::NetworkSession* getNetwork() { return pNetwork; }
  virtual bool hasNetwork() const { return m_networkOn; }
  virtual CGameObjectManager* getObjectManager();
  virtual CGameLogic* getGameLogic();
  virtual CIniManager* getIniManager() { return m_pIniManager; }
  virtual CWorldMgr* getWorldMgr();
  // Level load, before anything of the level is read: game time 0, a fresh "debug.txt",
  // the network session when StartUp is set (a failed connection or node manager stops
  // the program), then the game logic and the world manager.
  virtual void startNetwork();
  // Level unload: goodbye to the session, then the game logic (with its object manager),
  // the world manager and the session are destroyed.
  virtual void shutdownPreD3D();
  // Late in the program's shut-down: the ini manager goes.
  virtual void shutdownPostD3D();

  void createIniManager();
  // After the level is built, on a client: waits for the server and takes its clock; a
  // failure stops the program.
  void syncNetworkTime();
  void synchroniseNetwork() { syncNetworkTime(); }
  bool isServer() const { return m_server; }
  net::NetworkSession* getNetworkSession() { return pNetwork; }

  // --- audio and vertex buffers ---
  // Makes and initialises the audio manager with the listener's distance and Doppler
  // factors; false (reported) when it cannot start, leaving none.
  bool createAudioManager();
  void destroyAudioManager();
  CAudioManager* getAudioManager() { return pAudioMgr; }
  // An audio manager the caller keeps (tests and tools); null plays nothing.
  void setAudioManager(CAudioManager* audio);
  bool createVBManager();
  void destroyVBManager();
  CVBManager* getVBManager() { return pVBManager; }

  // --- level settings of the link's settings block ---
  // Reads the "level" block (paths, mission, demo index) and finds the "PlaneWeapons" and
  // "MechWeapons" blocks; missing values are reported and keep what was there.
  bool readLevelSettings(CBlock* pBlock);
  // resolved binding i = keyCodeToBindingMask of the link's key-assignment code i.
  void resolveKeyBindings();

  // --- clocks ---
  std::uint32_t getTime() const { return gameTime; }
  std::uint32_t getGameTime() const { return gameTime; }
  void resetGameTime() { gameTime = 0; }
  void setTime(std::uint32_t ms) { gameTime = ms; }
  // Milliseconds per logic step: variableUpdateTime with variableUpdate on, else maxFrameTime.
  std::uint32_t getFrameTime() const;
  // gameTime += getFrameTime(); returns the step.
  std::uint32_t advanceGameTime();
  // Sets the step length whichever way the update runs (tests and tools).
  void setFrameTime(std::uint32_t ms);

  // --- input frames ---
  void queueFrame(TInputFrame record) { m_inputFrames.push(record); }
  bool popFrame(TInputFrame* out) { return m_inputFrames.pop(out); }
  void trimFrameQueue() { m_inputFrames.trim(MAX_QUEUED_INPUT_FRAMES); }
  std::uint32_t getFrameQueueCount() const { return m_inputFrames.count(); }
  void clearFrameQueue();
  std::uint32_t frameQueueClears = 0;  // calls of clearFrameQueue, for tests

  // --- the landscape ---
  // The world manager's land tree once it has one, else the one a test or tool set.
  CTreeInterface* getTree();
  void setTree(CTreeInterface* tree) { m_pTree = tree; }

  // --- test and tool hooks of the network switch ---
  void setNetwork(bool on, bool server, CNodeManagerLink* node) {
    m_networkOn = on;
    m_server = server;
    m_pNode = node;
  }
  void setNetworkSettings(bool startUp, const char* sessionName);
  bool networkStartUp() const { return StartUp != 0; }
  const char* sessionName() const { return SessionName; }

  // --- level objects of tests and tools (no start-up, no level load) ---
  // A fresh world manager (any earlier one is unloaded and deleted first).
  CWorldMgr* createWorldMgr();
  CWorldMgr* peekWorldMgr() { return m_pWorldMgr; }
  // Has the game logic make the level's object manager (it owns it); deleteWorldMgr or the
  // game logic's end deletes it.
  CGameObjectManager* createLevelObjectManager();
  // The level's end in the game's order: the game logic's object manager, the animation
  // manager, the animal manager and AI map, the world manager.
  void deleteWorldMgr();
  // True for a project data made on first use rather than by start-up.
  bool isMadeOnFirstUse() const { return m_madeOnFirstUse; }
  void setMadeOnFirstUse(bool on) { m_madeOnFirstUse = on; }

  // --- names of the current level ---
  const char* getCurrentLevelPath() const { return currentlevelpath; }
  void setCurrentLevelPath(const char* path);
  // The collision objects' mission: picks the level's "%scollision_init_%s.txt".
  const char* getCurrentMission() const { return currentmission; }
  void setCurrentMission(const char* mission);

  bool getShowCullSpheres() const { return ShowCullSpheres != 0; }
  void setShowCullSpheres(bool on) { ShowCullSpheres = on ? 1 : 0; }

  // Where debug drawing looks from (the active camera in the full game).
  void getDebugViewer(Vector3* position, Vector3* direction) const {
    *position = m_debugViewerPosition;
    *direction = m_debugViewerDirection;
  }
  void setDebugViewer(const Vector3& position, const Vector3& direction) {
    m_debugViewerPosition = position;
    m_debugViewerDirection = direction;
  }

  // ---- members, settings first (data\gamevars.ini unless said otherwise) ----
  std::int32_t controllerPlayer[4];  // per controller slot: the player it drives, or NO_CONTROLLER
  std::int32_t playerController[4];  // per player: its controller slot, or NO_CONTROLLER
  char SessionName[128] = "DefaultSession";
  std::int32_t FullScreen = 0;
  std::int32_t ScreenX = 640;
  std::int32_t ScreenY = 480;
  std::int32_t ScreenDepth = 16;
  std::int32_t ForceValidate = 0;
  std::int32_t PlayMusic = 0;
  char FrontEndMusic[256] = "data\\music\\frontend.wav";
  char FrontEndMusic2[256] = "";
  std::int32_t PadVendor = 0;
  std::int32_t rimwarden = 0;
  std::int32_t UseOriginalControlMethod = 0;
  std::int32_t DoubleClickDuration = 500;
  std::int32_t BypassFrontEnd = 0;
  // Set while a player machine exists (its construction sets it, the death camera clears it).
  std::uint8_t d_unitsMayMove = 0;
  std::int32_t EnableDebugOutput = 0;
  std::int32_t DisableInGameFrontEnd = 0;
  std::int32_t DisplayLoadStatusBar = 0;
  std::int32_t XBoxStaticLoadScreen = 0;
  char Language[16] = "";  // data\init.ini
  bool LevelLoaded = false;
  float nearZ = 27.0f;
  float farZ = 64000.0f;
  float nearplaneW = 32.0f;
  float nearplaneH = 24.0f;
  char MonitorType[16] = "4:3";
  char AspectRatio[16] = "4:3";
  std::int32_t displayType = 0;  // 0 a 4:3 display, 1 a 16:9 display (from MonitorType)
  std::int32_t aspectCode = 0;   // 0 to 6 (from AspectRatio; 6 follows the display type)
  CFEGameLink* FELink = nullptr;  // the front-end link, made and destroyed by start-up and shut-down
  CStopwatch realClock;
  std::int32_t recordDemo = 0;
  std::int32_t playDemo = 0;
  std::int32_t dumpDemoAnim = 0;
  char demoFileName[285] = "";  // at most 284 characters
  Matrix3x3 m3Ident;  // a ready identity rotation for owners without one of their own
  std::int32_t maxFrameTime = 30;
  std::int32_t variableUpdate = 1;
  std::int32_t variableUpdateTime = 33;
  std::int32_t NativeXBoxControl = 0;
  std::int32_t allowMechdataReload = 0;
  std::uint32_t gameTime = 0;  // milliseconds, advanced one step per logic step
  // Debug-key switches of the effect objects, both off at start: one stops the effects'
  // update, one stops their drawing.
  bool freezeEffects = false;
  bool hideEffects = false;
  std::int32_t ShowCollisionSpheres = 0;
  std::int32_t ShowCullSpheres = 0;
  char ComsDataPath[256] = "";
  CBlock* PlayerWeaponsParamBlock = nullptr;       // "MechWeapons" of the settings block; not owned
  CBlock* PlayerPlaneWeaponsParamBlock = nullptr;  // "PlaneWeapons"; not owned
  // The player's plane or mech weapon list block of the settings block the front-end link holds
  // now (null when it has none); the two pointers above only without a link block (tools and
  // tests). The link replaces its block whenever settings are saved or loaded, so the block
  // is looked up again at each use instead of being kept.
  // While a replay plays with the weapon lists its recording kept, they come first.
  CBlock* playerWeaponsBlock(bool plane) const;
  // The weapon lists of the demo being replayed (sub-blocks PlaneWeapons and MechWeapons);
  // null when none. Owned by the demo code.
  const CBlock* RecordedWeapons = nullptr;
  std::int32_t exitdemoonkeypress = 1;
  std::int32_t AltEnter = 0;
  std::uint32_t resolvedBindings[KEY_ASSIGNMENTS] = {};
  std::int32_t currentDemoIdx = 0;
  net::NetworkSession* pNetwork = nullptr;
  std::int32_t StartUp = 0;
  char currentlevelpath[256] = "";
  char currentworldpath[256] = "";
  char currentmissionext[16] = "";
  CAudioManager* pAudioMgr = nullptr;
  CVBManager* pVBManager = nullptr;

  // Debug-key switches of the hierarchies' debug display; both on at start.
  bool drawRootShapes = true;
  bool drawChildShapes = true;
  // Values the level load and world manager read until the front-end link holds them:
  // pack mode (0 none, 1 read, 2 build), landscape detail, the mission's file-name
  // extension, the far-rim sky switch, the game's far distance, the coms samples folder,
  // the campaign position and the saved-state switches.
  std::int32_t packMode = 0;
  std::int32_t terrainDetail = 0;
  char missionExtension[64] = "";
  std::int32_t farRimSky = 1;
  float farDistance = 20000.0f;
  char comsSampleFolder[64] = "english";
  static constexpr std::uint32_t MAX_MISSIONS = 32;
  std::uint32_t currentCampaign = 0;
  std::uint32_t currentMission = 0;
  bool missionSavesState[MAX_MISSIONS] = {};
  bool ignoreSavedStates = false;
  char currentmission[256] = "";

 private:
  void destroyGameLogic();
  void destroyWorldMgr();

  CInputFrameQueue m_inputFrames;
  CGameLogic* m_pGameLogic = nullptr;
  CIniManager* m_pIniManager = nullptr;
  CWorldMgr* m_pWorldMgr = nullptr;
  CTreeInterface* m_pTree = nullptr;
  bool m_networkOn = false;
  bool m_server = false;
  CNodeManagerLink* m_pNode = nullptr;
  CNodeManagerLink* m_pNetworkLink = nullptr;
  bool m_ownsAudioMgr = false;
  bool m_madeOnFirstUse = false;
  Vector3 m_debugViewerPosition{0.0f, 0.0f, 0.0f};
  Vector3 m_debugViewerDirection{1.0f, 0.0f, 0.0f};
};

// The game flow's switch that stops all drawing of animated units (set while the frame must
// not draw them); tests set it, resetProjData clears it.
extern bool g_suppressRender;

// The project data. Made on first use when start-up has not made it (tests and tools).
CGlobal* getProjData();
// Start-up: makes the project data and its ini manager.
void createProjData();
// Shut-down: shutdownPostD3D, then the project data is destroyed.
void destroyProjData();
// The control configuration's call after each change of the key assignments.
void ResolveKeyBindings();
// Test fixtures: destroys the project data (and whatever it owns); the next getProjData
// makes a fresh one.
void resetProjData();
