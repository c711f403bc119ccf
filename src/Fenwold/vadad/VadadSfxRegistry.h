#pragma once
// ===========================================================================================
// The player machine's own sounds by fixed identifier (footsteps, transformations, jumps,
// jets, engine, impacts, weapon clicks and warnings), read from the VadadSFX block of the
// mech configuration file and played through the audio manager.
//
//   CVadadSfxRegistry sfx;
//   sfx.readSettings("data\\mechconfig.txt");
//   std::int32_t h = sfx.play(CVadadSfxRegistry::SFX_FOOTSTEP, position);
//   sfx.update(CVadadSfxRegistry::SFX_MECH_ENGINE, h, position, velocity, 1.0f);
// ===========================================================================================
#include "utility/vectormath.h"
#include "weapons/WeaponSoundHolder.h"

#include <cstdint>

class CBlock;

class CVadadSfxRegistry {
 public:
  static constexpr std::int32_t MAX_REGISTERED_SFX = 19;
  enum : std::int32_t {
    SFX_FOOTSTEP = 0, SFX_TRANS_TO_PLANE = 1, SFX_TRANS_TO_WALK = 2, SFX_JUMP_START = 3, SFX_JUMP_LAND = 4,
    SFX_JET_BURN = 5, SFX_MECH_ENGINE = 6, SFX_JET_BOOST = 7, SFX_IMPACT_SMALL = 8, SFX_IMPACT_MEDIUM = 9,
    SFX_IMPACT_LARGE = 10, SFX_EMPTY_GUN_CLICK = 11, SFX_CHANGE_WEAPON = 12, SFX_CHANGE_WEAPON_FAILED = 13,
    SFX_MISSILE_LOCK_WARNING = 14, SFX_LOW_HEALTH_ALARM = 15, SFX_FOOTSTEP_ALTERNATE = 16, SFX_SHIELD_HIT = 17,
    SFX_MAIN_BODY_HIT = 18,
  };

  // A sound record and whether its Doppler shift is on.
  struct Record {
    WeaponSoundHolder sound;
    bool registered = false;
    bool doppler = true;
  };

  CVadadSfxRegistry() = default;
  ~CVadadSfxRegistry() { release(); }
  CVadadSfxRegistry(const CVadadSfxRegistry&) = delete;
  CVadadSfxRegistry& operator=(const CVadadSfxRegistry&) = delete;

  // Every sound block of VadadSFX in its reading order; a missing block is reported (with
  // the file) and its sound left unregistered. False when the file or VadadSFX is missing.
  bool readSettings(const char* fileName);
  // Reads the block's sound into id: false (reported) for an id of 19 or more, false for a
  // block without SFXFilename.
  bool registerSfx(const CBlock* block, std::int32_t id);
  // The effect handle, 0 for an id that was never registered (reported).
  std::int32_t play(std::int32_t id, const Vector3& position);
  void stop(std::int32_t handle);
  bool isFinished(std::int32_t handle);
  // Moves a playing sound (velocity per logic step) and sets its level.
  void update(std::int32_t id, std::int32_t handle, const Vector3& position, const Vector3& velocity, float level);
  void release();

  std::int32_t TotalRegistered = 0;
  const Record& record(std::int32_t id) const { return records[id]; }

 private:
  bool playable(std::int32_t id, const char* message) const;

  Record records[MAX_REGISTERED_SFX];
};
