/*
 * Turns one step's device state into action bits and strengths. sample reads a pad record or the
 * shared mouse and keyboard state, while sampleWritten takes what another map holds; both clear
 * the last results, pass each active input through activate0 or activate1, and then keep the
 * active bits for the next step. Comparing with those kept bits is what parts a new press from a
 * held input, so a map should be sampled once a step. Codes with the top bit set belong to the
 * second bank. prepareMouseInput has to fill g_mouseInput before a keyboard and mouse sample.
 */
#include "Fenwold/flow/InputMap.h"

#include "utility/Assert.h"
#include "utility/InputDevices.h"
#include "utility/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// One state shared by all maps: prepareMouseInput writes it and sampleKeyboardMouse reads it.
TMouseInput g_mouseInput;

namespace {
// Input-table entries of the samplers.
enum : std::uint32_t {
  LSTICK_X_NEG = CInputMap::LSTICK_LEFT, LSTICK_X_POS = CInputMap::LSTICK_RIGHT,
  LSTICK_Y_NEG = CInputMap::LSTICK_UP, LSTICK_Y_POS = CInputMap::LSTICK_DOWN,
  RSTICK_X_NEG = 20, RSTICK_X_POS = 21, RSTICK_Y_NEG = 22, RSTICK_Y_POS = 23,
  MOUSE_Y_POS = 28, MOUSE_Y_NEG = 29, MOUSE_X_NEG = 30, MOUSE_X_POS = 31,
  MOUSE_BUTTON_0 = 32,
};
// Last-press slots of the mouse directions and buttons, after the 24 pad inputs.
enum : std::uint32_t { PRESS_MOUSE_Y_POS = 24, PRESS_MOUSE_Y_NEG, PRESS_MOUSE_X_NEG, PRESS_MOUSE_X_POS, PRESS_MOUSE_BUTTON_0 };

constexpr float kDeadZone = 130.0f;
constexpr float kDeadZoneScale = 1.3513514f;  // 500 / 370
constexpr float kPressureScale = 3.90625f;    // 128 -> 500
constexpr float kFullStrength = 500.0f;       // a button pushed all the way, a key
// Indexed by the sensitivity setting, 0 to 10; setting 5 leaves the movement unscaled.
constexpr float kMouseSensitivity[11] = {0.25f, 0.4f, 0.55f, 0.7f, 0.85f, 1.0f, 1.6f, 2.2f, 2.8f, 3.4f, 4.0f};
}  // namespace

// Gives the index of the highest action bit, with the bank's flag taken off first: 0x88000000
// leaves 0x08000000 and gives 27. In a code with several bits the lower ones are ignored.
std::uint32_t codeBitPosition(std::uint32_t code) {
  const std::uint32_t bits = code & ~CInputMap::BANK1;
  std::uint32_t position = 0;
  // __builtin_clz is undefined for 0, so 0 stays out of it; 0 and 1 both keep position 0.
  if (bits > 1) position = 31u - static_cast<std::uint32_t>(__builtin_clz(bits));
  // A bare top bit has no action bit left; it names no slot of either bank.
  if (bits == 0 && code == CInputMap::BANK1) position = CInputMap::MAX_BUTTONS_USED;
  ASSERT_TEXT(position < CInputMap::MAX_BUTTONS_USED, "BitPos < MAX_BUTTONS_USED");
  return position;
}

CInputMap::CInputMap() {
  for (std::uint32_t& t : m_lastPress) t = NEVER_PRESSED;
  for (std::uint32_t& t : m_keyPress) t = NEVER_PRESSED;
  setInputTable();
  reset();
}

// Gives each input entry its action code, one bit within its bank. sampleWritten searches this
// table backwards, from bit to entry, so two pad entries must not share a code.
void CInputMap::setInputTable() {
  for (std::uint32_t i = 0; i < 15; ++i) m_inputTable[i] = 1u << i;
  // Bit 23, because bits 15 to 22 belong to the two sticks.
  m_inputTable[15] = 0x800000;
  m_inputTable[LSTICK_X_NEG] = 0x8000;
  m_inputTable[LSTICK_X_POS] = 0x10000;
  m_inputTable[LSTICK_Y_NEG] = 0x20000;
  m_inputTable[LSTICK_Y_POS] = 0x40000;
  m_inputTable[RSTICK_X_NEG] = 0x80000;
  m_inputTable[RSTICK_X_POS] = 0x100000;
  m_inputTable[RSTICK_Y_NEG] = 0x200000;
  m_inputTable[RSTICK_Y_POS] = 0x400000;
  m_inputTable[MOUSE_Y_POS] = 0x08000000;
  m_inputTable[MOUSE_Y_NEG] = 0x10000000;
  m_inputTable[MOUSE_X_NEG] = 0x02000000;
  m_inputTable[MOUSE_X_POS] = 0x04000000;
  m_inputTable[32] = 0x20000000;
  m_inputTable[33] = 0x40000000;
  m_inputTable[34] = 0x01000000;
  // From here on the codes carry the top bit and go to the second bank, where the lower bits can
  // repeat those of the mouse directions without a clash.
  m_inputTable[35] = 0x88000000;
  m_inputTable[36] = 0x90000000;
  m_inputTable[37] = 0xA0000000;
  m_inputTable[38] = 0xC0000000;
  m_inputTable[39] = 0x82000000;
  m_inputTable[40] = 0x84000000;
}

