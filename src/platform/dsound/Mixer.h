#pragma once
// The one mixer behind every DirectSound device of the process: each playing buffer is
// resampled by its frequency, scaled by its volume (hundredths of a decibel) and pan, and,
// for 3D buffers, attenuated by inverse distance from its device's listener (up to the
// maximum distance) and panned by its side of the listener. Doppler is not rendered.
//
// Buffers register a Voice; all voice state is read and written under the mixer lock.
// Events (notifications, end of play) are signalled after the lock is left.
#include "platform/acm/Acm.h"
#include "platform/dsound/AudioOutput.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::dsound {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

// A device's listener as the mixer applies it (committed values only).
struct ListenerState {
  Vec3 position;
  Vec3 velocity;
  Vec3 front{0, 0, 1};
  Vec3 top{0, 1, 0};
  float distanceFactor = 1.0f;
  float dopplerFactor = 1.0f;
  float rolloffFactor = 1.0f;
};

struct SpatialState {
  Vec3 position;
  Vec3 velocity;
  float minDistance = 1.0f;
  float maxDistance = 1e9f;
  DWORD mode = 0;  // DS3DMODE_*
};

// Sound data shared by a buffer and its duplicates.
struct SoundData {
  WAVEFORMATEX format{};
  std::vector<std::uint8_t> bytes;
};

struct Voice {
  std::shared_ptr<SoundData> data;
  std::shared_ptr<ListenerState> listener;  // the device's applied listener
  bool playing = false;
  bool looping = false;
  bool lost = false;
  double frame = 0.0;  // play position in frames of the buffer's format
  LONG volume = 0;
  LONG pan = 0;
  DWORD frequency = 0;
  bool is3D = false;
  SpatialState spatial;  // applied
  std::vector<std::pair<DWORD, HANDLE>> notifications;  // byte offset, event
  std::function<void()> onEnd;  // a non-looping buffer played to its end
  std::uint64_t unlocks = 0;     // Unlock calls: what a writer put in is complete at its Unlock
};

class Mixer {
 public:
  static Mixer& instance();

  std::mutex& lock() { return mutex_; }
  void add(Voice* voice);
  void remove(Voice* voice);
  // Registered voices in order; only with lock() held.
  const std::vector<Voice*>& voices() const { return voices_; }

  // Mixes frames of the output format into out (interleaved stereo), advancing every
  // playing voice; what the voices signal is signalled before it returns.
  void render(std::int16_t* out, std::size_t frames);

  // The output; opened on first use. A test may install its own (the mixer owns it).
  AudioOutput* output();
  void installOutput(std::unique_ptr<AudioOutput> output);
  void catchUp();  // lets a clock-driven output mix what has played

  // Back to no output and no voices: for test fixtures.
  void reset();

 private:
  std::mutex mutex_;
  std::vector<Voice*> voices_;
  std::unique_ptr<AudioOutput> output_;
  bool outputChosen_ = false;
};

// hundredths of a decibel to a linear factor (-10000 and below: silence).
float volumeToLinear(LONG hundredthsOfDecibel);

// The output that DirectSoundCreate8 opens when no test installed one: SDL when the
// environment variable QUARNEL_AUDIO is "sdl" or unset and a device opens; the
// clock-driven headless output when it is "headless" or SDL fails while unset. Null when
// "sdl" was forced and fails.
// The output chosen is said in one line, "sound: SDL (<driver>)" or "sound: silent (no
// audio device: <reason>)", on stderr as "quarnel: <line>" and to the sound log.
std::unique_ptr<AudioOutput> chooseOutput();

// Where the sound side's log lines go (the sound library's own messages among them); by
// default nowhere. The program points it at its log.
using SoundLogSink = void (*)(const char* line);
void setSoundLogSink(SoundLogSink sink);
void soundLog(const char* line);

}  // namespace platform::dsound
