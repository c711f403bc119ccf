#pragma once
// The silent back end: hands out handles and ids, plays nothing, and reports every
// effect finished at the next update. Installed when the sound device cannot start.
#include "Audio/AudioResourceManager.h"

class CNullAudioResourceManager final : public CAudioResourceManager {
 public:
  explicit CNullAudioResourceManager(CAudioManager* owner) : m_pAudioManager(owner) {}

  bool init() override { return true; }
  void freeAll() override {}
  bool hasDevice() override { return false; }
  AudioFileHandle loadSample2D(const char*, std::int32_t) override { return m_nextSample++; }
  AudioFileHandle loadSample3D(const char*, std::int32_t) override { return m_nextSample++; }
  void releaseSample(AudioFileHandle) override {}
  void releaseCategorySamples(std::int32_t) override {}
  AudioFileHandle deriveSample(AudioFileHandle handle, bool, std::int32_t) override { return handle; }
  std::int32_t play(AudioFileHandle, float, float, bool, float, float, std::int32_t, std::int32_t,
                    std::int32_t) override {
    return m_nextEffect++;
  }
  std::int32_t openStream(const char*, float, bool, std::int32_t) override { return m_nextStream++; }
  void rewindEffect(std::int32_t) override {}
  void setEffectFrequency(std::int32_t, float) override {}
  void setEffectVolume(std::int32_t, float) override {}
  void setCategoryVolume(std::int32_t, float) override {}
  void setEffectPosition(std::int32_t, float, float, float) override {}
  void setEffectVelocity(std::int32_t, float, float, float) override {}
  void stopEffect(std::int32_t, std::int32_t) override {}
  void stopSampleEffects(AudioFileHandle) override {}
  void stopCategoryEffects(std::int32_t) override {}
  void pauseEffect(std::int32_t) override {}
  void pauseCategoryEffects(std::int32_t) override {}
  void resumeEffect(std::int32_t) override {}
  void resumeCategoryEffects(std::int32_t) override {}
  void pauseStream(std::int32_t) override {}
  void resumeStream(std::int32_t) override {}
  void closeStream(std::int32_t) override {}
  void closeAllStreams() override {}
  void setStreamVolume(std::int32_t, float) override {}
  void setListenerPosition(float x, float y, float z) override { m_listenerPosition.set(x, y, z); }
  void setListenerVelocity(float x, float y, float z) override { m_listenerVelocity.set(x, y, z); }
  void setListenerOrientation(float, float, float, float, float, float) override {}
  Vector3 getListenerPosition() override { return m_listenerPosition; }
  Vector3 getListenerVelocity() override { return m_listenerVelocity; }
  void setDopplerFactor(float) override {}
  void setDistanceFactor(float) override {}
  bool isEffectFinished(std::int32_t) override { return true; }
  bool isStreamFinished(std::int32_t) override { return true; }
  std::uint32_t sampleMemory(std::int32_t) override { return 0; }
  void update() override;
  // One free voice always: the manager never has to steal.
  std::int32_t maxVoices() override { return 1; }
  std::int32_t freeVoices() override { return 1; }

 private:
  CAudioManager* m_pAudioManager;
  Vector3 m_listenerPosition;
  Vector3 m_listenerVelocity;
  std::int32_t m_nextEffect = 0;
  std::int32_t m_nextStream = 0;
  AudioFileHandle m_nextSample = 1;  // 0 is INVALID_AUDIO_MANAGER_FILE_HANDLE
  std::int32_t m_effectsReported = 0;
  std::int32_t m_streamsHandled = 0;
};
