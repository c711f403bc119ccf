#pragma once
// CAnimalDefReader: the definition of one kind of AI unit, read from its definition file
// (ini format). It holds how the kind grows, moves and senses, its weapons and death, its
// vehicle and flight physics, sounds, visibility, interaction values and up to five
// attached effects, and it makes sure the weapons, models, effects, wrecks and sounds the
// kind names are loaded before the level starts. Units, brains, senses, actuators, motion
// controllers and attached effects read its fields.
//
// Read through CScriptReader::readScript: attach binds every key, the ini manager fills
// what the file holds, finish checks ranges and precaches. Keys the file leaves out keep
// the defaults set here. The turret and the animation sections of the same file are read
// by their own readers.
#include "Audio/AudioResourceManager.h"
#include "Physics/VehiclePhysics.h"
#include "ai/FlightDef.h"
#include "animation/ScriptReader.h"

#include <cstdint>
#include <memory>
#include <string>

struct TAttachedEffectDef {
  char d_name[64] = {};  // empty: the record is not in use
  char d_offset[64] = {};
  char d_orientation[64] = {};
  char d_pointTrail[64] = {};
  char d_replacement[64] = {};
  std::int32_t d_onWhenMoving = 0;
  std::int32_t d_onWhenStopped = 0;
  std::int32_t d_onWhenAirborne = 0;
  std::int32_t d_pulse = 0;
  std::int32_t d_fireDamage = 0;
  std::int32_t d_minPulseDelay = 0;  // ms
  std::int32_t d_maxPulseDelay = 0;  // ms
  float d_activateOnHealth = 0.0f;
};

class CAnimalDefReader : public CScriptReader {
 public:
  static constexpr std::uint32_t MAX_ATTACHED_EFFECTS = 5;
  static constexpr std::uint32_t NO_WRECK = 0x7fffffff;
  static constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;
  static constexpr std::uint32_t EFFECT_MANAGER_ID = 0x05000000;
  // The sample slots, in the order of the handles.
  enum Sample { SAMPLE_DEATH, SAMPLE_GIB, SAMPLE_FEEDING, SAMPLE_MOVING, SAMPLE_LONELY, SAMPLE_PAIN, SAMPLE_ENGINE,
                NUM_SAMPLES };

  CAnimalDefReader();
  // Releases the samples this definition loaded.
  ~CAnimalDefReader();
  CAnimalDefReader(const CAnimalDefReader&) = delete;
  CAnimalDefReader& operator=(const CAnimalDefReader&) = delete;

  void attach(CIniManager* iniManager) override;
  void finish() override;

  // The definition file through a fresh ini manager; false when it does not load. Values out
  // of their range are reported with the file's name and their section and key.
  bool read(const char* fileName);

  // AI_GROWTH
  float d_fullScale = 1.0f;
  float d_scaleRange = 0.0f;  // percent
  // AI_MOVEMENT
  std::int32_t d_walkSpeed = 0;
  std::int32_t d_runSpeed = 0;
  // AI_SENSES
  float d_sightRange = 0.0f;
  float d_hearRange = 0.0f;
  // AI_MOVEMENT
  float d_turnOnSpotSpeed = 0.0f;
  float d_maxSeparationOwnKind = 0.0f;
  float d_minSeparationOwnKind = 0.0f;
  float d_collSeparation = 0.0f;
  float d_herdPosTolerance = 0.0f;
  float d_maxHerdSeparation = 0.0f;
  // AI_SENSES
  std::int32_t d_communicateDangerDelay = -1;  // ms; -1 never tells the herd
  // AI_GROWTH
  std::int32_t d_health = 100;
  // AI_WEAPONS
  char d_weaponDefFile[128] = {};
  // VEHICLE_PHYSICAL
  std::unique_ptr<TVehicleDefinition> d_pVehiclePhysicsDef;
  char d_modelFile[128] = {};
  // AI_WEAPONS
  std::int32_t d_fire1OnAnimFrame = 0;
  std::int32_t d_fire2OnAnimFrame = 0;
  // VEHICLE_PHYSICAL
  float d_maxVerticalSpeed = 0.0f;
  float d_maxVerticalAcceleration = 0.0f;
  // FLIGHT_PHYSICAL
  CFlightDef d_flightDef;
  // ON_DEATH
  char d_deathWeaponDefFile[128] = {};
  std::int32_t d_leaveWreck = 0;
  char d_wreckModelFile[128] = {};
  char d_corpseModelFile[128] = {};
  char d_painParticle[64] = {};
  char d_gibParticle[64] = {};
  std::int32_t d_painEffectId = -1;  // effect-object definition, -1 none
  std::int32_t d_gibEffectId = -1;
  std::uint32_t d_corpseWreckId = NO_WRECK;  // wreck-manager corpse id
  std::uint32_t d_wreckId = NO_WRECK;        // model type id of the wreck
  float d_gibDamageAlive = 200.0f;
  float d_gibDamageDead = 50.0f;
  // SOUND: names in the order death, gib, feeding, moving, lonely, engine, pain (the file's
  // key order); handles in the order of Sample.
  char d_deathSample[128] = {};
  char d_gibSample[128] = {};
  char d_feedingSample[128] = {};
  char d_movingSample[128] = {};
  char d_lonelySample[128] = {};
  char d_engineSample[128] = {};
  char d_painSample[128] = {};
  AudioFileHandle d_samples[NUM_SAMPLES] = {};
  float d_engineVolume = 1.0f;
  float d_mainVolume = 1.0f;
  float d_minDistance = 1000.0f;
  // VISIBILITY
  float d_fadeDistance = -1.0f;
  float d_drawDistance = -1.0f;
  // INTERACTION
  float d_mass = 100.0f;
  float d_energyToDamage = 0.0f;
  float d_energyToDamageStationary = 0.0f;
  float d_damageThreshold = 1.0f;
  std::int32_t d_passThru = 2;
  float d_maxVelocity = 100.0f;  // the knockback limit is twice it
  std::int32_t d_movable = 1;
  // AI_SENSES
  std::int32_t d_alwaysSensePlayer = 0;
  // ATTACHED_EFFECTS
  std::int32_t d_numAttachedEffects = 0;
  TAttachedEffectDef d_attachedEffects[MAX_ATTACHED_EFFECTS];

  // The file the definition was read from (for reports); empty when set up in code.
  std::string d_fileName;

 private:
  void setFlightDefaults();
  // Reports "file: [section] key: problem".
  void report(const char* section, const char* key, const std::string& problem) const;
  // Distances the brain turns into whole units: not finite keeps the default, outside
  // [0, limit] is held to it; each with a report.
  void checkDistances();
  void precache();
  void loadSamples();
};
