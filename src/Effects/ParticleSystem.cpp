/*
 * Loads a particle system's definition and runs the effect built from it. The load reads the
 * events and sounds, then picks a particle kind, a controller and an emitter by sub-block name and
 * stores their data and creators, which the constructor calls. Each Update fires the events due on
 * this frame, ages the particles, lets the controller work on them and then emits. An event may
 * create an effect that destroys this very system, so the Fire methods return false and callers
 * leave without touching a member; destroyedFlag carries that news out of the destructor.
 */
#include "Effects/ParticleSystem.h"

#include "Audio/AudioManager.h"
#include "Effects/CEffectManager.h"
#include "Effects/EffectNesting.h"
#include "Effects/ParticleComponents.h"
#include "Effects/ParticleController.h"
#include "Effects/ParticleEmitter.h"
#include "Effects/ParticleRandom.h"
#include "Effects/Particles.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The category the particle systems' samples load into: the game sounds'.
constexpr std::int32_t GAME_SOUND_CATEGORY = 1;
constexpr float DEFAULT_DISTANCE = -1.0f;  // the audio manager's own
constexpr std::int32_t NO_SUBMIX = -1;

// The frame after a gap: period + spread from frame, held within the 32-bit range, where a
// frame never reached means the event does not come again.
std::int32_t afterGap(std::int64_t frame, std::int32_t period, std::int32_t variation) {
  // The sum is made in 64 bits, so it cannot overflow before it is clamped. With period 10,
  // variation 4 and a draw of 7 the spread is 7 % 4 - 2 = 1, a gap of 11.
  const std::int64_t next = frame + period + RandomStepSpread(variation);
  if (next > INT32_MAX) return INT32_MAX;
  if (next < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(next);
}

// A missing key and an over-long name are kept apart because callers differ: a sound or the point
// consumer may be missing, but a name too long fails the load.
enum class NameRead { MISSING, TOO_LONG, READ };

// A name key into a fixed field (32 bytes for effect names, the audio manager's 260 for
// samples); "SYS_NONE" reads as the empty name. A longer name is refused with a message
// rather than cut to another name.
template <std::size_t N>
NameRead readName(const CBlock* block, const char* key, char (&out)[N], const char* check) {
  char text[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString(key, text, sizeof(text))) return NameRead::MISSING;
  // The terminator needs a place too: a field of 32 takes at most 31 characters.
  if (std::strlen(text) >= N) {
    char message[96];
    std::snprintf(message, sizeof(message), "%s names more than %u characters", key, static_cast<unsigned>(N - 1));
    assertFailedMsg(message, check, __FILE__, __LINE__);
    return NameRead::TOO_LONG;
  }
  std::strcpy(out, text);
  if (std::strcmp(out, "SYS_NONE") == 0) out[0] = '\0';
  return NameRead::READ;
}

// A required effect name, precached at once so that the event can create it later.
bool readEffect(CEffectManager* manager, const CBlock* block, const char* key, char (&out)[EFFECTNAMELEN]) {
  // A missing key fails the load as an over-long name does, so an unused event must still be
  // written, as SYS_NONE for instance.
  if (readName(block, key, out, "strlen(name)<32") != NameRead::READ) return false;
  if (out[0] && manager) manager->PrecacheEffect(out);
  return true;
}

// An optional sample; a missing key leaves no sound, an over-long name fails the definition.
bool readSound(const CBlock* block, const char* key, CAudioManager* audio, AudioFileHandle* handle) {
  char name[AUDIO_FILE_NAME_SIZE] = {};
  switch (readName(block, key, name, "strlen(name)<260")) {
    case NameRead::MISSING:
      return true;
    case NameRead::TOO_LONG:
      return false;
    case NameRead::READ:
      break;
  }
  // Without a name or an audio manager the handle keeps its value, 0 in a new record, which
  // PlaySound takes as silence.
  if (name[0] && audio) *handle = audio->loadSample3D(name, GAME_SOUND_CATEGORY);
  return true;
}

}  // namespace

