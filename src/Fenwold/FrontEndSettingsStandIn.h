#pragma once
// ===========================================================================================
// STAND-IN for the front end's link to the game (CFEGameLink, the project data's FELink),
// deleted when the front end is built. It holds what start-up, the settings files and the
// level load ask of the link: the key-assignment codes, the settings of data\init.ini and
// data\gamevars.ini that the link keeps, the launch mode, the video values of the settings
// block (data\persist2.txt, first made from data\gameconfig.txt) with the hardware class,
// the languages of data\languages.txt, the Init and main front-end packs, the music files
// and the relaunch. Until the front end exists, the few values the scene reads (second
// pass, fast machine, pool mode) stay in FELinkSettings, which tests set.
// ===========================================================================================

#include "global/ProjectData.h"

#include <cstdint>

class CAudioManager;
class CBlock;

struct FELinkSettings {
  bool secondPass = false;   // draw every land material's choice 1 as a second pass
  bool fastMachine = true;   // 0 makes the movie player open movies at half size
  std::int32_t mode = 0;     // 2 sizes the weapon pool by player count alone

  // Added for the level packs: init.ini [PackFile] values, the campaign position that names
  // a mission's pack, and the auto-pack run read from "data\autopack.txt".
  static constexpr std::uint32_t MAXMISSIONSPACK = 40;
  std::int32_t levelPackMode = 0;     // [PackFile] Level: 0 none, 1 read, 2 build
  std::int32_t frontEndPackMode = 0;  // [PackFile] FrontEnd
  std::int32_t autoPack = 0;          // [PackFile] AutoPack
  std::int32_t useCompositeLevelPack = 0;
  std::uint32_t campaign = 0;
  std::uint32_t mission = 0;
  std::int32_t autoPackPasses = 0;
  std::uint8_t autoPackSteps[MAXMISSIONSPACK] = {};
  std::int32_t currentAutoPackStep = 0;
  std::int32_t levelsStarted = 0;
  bool autoPackListRead = false;

  // Added for the level load and the state machine: the settings blocks' video, audio and
  // game values, the level's extras, the music the link is playing, and the campaign
  // position's saved-state flag.
  std::int32_t terrainDetail = 1;    // 1 picks the "_hi" search paths and landscape
  std::int32_t drawDistance = 2;     // 0 near, 1 far, 2 the level's own
  std::int32_t displayType = 0;      // 0 4:3 movies ("ps"), else 16:9 ("ws")
  std::int32_t twoPlayerSplit = 0;   // "2PlayerSplit": 0 one above the other
  std::int32_t lensFlareSetting = 1, sunGlareSetting = 1, cloudShadowsSetting = 1;
  std::int32_t soundtrackIndex = 0;
  char inGameMusic[256] = "";
  std::int32_t musicVolume = 10;     // 0 to 10
  std::int32_t effectsVolume = 10;   // 0 to 10
  std::int32_t musicKind = 0;        // 1 while the in-game music plays
  std::int32_t musicHandle = -1;
  bool saveStateAtPosition = false;  // the current campaign position keeps a saved level state
  std::int32_t gameDemo = 0;         // [FrontEnd] GameDemo
  std::int32_t allowConfig = 0;      // "AllowConfig": typed debug keys are acted on
  // The level's extras ("%sextras\setup.txt"): three switches, gated by the user's settings
  // above, and three sun-glare values.
  bool levelLensFlare = false, levelSunGlare = false, levelCloudShadows = false;
  float glareValues[3] = {0.0f, 0.0f, 0.0f};
  // Players of the next game ("gameinfo" numplayers, gametype) and their controller slots.
  std::int32_t numPlayers = 1;
  std::int32_t gameType = 0;         // 0 single player
  std::int32_t playerController[4] = {0, 1, 2, 3};
  std::int32_t defaultController = 0;
  // Added for the game logic: each player's team (0 or 1), the multiplayer limits (kills,
  // minutes, pickup respawn seconds), the control scheme (5: keyboard and mouse) and the
  // mouse speed (0 to 10).
  std::int32_t playerTeam[4] = {0, 0, 0, 0};
  std::int32_t killLimit = 0;
  std::int32_t timeLimitMinutes = 0;
  std::int32_t pickupRespawnSeconds = 5;
  std::int32_t controlScheme = 0;
  std::int32_t mouseSpeed = 5;
  // Added for the demo files: the game-setup screen's choices, the first ten of which a
  // recording keeps.
  std::uint32_t gameOptions[10] = {};
};

FELinkSettings& feLinkSettings();
// Back to the defaults above (test fixtures).
void resetFELinkSettings();

// Reads "data\autopack.txt" once while AutoPack is on: the pass count (1 to 3) on the first
// data line, then one mission index (below MAXMISSIONSPACK) a line, each set to 4 - passes.
// Comment lines start with ";" or "//". Read from the disk, never from or into a pack.
void readAutoPackList();

