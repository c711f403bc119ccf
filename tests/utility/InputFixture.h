#pragma once
// Runs each input test over a fresh headless back end inside a COM apartment,
// shuts every input module down afterwards and checks that no DirectInput
// object was left behind.
#include "platform/com/ComObject.h"
#include "platform/dinput/HeadlessInput.h"
#include "support/NoInputDevices.h"
#include "utility/InputDevices.h"

#include <gtest/gtest.h>

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    input().reset();
    baseline_ = platform::com::liveObjectCount();
  }

  void TearDown() override {
    joystickShutdown();
    mouseShutdown();
    keyboardShutdown();
    joystickPresent = false;
    keyboardDisabled = mouseDisabled = joystickDisabled = false;
    EXPECT_EQ(platform::com::liveObjectCount(), baseline_) << "DirectInput objects left behind";
    platform::dinput::setInputBackend(nullptr);
    input().reset();
    CoUninitialize();
  }

  static platform::dinput::HeadlessInput& input() { return platform::dinput::headlessInput(); }
  static HWND window() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x2000)); }
  long baseline_ = 0;
};

using testing_support::NoDevicesBackend;
