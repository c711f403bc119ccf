#pragma once
// The clump manager: reads a level's clump file (models, 3D sounds, clump types with their
// clumps), owns what it loaded, and serves the clumps while the level runs: models and
// types by index, a ring of 32 state-change effects, the clump sounds and the fire weapons.
#include "Audio/AudioResourceManager.h"
#include "R3Adudez/ModelClump.h"
#include "utility/vectormath.h"

#include <cstdint>

class CAudioManager;
class CBaseFile;
class CClump;
class CModel;
class CParticleSystemEffect;
class Weapon;

constexpr std::uint32_t CLUMP_FILE_MAGIC = 0x4E454743;  // "CGEN"
constexpr std::uint16_t CLUMP_NO_SOUND = 0x7FFF;

// Type flags.
constexpr std::uint32_t CLUMP_TILT_TO_GROUND = 0x01;
constexpr std::uint32_t CLUMP_FIRE_WEAPON = 0x02;
constexpr std::uint32_t CLUMP_NEAR_SWAY = 0x04;
constexpr std::uint32_t CLUMP_SUN_LIT = 0x08;
constexpr std::uint32_t CLUMP_LIGHT_EFFECT_TINT = 0x10;

struct CClumpType {
  static constexpr std::uint32_t MAX_FIRE_WEAPON_NAME = 256;

  CClump* pClumpList = nullptr;
  std::uint32_t numClumps = 0;
  std::int32_t stateEffectIds[MAX_CLUMP_ELEMENT_STATES] = {-1, -1, -1, -1, -1, -1};
  std::uint8_t objectType = 0;
  float fadeFar = -1.0f, fadeNear = -1.0f;
  float nearModelFar = -1.0f, nearModelNear = -1.0f;
  float hitPoints = -1.0f;
  std::uint32_t flags = 0;
  bool hasMergedModels = false;
  char fireWeaponName[MAX_FIRE_WEAPON_NAME + 1] = {};
  Weapon* pFireWeapon = nullptr;
  std::uint16_t stateSounds[MAX_CLUMP_ELEMENT_STATES] = {CLUMP_NO_SOUND, CLUMP_NO_SOUND, CLUMP_NO_SOUND,
                                                          CLUMP_NO_SOUND, CLUMP_NO_SOUND, CLUMP_NO_SOUND};
  std::uint16_t fallSound = CLUMP_NO_SOUND;
  float soundRange = -1.0f;
  float soundVolume = 1.0f;
  std::uint32_t team = 2;
};

class CClumpManager {
 public:
  static constexpr std::uint32_t EFFECT_RING_SIZE = 32;
  static constexpr std::uint32_t MAX_NAME_LENGTH = 511;  // file names, NUL included
  static constexpr std::uint32_t MAX_EFFECT_NAME = 32;   // NUL included

  explicit CClumpManager(CAudioManager* audio = nullptr) : d_pAudio(audio) {}
  ~CClumpManager();
  CClumpManager(const CClumpManager&) = delete;
  CClumpManager& operator=(const CClumpManager&) = delete;

  // One load per manager. False when the file cannot be opened or holds an error; the
  // types read before the error stay until free.
  bool load(const char* pFilename);
  void free();

  CModel* getModel(std::uint32_t index);
  CClumpType* getClumpType(std::uint32_t type);
  bool getStateEffectId(std::uint32_t clumpType, std::uint32_t state, std::int32_t* outId);
  // False only when every ring slot holds a live effect.
  bool spawnEffect(std::int32_t effectTypeId, const Vector3& position);
  bool spawnStateEffect(std::uint32_t clumpType, std::uint32_t state, const Vector3& position);
  void releaseEffects();
  // Index 0x7FFF plays nothing (false). A range above 0 is the minimum distance; else the
  // audio manager's default.
  bool playSound(std::uint16_t id, const Vector3& position, float volume, float range, std::int32_t* outEffectId);
  // Every fire weapon advances one 33 ms step.
  void update();

  // Reads one clump record and builds the clump (the type reader's step).
  bool readClump(CBaseFile& file, CClump* pClump, CModel** ppModelList, std::uint32_t numStates,
                 std::uint32_t typeIndex);

  std::uint32_t getNumClumpTypes() const { return d_numClumpTypes; }
  std::uint32_t getNumModels() const { return d_numModels; }
  std::uint32_t getNumSounds() const { return d_numSoundResources; }
  AudioFileHandle getSound(std::uint32_t i) const { return i < d_numSoundResources ? d_pSoundResourceList[i] : 0; }
  std::uint32_t getVersion() const { return d_version; }
  CParticleSystemEffect* getRingSlot(std::uint32_t i) const { return i < EFFECT_RING_SIZE ? effectRing[i] : nullptr; }
  std::uint32_t getEffectCursor() const { return effectCursor; }

  float defaultFadeFar = 6000.0f, defaultFadeNear = 5000.0f;
  float defaultNearModelFar = 2000.0f, defaultNearModelNear = 1500.0f;

 private:
  bool readModels(CBaseFile& file);
  bool readSounds(CBaseFile& file);
  bool readClumpType(CBaseFile& file, std::uint32_t position, CClumpType* pClumpType);
  void releaseSlot(std::uint32_t i);

  CClumpType* d_pClumpTypeList = nullptr;
  std::uint32_t d_numClumpTypes = 0;
  CModel** d_ppModelList = nullptr;
  std::uint32_t d_numModels = 0;
  CParticleSystemEffect* effectRing[EFFECT_RING_SIZE] = {};
  std::uint32_t effectHandles[EFFECT_RING_SIZE] = {};
  std::uint32_t effectCursor = 0;
  std::uint32_t d_version = 0;
  AudioFileHandle* d_pSoundResourceList = nullptr;
  std::uint32_t d_numSoundResources = 0;
  CAudioManager* d_pAudio;
};
