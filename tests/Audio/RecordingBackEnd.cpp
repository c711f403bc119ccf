/*
 * Turns the manager's requests into text lines in calls and keeps just enough state to answer its
 * questions. Commands go through log, then update the set of playing effects, the open stream
 * count or the listener position where a later query depends on them. Queries about effects,
 * voices, sample memory and the listener answer without logging, while isStreamFinished logs as
 * well. Effects end through stopEffect or update, and update is the one that reports back to the
 * owning manager.
 */
#include "RecordingBackEnd.h"

#include <cstdarg>
#include <cstdio>

// The old back end is deleted here and the new one is stored in the manager, so the returned
// pointer is borrowed. A second install on the same manager deletes the first recorder and leaves
// earlier pointers to it dangling. init is not called on the new one.
RecordingBackEnd* RecordingBackEnd::install(CAudioManager& manager) {
  delete manager.m_pResourceManager;
  auto* backEnd = new RecordingBackEnd(&manager);
  manager.m_pResourceManager = backEnd;
  return backEnd;
}

// Lines are cut at 511 characters plus the terminator. Floats logged with %g drop trailing zeros
// and bools print as 0 or 1, so a gain of 1.0f on effect 3 reads "setEffectVolume 3 1".
void RecordingBackEnd::log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  calls.emplace_back(line);
}

// Matches the whole line, arguments included, so the text must be spelled just as log formats it.
bool RecordingBackEnd::called(const std::string& call) const {
  for (const auto& c : calls)
    if (c == call) return true;
  return false;
}

int RecordingBackEnd::count(const std::string& prefix) const {
  int n = 0;
  // rfind with position 0 can match only at the start of the line. "stopEffect 1" therefore also
  // counts "stopEffect 12".
  for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
  return n;
}

