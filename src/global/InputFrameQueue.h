#pragma once
// The project data's queue of sampled input frames: the demo input samples the pads into
// one record per logic step and the game logic takes them oldest first. Kept short (the
// newest few) so that a slow frame does not leave the controls lagging behind.
#include "Fenwold/flow/InputFrame.h"

#include <cstddef>
#include <cstdint>
#include <deque>

class CInputFrameQueue {
 public:
  void push(const TInputFrame& record) { m_frames.push_back(record); }
  // False when empty (out untouched); else the oldest record, removed.
  bool pop(TInputFrame* out);
  // Drops the oldest records until at most `keep` remain.
  void trim(std::size_t keep);
  void clear() { m_frames.clear(); }
  std::uint32_t count() const { return static_cast<std::uint32_t>(m_frames.size()); }

 private:
  std::deque<TInputFrame> m_frames;
};
