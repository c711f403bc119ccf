#pragma once
// What tests and the other substitutes may do beside the DirectSound calls: inject
// failures, look at what the mixer plays, and reset the process-wide state.
#include "platform/dsound/DSound.h"
#include "platform/dsound/Mixer.h"

#include <cstdint>
#include <vector>

namespace platform::dsound {

// The next count DirectSoundCreate8 calls fail with DSERR_NODRIVER.
void failNextCreates(int count);
// The next count Lock calls fail with DSERR_BUFFERLOST.
void failNextLocks(int count);
// The next count queries for a 3D buffer interface fail with E_NOINTERFACE.
void failNext3DQueries(int count);
// Every secondary buffer alive is lost until it is restored: status BUFFERLOST, Play and Lock fail.
void loseAllBuffers();

// Listener commits (CommitDeferredSettings) made since the last reset.
std::uint64_t commitCount();
// Secondary buffers alive, in creation order, with the state the mixer applies.
struct BufferView {
  const SoundData* data;  // shared by a buffer and its duplicates
  bool playing;
  bool looping;
  bool is3D;
  LONG volume;
  DWORD frequency;
  SpatialState spatial;
  ListenerState listener;  // of the buffer's device, as applied
  // Unlock calls so far. Unlock takes the mixer's lock, so a reader that sees the count
  // grow (or holds that lock) sees everything written before that Unlock.
  std::uint64_t unlocks;
};
std::vector<BufferView> liveBuffers();

// Secondary buffer on a device of its own: for substitutes that play into the shared
// output without a caller's device (the DirectShow graph). Flags as for CreateSoundBuffer.
HRESULT createStandaloneBuffer(const WAVEFORMATEX& format, DWORD bytes, DWORD flags, IDirectSoundBuffer** buffer);
// Called (outside the mixer lock) when a non-looping buffer plays to its end.
void setEndCallback(IDirectSoundBuffer* buffer, std::function<void()> onEnd);

// Injections, counters and the output back to their start: for test fixtures.
void resetDirectSound();

}  // namespace platform::dsound
