#pragma once
// One physical key as the three layers above SDL name it: DirectInput's scan code (the
// keyboard state index), the Windows virtual-key code of its key messages, and the
// keyboard scan code those messages carry in lParam.
#include <SDL2/SDL_scancode.h>

#include <cstdint>

namespace platform::sdl {

struct KeyIdentity {
  std::uint8_t dik = 0;        // 0: a key DirectInput does not number
  std::uint8_t virtualKey = 0; // 0: a key without messages
  std::uint16_t scanCode = 0;  // lParam bits 16..24: the scan code, 0x100 for an extended key
};

// numLock chooses between the digit and the navigation meaning of the keypad keys, as
// the virtual-key codes differ; the DirectInput code names the key itself either way.
KeyIdentity identifyKey(SDL_Scancode scancode, bool numLock);

}  // namespace platform::sdl
