#pragma once
// Test fixture pieces for the DirectSound back end: a recording headless output that the
// test advances by hand, WAVE files written on the spot, and waits on stream threads.
#include "platform/dsound/ManualSoundOutput.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace audio_test {

// A manual, recording headless output for the test's lifetime, read channel by channel.
class HeadlessDevice : public dsound_test::ManualSoundOutput {
 public:
  void advance(std::size_t frames) { output().advance(frames); }
  // Left (even) or right (odd) channel of what was mixed.
  std::vector<float> channel(int which) const {
    std::vector<float> out;
    const auto& all = output().recorded();
    for (std::size_t i = static_cast<std::size_t>(which); i < all.size(); i += 2) out.push_back(all[i] / 32768.0f);
    return out;
  }
};

// A PCM WAVE file.
void writeWav(const std::string& path, int channels, int rate, int bits, const std::vector<std::uint8_t>& data);
// 16-bit mono samples as little-endian bytes.
std::vector<std::uint8_t> pcm16(const std::vector<std::int16_t>& samples);

// Polls until the condition holds or ten seconds pass (stream threads work on their own).
bool waitUntil(const std::function<bool()>& condition);

// Runs a shell command, returning its standard output (empty on failure).
std::string run(const std::string& command);

}  // namespace audio_test
