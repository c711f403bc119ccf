// One physical key as DirectInput, the key messages and their lParam name it.
#include "platform/sdl/SdlKeyMap.h"

#include "platform/dinput/DInputKeys.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

namespace sdl_key_map_test {

namespace {

using platform::sdl::identifyKey;

// Checks each row's three names for a key together, since a key can share one and differ in
// another: both Shift keys give virtual key 0x10 and are told apart by scan codes 0x2A and 0x36.
TEST(SdlKeyMap, KeysCarryTheirDirectInputCodeVirtualKeyAndScanCode) {
  struct Case {
    SDL_Scancode scancode;
    // Num Lock changes the virtual key of keypad 8 from 0x68 to 0x26, but neither its DirectInput
    // code nor its scan code.
    bool numLock;
    // scanCode is laid out like bits 16 to 24 of a key message's lParam: the low byte is the scan
    // code and 0x100 the extended-key flag. Right Ctrl, 0x11D, is thus code 0x1D with the flag
    // set.
    int dik, virtualKey, scanCode;
  };
  const Case cases[] = {
      {SDL_SCANCODE_A, true, DIK_A, 'A', 0x1E},
      {SDL_SCANCODE_0, true, DIK_0, '0', 0x0B},
      {SDL_SCANCODE_ESCAPE, true, DIK_ESCAPE, 0x1B, 0x01},
      {SDL_SCANCODE_LSHIFT, true, DIK_LSHIFT, 0x10, 0x2A},
      {SDL_SCANCODE_RSHIFT, true, DIK_RSHIFT, 0x10, 0x36},
      {SDL_SCANCODE_RCTRL, true, DIK_RCONTROL, 0x11, 0x11D},
      {SDL_SCANCODE_RALT, true, DIK_RMENU, 0x12, 0x138},
      {SDL_SCANCODE_KP_ENTER, true, DIK_NUMPADENTER, 0x0D, 0x11C},
      {SDL_SCANCODE_UP, true, DIK_UP, 0x26, 0x148},
      {SDL_SCANCODE_KP_8, true, DIK_NUMPAD8, 0x68, 0x48},   // Num Lock on: a digit
      {SDL_SCANCODE_KP_8, false, DIK_NUMPAD8, 0x26, 0x48},  // off: the arrow, not extended
      {SDL_SCANCODE_KP_DIVIDE, true, DIK_DIVIDE, 0x6F, 0x135},
      {SDL_SCANCODE_PAUSE, true, DIK_PAUSE, 0x13, 0x45},
      {SDL_SCANCODE_NUMLOCKCLEAR, true, DIK_NUMLOCK, 0x90, 0x145},
      {SDL_SCANCODE_F12, true, DIK_F12, 0x7B, 0x58},
      {SDL_SCANCODE_F15, true, DIK_F15, 0x7E, 0x66},
      {SDL_SCANCODE_APPLICATION, true, DIK_APPS, 0x5D, 0x15D},
      {SDL_SCANCODE_NONUSHASH, true, DIK_BACKSLASH, 0xDC, 0x2B},
  };
  for (const Case& c : cases) {
    const platform::sdl::KeyIdentity key = identifyKey(c.scancode, c.numLock);
    EXPECT_EQ(key.dik, c.dik) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(key.virtualKey, c.virtualKey) << SDL_GetScancodeName(c.scancode);
    EXPECT_EQ(key.scanCode, c.scanCode) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(SdlKeyMap, KeysWithoutADirectInputNumberAreUnknown) {
  // SDL_NUM_SCANCODES is one past the last valid scancode, so it checks the upper bound of the
  // lookup. A dik of 0 is the answer for no such key.
  for (SDL_Scancode s : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_VOLUMEUP, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)}) {
    const platform::sdl::KeyIdentity key = identifyKey(s, true);
    EXPECT_EQ(key.dik, 0);
    EXPECT_EQ(key.virtualKey, 0);
  }
}

}  // namespace

}  // namespace sdl_key_map_test