ParticleSystemData::~ParticleSystemData() {
  for (AudioFileHandle sample :
       {launchSound, collisionSound, particleDeathSound, systemDeathSound, timeSound, periodSound}) {
    // Handles and pointers start at 0 and null, so a record whose load stopped halfway can be
    // destroyed as well.
    if (sample != 0 && audio) audio->releaseSample(sample);
  }
  delete particleData;
  delete emitterData;
  delete controllerData;
}

bool LoadParticleSystem(CEffectManager* manager, const CBlock* block, EffectData** data) {
  // A record passed in is filled in place and must be a ParticleSystemData, since the cast below
  // is unchecked. On failure the record stays in *data; it is not freed here.
  if (!*data) *data = new ParticleSystemData;
  auto* d = static_cast<ParticleSystemData*>(*data);
  LoadEffectData(manager, block, d);
  // The sub-blocks are told apart by position: particle kind, controller, emitter.
  if (block->getSubBlockCount() != 3) return false;

  block->parseInt("Active_Frames", &d->Active_Frames);
  block->parseInt("Inactive_Frames", &d->Inactive_Frames);
  if (!readEffect(manager, block, "OnCollision", d->OnCollision)) return false;
  if (!readEffect(manager, block, "OnParticleDeath", d->OnParticleDeath)) return false;
  if (!readEffect(manager, block, "OnSystemDeath", d->OnSystemDeath)) return false;
  if (!readEffect(manager, block, "OnTime", d->OnTime)) return false;
  // The frame count starts at 0 and rises, so -1 is never reached: without an OnTime effect the
  // time event does not come, nor does its sound.
  d->OnTimeTime = -1;
  if (d->OnTime[0] && !block->parseInt("OnTimeTime", &d->OnTimeTime)) return false;
  if (!readEffect(manager, block, "OnPeriod", d->OnPeriod)) return false;
  d->OnPeriodPeriod = d->OnPeriodVariation = 0;
  if (d->OnPeriod[0] && (!block->parseInt("OnPeriodPeriod", &d->OnPeriodPeriod) ||
                         !block->parseInt("OnPeriodVariation", &d->OnPeriodVariation)))
    return false;
  if (!readEffect(manager, block, "OnTimeParticle", d->OnTimeParticle)) return false;
  d->OnTimeParticleTime = -1;
  if (d->OnTimeParticle[0] && !block->parseInt("OnTimeParticleTime", &d->OnTimeParticleTime)) return false;
  if (!readEffect(manager, block, "OnPeriodParticle", d->OnPeriodParticle)) return false;
  d->OnPeriodParticlePeriod = d->OnPeriodParticleVariation = 0;
  if (d->OnPeriodParticle[0] && (!block->parseInt("OnPeriodParticlePeriod", &d->OnPeriodParticlePeriod) ||
                                 !block->parseInt("OnPeriodParticleVariation", &d->OnPeriodParticleVariation)))
    return false;

  // Set before the first sample is loaded, because the destructor releases the samples through
  // this same manager.
  d->audio = getProjData()->getAudioManager();
  if (!readSound(block, "OnLaunchSound", d->audio, &d->launchSound)) return false;
  block->parseFloat("OnLaunchSoundVolume", &d->OnLaunchSoundVolume);
  block->parseFloat("OnLaunchSoundMinDistance", &d->OnLaunchSoundMinDistance);
  if (!readSound(block, "OnCollisionSound", d->audio, &d->collisionSound)) return false;
  block->parseFloat("OnCollisionSoundVolume", &d->OnCollisionSoundVolume);
  block->parseFloat("OnCollisionSoundMinDistance", &d->OnCollisionSoundMinDistance);
  if (!readSound(block, "OnParticleDeathSound", d->audio, &d->particleDeathSound)) return false;
  if (!readSound(block, "OnSystemDeathSound", d->audio, &d->systemDeathSound)) return false;
  if (!readSound(block, "OnTimeSound", d->audio, &d->timeSound)) return false;
  if (!readSound(block, "OnPeriodSound", d->audio, &d->periodSound)) return false;
  block->parseFloat("OnPeriodSoundVolume", &d->OnPeriodSoundVolume);
  block->parseFloat("OnPeriodSoundMinDistance", &d->OnPeriodSoundMinDistance);
  // Unlike the event names this key is optional; a missing one leaves the field as it was, empty
  // in a new record.
  if (readName(block, "PointConsumer", d->PointConsumer, "strlen(name)<32") == NameRead::TOO_LONG) return false;
  if (d->PointConsumer[0] && manager) manager->PrecacheEffect(d->PointConsumer);

  CBlock* kindBlock = nullptr;
  CBlock* controllerBlock = nullptr;
  CBlock* emitterBlock = nullptr;
  if (!block->getSubBlock(0, &kindBlock) || !block->getSubBlock(1, &controllerBlock) ||
      !block->getSubBlock(2, &emitterBlock))
    return false;
  const ParticleKindEntry* kind = FindParticleKind(kindBlock->getName());
  if (!kind || !kind->load(kindBlock, &d->particleData)) return false;
  // Creator and data must come from the same table entry: the constructor hands this data to this
  // creator with no further check of the kind.
  d->particleCreator = kind->create;
  const ControllerKindEntry* controller = FindControllerKind(controllerBlock->getName());
  if (!controller) return false;
  controller->load(controllerBlock, &d->controllerData);
  d->controllerCreator = controller->create;
  const EmitterKindEntry* emitter = FindEmitterKind(emitterBlock->getName());
  if (!emitter) return false;
  emitter->load(emitterBlock, &d->emitterData);
  d->emitterCreator = emitter->create;
  return true;
}