bool RecordingBackEnd::init() {
  log("init");
  return initResult;
}
void RecordingBackEnd::freeAll() { log("freeAll"); }
AudioFileHandle RecordingBackEnd::loadSample2D(const char* fileName, std::int32_t category) {
  log("loadSample2D %s %d", fileName, category);
  // 0 means failure. A failed load uses up no handle, so the next success gets the number this one
  // would have had.
  return failLoads ? 0 : nextHandle++;
}
AudioFileHandle RecordingBackEnd::loadSample3D(const char* fileName, std::int32_t category) {
  log("loadSample3D %s %d", fileName, category);
  return failLoads ? 0 : nextHandle++;
}
void RecordingBackEnd::releaseSample(AudioFileHandle handle) { log("releaseSample %u", handle); }
void RecordingBackEnd::releaseCategorySamples(std::int32_t category) { log("releaseCategorySamples %d", category); }
AudioFileHandle RecordingBackEnd::deriveSample(AudioFileHandle handle, bool is3D, std::int32_t category) {
  log("deriveSample %u %d %d", handle, is3D, category);
  return failLoads ? 0 : nextHandle++;
}
std::int32_t RecordingBackEnd::play(AudioFileHandle handle, float volume, float frequencyRatio, bool loop,
                                    float minDistance, float maxDistance, std::int32_t submixId, std::int32_t flagA,
                                    std::int32_t flagB) {
  log("play %u %g %g %d %g %g %d %d %d", handle, volume, frequencyRatio, loop, minDistance, maxDistance, submixId,
      flagA, flagB);
  // The call is logged before this check, so a refused play still shows in calls. With voices at 1
  // and no streams, the first play returns 0 and a second returns -1 without using up an id.
  if (freeVoices() <= 0) return -1;
  playing.insert(nextEffect);
  return nextEffect++;
}
std::int32_t RecordingBackEnd::openStream(const char* fileName, float gain, bool loop, std::int32_t unused) {
  log("openStream %s %g %d %d", fileName, gain, loop, unused);
  // A stream takes a voice but is not refused when none are left, so freeVoices can drop below
  // zero.
  ++streamsOpen_;
  return nextStream++;
}
void RecordingBackEnd::rewindEffect(std::int32_t id) { log("rewindEffect %d", id); }
void RecordingBackEnd::setEffectFrequency(std::int32_t id, float ratio) { log("setEffectFrequency %d %g", id, ratio); }
void RecordingBackEnd::setEffectVolume(std::int32_t id, float gain) { log("setEffectVolume %d %g", id, gain); }
void RecordingBackEnd::setCategoryVolume(std::int32_t category, float gain) {
  log("setCategoryVolume %d %g", category, gain);
}
void RecordingBackEnd::setEffectPosition(std::int32_t id, float x, float y, float z) {
  log("setEffectPosition %d %g %g %g", id, x, y, z);
}
void RecordingBackEnd::setEffectVelocity(std::int32_t id, float x, float y, float z) {
  log("setEffectVelocity %d %g %g %g", id, x, y, z);
}
void RecordingBackEnd::stopEffect(std::int32_t id, std::int32_t) {
  log("stopEffect %d", id);
  // Frees the voice without calling onEffectFinished, unlike update. An unknown id is logged and
  // otherwise ignored.
  playing.erase(id);
}
// Logs only, as does the category version below: the effects stay in playing and still hold their
// voices.
void RecordingBackEnd::stopSampleEffects(AudioFileHandle handle) { log("stopSampleEffects %u", handle); }
void RecordingBackEnd::stopCategoryEffects(std::int32_t category) { log("stopCategoryEffects %d", category); }
void RecordingBackEnd::pauseEffect(std::int32_t id) { log("pauseEffect %d", id); }
void RecordingBackEnd::pauseCategoryEffects(std::int32_t category) { log("pauseCategoryEffects %d", category); }
void RecordingBackEnd::resumeEffect(std::int32_t id) { log("resumeEffect %d", id); }
void RecordingBackEnd::resumeCategoryEffects(std::int32_t category) { log("resumeCategoryEffects %d", category); }
void RecordingBackEnd::pauseStream(std::int32_t id) { log("pauseStream %d", id); }
void RecordingBackEnd::resumeStream(std::int32_t id) { log("resumeStream %d", id); }
void RecordingBackEnd::closeStream(std::int32_t id) {
  log("closeStream %d", id);
  // The id is not checked against open streams, so each opened stream must be closed once for the
  // voice count to stay right.
  --streamsOpen_;
}
void RecordingBackEnd::closeAllStreams() {
  log("closeAllStreams");
  streamsOpen_ = 0;
}
void RecordingBackEnd::setStreamVolume(std::int32_t id, float gain) { log("setStreamVolume %d %g", id, gain); }
void RecordingBackEnd::setListenerPosition(float x, float y, float z) {
  log("setListenerPosition %g %g %g", x, y, z);
  listener.set(x, y, z);
}
void RecordingBackEnd::setListenerVelocity(float x, float y, float z) { log("setListenerVelocity %g %g %g", x, y, z); }
void RecordingBackEnd::setListenerOrientation(float fx, float fy, float fz, float tx, float ty, float tz) {
  log("setListenerOrientation %g %g %g %g %g %g", fx, fy, fz, tx, ty, tz);
}
Vector3 RecordingBackEnd::getListenerPosition() { return listener; }
Vector3 RecordingBackEnd::getListenerVelocity() { return Vector3(); }
void RecordingBackEnd::setDopplerFactor(float factor) { log("setDopplerFactor %g", factor); }
void RecordingBackEnd::setDistanceFactor(float factor) { log("setDistanceFactor %g", factor); }
bool RecordingBackEnd::isEffectFinished(std::int32_t id) { return playing.count(id) == 0; }
bool RecordingBackEnd::isStreamFinished(std::int32_t id) {
  log("isStreamFinished %d", id);
  return false;
}
std::uint32_t RecordingBackEnd::sampleMemory(std::int32_t) { return 0; }
void RecordingBackEnd::update() {
  log("update");
  // Copied and cleared before the callbacks run, so an id that a callback adds to finishAtUpdate
  // waits for the next update and does not disturb this loop.
  const std::set<std::int32_t> finishing = finishAtUpdate;
  finishAtUpdate.clear();
  for (std::int32_t id : finishing) {
    // erase returns 0 for an id that was stopped or never played, so the owner hears nothing about
    // it. The id leaves playing before the callback, which therefore already sees its voice as
    // free.
    if (playing.erase(id)) owner_->onEffectFinished(id);
  }
}
std::int32_t RecordingBackEnd::freeVoices() {
  // With 32 voices, 3 playing effects and 1 open stream this gives 28.
  return voices - static_cast<int>(playing.size()) - streamsOpen_;
}
