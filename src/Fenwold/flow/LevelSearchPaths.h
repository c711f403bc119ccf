#pragma once
// The level's override search paths: folders the device searches first for every texture the
// level's files name, read from the level's "SearchPaths" file at each level load. The plain
// and the "_hi" file serve the two terrain details; both go into a level pack being built, so
// the pack serves either detail.

// Empties the device's override search paths, then takes one from the first token of each
// data line of "<prefix>SearchPaths<suffix>[_hi].txt"; a missing file leaves them empty.
void readSearchPaths(const char* prefix, const char* suffix, bool hi);
