#pragma once
// The audio back end behind CAudioManager: the sound device, or silence. The order of
// the operations is fixed (the reserved ones keep their places). Handles and ids are
// 32-bit; a gain is a linear factor, 1.0 full volume.
#include "utility/vectormath.h"

#include <cstdint>

class CAudioManager;

using AudioFileHandle = std::uint32_t;
constexpr AudioFileHandle INVALID_AUDIO_MANAGER_FILE_HANDLE = 0;
constexpr std::int32_t MAXAUDIOCATEGORIES = 16;
constexpr std::int32_t ALL_AUDIO_CATEGORIES = 2147483647;  // sampleMemory over every category

class CAudioResourceManager {
 public:
  virtual ~CAudioResourceManager() = default;

  virtual bool init() = 0;
  virtual void freeAll() = 0;                  // every buffer and stream stopped and freed
  virtual bool hasDevice() = 0;
  virtual AudioFileHandle loadSample2D(const char* fileName, std::int32_t category) = 0;  // 0 on failure
  virtual AudioFileHandle loadSample3D(const char* fileName, std::int32_t category) = 0;
  virtual void releaseSample(AudioFileHandle handle) = 0;
  virtual void releaseCategorySamples(std::int32_t category) = 0;
  // A new handle sharing the sound data of an existing one.
  virtual AudioFileHandle deriveSample(AudioFileHandle handle, bool is3D, std::int32_t category) = 0;
  virtual std::int32_t reserved0(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                 std::int32_t) {
    return -1;
  }
  // Effect id, or -1.
  virtual std::int32_t play(AudioFileHandle handle, float volume, float frequencyRatio, bool loop, float minDistance,
                            float maxDistance, std::int32_t submixId, std::int32_t flagA, std::int32_t flagB) = 0;
  // Stream id, or -1.
  virtual std::int32_t openStream(const char* fileName, float gain, bool loop, std::int32_t unused) = 0;
  virtual void rewindEffect(std::int32_t effectId) = 0;
  virtual void setEffectFrequency(std::int32_t effectId, float ratio) = 0;  // times the sample rate
  virtual void setEffectVolume(std::int32_t effectId, float gain) = 0;
  virtual void setCategoryVolume(std::int32_t category, float gain) = 0;
  virtual void setEffectPosition(std::int32_t effectId, float x, float y, float z) = 0;
  virtual void setEffectVelocity(std::int32_t effectId, float x, float y, float z) = 0;
  virtual void reserved1(std::int32_t, std::int32_t) {}
  virtual void stopEffect(std::int32_t effectId, std::int32_t unused) = 0;
  virtual void stopSampleEffects(AudioFileHandle handle) = 0;
  virtual void stopCategoryEffects(std::int32_t category) = 0;
  virtual void pauseEffect(std::int32_t effectId) = 0;
  virtual void pauseCategoryEffects(std::int32_t category) = 0;
  virtual void resumeEffect(std::int32_t effectId) = 0;
  virtual void resumeCategoryEffects(std::int32_t category) = 0;
  virtual void pauseStream(std::int32_t streamId) = 0;
  virtual void resumeStream(std::int32_t streamId) = 0;
  virtual void closeStream(std::int32_t streamId) = 0;
  virtual void closeAllStreams() = 0;
  virtual void setStreamVolume(std::int32_t streamId, float gain) = 0;
  virtual void setListenerPosition(float x, float y, float z) = 0;
  virtual void setListenerVelocity(float x, float y, float z) = 0;
  virtual void setListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                      float topZ) = 0;
  virtual Vector3 getListenerPosition() = 0;  // the last position set
  virtual Vector3 getListenerVelocity() = 0;
  virtual void setDopplerFactor(float factor) = 0;
  virtual void setDistanceFactor(float factor) = 0;
  virtual bool isEffectFinished(std::int32_t effectId) = 0;
  virtual bool isStreamFinished(std::int32_t streamId) = 0;
  virtual std::uint32_t sampleMemory(std::int32_t category) = 0;  // bytes; ALL_AUDIO_CATEGORIES for all
  // Reaps what has finished, calling the owner's onEffectFinished for each effect.
  virtual void update() = 0;
  virtual std::int32_t maxVoices() = 0;
  virtual std::int32_t freeVoices() = 0;
  virtual void reserved2(std::int32_t) {}
  virtual std::int32_t reserved3(std::int32_t, std::int32_t) { return 0; }
};
