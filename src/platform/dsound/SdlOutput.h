#pragma once
// The default SDL2 audio device; SDL's callback thread pulls the mix. Starts SDL's audio
// subsystem on its own (whoever else starts SDL, and in whatever order). The sound
// library's own complaints (ALSA's "Unknown PCM" and the like) go to the sound log sink
// (Mixer.h), not to the terminal.
#include "platform/dsound/AudioOutput.h"

#include <cstdint>
#include <string>

namespace platform::dsound {

class SdlOutput final : public AudioOutput {
 public:
  ~SdlOutput() override { close(); }
  const char* name() const override { return "sdl"; }
  bool open() override;
  void close() override;
  bool isOpen() const override { return device_ != 0; }
  // Once open: SDL's audio driver ("pulseaudio", "alsa", ...). After a failed open: why.
  const std::string& driver() const { return driver_; }
  const std::string& failure() const { return failure_; }

 private:
  std::uint32_t device_ = 0;
  std::string driver_, failure_;
};

}  // namespace platform::dsound