// Reads the current level's "%sextras\setup.txt" (the project data's level path): six decimal
// values, one a line, comment lines skipped; then gates the three switches by the user's
// settings. Fewer or more values are reported; those read are kept.
void readLevelExtras();
constexpr std::uint32_t MAX_LANGUAGES = 10;
constexpr std::uint32_t LANGUAGE_NAME_SIZE = 16;
constexpr std::uint32_t HARDWARE_CLASSES = 5;
constexpr std::uint32_t ANTIALIAS_LEVELS = 5;
constexpr std::int32_t LAUNCH_LEVEL_START = 3;  // relaunched to load the chosen level
constexpr const char* PERSIST_FILE = "data\\persist2.txt";

struct TVideoDefaults {
  std::uint32_t width, height;
  std::int32_t antialiasing;
};

class CFEGameLink {
 public:
  CFEGameLink() = default;
  ~CFEGameLink();
  CFEGameLink(const CFEGameLink&) = delete;
  CFEGameLink& operator=(const CFEGameLink&) = delete;

  // The key-assignment codes come first: keyboard codes, 256 + mouse button, 287 + pad button.
  std::uint32_t keyAssignments[KEY_ASSIGNMENTS] = {};

  // data\init.ini [PackFile]: pack modes (0 none, 1 read, 2 build) and the pack-building switches.
  std::int32_t Init = 0;
  std::int32_t FrontEnd = 0;
  std::int32_t Level = 0;
  std::int32_t Coms = 0;
  std::int32_t AutoPack = 0;
  std::int32_t UseCompositeLevelPack = 0;

  // data\gamevars.ini settings the link keeps.
  std::int32_t XBoxShowAllMissions = 1;
  std::int32_t CreateFinishedGameSave = 0;
  std::int32_t Reboot = 0;
  std::int32_t RSMQuality = 2;
  std::int32_t GameDemo = 0;
  std::int32_t MenuSkip = 0;
  std::int32_t LogoSkip = 1;
  std::int32_t AllowConfig = 0;
  std::int32_t ShowSafeArea = 0;

  // Brightness curve parameters (start-up sets 1.0 and 255).
  float brightnessGamma = 0.0f;
  float brightnessRange = 0.0f;

  // The persistent record that joins two runs.
  std::int32_t launchMode = 0;
  void ClearPersistentRecord() { launchMode = 0; }

  // ---- packs: by the Init and FrontEnd modes; the file layer's pack mode follows ----
  void OpenInitPack();
  void CloseInitPack();
  void OpenMainFEPack();
  void CloseMainFEPack();
  // Automatic pack building: the stand-in only notes that the list was asked for.
  void ReadAutoPackList() { ++autoPackListReads; }
  std::uint32_t autoPackListReads = 0;

  // ---- the settings block ----
  // data\persist2.txt (made from data\gameconfig.txt on the first run) into FELinkBlock,
  // then ReadSettings.
  void LoadSettingsFiles(std::int32_t ignored);
  // The video block's values and the controller of the single player.
  void ReadSettings(CBlock* block, std::int32_t quiet);
  // FELinkBlock to data\persist2.txt through a temporary file, so that a failed write
  // leaves the old file whole. False when nothing was written.
  bool SavePersist();
  void StoreResolutionIdx(std::int32_t value);
  void StoreVideoQuality(std::int32_t value);
  void StoreAntialiasingIdx(std::int32_t value);
  CBlock* FELinkBlock = nullptr;  // owned
  bool FirstRun = false;
  std::int32_t ResolutionIdx = -1;  // -1: not chosen yet
  std::int32_t VideoQuality = -1;
  std::int32_t AntialiasingIdx = 0;
  std::int32_t BitDepthIdx = 1;
  std::int32_t pendingController = -1;

  // ---- the display: hardware class 0 to 4 and the antialiasing levels it runs ----
  void ClassifyHardware();
  std::int32_t hardwareClass = 0;
  bool antialiasSupported[ANTIALIAS_LEVELS] = {true, false, false, false, false};
  static const TVideoDefaults videoDefaults[HARDWARE_CLASSES];

  // ---- languages ----
  // data\languages.txt (data\demolanguages.txt with GameDemo): one name a line, at most 10;
  // the given one (lower-cased) becomes the current language when listed.
  void ReadLanguages(const char* language);
  std::uint32_t languageCount = 0;
  char languages[MAX_LANGUAGES][LANGUAGE_NAME_SIZE] = {};
  char currentLanguage[LANGUAGE_NAME_SIZE] = "";

  // ---- audio: the stand-in keeps what it is given ----
  void InitAudio(CAudioManager* gameAudio, std::int32_t playMusic, const char* music1, const char* music2);
  CAudioManager* GameAudioManager = nullptr;
  std::int32_t playMusic = 0;
  char musicFiles[2][256] = {};

  // ---- relaunch: with the state machine's request, starts the program again ----
  static bool relaunchRequested;
  static void Relaunch();

 private:
  bool m_initPackOpen = false;
  bool m_mainFEPackOpen = false;
};
