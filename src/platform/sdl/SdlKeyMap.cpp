/*
 * Translates an SDL scancode into the DirectInput code, the virtual key and the message scan code
 * of one key. A table built at compile time holds a row for each scancode. identifyKey looks up
 * the row, swaps in the navigation meaning of a keypad key when Num Lock is off, and derives the
 * scan code from the DirectInput code. Nothing is written at run time, so the result depends on
 * the arguments alone and calls need no order.
 */
#include "platform/sdl/SdlKeyMap.h"

#include "platform/dinput/DInputKeys.h"

namespace platform::sdl {

namespace {

// Virtual keys beyond the few the user layer names.
enum : std::uint8_t {
  // Left and right Shift, Ctrl and Alt share one virtual key each in the table below, so only the
  // DirectInput code and the scan code tell the two sides apart.
  VK_BACK_ = 0x08, VK_TAB_ = 0x09, VK_RETURN_ = 0x0D, VK_SHIFT_ = 0x10, VK_CONTROL_ = 0x11, VK_MENU_ = 0x12,
  VK_PAUSE_ = 0x13, VK_CAPITAL_ = 0x14, VK_ESCAPE_ = 0x1B, VK_SPACE_ = 0x20, VK_PRIOR_ = 0x21, VK_NEXT_ = 0x22,
  VK_END_ = 0x23, VK_HOME_ = 0x24, VK_LEFT_ = 0x25, VK_UP_ = 0x26, VK_RIGHT_ = 0x27, VK_DOWN_ = 0x28,
  VK_SNAPSHOT_ = 0x2C, VK_INSERT_ = 0x2D, VK_DELETE_ = 0x2E, VK_LWIN_ = 0x5B, VK_RWIN_ = 0x5C, VK_APPS_ = 0x5D,
  VK_NUMPAD0_ = 0x60, VK_MULTIPLY_ = 0x6A, VK_ADD_ = 0x6B, VK_SEPARATOR_ = 0x6C, VK_SUBTRACT_ = 0x6D,
  VK_DECIMAL_ = 0x6E, VK_DIVIDE_ = 0x6F, VK_F1_ = 0x70, VK_CLEAR_ = 0x0C, VK_NUMLOCK_ = 0x90, VK_SCROLL_ = 0x91,
  VK_OEM_NEC_EQUAL_ = 0x92, VK_OEM_1_ = 0xBA, VK_OEM_PLUS_ = 0xBB, VK_OEM_COMMA_ = 0xBC, VK_OEM_MINUS_ = 0xBD,
  VK_OEM_PERIOD_ = 0xBE, VK_OEM_2_ = 0xBF, VK_OEM_3_ = 0xC0, VK_OEM_4_ = 0xDB, VK_OEM_5_ = 0xDC, VK_OEM_6_ = 0xDD,
  VK_OEM_7_ = 0xDE, VK_OEM_102_ = 0xE2,
};

// A dik of 0 marks an empty row. identifyKey tests that field alone, so a row with a virtual key
// but no DirectInput code would not be reported.
struct Row {
  std::uint8_t dik;
  std::uint8_t virtualKey;
};

// Indexed by SDL scancode (USB usage); unlisted keys stay {0, 0}.
struct Table {
  // The braces zero the rows before the constructor fills some of them; an unset key reads as dik
  // 0 because of this.
  Row rows[SDL_NUM_SCANCODES]{};
  // A second call for the same scancode replaces the first. Two scancodes may share a DirectInput
  // code, as BACKSLASH and NONUSHASH do.
  constexpr void set(SDL_Scancode s, std::uint8_t dik, std::uint8_t vk) { rows[s] = Row{dik, vk}; }
  constexpr Table() {
    // The letters need a list because DirectInput codes follow the rows of the keyboard (DIK_A is
    // 0x1E, DIK_B is 0x30), while SDL's scancodes and the virtual keys 'A' to 'Z' both run
    // alphabetically.
    const std::uint8_t letterDik[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                        DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                        DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
    for (int i = 0; i < 26; ++i)
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), letterDik[i], static_cast<std::uint8_t>('A' + i));
    // SDL numbers the digit row 1..9, 0; so does DirectInput (DIK_1 = 2 .. DIK_0 = 11).
    for (int i = 0; i < 10; ++i)
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), static_cast<std::uint8_t>(DIK_1 + i),
          static_cast<std::uint8_t>(i == 9 ? '0' : '1' + i));
    // Listed one by one because the codes have gaps: DIK_F10 is 0x44, DIK_F11 is 0x57 and DIK_F13
    // is 0x64.
    const std::uint8_t functionDik[15] = {DIK_F1, DIK_F2, DIK_F3, DIK_F4,  DIK_F5,  DIK_F6,  DIK_F7, DIK_F8,
                                          DIK_F9, DIK_F10, DIK_F11, DIK_F12, DIK_F13, DIK_F14, DIK_F15};
    for (int i = 0; i < 12; ++i)
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), functionDik[i], static_cast<std::uint8_t>(VK_F1_ + i));
    // SDL's F13 does not follow its F12, so the scancode offset starts again here while the other
    // two go on: i = 12 gives SDL_SCANCODE_F13 + 0, functionDik[12] and virtual key 0x70 + 12 =
    // 0x7C.
    for (int i = 12; i < 15; ++i)
      set(static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i - 12), functionDik[i],
          static_cast<std::uint8_t>(VK_F1_ + i));
    set(SDL_SCANCODE_ESCAPE, DIK_ESCAPE, VK_ESCAPE_);
    set(SDL_SCANCODE_MINUS, DIK_MINUS, VK_OEM_MINUS_);
    set(SDL_SCANCODE_EQUALS, DIK_EQUALS, VK_OEM_PLUS_);
    set(SDL_SCANCODE_BACKSPACE, DIK_BACK, VK_BACK_);
    set(SDL_SCANCODE_TAB, DIK_TAB, VK_TAB_);
    set(SDL_SCANCODE_LEFTBRACKET, DIK_LBRACKET, VK_OEM_4_);
    set(SDL_SCANCODE_RIGHTBRACKET, DIK_RBRACKET, VK_OEM_6_);
    set(SDL_SCANCODE_RETURN, DIK_RETURN, VK_RETURN_);
    set(SDL_SCANCODE_LCTRL, DIK_LCONTROL, VK_CONTROL_);
    set(SDL_SCANCODE_SEMICOLON, DIK_SEMICOLON, VK_OEM_1_);
    set(SDL_SCANCODE_APOSTROPHE, DIK_APOSTROPHE, VK_OEM_7_);
    set(SDL_SCANCODE_GRAVE, DIK_GRAVE, VK_OEM_3_);
    set(SDL_SCANCODE_LSHIFT, DIK_LSHIFT, VK_SHIFT_);
    set(SDL_SCANCODE_BACKSLASH, DIK_BACKSLASH, VK_OEM_5_);
    set(SDL_SCANCODE_NONUSHASH, DIK_BACKSLASH, VK_OEM_5_);  // the same key position on ISO boards
    set(SDL_SCANCODE_COMMA, DIK_COMMA, VK_OEM_COMMA_);
    set(SDL_SCANCODE_PERIOD, DIK_PERIOD, VK_OEM_PERIOD_);
    set(SDL_SCANCODE_SLASH, DIK_SLASH, VK_OEM_2_);
    set(SDL_SCANCODE_RSHIFT, DIK_RSHIFT, VK_SHIFT_);
    set(SDL_SCANCODE_KP_MULTIPLY, DIK_MULTIPLY, VK_MULTIPLY_);
    set(SDL_SCANCODE_LALT, DIK_LMENU, VK_MENU_);
    set(SDL_SCANCODE_SPACE, DIK_SPACE, VK_SPACE_);
    set(SDL_SCANCODE_CAPSLOCK, DIK_CAPITAL, VK_CAPITAL_);
    set(SDL_SCANCODE_NUMLOCKCLEAR, DIK_NUMLOCK, VK_NUMLOCK_);
    set(SDL_SCANCODE_SCROLLLOCK, DIK_SCROLL, VK_SCROLL_);
    set(SDL_SCANCODE_KP_7, DIK_NUMPAD7, VK_NUMPAD0_ + 7);
    set(SDL_SCANCODE_KP_8, DIK_NUMPAD8, VK_NUMPAD0_ + 8);
    set(SDL_SCANCODE_KP_9, DIK_NUMPAD9, VK_NUMPAD0_ + 9);
    set(SDL_SCANCODE_KP_MINUS, DIK_SUBTRACT, VK_SUBTRACT_);
    set(SDL_SCANCODE_KP_4, DIK_NUMPAD4, VK_NUMPAD0_ + 4);
    set(SDL_SCANCODE_KP_5, DIK_NUMPAD5, VK_NUMPAD0_ + 5);
    set(SDL_SCANCODE_KP_6, DIK_NUMPAD6, VK_NUMPAD0_ + 6);
    set(SDL_SCANCODE_KP_PLUS, DIK_ADD, VK_ADD_);
    set(SDL_SCANCODE_KP_1, DIK_NUMPAD1, VK_NUMPAD0_ + 1);
    set(SDL_SCANCODE_KP_2, DIK_NUMPAD2, VK_NUMPAD0_ + 2);
    set(SDL_SCANCODE_KP_3, DIK_NUMPAD3, VK_NUMPAD0_ + 3);
    set(SDL_SCANCODE_KP_0, DIK_NUMPAD0, VK_NUMPAD0_);
    set(SDL_SCANCODE_KP_PERIOD, DIK_DECIMAL, VK_DECIMAL_);
    set(SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102, VK_OEM_102_);
    set(SDL_SCANCODE_KP_EQUALS, DIK_NUMPADEQUALS, VK_OEM_NEC_EQUAL_);
    set(SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER, VK_RETURN_);
    set(SDL_SCANCODE_RCTRL, DIK_RCONTROL, VK_CONTROL_);
    set(SDL_SCANCODE_KP_COMMA, DIK_NUMPADCOMMA, VK_SEPARATOR_);
    set(SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE, VK_DIVIDE_);
    set(SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ, VK_SNAPSHOT_);
    set(SDL_SCANCODE_RALT, DIK_RMENU, VK_MENU_);
    set(SDL_SCANCODE_PAUSE, DIK_PAUSE, VK_PAUSE_);
    set(SDL_SCANCODE_HOME, DIK_HOME, VK_HOME_);
    set(SDL_SCANCODE_UP, DIK_UP, VK_UP_);
    set(SDL_SCANCODE_PAGEUP, DIK_PRIOR, VK_PRIOR_);
    set(SDL_SCANCODE_LEFT, DIK_LEFT, VK_LEFT_);
    set(SDL_SCANCODE_RIGHT, DIK_RIGHT, VK_RIGHT_);
    set(SDL_SCANCODE_END, DIK_END, VK_END_);
    set(SDL_SCANCODE_DOWN, DIK_DOWN, VK_DOWN_);
    set(SDL_SCANCODE_PAGEDOWN, DIK_NEXT, VK_NEXT_);
    set(SDL_SCANCODE_INSERT, DIK_INSERT, VK_INSERT_);
    set(SDL_SCANCODE_DELETE, DIK_DELETE, VK_DELETE_);
    set(SDL_SCANCODE_LGUI, DIK_LWIN, VK_LWIN_);
    set(SDL_SCANCODE_RGUI, DIK_RWIN, VK_RWIN_);
    set(SDL_SCANCODE_APPLICATION, DIK_APPS, VK_APPS_);
  }
};

