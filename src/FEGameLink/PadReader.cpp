#include "FEGameLink/PadReader.h"

#include "FrontEnd/FEMessages.h"
#include "platform/dinput/DInputKeys.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/Log.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace {

// The keys down now, and those pressed since the last read (down, and marked with their
// place among those presses, whether let go already or not): a tap shorter than a frame
// still reaches the menu, once, in the order it came; and a new screen can tell a key pressed
// on it from one held since the screen before.
bool readRealKeyboard(std::uint8_t keys[256]) {
  if (!keyboardGetState(keys)) return false;
  std::uint8_t pressed[256] = {};
  const int presses = keyboardReadPressOrder(pressed);
  for (int i = 0; i < presses; ++i)
    keys[pressed[i]] = static_cast<std::uint8_t>(0x80 | std::min(i + 1, static_cast<int>(PAD_KEY_PRESS_RANK)));
  return true;
}

bool discardRealKeyboardPresses() { return keyboardDiscardBuffer(); }

const PadReaderDevices REAL_DEVICES = {readRealKeyboard, joystickPoll, discardRealKeyboardPresses};

struct PadReaderState {
  PadReaderDevices devices = REAL_DEVICES;
  std::uint8_t keys[256] = {};
  bool keyboardRead = false;
  bool connected[PAD_COUNT] = {};
  bool held[PAD_COUNT][PAD_BUTTONS] = {};
  bool pressed[PAD_COUNT][PAD_BUTTONS] = {};
  std::int32_t repeating[PAD_COUNT] = {-1, -1, -1, -1};
  std::uint32_t nextRepeat[PAD_COUNT] = {};
  std::int32_t firstPad = 0, lastPad = PAD_COUNT - 1;
  std::int32_t cursorPad = 0, cursorButton = 0;
  // The first pad's buttons in the order ReadPad hands their presses out: the keyboard's
  // presses since the last read as they came, then the rest by number.
  std::int32_t firstPadOrder[PAD_BUTTONS] = {};
  bool invalid = false;
  const void* inputEngine = nullptr;
  std::int32_t inputScreen = -1;
  std::uint8_t tracedKeys[256] = {};  // the menu keys as the trace last showed them
};

PadReaderState g_pads;

void updatePadButton(std::uint32_t now, std::int32_t pad, std::int32_t button, bool down) {
  PadReaderState& s = g_pads;
  bool& held = s.held[pad][button];
  bool& pressed = s.pressed[pad][button];
  if (!down) {
    if (s.repeating[pad] == button) s.repeating[pad] = -1;
    held = pressed = false;
  } else if (!held) {
    s.repeating[pad] = button;
    held = pressed = true;
    s.nextRepeat[pad] = now + PAD_FIRST_REPEAT_MS;
  } else if (s.repeating[pad] != button) {
    pressed = false;
  } else if (static_cast<std::int32_t>(now - s.nextRepeat[pad]) < 0) {
    pressed = false;
  } else {
    // One repeat for this update; those that fell due during a slow frame are dropped, not
    // owed: owed repeats would come one per frame after it, a burst of actions for one hold.
    s.nextRepeat[pad] += PAD_REPEAT_MS;
    if (static_cast<std::int32_t>(now - s.nextRepeat[pad]) >= 0) s.nextRepeat[pad] = now + PAD_REPEAT_MS;
    pressed = true;
  }
}

bool keyDown(std::int32_t code) { return (g_pads.keys[code] & 0x80) != 0; }
std::uint8_t pressRank(std::int32_t code) { return g_pads.keys[code] & PAD_KEY_PRESS_RANK; }

// The pad buttons the keyboard's keys add to the first pad.
constexpr std::pair<std::int32_t, std::int32_t> KEYBOARD_BUTTONS[] = {
    {0, DIK_RETURN}, {1, DIK_ESCAPE}, {6, DIK_1}, {7, DIK_2}, {10, DIK_UP}, {11, DIK_DOWN}, {12, DIK_LEFT}, {13, DIK_RIGHT}};

// The 24 button states of a pad record, with the keyboard's keys added when asked.
void buttonStates(const JoystickState& record, bool withKeyboard, bool out[PAD_BUTTONS]) {
  for (std::int32_t b = 0; b < 16; ++b) out[b] = (record.rgbButtons[b] & 0x80) != 0;
  if (withKeyboard)
    for (const auto& [button, code] : KEYBOARD_BUTTONS) out[button] = out[button] || keyDown(code);
  const LONG axes[4] = {record.lX, record.lY, record.lRx, record.lRy};
  for (std::int32_t a = 0; a < 4; ++a) {
    out[16 + 2 * a] = axes[a] < -PAD_AXIS_THRESHOLD;
    out[17 + 2 * a] = axes[a] > PAD_AXIS_THRESHOLD;
  }
}

// Two presses read in one update (a late pass) act in the order they were made: a menu
// given Up then Return must move before it chooses.
void orderFirstPadButtons() {
  PadReaderState& s = g_pads;
  std::uint8_t rank[PAD_BUTTONS];
  std::fill(rank, rank + PAD_BUTTONS, 0xFF);  // not pressed since the last read: after those that were
  for (const auto& [button, code] : KEYBOARD_BUTTONS)
    if (pressRank(code) != 0) rank[button] = std::min(rank[button], pressRank(code));
  std::iota(s.firstPadOrder, s.firstPadOrder + PAD_BUTTONS, 0);
  std::stable_sort(s.firstPadOrder, s.firstPadOrder + PAD_BUTTONS,
                   [&](std::int32_t a, std::int32_t b) { return rank[a] < rank[b]; });
}

}  // namespace

