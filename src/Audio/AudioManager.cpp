/*
 * Stands between callers and a replaceable audio back end, handing out its own sample handles and
 * effect ids and translating them to the back end's. Samples are reference-counted records in
 * m_samples; playing effects are records in m_effects that point at them, so a sample's effects
 * must go before its record does. playEffect finds the sample, steals a voice if none is free,
 * starts the sound and then records it. Stop, releaseSample and onEffectFinished all end in
 * forgetEffect, which also unlinks the effect from its submix. Streams have no records here and
 * are known only by the back end's ids.
 */
#include "Audio/AudioManager.h"

#include "Audio/AudioDeviceFactory.h"
#include "Audio/NullAudioResourceManager.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Folds only ASCII letters, so accented letters and the two kinds of slash stay distinct. The loop
// stops where the shorter name ends, and the last comparison holds only if both ended there: "gun"
// against "gun2" compares 0 with '2' and fails.
bool sameNameIgnoringCase(const char* a, const char* b) {
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
  for (; *a && *b; ++a, ++b) {
    if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

// A NaN or infinite coordinate would spoil the distance comparisons in stealVoice, so playEffect
// replaces such a position with the origin and the setters ignore it.
bool isFinite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Left squared because stealVoice only compares distances, which needs no square root.
float squaredDistance(const Vector3& a, const Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// The text lives in one static buffer that the next call overwrites, so use it before calling
// again. The longest value, -9223372036854775808, takes 20 characters and a terminator, which fits
// in 24.
const char* decimal(std::int64_t value) {
  static char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

}  // namespace

CAudioManager::CAudioManager() {
  InitializeCriticalSection(&m_criticalSection);
  EnterCriticalSection(&m_criticalSection);
  m_pResourceManager = createDeviceAudioResourceManager(this);
  LeaveCriticalSection(&m_criticalSection);
}

CAudioManager::~CAudioManager() {
  // The back end was given this manager as its owner, so it goes while the records and the
  // critical section still exist.
  delete m_pResourceManager;
  m_pResourceManager = nullptr;
  DeleteCriticalSection(&m_criticalSection);
  m_effects.clear();
  m_samples.clear();
}

// Must run before samples are loaded, since a back-end handle stored in a record means nothing to
// the replacement made here.
bool CAudioManager::init() {
  if (m_pResourceManager->init()) return true;
  delete m_pResourceManager;
  m_pResourceManager = new CNullAudioResourceManager(this);
  return m_pResourceManager->init();
}

void CAudioManager::freeAllResources() { m_pResourceManager->freeAll(); }

AudioFileHandle CAudioManager::loadSample(const char* fileName, std::int32_t category) {
  return loadSampleAs(fileName, category, false);
}

// In forced 2D mode the record is made with is3D false, so it is shared with plain 2D loads and
// playEffect does not position it.
AudioFileHandle CAudioManager::loadSample3D(const char* fileName, std::int32_t category) {
  if (InForce2DMode()) return loadSample(fileName, category);
  return loadSampleAs(fileName, category, true);
}

// Loading the same name, category and 3D flag again returns the same handle with one more
// reference, so each successful load needs its own releaseSample. If only the name matches, a
// separate record is made through deriveSample from the sound already loaded.
AudioFileHandle CAudioManager::loadSampleAs(const char* fileName, std::int32_t category, bool is3D) {
  if (!fileName) return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  // A cut name would match a different file's record, so a name that does not fit is refused.
  if (std::strlen(fileName) >= AUDIO_FILE_NAME_SIZE) {
    assertFailedMsg(concatStrings("Sample file name too long: ", fileName), "0", __FILE__, __LINE__);
    return INVALID_AUDIO_MANAGER_FILE_HANDLE;
  }
  const SampleRecord* sameFile = nullptr;
  for (std::size_t i = 0; i < m_samples.size(); ++i) {
    SampleRecord* record = m_samples[i].get();
    if (!record || !sameNameIgnoringCase(record->fileName, fileName)) continue;
    if (record->category == category && record->is3D == is3D) {
      ++record->refCount;
      return static_cast<AudioFileHandle>(i + 1);
    }
    sameFile = record;  // the last one wins; all share the same sound data
  }
  // Reached for derived samples as well as new files; only a load that found its exact record
  // above escapes it.
  if (ErrorOnAudioLoad) {
    assertFailedMsg(concatStrings("Attempting to load sample\n", fileName), "!ErrorOnAudioLoad", __FILE__, __LINE__);
  }
  AudioFileHandle backEndHandle;
  if (sameFile) {
    backEndHandle = m_pResourceManager->deriveSample(sameFile->backEndHandle, is3D, category);
  } else if (is3D) {
    backEndHandle = m_pResourceManager->loadSample3D(fileName, category);
  } else {
    backEndHandle = m_pResourceManager->loadSample2D(fileName, category);
  }
  // Leaving before a record is made means a failed load takes no slot and can be tried again.
  if (backEndHandle == INVALID_AUDIO_MANAGER_FILE_HANDLE) return INVALID_AUDIO_MANAGER_FILE_HANDLE;

  auto record = std::make_unique<SampleRecord>();
  record->backEndHandle = backEndHandle;
  boundedCopy(record->fileName, sizeof record->fileName, fileName);
  record->is3D = is3D;
  record->category = category;
  record->refCount = 1;
  // Handles are slot positions plus one, so live records must not move and gaps are filled first:
  // with slots 0 and 2 taken, the new sample gets slot 1 and handle 2.
  std::size_t slot = 0;
  while (slot < m_samples.size() && m_samples[slot]) ++slot;
  if (slot == m_samples.size()) m_samples.emplace_back();
  m_samples[slot] = std::move(record);
  return static_cast<AudioFileHandle>(slot + 1);
}

// Gives null for the invalid handle, one past the end, and a released slot. A released handle can
// name a different sample once loadSampleAs refills its slot.
CAudioManager::SampleRecord* CAudioManager::findSample(AudioFileHandle handle) {
  if (handle == INVALID_AUDIO_MANAGER_FILE_HANDLE || handle > m_samples.size()) return nullptr;
  return m_samples[handle - 1].get();
}

std::int32_t CAudioManager::takeEffectId() {
  // Each candidate is live at most once, so this ends after at most one id per effect.
  for (;;) {
    const std::int32_t id = m_nextEffectId;
    // Wraps to 1 to stay clear of 0, which marks an effect without a submix, and of -1, which
    // playEffect returns on failure.
    m_nextEffectId = id == std::numeric_limits<std::int32_t>::max() ? 1 : id + 1;
    if (findEffect(id) == m_effects.end()) return id;
  }
}

CAudioManager::EffectIterator CAudioManager::findEffect(std::int32_t effectId) {
  for (auto it = m_effects.begin(); it != m_effects.end(); ++it) {
    if (it->id == effectId) return it;
  }
  return m_effects.end();
}

// Only the last reference does the work. Effects hold a plain pointer to the sample record, so
// they are stopped and forgotten first, then the back end lets go of the sound, and the slot is
// emptied last.
void CAudioManager::releaseSample(AudioFileHandle handle) {
  SampleRecord* sample = findSample(handle);
  if (!sample) return;
  if (--sample->refCount > 0) return;
  for (auto it = m_effects.begin(); it != m_effects.end();) {
    // Taken before forgetEffect erases the element that it points at.
    auto next = std::next(it);
    if (it->sample == sample) {
      m_pResourceManager->stopEffect(it->backEndId, 0);
      forgetEffect(it);
    }
    it = next;
  }
  m_pResourceManager->releaseSample(sample->backEndHandle);
  m_samples[handle - 1].reset();
}

// Returns the manager's effect id, or -1 when the handle or submix is unknown, no voice can be had
// or the back end refuses. A negative minDistance or a maxDistance below 1e-6 selects the default,
// so a minDistance of 0 is kept while a maxDistance of 0 is not.
std::int32_t CAudioManager::playEffect(AudioFileHandle handle, std::int32_t priority, bool loop, float volume,
                                       float frequencyRatio, float x, float y, float z, float minDistance,
                                       float maxDistance, std::int32_t submixEffectId, std::int32_t flagA,
                                       std::int32_t flagB) {
  const Vector3 position = isFinite(x, y, z) ? Vector3(x, y, z) : Vector3(0.0f, 0.0f, 0.0f);
  if (minDistance < 0.0f) minDistance = m_defaultMinDistance;
  if (maxDistance < 1e-6f) maxDistance = m_defaultMaxDistance;
  if (handle == INVALID_AUDIO_MANAGER_FILE_HANDLE) return -1;
  SampleRecord* sample = findSample(handle);
  if (!sample) {
    assertFailedMsg(concatStrings("Bad audio file handle: ", decimal(handle)), "0", __FILE__, __LINE__);
    return -1;
  }
  std::int32_t submixBackEndId = -1;
  if (submixEffectId != -1) {
    auto submix = findEffect(submixEffectId);
    if (submix == m_effects.end()) {
      assertFailedMsg(concatStrings("Bad submix effect manager handle: ", decimal(submixEffectId)), "0", __FILE__,
                      __LINE__);
      return -1;
    }
    submixBackEndId = submix->backEndId;
  }
  // A 2D sound counts as heard at the listener, distance 0, so it can displace any eligible 3D
  // effect that is not exactly there. The voices are counted again after stealing because stopping
  // an effect is no proof that one came free.
  if (m_pResourceManager->freeVoices() <= 0) {
    const Vector3 heardAt = sample->is3D ? position : m_pResourceManager->getListenerPosition();
    if (!stealVoice(heardAt, priority)) return -1;
    if (m_pResourceManager->freeVoices() <= 0) return -1;
  }
  // Stealing may have taken the submix itself; playing into a stopped effect would leave
  // the new one in no list.
  auto submix = m_effects.end();
  if (submixEffectId != -1) {
    submix = findEffect(submixEffectId);
    if (submix == m_effects.end()) return -1;
  }
  const std::int32_t backEndId = m_pResourceManager->play(sample->backEndHandle, volume, frequencyRatio, loop,
                                                          minDistance, maxDistance, submixBackEndId, flagA, flagB);
  if (backEndId == -1) return -1;
  // An effect that feeds a submix is not positioned on its own, though its record still keeps the
  // position.
  if (sample->is3D && submixEffectId == -1) {
    m_pResourceManager->setEffectPosition(backEndId, position.x, position.y, position.z);
  }
  const std::int32_t id = takeEffectId();
  m_effects.push_back(EffectRecord{id, sample, backEndId, priority, position, {}, 0});
  // The link is kept on both sides: Stop on the submix walks its source list, and a source that
  // ends uses submixId to take itself out of that list.
  if (submix != m_effects.end()) {
    submix->m_submixSourcesAE.push_back(id);
    m_effects.back().submixId = submixEffectId;
  }
  return id;
}

// Picks the farthest 3D effect that feeds no submix and has a priority no higher than the new one.
// The new sound must be strictly nearer: at distance 30 (900 squared) it displaces a victim at 50
// (2500), but at 50 it is refused. As farthest starts at 0, an effect exactly at the listener is
// not chosen.
bool CAudioManager::stealVoice(const Vector3& position, std::int32_t priority) {
  const Vector3 listener = m_pResourceManager->getListenerPosition();
  auto victim = m_effects.end();
  float farthest = 0.0f;
  for (auto it = m_effects.begin(); it != m_effects.end(); ++it) {
    if (!it->sample->is3D || it->submixId != 0 || it->priority > priority) continue;
    const float d = squaredDistance(it->position, listener);
    if (d > farthest) {
      farthest = d;
      victim = it;
    }
  }
  if (victim == m_effects.end() || !(squaredDistance(position, listener) < farthest)) return false;
  m_pResourceManager->stopEffect(victim->backEndId, 0);
  forgetEffect(victim);
  return true;
}

// Drops only the record, so the caller must already have stopped the sound or know that it ended.
// Unlinking comes first because it needs the record's id and submixId.
void CAudioManager::forgetEffect(EffectIterator effect) {
  RemoveEffectFromAnySubmix(*effect);
  effect->m_submixSourcesAE.clear();
  m_effects.erase(effect);
}

// The predicate sees each record before it is erased, and the back end is not told, so callers
// stop the matching sounds first.
void CAudioManager::forgetEffectsWhere(const std::function<bool(const EffectRecord&)>& matches) {
  for (auto it = m_effects.begin(); it != m_effects.end();) {
    auto next = std::next(it);
    if (matches(*it)) forgetEffect(it);
    it = next;
  }
}

void CAudioManager::RemoveEffectFromAnySubmix(EffectRecord& effect) {
  if (effect.submixId == 0) return;
  auto submix = findEffect(effect.submixId);
  // The submix may have been forgotten before its source; its list went with it, so nothing is
  // left to unlink.
  if (submix == m_effects.end()) return;
  auto& sources = submix->m_submixSourcesAE;
  if (sources.empty()) {
    assertFailedMsg("RemoveEffectFromAnySubmix() No entries in the source effect list of the submix?",
                    "pSBAE->m_submixSourcesAE.getNumItems()", __FILE__, __LINE__);
    return;
  }
  for (auto it = sources.begin(); it != sources.end(); ++it) {
    if (*it == effect.id) {
      sources.erase(it);
      break;
    }
  }
}

// Stopping a submix also stops the effects that feed it, by recursion. For submix 5 with sources 6
// and 7, the back end stops 5, then Stop(6) and Stop(7) remove their own records, and 5 is
// forgotten last so that both can still find its list.
void CAudioManager::Stop(std::int32_t effectId) {
  auto effect = findEffect(effectId);
  if (effect == m_effects.end()) return;
  m_pResourceManager->stopEffect(effect->backEndId, 0);
  // Each source's own Stop takes it out of this list, so walk a copy.
  const std::vector<std::int32_t> sources = effect->m_submixSourcesAE;
  for (std::int32_t source : sources) Stop(source);
  // The recursive calls erase records, so the submix is looked up afresh before it is used again.
  effect = findEffect(effectId);
  if (effect == m_effects.end()) {
    assertFailedMsg("Stop() Oh dear, we should not see this...", "false", __FILE__, __LINE__);
    return;
  }
  forgetEffect(effect);
}

// Takes the back end's id, not the one playEffect returned. The sound has already ended, so only
// the record is removed.
void CAudioManager::onEffectFinished(std::int32_t backEndEffectId) {
  for (auto it = m_effects.begin(); it != m_effects.end(); ++it) {
    if (it->backEndId == backEndEffectId) {
      forgetEffect(it);
      return;
    }
  }
}

// An unknown id counts as finished, because records are dropped when effects end; the -1 of a
// failed playEffect therefore reads as finished too.
bool CAudioManager::isEffectFinished(std::int32_t effectId) {
  auto effect = findEffect(effectId);
  return effect == m_effects.end() || m_pResourceManager->isEffectFinished(effect->backEndId);
}

void CAudioManager::rewindEffect(std::int32_t effectId) {
  auto effect = findEffect(effectId);
  if (effect != m_effects.end()) m_pResourceManager->rewindEffect(effect->backEndId);
}

void CAudioManager::setEffectFrequency(std::int32_t effectId, float ratio) {
  auto effect = findEffect(effectId);
  if (effect != m_effects.end()) m_pResourceManager->setEffectFrequency(effect->backEndId, ratio);
}

void CAudioManager::setEffectVolume(std::int32_t effectId, float gain) {
  auto effect = findEffect(effectId);
  if (effect != m_effects.end()) m_pResourceManager->setEffectVolume(effect->backEndId, gain);
}

void CAudioManager::setCategoryVolume(std::int32_t category, float gain) {
  m_pResourceManager->setCategoryVolume(category, gain);
}

void CAudioManager::setEffectPosition(std::int32_t effectId, float x, float y, float z) {
  if (!isFinite(x, y, z)) return;
  auto effect = findEffect(effectId);
  if (effect == m_effects.end()) return;
  // Kept here as well as sent on, because stealVoice measures from the record; a stale position
  // would make it pick the wrong victim.
  effect->position.set(x, y, z);
  m_pResourceManager->setEffectPosition(effect->backEndId, x, y, z);
}

void CAudioManager::setEffectVelocity(std::int32_t effectId, float x, float y, float z) {
  if (!isFinite(x, y, z)) return;
  auto effect = findEffect(effectId);
  if (effect != m_effects.end()) m_pResourceManager->setEffectVelocity(effect->backEndId, x, y, z);
}

// The back end frees the buffers without reporting them finished, so the records go at
// once: left behind they would be chosen for voice stealing and free nothing.
void CAudioManager::stopSampleEffects(AudioFileHandle handle) {
  SampleRecord* sample = findSample(handle);
  if (!sample) return;
  const AudioFileHandle backEndHandle = sample->backEndHandle;
  m_pResourceManager->stopSampleEffects(backEndHandle);
  // Records are matched by back-end handle, the same key the back end was given. The sample stays
  // loaded with its reference count unchanged.
  forgetEffectsWhere([backEndHandle](const EffectRecord& e) { return e.sample->backEndHandle == backEndHandle; });
}

// The category is the one given when the sample was loaded. As in stopSampleEffects, the records
// are removed here straight after the back end stops the sounds.
void CAudioManager::stopCategoryEffects(std::int32_t category) {
  m_pResourceManager->stopCategoryEffects(category);
  forgetEffectsWhere([category](const EffectRecord& e) { return e.sample->category == category; });
}

void CAudioManager::stopAllEffects() {
  for (const EffectRecord& effect : m_effects) m_pResourceManager->stopEffect(effect.backEndId, 0);
  // Every record goes at once, so no submix links need undoing. Streams are not in this list and
  // play on.
  m_effects.clear();
}

void CAudioManager::pauseAllEffects() {
  for (const EffectRecord& effect : m_effects) m_pResourceManager->pauseEffect(effect.backEndId);
}

void CAudioManager::resumeAllEffects() {
  for (const EffectRecord& effect : m_effects) m_pResourceManager->resumeEffect(effect.backEndId);
}

void CAudioManager::pauseCategoryEffects(std::int32_t category) { m_pResourceManager->pauseCategoryEffects(category); }
void CAudioManager::resumeCategoryEffects(std::int32_t category) { m_pResourceManager->resumeCategoryEffects(category); }

// Returns the back end's own stream id, which is unrelated to the ids from playEffect: pass it to
// the stream methods, not to Stop.
std::int32_t CAudioManager::openStream(const char* fileName, bool loop, float gain, std::int32_t unused) {
  if (m_pResourceManager->freeVoices() <= 0) {
    // Priority 2: a stream displaces any distant 3D effect of the usual priorities.
    if (!stealVoice(m_pResourceManager->getListenerPosition(), 2)) return -1;
    if (m_pResourceManager->freeVoices() <= 0) return -1;
  }
  return m_pResourceManager->openStream(fileName, gain, loop, unused);
}

void CAudioManager::pauseStream(std::int32_t streamId) { m_pResourceManager->pauseStream(streamId); }
void CAudioManager::resumeStream(std::int32_t streamId) { m_pResourceManager->resumeStream(streamId); }
void CAudioManager::closeStream(std::int32_t streamId) { m_pResourceManager->closeStream(streamId); }
void CAudioManager::closeAllStreams() { m_pResourceManager->closeAllStreams(); }
void CAudioManager::setStreamVolume(std::int32_t streamId, float gain) {
  m_pResourceManager->setStreamVolume(streamId, gain);
}
bool CAudioManager::isStreamFinished(std::int32_t streamId) { return m_pResourceManager->isStreamFinished(streamId); }

// Holds the same lock under which the constructor creates the back end.
void CAudioManager::update() {
  EnterCriticalSection(&m_criticalSection);
  m_pResourceManager->update();
  LeaveCriticalSection(&m_criticalSection);
}