// Clears the results of the step but not the previous step's bits, the press times or the key
// table. An input that stays down across a reset therefore counts as held at the next sample, not
// as a new press.
void CInputMap::reset() {
  m_pressed0 = m_held0 = m_doubleTap0 = 0;
  m_pressed1 = m_held1 = 0;
  m_slider0 = m_slider1 = m_z = m_zRotation = 0.0f;
  m_x = m_y = m_xRotation = m_yRotation = 0.0f;
  m_previousXRotation = m_previousYRotation = 0.0f;
  m_rawButton6 = m_rawButton7 = 0;
  for (float& v : m_analog0) v = 0.0f;
  for (float& v : m_analog1) v = 0.0f;
}

// True only in the step where the input went down; from the next one on, isActionHeld answers
// instead. A code with several bits is true when any of them is.
bool CInputMap::isActionPressed(std::uint32_t code) const {
  const std::uint32_t bits = code & ~BANK1;
  return ((code & BANK1) ? m_pressed1 & bits : m_pressed0 & bits) != 0;
}

bool CInputMap::isActionHeld(std::uint32_t code) const {
  const std::uint32_t bits = code & ~BANK1;
  return ((code & BANK1) ? m_held1 & bits : m_held0 & bits) != 0;
}

// A code with several bits gives the strength of its highest one. The position is checked against
// the bank's array, so a code that names no slot reads as 0.
float CInputMap::getActionValue(std::uint32_t code) const {
  if (code == 0) return 0.0f;
  const std::uint32_t position = codeBitPosition(code);
  if (code & BANK1) return position < 32 ? m_analog1[position] : 0.0f;
  return position < 31 ? m_analog0[position] : 0.0f;
}

// Marks the action both pressed and held, whereas a sampled input gets one of the two.
// sampleWritten joins both marks and works out afresh which applies.
void CInputMap::setActionValue(float value, std::uint32_t code) {
  // Nothing to press: bit position 0 would be the value of the first action's bit.
  if (code == 0) return;
  const std::uint32_t position = codeBitPosition(code);
  const std::uint32_t bits = code & ~BANK1;
  if (code & BANK1) {
    if (position < 32) m_analog1[position] = value;
    m_pressed1 |= bits;
    m_held1 |= bits;
  } else {
    if (position < 31) m_analog0[position] = value;
    m_pressed0 |= bits;
    m_held0 |= bits;
  }
}

// A binding below 256 is a key: the action is added to that key's entry, so one key can serve
// several actions, and the caller's code becomes the action bit. A larger binding is an input code
// already and is handed back unchanged.
void CInputMap::bindKey(std::uint32_t* code, std::uint32_t binding, std::uint32_t actionBit) {
  // Called for its range assertion alone.
  codeBitPosition(actionBit);
  if (binding < 256) {
    m_keyTable[binding] |= actionBit;
    *code = actionBit;
  } else {
    *code = binding;
  }
}

void CInputMap::clearKeyBindings() {
  for (std::uint32_t& bits : m_keyTable) bits = 0;
}

// The resting point lies at -centre, and each side is stretched so that its own end comes to 500.
// With a centre of 20 the axis rests at -20, and the 520 units above it and the 480 below it both
// become 500.
float CInputMap::deadZone(float value, float centre) {
  if (value > -centre) {
    const float t = 500.0f / (centre + 500.0f) * (value + centre);
    // The dead zone's width is taken off before scaling, so the result starts from 0 at its edge
    // instead of jumping: with centre 0, 315 gives (315 - 130) * 1.3513514, about 250. The limit
    // catches rounding and values beyond the range.
    if (t > kDeadZone) return std::fmin((t - kDeadZone) * kDeadZoneScale, 500.0f);
    return 0.0f;
  }
  if (value < -centre) {
    const float t = 500.0f / (500.0f - centre) * (value + centre);
    if (t < -kDeadZone) return std::fmax((t + kDeadZone) * kDeadZoneScale, -500.0f);
    return 0.0f;
  }
  return 0.0f;
}

