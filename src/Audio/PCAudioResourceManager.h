#pragma once
// The DirectSound back end: the device, the primary buffer with its 3D listener, a looping
// silent buffer, one static buffer per loaded file (shared between handles through
// SSoundData) played as duplicates, per-category gains, streams, and an update that reaps
// what has finished. Every position handed to DirectSound has its y negated.
#include "Audio/AudioResourceManager.h"
#include "platform/dsound/DSound.h"

#include <list>
#include <memory>

class CPCStream;

constexpr std::int32_t PC_AUDIO_MAX_VOICES = 32;

struct SSoundData {
  WAVEFORMATEX m_wfx{};
  IDirectSoundBuffer* m_pBuffer = nullptr;  // the whole sample, static, in the dimension it was loaded in
  bool m_is3D = false;                      // m_pBuffer's dimension
  // The same data in the other dimension, made for the first handle derived in it: a 2D
  // buffer has no 3D interface, and a 3D buffer always plays placed in space.
  IDirectSoundBuffer* m_pOtherBuffer = nullptr;
  std::uint32_t m_bufferBytes = 0;
  std::int32_t m_refCount = 1;  // handles that share it
  char m_fileName[260] = {};

  IDirectSoundBuffer* bufferFor(bool is3D) const { return is3D == m_is3D ? m_pBuffer : m_pOtherBuffer; }
};

class CPCAudioResourceManager final : public CAudioResourceManager {
 public:
  struct SampleHandle {
    AudioFileHandle handle;
    std::int32_t m_category;
    bool is3D;
    SSoundData* m_pSD;
  };
  struct PlayingRecord {
    std::int32_t id;
    bool loop;
    bool paused;
    float volume;  // the effect's own gain, before the category's
    SampleHandle* sample;
    IDirectSoundBuffer* buffer;    // a duplicate of the sample's buffer
    IDirectSound3DBuffer* buffer3D;  // null for 2D samples
  };

  explicit CPCAudioResourceManager(CAudioManager* owner);
  ~CPCAudioResourceManager() override;

  bool init() override;
  void freeAll() override;
  bool hasDevice() override { return true; }
  AudioFileHandle loadSample2D(const char* fileName, std::int32_t category) override;
  AudioFileHandle loadSample3D(const char* fileName, std::int32_t category) override;
  void releaseSample(AudioFileHandle handle) override;
  void releaseCategorySamples(std::int32_t category) override;
  AudioFileHandle deriveSample(AudioFileHandle handle, bool is3D, std::int32_t category) override;
  std::int32_t play(AudioFileHandle handle, float volume, float frequencyRatio, bool loop, float minDistance,
                    float maxDistance, std::int32_t submixId, std::int32_t flagA, std::int32_t flagB) override;
  std::int32_t openStream(const char* fileName, float gain, bool loop, std::int32_t unused) override;
  void rewindEffect(std::int32_t effectId) override;
  void setEffectFrequency(std::int32_t effectId, float ratio) override;
  void setEffectVolume(std::int32_t effectId, float gain) override;
  void setCategoryVolume(std::int32_t category, float gain) override;
  void setEffectPosition(std::int32_t effectId, float x, float y, float z) override;
  void setEffectVelocity(std::int32_t effectId, float x, float y, float z) override;
  void stopEffect(std::int32_t effectId, std::int32_t unused) override;
  void stopSampleEffects(AudioFileHandle handle) override;
  void stopCategoryEffects(std::int32_t category) override;
  void pauseEffect(std::int32_t effectId) override;
  void pauseCategoryEffects(std::int32_t category) override;
  void resumeEffect(std::int32_t effectId) override;
  void resumeCategoryEffects(std::int32_t category) override;
  void pauseStream(std::int32_t streamId) override;
  void resumeStream(std::int32_t streamId) override;
  void closeStream(std::int32_t streamId) override;
  void closeAllStreams() override;
  void setStreamVolume(std::int32_t streamId, float gain) override;
  void setListenerPosition(float x, float y, float z) override;
  void setListenerVelocity(float x, float y, float z) override;
  void setListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ) override;
  Vector3 getListenerPosition() override { return m_listenerPosition; }
  Vector3 getListenerVelocity() override { return m_listenerVelocity; }
  void setDopplerFactor(float factor) override;
  void setDistanceFactor(float factor) override;
  bool isEffectFinished(std::int32_t effectId) override;
  bool isStreamFinished(std::int32_t streamId) override;
  std::uint32_t sampleMemory(std::int32_t category) override;
  void update() override;
  std::int32_t maxVoices() override { return m_maxVoices; }
  std::int32_t freeVoices() override { return m_maxVoices - m_voicesInUse; }

 private:
  using PlayingIterator = std::list<PlayingRecord>::iterator;
  using StreamIterator = std::list<std::unique_ptr<CPCStream>>::iterator;

  AudioFileHandle loadSample(const char* fileName, std::int32_t category, bool is3D);
  bool createSilentBuffer();
  bool createOtherBuffer(SSoundData* data);  // m_pOtherBuffer filled from m_pBuffer (reported when not)
  SampleHandle* findSample(AudioFileHandle handle);
  PlayingRecord* findEffect(std::int32_t effectId);
  StreamIterator findStream(std::int32_t streamId);
  void setFrequency(PlayingRecord& record, float ratio);
  void applyVolume(PlayingRecord& record);
  PlayingIterator freePlaying(PlayingIterator record);  // stops and releases; one voice less
  void freePlayingWhere(bool (*matches)(const PlayingRecord&, std::intptr_t), std::intptr_t value);
  void releaseHandle(std::list<std::unique_ptr<SampleHandle>>::iterator handle);

  float m_categoryGains[MAXAUDIOCATEGORIES];
  CAudioManager* m_pAudioManager;
  IDirectSound8* m_pDS = nullptr;
  IDirectSoundBuffer* m_pDSPrimaryBuffer = nullptr;
  IDirectSound3DListener* m_pListener = nullptr;
  DSCAPS m_caps{};
  IDirectSoundBuffer* m_pSilentBuffer = nullptr;
  std::int32_t m_voicesInUse = 0;
  std::int32_t m_maxVoices = 0;
  std::list<std::unique_ptr<SampleHandle>> m_samples;
  std::list<PlayingRecord> m_playing;
  std::list<std::unique_ptr<CPCStream>> m_streams;
  Vector3 m_listenerPosition;
  Vector3 m_listenerVelocity;
  std::int32_t m_nextEffectId = 0;
  std::int32_t m_nextStreamId = 0;
  AudioFileHandle m_nextHandle = 1;  // 0 is INVALID_AUDIO_MANAGER_FILE_HANDLE
};
