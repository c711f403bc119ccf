#pragma once
// ===========================================================================================
// CGameLogic: owns play within a level: the object manager it makes and steps, the networked
// game-info object, the multiplayer rules, up to four player records and a small chain of
// view states (start, play, free camera). The project data makes it at the start of a level
// load and destroys it at the unload, so each level gets one object manager, made here and
// gone with the game logic; everything of the game reaches both through getGameLogic().
//
// Once per logic step the in-game frame calls update: the oldest queued input frame feeds
// the players' input maps, the object manager steps, and the view states drive the players'
// camera rigs. Nothing steps until the game-info object reports the server running.
//
// Every 50 steps, and when the level unloads, it logs a digest of the world (WorldDigest.h), so two
// runs of the same input can be compared step by step.
// ===========================================================================================
#include "Fenwold/flow/GamePlayer.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/StateChain.h"
#include "global/GameInfo.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"

#include <cstdint>

class CGameObjectManager;
class CGameLogic;
class AnimalVadad;

// View-state ids.
enum : std::uint16_t { VIEW_PLAY = 0, VIEW_START = 1, VIEW_FREE_CAM = 2 };

// Sets the game running (unless this machine is a network client), then hands over to play.
class CStartViewState : public CStateChain {
 public:
  CStartViewState() : CStateChain(VIEW_START) {}
  void enter() override;
  std::int32_t update(std::intptr_t input, std::intptr_t context) override;
  CStateChain* m_play = nullptr;
};

// The machines steer their players' rigs; the debug key 0x200 goes to the free camera.
class CPlayViewState : public CStateChain {
 public:
  CPlayViewState() : CStateChain(VIEW_PLAY) {}
  void enter() override;
  std::int32_t update(std::intptr_t input, std::intptr_t context) override;
  CStateChain* m_freeCam = nullptr;
};

// Player 0's rig flies freely; the debug key 0x200 goes back to play.
class CFreeCamViewState : public CStateChain {
 public:
  CFreeCamViewState() : CStateChain(VIEW_FREE_CAM) {}
  std::int32_t update(std::intptr_t input, std::intptr_t context) override;
  CStateChain* m_play = nullptr;
};

class CGameLogic {
 public:
  static constexpr std::uint16_t MAX_PLAYERS = 4;
  static constexpr std::uint16_t NO_PLAYER = 0xFFFF;
  static constexpr std::uint32_t DIGEST_PERIOD = 50;  // logic steps between digest lines

  // mainWindow is the game's window; nothing here draws into it directly. The object manager
  // is made here unless the caller asks for none (a project data made on first use by tests
  // and tools, whose objects come from managers of their own until they ask for the level's
  // with createObjectManager).
  static constexpr bool WITHOUT_OBJECT_MANAGER = false;
  explicit CGameLogic(void* mainWindow = nullptr, bool makeObjectManager = true);
  // Deletes the game-info object (a client's belongs to the object manager), releases every
  // object and deletes the object manager it made, and stops the weapon system.
  ~CGameLogic();
  CGameLogic(const CGameLogic&) = delete;
  CGameLogic& operator=(const CGameLogic&) = delete;

  // Starts the weapon system; the project data calls it once the game logic is reachable,
  // since the weapon pools are sized by the player count read through it.
  void startWeapons();

  // The level's object manager, made by this game logic and owned by it (an earlier one it
  // made is returned as it is); false when it cannot be made.
  bool createObjectManager();
  // Releases every object of the object manager this game logic made and deletes it; an
  // object manager set from outside is left to its owner.
  void destroyObjectManager();
  // Whether theObjectManager is the one this game logic made.
  bool ownsObjectManager() const { return m_ownedObjectManager && theObjectManager == m_ownedObjectManager; }

  // --- level load ---
  // The controller tables, the rules and the players from the front-end link's game
  // settings. A controller slot outside 0-3 is reported and leaves that player without one.
  bool setupPlayers();
  void initialiseWeapons();
  void resetPlayerScores();
  void spawnPlayerMachine(std::uint32_t player);
  // A spawn point of the rules: integer x and y and the heading.
  void getSpawnPosition(std::uint32_t player, std::int32_t* x, std::int32_t* y, float* heading);
  // The world manager's restart: every player's input map back to no input.
  void resetInputMaps();

  // --- per step ---
  // One logic step while the game-info object reports the server running; the argument is
  // not used.
  void update(std::uint32_t unused = 0);
  void runStep();

  // --- views ---
  // The scene camera from the current player's view (player 0 when none is current).
  void applyCurrentPlayerCamera();
  void applyPlayerCamera(std::uint32_t player);
  // Refreshes the current player's view orientation (the object manager's update asks).
  void getCurrentPlayerOrientation();
  void applyPlayerControlConfig();
  bool isSinglePlayerDeathOver();
  void drawDebugInfo();

  // The digest of the world now, and its log line "world digest <hex> at step <n>".
  std::uint64_t logWorldDigest();

  CStateChainRunner viewRunner;
  CGameObjectManager* theObjectManager = nullptr;
  GameInfo* gameInfo = nullptr;
  CInputMap logicInputMap;
  std::uint32_t logicTime = 0;
  std::uint32_t numPlayers = 1;
  std::uint16_t currentPlayer = NO_PLAYER;
  CGamePlayer players[MAX_PLAYERS];
  CMultiplayerInfo multiplayerInfo;

  std::uint32_t stepsRun = 0;  // logic steps run in this level
  // Whether the player's machine decides the view; false uses the marked overview fallback.
  bool playerHasMachine(std::uint32_t player) const;
  // The player's machine when its handle still reaches one; null otherwise.
  AnimalVadad* playerMachine(std::uint32_t player) const;

 private:
  void applyCamera(std::uint32_t player, bool followSwitch);
  void applyInputFrame();

  CStartViewState m_start;
  CPlayViewState m_play;
  CFreeCamViewState m_freeCam;
  CGameObjectManager* m_ownedObjectManager = nullptr;
  bool m_ownsGameInfo = false;
  bool m_weaponsStarted = false;
};
