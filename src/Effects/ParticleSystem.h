#pragma once
// The particle-system effect: a particle kind, a controller and an emitter chosen by type
// name, with named events that create other effects and play 3D sounds, an optional
// point consumer that follows every particle, and active/inactive emission cycles.
// Time is counted in logic steps, one Update per step.
#include "Audio/AudioResourceManager.h"
#include "Effects/CEffect.h"
#include "Effects/EffectData.h"

#include <cstdint>

class CAudioManager;
class Particles;
class ParticleSystem;
class ParticleController;
class ParticleEmitter;
struct ParticleData;
struct ControllerData;
struct EmitterData;

struct ParticleSystemData : EffectData {
  ~ParticleSystemData() override;

  ParticleData* particleData = nullptr;  // the three component data records, owned
  EmitterData* emitterData = nullptr;
  ControllerData* controllerData = nullptr;
  ParticleEmitter* (*emitterCreator)(ParticleSystem*, EmitterData*, void*) = nullptr;
  ParticleController* (*controllerCreator)(ParticleSystem*, ControllerData*, void*) = nullptr;
  Particles* (*particleCreator)(ParticleSystem*, ParticleData*, void*) = nullptr;
  std::int32_t Active_Frames = 1;
  std::int32_t Inactive_Frames = 0;
  // Effect names; empty for none.
  char OnCollision[EFFECTNAMELEN] = {};
  char OnParticleDeath[EFFECTNAMELEN] = {};
  char OnSystemDeath[EFFECTNAMELEN] = {};
  char OnTime[EFFECTNAMELEN] = {};
  std::int32_t OnTimeTime = -1;
  char OnPeriod[EFFECTNAMELEN] = {};
  std::int32_t OnPeriodPeriod = 0;
  std::int32_t OnPeriodVariation = 0;
  char OnTimeParticle[EFFECTNAMELEN] = {};
  std::int32_t OnTimeParticleTime = -1;
  char OnPeriodParticle[EFFECTNAMELEN] = {};
  std::int32_t OnPeriodParticlePeriod = 0;
  std::int32_t OnPeriodParticleVariation = 0;
  char PointConsumer[EFFECTNAMELEN] = {};
  // Sample handles of the audio manager below; 0 for none.
  AudioFileHandle launchSound = 0;
  AudioFileHandle collisionSound = 0;
  AudioFileHandle particleDeathSound = 0;
  AudioFileHandle systemDeathSound = 0;
  AudioFileHandle timeSound = 0;
  AudioFileHandle periodSound = 0;
  float OnLaunchSoundVolume = 1.0f;
  float OnLaunchSoundMinDistance = 250.0f;
  float OnCollisionSoundVolume = 1.0f;
  float OnCollisionSoundMinDistance = 250.0f;  // read, but collisions play at the default
  float OnPeriodSoundVolume = 1.0f;
  float OnPeriodSoundMinDistance = 250.0f;
  CAudioManager* audio = nullptr;  // the manager the samples were loaded into
};

// What a particle system's creator may pass as extra: one pointer per component.
struct ParticleSystemExtra {
  void* particleExtra = nullptr;
  void* controllerExtra = nullptr;
  void* emitterExtra = nullptr;
};

class ParticleSystem : public CEffect {
 public:
  ParticleSystem(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                 const Matrix3x3* orientation);
  ~ParticleSystem() override;

  std::int32_t GetEffectType() override { return EffectType::PARTICLE_SYSTEM; }
  bool GetBoundingSphere(Vector3* centre, float* radius) override;
  // False once no particle lives any more (the manager then destroys the system).
  bool Update() override;
  void Render(std::int32_t pass, float t) override;
  // Stops emission and the period events; the emitter starts counting again.
  void PauseEmitter() override;
  // Particles waiting for rebirth become unborn, born again in index order.
  void UnpauseEmitter() override;
  bool IsEmitterPaused() override { return paused; }
  // respawn false: no particle is born again and the system runs out.
  void Reset(bool respawn);

  // Events at a point: the event's effect (identity orientation) and its sound. False when
  // the effect's creation destroyed this system (an instance limit that destroys the
  // farthest instance may pick it): the caller must then touch nothing of the system.
  bool FireCollision(const Vector3& p);
  bool FireParticleDeath(const Vector3& p);
  bool FireSystemDeath(const Vector3& p);
  bool FireTime(const Vector3& p);
  bool FirePeriod(const Vector3& p);
  bool FireTimeParticle(const Vector3& p);
  bool FirePeriodParticle(const Vector3& p);

  Particles* GetParticles() { return particles; }
  ParticleEmitter* GetEmitter() { return emitter; }
  ParticleController* GetController() { return controller; }
  ParticleSystemData* GetSystemData() { return systemData; }
  std::int32_t GetFrame() const { return frame; }
  std::int32_t GetNextPeriodFrame() const { return nextPeriodFrame; }

 private:
  bool Fire(const char* effect, AudioFileHandle sample, float volume, const Vector3& p, float minDistance);
  void PlaySound(AudioFileHandle sample, float volume, const Vector3& p, float minDistance);

  ParticleSystemData* systemData;
  ParticleEmitter* emitter = nullptr;
  ParticleController* controller = nullptr;
  Particles* particles = nullptr;
  bool paused = false;
  std::int32_t frame = 0;
  std::int32_t nextPeriodFrame = 0;
  std::int32_t* nextParticlePeriodFrames = nullptr;
  bool* destroyedFlag = nullptr;  // set by the destructor while an event is being fired
};

bool LoadParticleSystem(CEffectManager* manager, const CBlock* block, EffectData** data);
