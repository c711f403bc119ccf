/*
 * Takes the place of a CAudioManager's resource manager, so a test can check what the manager asks
 * for without any sound being played. A test calls install, sets the public fields to choose the
 * results, drives the manager and then inspects calls. Effects keep playing until the manager
 * stops them or the test names them in finishAtUpdate and an update follows. Playing effects and
 * open streams share one voice count.
 */
#pragma once
// A back end for the manager's tests: logs every call as one line of text, hands out
// handles from 100 and effect ids from 0, and keeps a voice count the test can limit.
// Its update reports finished the effects the test names with finishAtUpdate.
#include "Audio/AudioManager.h"

#include <set>
#include <string>
#include <vector>

class RecordingBackEnd final : public CAudioResourceManager {
 public:
  // The owner is used when update reports a finished effect, so it must outlive this object.
  // install passes no destroyed flag; a test that wants to observe the deletion constructs the
  // object itself and keeps the flag alive until then.
  explicit RecordingBackEnd(CAudioManager* owner, bool* destroyed = nullptr) : owner_(owner), destroyed_(destroyed) {}
  ~RecordingBackEnd() override {
    if (destroyed_) *destroyed_ = true;
  }

  // Replaces the manager's back end with a new recording one and returns it.
  static RecordingBackEnd* install(CAudioManager& manager);

  // In call order. Nothing here empties it, so a test that cares about one step clears it first.
  std::vector<std::string> calls;
  std::string lastCall() const { return calls.empty() ? "" : calls.back(); }
  bool called(const std::string& call) const;
  int count(const std::string& prefix) const;  // calls that begin with prefix

  bool initResult = true;
  // Total shared by effects and streams. A test may lower it at any time; once it is at or below
  // the number in use, play returns -1.
  int voices = 32;
  // Shared by 2D loads, 3D loads and derived samples, so successes in any mix get 100, 101, 102
  // and so on.
  AudioFileHandle nextHandle = 100;
  // Effects and streams are numbered separately, both from 0, so the same number can name one of
  // each.
  std::int32_t nextEffect = 0;
  std::int32_t nextStream = 0;
  std::set<std::int32_t> playing;  // back-end ids not yet stopped or finished
  // Used up by the next update, which drops ids that are not playing instead of keeping them for
  // later.
  std::set<std::int32_t> finishAtUpdate;
  Vector3 listener;
  // Makes both loads and deriveSample return 0; play and openStream are not affected.
  bool failLoads = false;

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
  void setListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz) override;
  Vector3 getListenerPosition() override;
  Vector3 getListenerVelocity() override;
  void setDopplerFactor(float factor) override;
  void setDistanceFactor(float factor) override;
  bool isEffectFinished(std::int32_t effectId) override;
  bool isStreamFinished(std::int32_t streamId) override;
  std::uint32_t sampleMemory(std::int32_t category) override;
  void update() override;
  std::int32_t maxVoices() override { return voices; }
  std::int32_t freeVoices() override;

 private:
  // The format is argument 2 because the implicit this is argument 1. The attribute lets the
  // compiler check each call's arguments against its format string.
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
  CAudioManager* owner_;
  bool* destroyed_;
  // A plain count: which stream ids are open is not tracked.
  int streamsOpen_ = 0;
};
