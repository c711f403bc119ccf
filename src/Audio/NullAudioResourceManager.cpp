/*
 * Simulates playback without sound, using a table of sample lengths and maps of start times.
 * Loading a sample stores its length, play stamps an effect with the current time, and an effect
 * counts as playing for as long as its map entry exists. One-shots run out only in update, which
 * erases them and tells the manager, whereas a stream's end is worked out at each query and its
 * entry stays until closed.
 */
#include "Audio/NullAudioResourceManager.h"

#include "Audio/AudioManager.h"
#include "Audio/WavFile.h"
#include "platform/win32/Win32Kernel.h"

std::uint32_t CNullAudioResourceManager::wavLength(const char* fileName) {
  std::uint32_t lengthMs = 0;
  CWavFile file;
  if (fileName && file.Open(fileName, false)) {
    // A zero rate leaves the length 0 instead of dividing by it. The product needs 64 bits:
    // 10,000,000 bytes at 176,400 per second give 56,689 ms, but times 1000 they overflow 32 bits.
    if (file.GetAvgBytesPerSec() > 0)
      lengthMs = static_cast<std::uint32_t>(static_cast<std::uint64_t>(file.GetDataLength()) * 1000 /
                                            file.GetAvgBytesPerSec());
    file.Close();
  }
  return lengthMs;
}

AudioFileHandle CNullAudioResourceManager::loadSample(const char* fileName) {
  // Unreadable files must add an entry too, since handle n finds its length at index n - 1.
  m_sampleLengths.push_back(wavLength(fileName));
  return m_nextSample++;
}

std::int32_t CNullAudioResourceManager::openStream(const char* fileName, float, bool loop, std::int32_t) {
  const std::int32_t id = m_nextStream++;
  const std::uint32_t length = wavLength(fileName);
  // With no entry stored, isStreamFinished reports this id as finished.
  if (length > 0) m_streams[id] = TSilentStream{timeGetTime(), length, loop};
  return id;
}

bool CNullAudioResourceManager::isStreamFinished(std::int32_t streamId) {
  auto it = m_streams.find(streamId);
  if (it == m_streams.end()) return true;
  // Unsigned subtraction survives the clock's wrap: from 0xFFFFFF00 to 0x100 is 512 ms.
  return !it->second.loop && timeGetTime() - it->second.startMs >= it->second.lengthMs;
}

std::uint32_t CNullAudioResourceManager::sampleLength(AudioFileHandle handle) const {
  return handle >= 1 && handle <= m_sampleLengths.size() ? m_sampleLengths[handle - 1] : 0;
}

std::int32_t CNullAudioResourceManager::play(AudioFileHandle handle, float volume, float frequencyRatio, bool loop,
                                             float minDistance, float maxDistance, std::int32_t, std::int32_t,
                                             std::int32_t) {
  TSilentEffect effect;
  effect.sample = handle;
  effect.loop = loop;
  effect.volume = volume;
  effect.frequencyRatio = frequencyRatio;
  effect.minDistance = minDistance;
  effect.maxDistance = maxDistance;
  effect.startMs = timeGetTime();
  const std::int32_t id = m_nextEffect++;
  m_playing[id] = effect;
  return id;
}

void CNullAudioResourceManager::setEffectFrequency(std::int32_t effectId, float ratio) {
  auto it = m_playing.find(effectId);
  if (it != m_playing.end()) it->second.frequencyRatio = ratio;
}

void CNullAudioResourceManager::setEffectPosition(std::int32_t effectId, float x, float y, float z) {
  auto it = m_playing.find(effectId);
  if (it != m_playing.end()) it->second.position.set(x, y, z);
}

void CNullAudioResourceManager::setEffectVelocity(std::int32_t effectId, float x, float y, float z) {
  auto it = m_playing.find(effectId);
  if (it != m_playing.end()) it->second.velocity.set(x, y, z);
}

void CNullAudioResourceManager::stopSampleEffects(AudioFileHandle handle) {
  std::erase_if(m_playing, [handle](const auto& entry) { return entry.second.sample == handle; });
}

const CNullAudioResourceManager::TSilentEffect* CNullAudioResourceManager::findEffect(std::int32_t effectId) const {
  auto it = m_playing.find(effectId);
  return it == m_playing.end() ? nullptr : &it->second;
}

void CNullAudioResourceManager::update() {
  const std::uint32_t now = timeGetTime();
  // Ended one-shots are reported in the order they were played.
  std::vector<std::int32_t> ended;
  for (const auto& [id, effect] : m_playing) {
    if (effect.loop) continue;
    // Zero, negative and NaN ratios count as 1.
    const float ratio = effect.frequencyRatio > 0.0f ? effect.frequencyRatio : 1.0f;
    // The current ratio applies to the whole length: 2000 ms at ratio 2 ends 1000 ms after the
    // start, even if the ratio changed midway.
    const auto length = static_cast<std::uint32_t>(static_cast<float>(sampleLength(effect.sample)) / ratio);
    if (now - effect.startMs >= length) ended.push_back(id);
  }
  // Erasing inside the loop above would invalidate its iterator. Each entry goes before its
  // callback, so the manager already sees that effect as finished.
  for (std::int32_t id : ended) {
    m_playing.erase(id);
    if (m_pAudioManager) m_pAudioManager->onEffectFinished(id);
  }
  m_streamsHandled = m_nextStream;
}
