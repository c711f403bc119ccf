/*
 * Takes input frames from the front, so both pop and trim remove the oldest first.
 */
#include "global/InputFrameQueue.h"

bool CInputFrameQueue::pop(TInputFrame* out) {
  if (m_frames.empty() || !out) return false;
  *out = m_frames.front();
  m_frames.pop_front();
  return true;
}

void CInputFrameQueue::trim(std::size_t keep) {
  while (m_frames.size() > keep) m_frames.pop_front();
}