ParticleSystem::ParticleSystem(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                               const Matrix3x3* orientation)
    : CEffect(manager, data, extra, position, orientation), systemData(static_cast<ParticleSystemData*>(data)) {
  // The cast is unchecked: extra must be null or point to a ParticleSystemExtra.
  const auto* parts = static_cast<const ParticleSystemExtra*>(extra);
  ParticleSystemData* d = systemData;
  // The particles come first, since the controller and the emitter are handed this system and can
  // reach the particles through it.
  particles = d->particleCreator(this, d->particleData, parts ? parts->particleExtra : nullptr);
  controller = d->controllerCreator(this, d->controllerData, parts ? parts->controllerExtra : nullptr);
  emitter = d->emitterCreator(this, d->emitterData, parts ? parts->emitterExtra : nullptr);

  const std::int32_t count = particles->GetCount();
  // With period and variation 0 this is frame 0, so the event is due on the first Update and not
  // again.
  nextPeriodFrame = afterGap(0, d->OnPeriodPeriod, d->OnPeriodVariation);
  // One entry per particle, each with its own draw, so that a variation spreads the particles'
  // events over different frames.
  nextParticlePeriodFrames = new std::int32_t[count];
  for (std::int32_t i = 0; i < count; ++i)
    nextParticlePeriodFrames[i] = afterGap(0, d->OnPeriodParticlePeriod, d->OnPeriodParticleVariation);

  if (d->PointConsumer[0]) {
    Vector3* points = particles->GetPositions();
    // The particles start out at the world origin; the points are moved to the system before the
    // consumer is given them.
    for (std::int32_t i = 0; i < count; ++i) points[i] = this->position;
    CEffect* consumer = nullptr;
    // The level is held while the consumer is created. If it refuses, consumer stays null and the
    // system runs without one.
    const EffectNesting level(d);
    if (!level.Refused())
      consumer = manager->CreateEffect(d->PointConsumer, &this->position, &this->orientation, extra, nullptr, 0);
    if (consumer) {
      eventHandler = consumer;
      consumer->SetEventSource(this);
      // These points are the particles' own array, which ends when the destructor deletes the
      // particles.
      consumer->SetFollowPoints(count, points);
    }
  }
  PlaySound(d->launchSound, d->OnLaunchSoundVolume, this->position, d->OnLaunchSoundMinDistance);
}

