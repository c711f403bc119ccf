#pragma once
// The only door to sound. Samples are shared by (file name without regard to case,
// category, dimension) with reference counts; every started effect gets an id of its
// own; 3D distances get defaults; when the back end has no free voice, the farthest
// 3D effect of no higher priority gives way; effects can play into another effect
// (a submix) and stop with it. Everything touching the device goes to the back end.
//
// Handles: a sample handle is the sample record's table index plus one (0: no sample);
// effect ids count from 1 and after the largest start again at 1, skipping ids still
// playing, so a live effect never has the id 0 or -1 its callers keep for "none" (-1: no
// effect); stream ids are the back end's (-1: failure).
#include "Audio/AudioResourceManager.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

constexpr std::uint32_t AUDIO_FILE_NAME_SIZE = 260;  // a sample's file name with its terminator

class CAudioManager {
 public:
  struct SampleRecord {
    AudioFileHandle backEndHandle;
    char fileName[AUDIO_FILE_NAME_SIZE];
    bool is3D;
    std::int32_t category;
    std::int32_t refCount;
  };
  struct EffectRecord {
    std::int32_t id;
    SampleRecord* sample;
    std::int32_t backEndId;
    std::int32_t priority;
    Vector3 position;  // the last one given
    std::vector<std::int32_t> m_submixSourcesAE;  // ids of the effects playing into this one
    std::int32_t submixId;  // the effect this one plays into; 0 for none
  };

  CAudioManager();
  ~CAudioManager();
  CAudioManager(const CAudioManager&) = delete;
  CAudioManager& operator=(const CAudioManager&) = delete;

  // The back end's init; when it fails, the silent back end takes its place (true).
  bool init();
  void freeAllResources();

  // 0 when the back end cannot load the file, or the name does not fit its 260-byte field.
  AudioFileHandle loadSample(const char* fileName, std::int32_t category);
  AudioFileHandle loadSample3D(const char* fileName, std::int32_t category);  // 2D in Force2D mode
  void releaseSample(AudioFileHandle handle);

  std::int32_t playEffect(AudioFileHandle handle, std::int32_t priority, bool loop, float volume, float frequencyRatio,
                          float x, float y, float z, float minDistance, float maxDistance, std::int32_t submixEffectId,
                          std::int32_t flagA, std::int32_t flagB);
  void rewindEffect(std::int32_t effectId);
  std::int32_t openStream(const char* fileName, bool loop, float gain, std::int32_t unused);
  void setEffectFrequency(std::int32_t effectId, float ratio);
  void setEffectVolume(std::int32_t effectId, float gain);
  void setCategoryVolume(std::int32_t category, float gain);
  void setEffectPosition(std::int32_t effectId, float x, float y, float z);  // ignored unless finite
  void setEffectVelocity(std::int32_t effectId, float x, float y, float z);
  void Stop(std::int32_t effectId);  // with every effect playing into it
  void stopSampleEffects(AudioFileHandle handle);
  void stopCategoryEffects(std::int32_t category);
  void stopAllEffects();  // every playing effect, stopped and forgotten
  void pauseAllEffects();   // every playing effect holds where it is; nothing is freed
  void resumeAllEffects();  // and plays on from there
  void pauseCategoryEffects(std::int32_t category);
  void resumeCategoryEffects(std::int32_t category);
  void pauseStream(std::int32_t streamId);
  void resumeStream(std::int32_t streamId);
  void closeStream(std::int32_t streamId);
  void closeAllStreams();
  void setStreamVolume(std::int32_t streamId, float gain);
  bool isEffectFinished(std::int32_t effectId);  // true for ids that name no effect
  bool isStreamFinished(std::int32_t streamId);
  void update();
  bool InForce2DMode() const { return m_force2D; }
  void setForce2DMode(bool on) { m_force2D = on; }  // split screen: every listener hears the same 2D mix
  void RemoveEffectFromAnySubmix(EffectRecord& effect);
  // From the back end's update, for each effect whose buffer finished.
  void onEffectFinished(std::int32_t backEndEffectId);
  // Where the effect id count goes on (its wrap is tested); ids below 1 count as 1.
  void continueEffectIdsAt(std::int32_t id) { m_nextEffectId = id < 1 ? 1 : id; }

  // Owned. Other subsystems set the listener and the distance and doppler factors on it directly.
  CAudioResourceManager* m_pResourceManager = nullptr;
  float m_defaultMinDistance = 250.0f;
  float m_defaultMaxDistance = 1e9f;
  bool ErrorOnAudioLoad = false;  // set by the game flow while a level plays: late loads are reported
  bool m_force2D = false;

 private:
  using EffectIterator = std::list<EffectRecord>::iterator;

  AudioFileHandle loadSampleAs(const char* fileName, std::int32_t category, bool is3D);
  SampleRecord* findSample(AudioFileHandle handle);
  EffectIterator findEffect(std::int32_t effectId);
  bool stealVoice(const Vector3& position, std::int32_t priority);
  // The next free effect id, never below 1.
  std::int32_t takeEffectId();
  // Drops the record (after taking it out of its submix's list); the back end is not told.
  void forgetEffect(EffectIterator effect);
  void forgetEffectsWhere(const std::function<bool(const EffectRecord&)>& matches);

  std::vector<std::unique_ptr<SampleRecord>> m_samples;  // index = handle - 1; freed slots are reused
  std::list<EffectRecord> m_effects;                     // in start order
  std::int32_t m_nextEffectId = 1;
  CRITICAL_SECTION m_criticalSection;
};
