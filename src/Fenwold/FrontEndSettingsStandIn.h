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
};

FELinkSettings& feLinkSettings();
// Back to the defaults above (test fixtures).
void resetFELinkSettings();

// Reads "data\autopack.txt" once while AutoPack is on: the pass count (1 to 3) on the first
// data line, then one mission index (below MAXMISSIONSPACK) a line, each set to 4 - passes.
// Comment lines start with ";" or "//". Read from the disk, never from or into a pack.
void readAutoPackList();