void setPadReaderDevices(const PadReaderDevices& devices) { g_pads.devices = devices; }

void resetPadReader() { g_pads = PadReaderState{}; }

bool padReadInvalid() { return g_pads.invalid; }

bool padInputGoesToNewScreen(const void* engine, std::int32_t screen) {
  const bool changed = engine != g_pads.inputEngine || screen != g_pads.inputScreen;
  g_pads.inputEngine = engine;
  g_pads.inputScreen = screen;
  return changed;
}

void UpdatePadData(std::int32_t pad) {
  PadReaderState& s = g_pads;
  std::memset(s.keys, 0, sizeof s.keys);
  s.keyboardRead = s.devices.readKeyboard(s.keys);
  // A failed read may have left anything in the buffer: every key counts as up.
  if (!s.keyboardRead) std::memset(s.keys, 0, sizeof s.keys);
  // The menu keys' changes as the reader saw them, for following a lost or doubled press.
  if (traceEnabled())
    for (const auto& [button, code] : KEYBOARD_BUTTONS) {
      if (s.keys[code] == s.tracedKeys[code]) continue;
      trace("menu key %d %s%s%s", code, (s.keys[code] & 0x80) != 0 ? "down" : "up",
            pressRank(code) != 0 ? " (pressed since the last read)" : "",
            s.invalid ? " (after a reset)" : "");
      s.tracedKeys[code] = s.keys[code];
    }
  const bool onePad = pad >= 0 && pad < PAD_COUNT;
  s.firstPad = onePad ? pad : 0;
  s.lastPad = onePad ? pad : PAD_COUNT - 1;
  const std::uint32_t now = timeGetTime();
  std::memset(s.pressed, 0, sizeof s.pressed);
  for (std::int32_t p = s.firstPad; p <= s.lastPad; ++p) {
    JoystickState record{};
    s.connected[p] = s.devices.pollPad(p, &record);
    // A pad that does not answer is neutral: what a failed poll leaves in the record is
    // not a reading, and would otherwise hold buttons or axes down.
    if (!s.connected[p]) record = JoystickState{};
    // One keyboard is one pad, the first read: counted for every pad, one key press would
    // reach the menu once per pad, each acting on the screen the one before opened.
    bool down[PAD_BUTTONS];
    buttonStates(record, p == s.firstPad, down);
    // A key pressed since the last read went down since then, let go already or not: a new
    // press, though both reads saw it down (let go and pressed again between two slow reads, as
    // a second tap soon after the first), and though a reset silenced it as held from before.
    if (p == s.firstPad)
      for (const auto& [button, code] : KEYBOARD_BUTTONS)
        if (pressRank(code) != 0) s.held[p][button] = false;
    for (std::int32_t b = 0; b < PAD_BUTTONS; ++b) updatePadButton(now, p, b, down[b]);
  }
  orderFirstPadButtons();
  s.cursorPad = s.firstPad;
  s.cursorButton = 0;
  s.invalid = false;
}

bool ReadPad(std::int32_t* button, std::int32_t* pad) {
  PadReaderState& s = g_pads;
  if (s.invalid) {
    assertFailedMsg("ReadPad not allowed. Reset called, but not UpdatePadData\nbefore a call to ReadData",
                    "!ReadPadInvalid", __FILE__, __LINE__);
    return false;
  }
  while (s.cursorPad <= s.lastPad) {
    while (s.cursorButton < PAD_BUTTONS) {
      const std::int32_t at = s.cursorButton++;
      const std::int32_t b = s.cursorPad == s.firstPad ? s.firstPadOrder[at] : at;
      if (!s.pressed[s.cursorPad][b]) continue;
      if (button) *button = b;
      if (pad) *pad = s.cursorPad;
      if (s.cursorButton == PAD_BUTTONS) {
        ++s.cursorPad;
        s.cursorButton = 0;
      }
      return true;
    }
    ++s.cursorPad;
    s.cursorButton = 0;
  }
  return false;
}

void ResetPadInput(bool keepTaps) {
  PadReaderState& s = g_pads;
  // A screen changed by the program (not found changed at its first frame): every key press
  // made up to now belongs to the screen before, the press that changed it too; only those
  // made from here on may act on the new one, taps shorter than a frame included.
  if (!keepTaps && s.devices.discardKeyboardPresses) {
    trace("menu keys reset: presses since the last read dropped");
    s.devices.discardKeyboardPresses();
  }
  for (std::int32_t p = 0; p < PAD_COUNT; ++p) {
    for (std::int32_t b = 0; b < PAD_BUTTONS; ++b) s.held[p][b] = s.pressed[p][b] = true;
    s.repeating[p] = -1;
    s.nextRepeat[p] = 0;
  }
  s.invalid = true;
}

std::int32_t MapPadButtonToInput(std::int32_t button) {
  switch (button) {
    case 0: return FEINPUT_PRESS;
    case 1: case 9: return FEINPUT_BACK;
    case 6: return FEINPUT_LEFTT;
    case 7: return FEINPUT_RIGHTT;
    case 10: case 18: return FEINPUT_UP;
    case 11: case 19: return FEINPUT_DOWN;
    case 12: case 16: return FEINPUT_LEFT;
    case 13: case 17: return FEINPUT_RIGHT;
    default: return -1;
  }
}
