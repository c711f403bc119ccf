#pragma once
// ===========================================================================================
// STAND-IN for the front end's link to the game (FELink), built with the front end. It holds
// only the settings the scene reads: the second-pass setting (third value of
// "%sextras\setup.txt" in the real link, forced off without the device capability) and the
// fast-machine setting, and the mode value the weapon pools test for 2. Tests and the
// stand-in game flow set them.
// ===========================================================================================

#include <cstdint>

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
  // Added for the demo files: the game-setup screen's choices, the first ten of which a
  // recording keeps.
  std::uint32_t gameOptions[10] = {};
  // Added for the AI units: the campaign value naming the mission being played.
  std::int32_t NextMission = 0;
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