ParticleSystem::~ParticleSystem() {
  // Tells the Update or Fire call still running further up the stack that the members are gone.
  if (destroyedFlag) *destroyedFlag = true;
  // In the reverse order of creation, so that the particles outlast the two components that work
  // on them.
  delete emitter;
  delete controller;
  delete particles;
  delete[] nextParticlePeriodFrames;
}

// The radius is the definition's fixed one; the particles are not measured, so those that travel
// farther lie outside the sphere.
bool ParticleSystem::GetBoundingSphere(Vector3* centre, float* radius) {
  *centre = position;
  *radius = data->EffectRadius;
  return true;
}

bool ParticleSystem::Update() {
  const ParticleSystemData* d = systemData;
  // Tested before anything else: when the last particle dies during one step, the system ends at
  // the start of the next.
  if (!particles->IsAlive()) {
    // Destroyed by its own event or not: the manager ends it either way.
    FireSystemDeath(position);
    return false;
  }
  // After a false result no member may be read, so the step ends here, before the frame is
  // counted.
  if (frame == d->OnTimeTime && !FireTime(position)) return true;
  const std::int32_t count = particles->GetCount();
  if (frame == d->OnTimeParticleTime) {
    for (std::int32_t i = 0; i < count; ++i) {
      if (particles->GetState(i) != ParticleState::ALIVE) continue;
      Vector3 p;
      particles->GetPosition(&p, i);
      if (!FireTimeParticle(p)) return true;
    }
  }
  // Only equality fires. A gap of 0 or less gives a frame already reached, after which the event
  // does not come again.
  if (frame == nextPeriodFrame) {
    // A pause skips the event but keeps its rhythm: with period 10, no variation and a pause over
    // frame 20, it next fires at 30.
    if (!paused && !FirePeriod(position)) return true;
    nextPeriodFrame = afterGap(nextPeriodFrame, d->OnPeriodPeriod, d->OnPeriodVariation);
  }
  // This event has no sound of its own, so without an effect name there is nothing to do.
  if (d->OnPeriodParticle[0]) {
    for (std::int32_t i = 0; i < count; ++i) {
      // A particle not alive at its event frame keeps that past frame and fires no more.
      if (frame != nextParticlePeriodFrames[i] || particles->GetState(i) != ParticleState::ALIVE) continue;
      if (!paused) {
        Vector3 p;
        particles->GetPosition(&p, i);
        if (!FirePeriodParticle(p)) return true;
      }
      nextParticlePeriodFrames[i] =
          afterGap(nextParticlePeriodFrames[i], d->OnPeriodParticlePeriod, d->OnPeriodParticleVariation);
    }
  }
  // This saves the previous positions and marks the expired particles, so it must run before the
  // controller moves or handles them.
  particles->Update(&position, &orientation);
  // The controller fires events too; one that destroyed the system ends the step here.
  bool destroyed = false;
  // The flag is a local because the system itself may be gone when the controller returns.
  destroyedFlag = &destroyed;
  controller->Update(&position, &orientation);
  if (destroyed) return true;
  // Must be cleared, or a later destructor would write to a local that no longer exists.
  destroyedFlag = nullptr;
  // A cycle of no length (or less) cannot be divided by: emission then never pauses, or
  // never starts when there are no active frames.
  const std::int64_t cycle = static_cast<std::int64_t>(d->Active_Frames) + d->Inactive_Frames;
  // With 3 active and 2 inactive frames the cycle is 5: frames 0 to 2 emit, 3 and 4 do not, 5
  // emits again.
  const bool active = cycle > 0 ? frame % cycle < d->Active_Frames : d->Active_Frames > 0;
  if (active && !paused) emitter->Emit(&position, &orientation);
  ++frame;
  return true;
}

void ParticleSystem::Render(std::int32_t pass, float t) { particles->Render(pass, t); }

void ParticleSystem::PauseEmitter() {
  // Living particles go on moving and ageing. The flag also makes Particles::IsAlive stop counting
  // the unborn as a reason to keep the system.
  paused = true;
  emitter->Restart();
}