// The strength is kept without its sign, as the direction already lies in which code is used. The
// press time is renewed while the input is held too, so the double-tap window runs from the last
// step in which it was down: last down at 1000 and pressed again at 1200, it pairs if the window
// is more than 200.
void CInputMap::activate0(std::uint32_t code, float value, std::uint32_t* lastPress, std::uint32_t now) {
  const std::uint32_t position = codeBitPosition(code);
  if (position < 31) m_analog0[position] = std::fabs(value);
  if (m_previous0 & code) {
    m_held0 |= code;
  } else {
    m_pressed0 |= code;
    // A never-pressed input has no previous press to pair with.
    if (*lastPress != NEVER_PRESSED && now - *lastPress < m_doubleTapWindow) m_doubleTap0 |= code;
  }
  *lastPress = now;
}

// As activate0, but the second bank keeps no press times and so has no double taps.
void CInputMap::activate1(std::uint32_t code, float value) {
  const std::uint32_t bits = code & ~BANK1;
  const std::uint32_t position = codeBitPosition(code);
  if (position < 32) m_analog1[position] = std::fabs(value);
  if (m_previous1 & bits)
    m_held1 |= bits;
  else
    m_pressed1 |= bits;
}

void CInputMap::sample(const TPadRecord& pad, std::uint32_t now, bool keyboardMouse) {
  m_pressed0 = m_held0 = m_doubleTap0 = 0;
  m_pressed1 = m_held1 = 0;
  for (float& v : m_analog0) v = 0.0f;
  for (float& v : m_analog1) v = 0.0f;
  m_rawButton6 = pad.rgbButtons[6];
  m_rawButton7 = pad.rgbButtons[7];
  // Saved before the new sample overwrites them. The keyboard and mouse path sets no rotation, so
  // there the previous and present values become equal.
  m_previousXRotation = m_xRotation;
  m_previousYRotation = m_yRotation;
  if (keyboardMouse)
    sampleKeyboardMouse(now);
  else
    samplePad(pad, now);
  // Last, because the activations compare against the step before. A new press stands in the
  // pressed bits alone, so without them it would count as new again in the next step.
  m_previous0 = m_pressed0 | m_held0;
  m_previous1 = m_pressed1 | m_held1;
}

void CInputMap::samplePad(const TPadRecord& pad, std::uint32_t now) {
  m_xRotation = deadZone(static_cast<float>(pad.lRx), m_centreXRotation);
  m_yRotation = deadZone(static_cast<float>(pad.lRy), m_centreOther);
  m_x = deadZone(static_cast<float>(pad.lX), m_centreX);
  m_y = deadZone(static_cast<float>(pad.lY), m_centreY);
  m_slider0 = deadZone(static_cast<float>(pad.rglSlider[0]), 0.0f);
  m_slider1 = deadZone(static_cast<float>(pad.rglSlider[1]), 0.0f);
  m_z = deadZone(static_cast<float>(pad.lZ), 0.0f);
  m_zRotation = deadZone(static_cast<float>(pad.lRz), m_centreOther);

  // Only the exact up, right and down headings count; diagonals and left set nothing.
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::int32_t hat = static_cast<std::int32_t>(pad.rgdwPOV[k]);
    // DirectInput reports a centred hat as 0xFFFFFFFF, which is negative once signed.
    if (hat < 0) continue;
    // Four bits are set aside for each hat: the first uses 9 for right, 10 for up and 11 for down,
    // the second starts at 13. Headings are in hundredths of a degree.
    const std::uint32_t base = 9 + 4 * k;
    std::uint32_t bit = 32;
    if (hat == 0) bit = base + 1;
    if (hat == 9000) bit = base;
    if (hat == 18000) bit = base + 2;
    if (bit < 32) activate1(BANK1 | (1u << bit), static_cast<float>(std::abs(hat)));
  }

  // The two halves of an axis are separate actions; a value that the dead zone made 0 sets
  // neither.
  const auto axis1 = [this](float value, std::uint32_t positiveBit, std::uint32_t negativeBit) {
    if (value > 0.0f) activate1(BANK1 | (1u << positiveBit), value);
    if (value < 0.0f) activate1(BANK1 | (1u << negativeBit), value);
  };
  axis1(m_slider0, 4, 6);
  axis1(m_slider1, 7, 5);
  axis1(m_z, 2, 0);
  axis1(m_zRotation, 3, 1);

  activateSticks(now);

  for (std::uint32_t b = 0; b < 16; ++b) {
    if (pad.rgbButtons[b] != 0)
      activate0(m_inputTable[b], static_cast<float>(pad.rgbButtons[b]) * kPressureScale, &m_lastPress[b], now);
  }
}

