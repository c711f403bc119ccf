#pragma once
// The default SDL2 audio device; SDL's callback thread pulls the mix. Starts SDL's audio
// subsystem on its own (whoever else starts SDL, and in whatever order).
#include "platform/dsound/AudioOutput.h"

#include <cstdint>

namespace platform::dsound {

class SdlOutput final : public AudioOutput {
 public:
  ~SdlOutput() override { close(); }
  const char* name() const override { return "sdl"; }
  bool open() override;
  void close() override;
  bool isOpen() const override { return device_ != 0; }

 private:
  std::uint32_t device_ = 0;
};

}  // namespace platform::dsound
