#pragma once
// The silent back end: hands out handles and ids and plays nothing, but keeps time as a
// device would: a looping effect plays until it is stopped, and any other effect ends at
// the first update after its length has passed on the game clock (timeGetTime), its length
// taken from the WAVE file's header at the effect's frequency factor. A file it cannot read
// still loads, as a sample of no length. Streams keep time the same way: a stream of a WAVE
// file plays for the file's length (a looping one until it is closed); one it cannot read
// is finished at once. Installed when the sound device cannot start.
#include "Audio/AudioResourceManager.h"

#include <cstdint>
#include <map>
#include <vector>

class CNullAudioResourceManager final : public CAudioResourceManager {
 public:
  explicit CNullAudioResourceManager(CAudioManager* owner) : m_pAudioManager(owner) {}

  bool init() override { return true; }
  void freeAll() override {}
  bool hasDevice() override { return false; }
  AudioFileHandle loadSample2D(const char* fileName, std::int32_t) override { return loadSample(fileName); }
  AudioFileHandle loadSample3D(const char* fileName, std::int32_t) override { return loadSample(fileName); }
  void releaseSample(AudioFileHandle) override {}
  void releaseCategorySamples(std::int32_t) override {}
  AudioFileHandle deriveSample(AudioFileHandle handle, bool, std::int32_t) override { return handle; }
  std::int32_t play(AudioFileHandle handle, float volume, float frequencyRatio, bool loop, float minDistance,
                    float maxDistance, std::int32_t, std::int32_t, std::int32_t) override;
  std::int32_t openStream(const char* fileName, float, bool loop, std::int32_t) override;
  void rewindEffect(std::int32_t) override {}
  void setEffectFrequency(std::int32_t effectId, float ratio) override;
  void setEffectVolume(std::int32_t, float) override {}
  void setCategoryVolume(std::int32_t, float) override {}
  void setEffectPosition(std::int32_t effectId, float x, float y, float z) override;
  void setEffectVelocity(std::int32_t effectId, float x, float y, float z) override;
  void stopEffect(std::int32_t effectId, std::int32_t) override { m_playing.erase(effectId); }
  void stopSampleEffects(AudioFileHandle handle) override;
  void stopCategoryEffects(std::int32_t) override {}
  void pauseEffect(std::int32_t) override {}
  void pauseCategoryEffects(std::int32_t) override {}
  void resumeEffect(std::int32_t) override {}
  void resumeCategoryEffects(std::int32_t) override {}
  void pauseStream(std::int32_t) override {}
  void resumeStream(std::int32_t) override {}
  void closeStream(std::int32_t streamId) override { m_streams.erase(streamId); }
  void closeAllStreams() override { m_streams.clear(); }
  void setStreamVolume(std::int32_t, float) override {}
  void setListenerPosition(float x, float y, float z) override { m_listenerPosition.set(x, y, z); }
  void setListenerVelocity(float x, float y, float z) override { m_listenerVelocity.set(x, y, z); }
  void setListenerOrientation(float, float, float, float, float, float) override {}
  Vector3 getListenerPosition() override { return m_listenerPosition; }
  Vector3 getListenerVelocity() override { return m_listenerVelocity; }
  void setDopplerFactor(float) override {}
  void setDistanceFactor(float) override {}
  bool isEffectFinished(std::int32_t effectId) override { return m_playing.find(effectId) == m_playing.end(); }
  bool isStreamFinished(std::int32_t streamId) override;
  std::uint32_t sampleMemory(std::int32_t) override { return 0; }
  void update() override;
  // One free voice always: the manager never has to steal.
  std::int32_t maxVoices() override { return 1; }
  std::int32_t freeVoices() override { return 1; }

  // What a playing effect was last given (tests read it).
  struct TSilentEffect {
    AudioFileHandle sample = 0;
    bool loop = false;
    float volume = 1.0f;
    float frequencyRatio = 1.0f;
    float minDistance = 0.0f, maxDistance = 0.0f;
    Vector3 position;
    Vector3 velocity;
    std::uint32_t startMs = 0;
  };
  // Null when the effect is not playing.
  const TSilentEffect* findEffect(std::int32_t effectId) const;
  // The sample's length in milliseconds at its own rate (0: unknown).
  std::uint32_t sampleLength(AudioFileHandle handle) const;

 private:
  AudioFileHandle loadSample(const char* fileName);
  static std::uint32_t wavLength(const char* fileName);

  struct TSilentStream {
    std::uint32_t startMs = 0, lengthMs = 0;
    bool loop = false;
  };
  std::map<std::int32_t, TSilentStream> m_streams;  // the streams of readable files

  CAudioManager* m_pAudioManager;
  std::map<std::int32_t, TSilentEffect> m_playing;
  std::vector<std::uint32_t> m_sampleLengths;  // by handle - 1
  Vector3 m_listenerPosition;
  Vector3 m_listenerVelocity;
  std::int32_t m_nextEffect = 0;
  std::int32_t m_nextStream = 0;
  AudioFileHandle m_nextSample = 1;  // 0 is INVALID_AUDIO_MANAGER_FILE_HANDLE
  std::int32_t m_streamsHandled = 0;
};
