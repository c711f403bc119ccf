#pragma once
// An input back end with nothing attached: no keyboard, mouse or pad. For tests of what a
// machine without input devices does.
#include "platform/dinput/HeadlessInput.h"

namespace testing_support {

class NoDevicesBackend final : public platform::dinput::InputBackend {
 public:
  int deviceCount() const override { return 0; }
  const platform::dinput::BackendDevice* deviceAt(int) const override { return nullptr; }
  bool pollEvent(platform::dinput::BackendEvent&) override { return false; }
  bool hasFocus() const override { return true; }
  platform::dinput::AcquireVerdict acquire(std::uint32_t, bool) override {
    return platform::dinput::AcquireVerdict::Unavailable;
  }
  void unacquire(std::uint32_t) override {}
};

}  // namespace testing_support