void ParticleSystem::UnpauseEmitter() {
  paused = false;
  for (std::int32_t i = 0; i < particles->GetCount(); ++i)
    if (particles->GetState(i) == ParticleState::RESPAWN) particles->SetState(i, ParticleState::FREE);
}

void ParticleSystem::Reset(bool respawn) {
  // Whichever way respawn is set, the waiting particles become expired, so that the controller
  // deals with them again under the new setting.
  controller->SetRespawn(respawn);
  for (std::int32_t i = 0; i < particles->GetCount(); ++i)
    if (particles->GetState(i) == ParticleState::RESPAWN) particles->SetState(i, ParticleState::EXPIRED);
}

bool ParticleSystem::Fire(const char* effect, AudioFileHandle sample, float volume, const Vector3& p,
                          float minDistance) {
  if (effect[0]) {
    bool destroyed = false;
    // Calls nest: the controller fires events inside Update, which has a flag of its own. The
    // destructor sets just the innermost one, so it is passed outward here.
    bool* outer = destroyedFlag;
    destroyedFlag = &destroyed;
    const Matrix3x3 identity;
    manager->CreateEffect(effect, &p, &identity, nullptr, nullptr, 0);
    if (destroyed) {
      if (outer) *outer = true;
      // Leaves before the old flag is restored or the sound played, as both would use members of a
      // destroyed system.
      return false;
    }
    destroyedFlag = outer;
  }
  // Reached with an empty effect name too, so an event can be a sound alone.
  PlaySound(sample, volume, p, minDistance);
  return true;
}

void ParticleSystem::PlaySound(AudioFileHandle sample, float volume, const Vector3& p, float minDistance) {
  CAudioManager* audio = systemData->audio;
  if (sample == 0 || !audio) return;
  audio->playEffect(sample, 0, false, volume, 1.0f, p.x, p.y, p.z, minDistance, DEFAULT_DISTANCE, NO_SUBMIX, 0, 1);
}

bool ParticleSystem::FireCollision(const Vector3& p) {
  return Fire(systemData->OnCollision, systemData->collisionSound, systemData->OnCollisionSoundVolume, p,
              DEFAULT_DISTANCE);
}

bool ParticleSystem::FireParticleDeath(const Vector3& p) {
  return Fire(systemData->OnParticleDeath, systemData->particleDeathSound, 1.0f, p, DEFAULT_DISTANCE);
}

bool ParticleSystem::FireSystemDeath(const Vector3& p) {
  return Fire(systemData->OnSystemDeath, systemData->systemDeathSound, 1.0f, p, DEFAULT_DISTANCE);
}

bool ParticleSystem::FireTime(const Vector3& p) {
  return Fire(systemData->OnTime, systemData->timeSound, 1.0f, p, DEFAULT_DISTANCE);
}

bool ParticleSystem::FirePeriod(const Vector3& p) {
  return Fire(systemData->OnPeriod, systemData->periodSound, systemData->OnPeriodSoundVolume, p,
              systemData->OnPeriodSoundMinDistance);
}

// Handle 0 makes PlaySound return at once, so the volume and distance have no effect; the same
// holds for FirePeriodParticle.
bool ParticleSystem::FireTimeParticle(const Vector3& p) { return Fire(systemData->OnTimeParticle, 0, 1.0f, p, 0.0f); }

bool ParticleSystem::FirePeriodParticle(const Vector3& p) {
  return Fire(systemData->OnPeriodParticle, 0, 1.0f, p, 0.0f);
}

bool LoadParticleSystemData(CEffectManager* manager, const CBlock* block, EffectData** data) {
  return LoadParticleSystem(manager, block, data);
}

CEffect* CreateParticleSystem(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                              const Matrix3x3* orientation) {
  // The data must come from a load that succeeded, because the constructor calls its creators
  // without testing them for null.
  return new ParticleSystem(manager, data, extra, position, orientation);
}
