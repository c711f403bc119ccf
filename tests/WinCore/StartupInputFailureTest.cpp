// A machine where the input devices cannot be opened: the start-up stops with the fatal
// message and code 1 instead of running a game nobody can steer.
#include "WinCore/WinCore.h"
#include "platform/dinput/HeadlessInput.h"
#include "support/GameData.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Nothing attached: no keyboard, no mouse, no pad.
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

int g_module;

[[noreturn]] void startWithoutInputDevices(const std::string& folder) {
  std::filesystem::current_path(folder);
  setenv("QUARNEL_LOCK_DIR", (folder + "/locks").c_str(), 1);
  static NoDevicesBackend nothing;
  platform::dinput::setInputBackend(&nothing);
  std::exit(WinMain(reinterpret_cast<HINSTANCE>(&g_module), nullptr, nullptr, SW_SHOWDEFAULT));
}

TEST(StartupInputFailure, NoKeyboardOrMouseStopsWithTheMessageAndCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing_support::ScratchDir dir;
  std::filesystem::create_directories(dir.path() + "/locks");
  testing_support::copyGameData(dir.path());
  EXPECT_EXIT(startWithoutInputDevices(dir.path()), testing::ExitedWithCode(1), "Joystick/joypad not found");
}

}  // namespace
