// A machine where the input devices cannot be opened: the start-up stops with the fatal
// message and code 1 instead of running a game nobody can steer.
#include "WinCore/WinCore.h"
#include "platform/dinput/HeadlessInput.h"
#include "support/GameData.h"
#include "support/NoInputDevices.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

int g_module;

[[noreturn]] void startWithoutInputDevices(const std::string& folder) {
  std::filesystem::current_path(folder);
  setenv("QUARNEL_LOCK_DIR", (folder + "/locks").c_str(), 1);
  static testing_support::NoDevicesBackend nothing;
  platform::dinput::setInputBackend(&nothing);
  std::exit(WinMain(reinterpret_cast<HINSTANCE>(&g_module), nullptr, nullptr, SW_SHOWDEFAULT));
}

TEST(StartupInputFailure, NoKeyboardOrMouseStopsWithTheMessageAndCodeOne) {
  GTEST_FLAG_SET(death_test_style, "fast");
  testing_support::ScratchDir dir;
  std::filesystem::create_directories(dir.path() + "/locks");
  testing_support::copyGameData(dir.path());
  EXPECT_EXIT(startWithoutInputDevices(dir.path()), testing::ExitedWithCode(1), "Joystick/joypad not found");
}

}  // namespace
