#pragma once
// An output without a device. By hand, tests mix exact numbers of frames with advance and
// read (or save) what was mixed; paced by the clock, it mixes whatever the replaceable
// clock (timeGetTime) says has played each time a play position is asked for.
#include "platform/dsound/AudioOutput.h"

#include <mutex>
#include <vector>

namespace platform::dsound {

class HeadlessOutput final : public AudioOutput {
 public:
  enum class Pace { Manual, Clock };
  explicit HeadlessOutput(Pace pace = Pace::Manual, bool record = false) : pace_(pace), record_(record) {}

  const char* name() const override { return "headless"; }
  bool open() override;
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  void catchUp() override;

  // Mixes frames now (kept when recording).
  void advance(std::size_t frames);
  const std::vector<std::int16_t>& recorded() const { return recorded_; }  // interleaved stereo
  void clearRecording() { recorded_.clear(); }
  // A 16-bit stereo PCM WAVE file of the recording.
  bool saveWav(const std::string& path) const;

 private:
  Pace pace_;
  bool record_;
  bool open_ = false;
  std::mutex pacing_;  // catchUp comes from the main thread and stream threads alike
  std::uint32_t lastMs_ = 0;
  std::vector<std::int16_t> recorded_;
};

}  // namespace platform::dsound
