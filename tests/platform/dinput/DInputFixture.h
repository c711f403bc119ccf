/*
 * Base for tests that need a ready IDirectInput7A: SetUp starts COM and initialises the object,
 * and TearDown undoes this in reverse. Devices in devices_ are released by TearDown, so a test
 * that releases a device itself must keep it out of that list. The static helpers fill in property
 * headers for SetProperty.
 */
#pragma once
// A DirectInput object over a freshly reset headless back end; checks at the
// end of each test that every COM object it created was released.
#include "platform/com/ComObject.h"
#include "platform/dinput/DInput.h"
#include "platform/dinput/HeadlessInput.h"

#include <gtest/gtest.h>

class DInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    input().reset();
    // Taken before the object is created, so di_ itself counts as something to be released.
    baseline_ = platform::com::liveObjectCount();
    ASSERT_EQ(CoCreateInstance(CLSID_DirectInput, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectInput7A,
                               reinterpret_cast<void**>(&di_)),
              S_OK);
    ASSERT_EQ(di_->Initialize(nullptr, DIRECTINPUT_VERSION), DI_OK);
  }

  void TearDown() override {
    // Devices go first because each holds a reference on the DirectInput object; the count is
    // compared once both are gone. A test that releases di_ early must set it to null.
    for (IDirectInputDevice7A* device : devices_) device->Release();
    if (di_ != nullptr) di_->Release();
    EXPECT_EQ(platform::com::liveObjectCount(), baseline_);
    input().reset();
    CoUninitialize();
  }

  static platform::dinput::HeadlessInput& input() { return platform::dinput::headlessInput(); }
  // A made-up handle that is merely non-null, since a null window is refused.
  static HWND window() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1000)); }

  // A device with its data format and cooperative level set; released by TearDown.
  IDirectInputDevice7A* makeDevice(REFGUID instance, const DIDATAFORMAT& format,
                                   DWORD cooperation = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) {
    IDirectInputDevice7A* device = nullptr;
    EXPECT_EQ(di_->CreateDeviceEx(instance, IID_IDirectInputDevice7A, reinterpret_cast<void**>(&device), nullptr),
              DI_OK);
    if (device == nullptr) return nullptr;
    // Listed before it is configured, so it is released even if a later step fails.
    devices_.push_back(device);
    EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
    EXPECT_EQ(device->SetCooperativeLevel(window(), cooperation), DI_OK);
    return device;
  }

  static HRESULT setDword(IDirectInputDevice7A* device, REFGUID property, DWORD how, DWORD obj, DWORD value) {
    DIPROPDWORD prop{};
    // The header takes the object before the way it is addressed, the reverse of this function's
    // parameters.
    prop.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), obj, how};
    prop.dwData = value;
    return device->SetProperty(property, &prop.diph);
  }

  static HRESULT setRange(IDirectInputDevice7A* device, DWORD how, DWORD obj, LONG low, LONG high) {
    DIPROPRANGE prop{};
    prop.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), obj, how};
    prop.lMin = low;
    prop.lMax = high;
    return device->SetProperty(DIPROP_RANGE, &prop.diph);
  }

  IDirectInput7A* di_ = nullptr;
  std::vector<IDirectInputDevice7A*> devices_;
  long baseline_ = 0;
};
