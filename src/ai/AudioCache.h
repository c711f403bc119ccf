#pragma once
// The level's sound precache: samples loaded at level load through the audio manager so
// that playing them later does not touch the disk, held until the level unloads. The list
// comes from "samples\audioprecache.txt" (blocks "precache3d" and "precache2d" of category
// name = sample file) and from the weapon precache.
#include "Audio/AudioManager.h"

#include <cstdint>

class CAudioCache {
 public:
  // Category of a parameter name, without regard to case: "gui" 0, "music" 2, "voice" 3, else 1.
  static std::int32_t categoryOf(const char* name);
  // Precaches every entry of the block file; each sample name has its first "%s" replaced by
  // folder when one is given. Nothing happens when the file cannot be read.
  static void load(const char* fileName, const char* folder);
  static bool precache2d(const char* pWavName, std::int32_t category);
  static bool precache3d(const char* pWavName, std::int32_t category);
  // Releases every precached sample once and empties the list.
  static void releaseAll();

  static std::uint32_t getCount();
  // Forgets the list without releasing (test fixtures: the audio manager is gone by then).
  static void reset();
};