// As a constexpr object the table is complete before any code runs, static initialisers included.
constexpr Table kTable;

// The keypad's meaning without Num Lock.
std::uint8_t keypadNavigation(std::uint8_t dik) {
  // The DirectInput code is enough to decide, as the separate arrow and editing keys have codes of
  // their own and reach the default. There 0 means that the virtual key from the table stands,
  // which is also the case for the keypad's operators and Enter.
  switch (dik) {
    case DIK_NUMPAD7: return VK_HOME_;
    case DIK_NUMPAD8: return VK_UP_;
    case DIK_NUMPAD9: return VK_PRIOR_;
    case DIK_NUMPAD4: return VK_LEFT_;
    case DIK_NUMPAD5: return VK_CLEAR_;
    case DIK_NUMPAD6: return VK_RIGHT_;
    case DIK_NUMPAD1: return VK_END_;
    case DIK_NUMPAD2: return VK_DOWN_;
    case DIK_NUMPAD3: return VK_NEXT_;
    case DIK_NUMPAD0: return VK_INSERT_;
    case DIK_DECIMAL: return VK_DELETE_;
    default: return 0;
  }
}

}  // namespace

// A scancode out of range or without a row gives an all-zero result, which callers have to test
// for. Keypad 7 without Num Lock gives dik 0x47, virtual key 0x24 and scan code 0x47; the separate
// Home key has the same virtual key, but dik 0xC7 and scan code 0x147.
KeyIdentity identifyKey(SDL_Scancode scancode, bool numLock) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return {};
  const Row& row = kTable.rows[scancode];
  if (row.dik == 0) return {};
  KeyIdentity key;
  key.dik = row.dik;
  key.virtualKey = row.virtualKey;
  if (!numLock) {
    if (std::uint8_t navigation = keypadNavigation(row.dik)) key.virtualKey = navigation;
  }
  // DirectInput numbers an extended key as 0x80 | its scan code. Pause and Num Lock share
  // scan code 0x45; the keyboard marks Num Lock, not Pause, as the extended one.
  std::uint16_t scan = row.dik & 0x7F;
  // Right Ctrl, for example, is dik 0x9D: scan code 0x1D with the extended flag, so 0x11D.
  bool extended = (row.dik & 0x80) != 0;
  // DIK_PAUSE is 0xC5 and DIK_NUMLOCK is 0x45, so turning the flag over yields 0x045 for Pause and
  // 0x145 for Num Lock.
  if (row.dik == DIK_PAUSE || row.dik == DIK_NUMLOCK) extended = !extended;
  key.scanCode = static_cast<std::uint16_t>(scan | (extended ? 0x100 : 0));
  return key;
}

}  // namespace platform::sdl