// Reads the axis members, so both callers have to set them first. An entry's number also picks its
// press time, since the stick entries lie among the 24 pad inputs.
void CInputMap::activateSticks(std::uint32_t now) {
  const auto stick = [this, now](float value, std::uint32_t positiveEntry, std::uint32_t negativeEntry) {
    if (value > 0.0f) activate0(m_inputTable[positiveEntry], value, &m_lastPress[positiveEntry], now);
    if (value < 0.0f) activate0(m_inputTable[negativeEntry], value, &m_lastPress[negativeEntry], now);
  };
  stick(m_xRotation, RSTICK_X_POS, RSTICK_X_NEG);
  stick(m_yRotation, RSTICK_Y_POS, RSTICK_Y_NEG);
  stick(m_x, LSTICK_X_POS, LSTICK_X_NEG);
  stick(m_y, LSTICK_Y_POS, LSTICK_Y_NEG);
}

// Takes a step from another map instead of a device. Its pressed and held marks are not copied but
// joined and judged against this map's previous step, so a mark the writer leaves standing becomes
// one press followed by a hold.
void CInputMap::sampleWritten(const CInputMap& written, std::uint32_t now) {
  m_pressed0 = m_held0 = m_doubleTap0 = 0;
  m_pressed1 = m_held1 = 0;
  for (float& v : m_analog0) v = 0.0f;
  for (float& v : m_analog1) v = 0.0f;
  m_previousXRotation = m_xRotation;
  m_previousYRotation = m_yRotation;
  // The writer's values already stand where a pad's do after the dead zone.
  m_x = written.m_x;
  m_y = written.m_y;
  m_xRotation = written.m_xRotation;
  m_yRotation = written.m_yRotation;
  m_slider0 = written.m_slider0;
  m_slider1 = written.m_slider1;
  m_z = written.m_z;
  m_zRotation = written.m_zRotation;
  m_rawButton6 = written.m_rawButton6;
  m_rawButton7 = written.m_rawButton7;
  activateSticks(now);

  // A written action is a button: a pad input's own press time where one has the bit (so a
  // quick second press double-taps as a player's would), full strength unless written.
  const std::uint32_t bits0 = written.m_pressed0 | written.m_held0;
  for (std::uint32_t b = 0; b < 31; ++b) {
    const std::uint32_t code = 1u << b;
    if (!(bits0 & code)) continue;
    // A bit that belongs to no pad entry keeps this local time, which starts as never pressed, so
    // it cannot pair into a double tap.
    std::uint32_t unpaired = NEVER_PRESSED;
    std::uint32_t* lastPress = &unpaired;
    for (std::uint32_t entry = 0; entry <= RSTICK_Y_POS; ++entry)
      if (m_inputTable[entry] == code) lastPress = &m_lastPress[entry];
    const float value = written.m_analog0[b];
    activate0(code, value != 0.0f ? value : kFullStrength, lastPress, now);
  }
  const std::uint32_t bits1 = written.m_pressed1 | written.m_held1;
  for (std::uint32_t b = 0; b < 32; ++b) {
    if (!(bits1 & (1u << b))) continue;
    const float value = written.m_analog1[b];
    activate1(BANK1 | (1u << b), value != 0.0f ? value : kFullStrength);
  }
  m_previous0 = m_pressed0 | m_held0;
  m_previous1 = m_pressed1 | m_held1;
}

