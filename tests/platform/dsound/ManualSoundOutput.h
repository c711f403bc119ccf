#pragma once
// What the sound tests listen through: a manual, recording headless output installed in
// the mixer for the owner's lifetime, with the process-wide DirectSound state reset when
// it comes and when it goes. The test advances the output by hand.
#include "platform/dsound/DSoundControl.h"
#include "platform/dsound/HeadlessOutput.h"

#include <memory>

namespace dsound_test {

class ManualSoundOutput {
 public:
  ManualSoundOutput() {
    platform::dsound::resetDirectSound();
    auto output = std::make_unique<platform::dsound::HeadlessOutput>(platform::dsound::HeadlessOutput::Pace::Manual, true);
    output_ = output.get();
    platform::dsound::Mixer::instance().installOutput(std::move(output));
  }
  ~ManualSoundOutput() { platform::dsound::resetDirectSound(); }
  ManualSoundOutput(const ManualSoundOutput&) = delete;
  ManualSoundOutput& operator=(const ManualSoundOutput&) = delete;

  platform::dsound::HeadlessOutput& output() { return *output_; }
  const platform::dsound::HeadlessOutput& output() const { return *output_; }

 private:
  platform::dsound::HeadlessOutput* output_;
};

}  // namespace dsound_test
