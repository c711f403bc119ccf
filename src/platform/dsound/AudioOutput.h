#pragma once
// Where the mixed sound goes: 44100 Hz, 2 channels, 16-bit. The output pulls frames from
// the mixer (Mixer::render) on its own schedule: a device callback, the replaceable
// clock, or a test that advances it by hand.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::dsound {

constexpr int OUTPUT_RATE = 44100;
constexpr int OUTPUT_CHANNELS = 2;

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual const char* name() const = 0;
  // Starts pulling from the mixer; false when no output can be had.
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // Called before the mixer reports a play position: a clock-driven output mixes the frames
  // that the clock says have played since its last call.
  virtual void catchUp() {}
};

}  // namespace platform::dsound
