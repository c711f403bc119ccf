#pragma once
// The level pack: one pack file holding a mission's files, open from the level's
// preparation until the end of its load. Mode 1 reads every file through the pack
// ("data\Level_<campaign>_<mission>.pck", or the composite "data\level.pck"); mode 2 builds
// that pack from every file the load reads. An auto-pack run advances its missions' steps
// here, one step per opening, and ends the program once every listed mission is built.
//
//   OpenLevelPack(); LoadLevel(); CloseLevelPack();
#include <cstdint>

// Does nothing while the pack is open.
void OpenLevelPack();
// Does nothing while it is closed.
void CloseLevelPack();

bool isLevelPackOpen();
// The name built by the last OpenLevelPack.
const char* levelPackName();
// Closed and forgotten, without touching the pack-file module (test fixtures).
void resetLevelPack();