void CInputMap::sampleKeyboardMouse(std::uint32_t now) {
  m_mouseX = g_mouseInput.cursorX;
  m_mouseY = g_mouseInput.cursorY;
  debugPrintf(0x10, "input mouse x =%f, \t\t\tinput mouse y =%f\n", static_cast<double>(m_mouseX),
              static_cast<double>(m_mouseY));
  // A cursor direction is pushed as far as the cursor is from the centre: all the way (as a
  // stick at its end) at the screen's edge.
  const float x = m_mouseX * kFullStrength, y = m_mouseY * kFullStrength;
  // The cursor's place acts as a stick: 0.5 to the right is a strength of 250. As the cursor stays
  // where it was left, the direction remains active until the cursor is back at exactly 0.
  if (x > 0.0f) activate0(m_inputTable[MOUSE_X_POS], x, &m_lastPress[PRESS_MOUSE_X_POS], now);
  if (x < 0.0f) activate0(m_inputTable[MOUSE_X_NEG], x, &m_lastPress[PRESS_MOUSE_X_NEG], now);
  if (y > 0.0f) activate0(m_inputTable[MOUSE_Y_POS], y, &m_lastPress[PRESS_MOUSE_Y_POS], now);
  if (y < 0.0f) activate0(m_inputTable[MOUSE_Y_NEG], y, &m_lastPress[PRESS_MOUSE_Y_NEG], now);

  // Buttons 0 to 6, then wheel up and down: entries 32 to 40. Only buttons 0 to 2 are bank 0
  // with a press time of their own.
  const std::uint8_t flags[9] = {g_mouseInput.buttons[0], g_mouseInput.buttons[1], g_mouseInput.buttons[2],
                                 g_mouseInput.buttons[3], g_mouseInput.buttons[4], g_mouseInput.buttons[5],
                                 g_mouseInput.buttons[6], g_mouseInput.wheelUp,    g_mouseInput.wheelDown};
  for (std::uint32_t i = 0; i < 9; ++i) {
    if (!flags[i]) continue;
    const std::uint32_t code = m_inputTable[MOUSE_BUTTON_0 + i];
    if (code & BANK1)
      activate1(code, kFullStrength);
    else
      activate0(code, kFullStrength, &m_lastPress[PRESS_MOUSE_BUTTON_0 + i], now);
  }

  // Key 0 is not looked at. A key that is down activates each first-bank action bound to it at
  // full strength.
  for (std::uint32_t key = 255; key >= 1; --key) {
    const std::uint32_t bits = m_keyTable[key];
    if (bits == 0 || !g_mouseInput.keyDown(key)) continue;
    for (std::uint32_t b = 0; b < 31; ++b)
      if (bits & (1u << b)) activate0(1u << b, kFullStrength, &m_keyPress[key], now);
  }
}

// Clears the whole mouse and keyboard state, not just the cursor: buttons, wheel and keys read as
// up until the next prepareMouseInput.
void centreVirtualCursor() { g_mouseInput = TMouseInput{}; }

// Belongs once before a step's samples, since it adds the movement of the latest poll to the
// cursor; running it again would move the cursor by whatever the next poll brings.
void prepareMouseInput(std::uint32_t sensitivity, std::int32_t screenWidth, std::int32_t screenHeight) {
  mousePoll();
  const float scale = mouseSensitivity * kMouseSensitivity[sensitivity > 10 ? 10 : sensitivity];
  // A pixel is as far across the screen as before, now counted in halves of the screen.
  const float halfWidth = static_cast<float>(std::max<std::int32_t>(screenWidth / 2, 1));
  // At least 1, because a screen size of 0 or 1 would otherwise divide by zero below.
  const float halfHeight = static_cast<float>(std::max<std::int32_t>(screenHeight / 2, 1));
  // On a screen 640 wide with a scale of 1, moving 32 counts gives 32 / 320 = 0.1 of the way from
  // the centre to the edge.
  g_mouseInput.deltaX = static_cast<float>(mouseState.lX) * scale / halfWidth;
  g_mouseInput.deltaY = static_cast<float>(mouseState.lY) * scale / halfHeight;
  g_mouseInput.cursorX = std::fmax(-1.0f, std::fmin(1.0f, g_mouseInput.cursorX + g_mouseInput.deltaX));
  g_mouseInput.cursorY = std::fmax(-1.0f, std::fmin(1.0f, g_mouseInput.cursorY + g_mouseInput.deltaY));
  for (std::uint32_t i = 0; i < 7; ++i) g_mouseInput.buttons[i] = (mouseState.rgbButtons[i] & 0x80) ? 1 : 0;
  const float wheel = static_cast<float>(mouseState.lZ) * mouseSensitivity;
  // Only the wheel's direction is kept, not how far it turned. Both flags are set anew at each
  // poll, so they drop when the wheel stops.
  g_mouseInput.wheelUp = wheel > 0.0f ? 1 : 0;
  g_mouseInput.wheelDown = wheel < 0.0f ? 1 : 0;
  // One snapshot of the keyboard a step: asking key by key would read the device's buffer once
  // per key, and a tap that comes in after its own key was asked would be used up unseen.
  BYTE keys[KEYBOARD_KEYS];
  keyboardReadSnapshot(keys);
  for (int key = 0; key < KEYBOARD_KEYS; ++key) g_mouseInput.setKey(static_cast<std::uint32_t>(key), (keys[key] & 0x80) != 0);
}
