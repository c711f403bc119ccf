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
};

FELinkSettings& feLinkSettings();
// Back to the defaults above (test fixtures).
void resetFELinkSettings();
