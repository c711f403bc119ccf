#include "Audio/NullAudioResourceManager.h"

#include "Audio/AudioManager.h"

void CNullAudioResourceManager::update() {
  // Every effect played since the last update has finished, as far as silence goes.
  while (m_effectsReported < m_nextEffect) {
    const std::int32_t id = m_effectsReported++;
    if (m_pAudioManager) m_pAudioManager->onEffectFinished(id);
  }
  m_streamsHandled = m_nextStream;
}
