#pragma once
// The level's ambient sounds: up to three looping background samples, each heard between a
// floor and a ceiling height, loudest at the middle (gain 1 - ((z - mid) / half)^2).
#include <cstdint>

class CIniManager;

class CAmbientSounds {
 public:
  static constexpr std::uint32_t MAX_AMBIENT_SOUNDS = 3;

  struct TRecord {
    char sample[256] = "";
    std::int32_t effect = -1;   // -1: not playing
    std::uint32_t handle = 0;   // 0: no sample
    float floor = 0.0f, ceiling = 0.0f;
    float middle = 0.0f, gainFactor = 0.0f;
  };

  void registerItems(CIniManager* pIniMgr);
  // Loads each named sample (2D, category 1).
  void load();
  // For a listener height: plays, adjusts or stops each record; the number that played or
  // were adjusted.
  std::uint32_t updateAmbientSounds(float z);
  void stopAll();
  void release();

  // The gain of a record at height z (0 at or beyond its bounds).
  static float gainAt(const TRecord& record, float z);

  TRecord d_records[MAX_AMBIENT_SOUNDS];
};
