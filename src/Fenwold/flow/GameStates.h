#pragma once
// The game-state machine: GameFrame (declared in GameFlow.h) runs one pass of it per main
// loop pass. The state number walks the disclaimer, the logo and intro movies, the doors
// screens, the main menu, a level's preparation, loading and play, the in-game menu and the
// end-of-game movies; each pass does one step of the current state or moves to another.
#include <cstdint>

enum GameState : std::int32_t {
  GAMESTATE_DISCLAIMER_LOAD = 0,
  GAMESTATE_DISCLAIMER = 1,
  GAMESTATE_FRONTEND_START = 2,
  GAMESTATE_LOGO_MOVIE = 3,
  GAMESTATE_INTRO1_MOVIE = 4,
  GAMESTATE_INTRO2_MOVIE = 6,
  GAMESTATE_FRONTEND_RETURN = 7,
  GAMESTATE_DOORS_OPEN = 8,
  GAMESTATE_MAIN_MENU_LOAD = 9,
  GAMESTATE_MAIN_MENU = 10,
  GAMESTATE_LEVEL_PREPARE = 11,
  GAMESTATE_LOADING_SCREEN = 12,
  GAMESTATE_LEVEL_LOAD = 13,
  GAMESTATE_IN_GAME = 14,
  GAMESTATE_LEVEL_READY = 15,
  GAMESTATE_IN_GAME_MENU = 16,
  GAMESTATE_END_MOVIE_START = 17,
  GAMESTATE_END_MOVIE = 18,
  GAMESTATE_MENU_MOVIE = 19,
  GAMESTATE_MENU_MOVIE_EXIT = 20,
};

// The state machine's module state; start-up sets the first state.
struct GameFlowState {
  std::int32_t state = GAMESTATE_DISCLAIMER_LOAD;
  std::uint32_t movieCut = 0;     // ms: the running movie's length minus its cut margin
  bool keyReleaseLatch = false;   // a key held when the movie started must be let go first
  bool doorsScreenActive = false;
  bool keySeen = false;
  std::int32_t missionEndPhase = 0;  // 1 results shown (in-game front end), 2 end movie over
  std::uint32_t missionStartTime = 0;
  std::uint32_t pauseStartTime = 0;
  bool relaunchRequest = false;
  // The link's flags the states set and the in-game frame reads.
  bool loading = false;
  bool inLevel = false;
  bool restarting = false;  // the level was loaded again for a restart: it starts at once
  bool doorOpening = false;
  bool doorClosing = false;
  bool widescreenMovies = false;
  // The last pass ran the level (not a menu, a movie or the loading screen).
  bool inGameLastPass = false;
};
GameFlowState& gameFlowState();
// Back to the first state with every flag clear (test fixtures).
void resetGameFlowState();
// The first state for this run: straight to the level with BypassFrontEnd or launch mode 3.
void chooseFirstGameState();

// The main menu as the machine drives it: set up on the way in, then one step a pass with
// the step's answer (0 leave, 1 stay, 2 start the chosen mission, 8 the campaign is over).
// The front-end link's main script in IngameFE by default; tests put a scripted menu here.
struct MainMenuOps {
  void (*load)();
  std::int32_t (*step)();
};
void setMainMenuOps(const MainMenuOps& ops);
void resetMainMenuOps();
