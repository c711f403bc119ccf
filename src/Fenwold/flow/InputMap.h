#pragma once
// CInputMap: turns one player's raw device state into action bits, two banks of 32-bit
// masks (pressed this sample, held since the last one, double-tapped) with an analog
// strength per bit and dead-zoned stick axes. The game logic samples each player's map once
// per logic step, from a pad record of the step's input frame or from the keyboard and
// mouse; the player machine and the cameras only ask which actions are pressed or held.
//
// An action code is one bit below bit 31 (bank 0) or the top bit plus one bit (bank 1).
#include "utility/InputDevices.h"

#include <cstdint>

// One pad's state as the demo frame carries it: the pad layer's 64-byte record (axes -500 to
// 500, hats in hundredths of a degree clockwise from up and negative when centred, button
// pressures with bit 7 set when pressed).
using TPadRecord = JoystickState;

// The keyboard and mouse as sampled once per logic step before a keyboard-and-mouse sample:
// everything that sample reads, so that a demo can record it and a replay can stand in for
// the devices. The mouse is in halves of the screen, not pixels: the cursor runs from -1 to
// 1 across the screen, so a step reads the same whatever the size of the window it was
// recorded or replayed in.
struct TMouseInput {
  static constexpr std::uint32_t KEY_BYTES = 32;
  float deltaX = 0.0f, deltaY = 0.0f;    // this step's motion (scaled by the sensitivity)
  float cursorX = 0.0f, cursorY = 0.0f;  // from the screen centre: -1 left (top) to 1 right (bottom)
  std::uint8_t buttons[7] = {};
  std::uint8_t wheelDown = 0, wheelUp = 0;
  std::uint8_t keys[KEY_BYTES] = {};  // bit (k mod 8) of byte k / 8: key code k is down

  bool keyDown(std::uint32_t key) const { return key < 256 && (keys[key >> 3] >> (key & 7)) & 1u; }
  void setKey(std::uint32_t key, bool down) {
    if (key >= 256) return;
    const auto bit = static_cast<std::uint8_t>(1u << (key & 7));
    keys[key >> 3] = static_cast<std::uint8_t>(down ? keys[key >> 3] | bit : keys[key >> 3] & ~bit);
  }
};
extern TMouseInput g_mouseInput;

class CInputMap {
 public:
  static constexpr std::uint32_t MAX_BUTTONS_USED = 32;
  static constexpr std::uint32_t BANK1 = 0x80000000u;
  static constexpr std::uint32_t NUM_INPUTS = 41;
  // Input-table entries of the left stick's four directions (up is a negative Y).
  static constexpr std::uint32_t LSTICK_LEFT = 16, LSTICK_RIGHT = 17, LSTICK_UP = 18, LSTICK_DOWN = 19;
  static constexpr std::uint32_t NUM_PRESS_TIMES = 31;
  // Last-press times start here: no first press counts as a double tap.
  static constexpr std::uint32_t NEVER_PRESSED = 0xFFFFFFFFu;

  CInputMap();

  // Clears this sample's masks, the stick axes and the analog values; the previous masks
  // stay, so a button held through a restart is not pressed again.
  void reset();
  void sample(const TPadRecord& pad, std::uint32_t now, bool keyboardMouse);
  // One sample of what a program wrote into another map for this step (a computer-driven
  // machine's driver): its stick and pad axes are taken as they stand, past any dead zone,
  // and press the input table's stick actions as a pad's sticks do; each action bit it set
  // is a button pushed with the strength written (all the way when none was). So the
  // bindings that read a player's pad read the written map the same way, pressed on the
  // first step and held on the next.
  void sampleWritten(const CInputMap& written, std::uint32_t now);

  // Code 0 (no action: an unassigned one) is never pressed or held and has no value.
  bool isActionPressed(std::uint32_t code) const;
  bool isActionHeld(std::uint32_t code) const;
  float getActionValue(std::uint32_t code) const;
  void getActionBits(std::uint32_t* pressed, std::uint32_t* held) const {
    *pressed = m_pressed0;
    *held = m_held0;
  }
  // AI-driven input.
  void setActionValue(float value, std::uint32_t code);
  void setPressedBits(std::uint32_t mask) { m_pressed0 = mask; }
  void setAxisX(float value) { m_x = value; }
  void setAxisY(float value) { m_y = value; }
  const std::uint32_t* getButtonBitTable() const { return m_inputTable; }
  // A binding code below 256 is a key: the action bit joins that key's entry and becomes the
  // code; any other binding code (pad or mouse) is the code as it is.
  void bindKey(std::uint32_t* code, std::uint32_t binding, std::uint32_t actionBit);
  // No key presses an action any more.
  void clearKeyBindings();
  void setDoubleTapWindow(std::uint32_t ms) { m_doubleTapWindow = ms; }

  // The dead zone of one axis around a centre offset: 0 within 130, then rescaled to reach
  // +-500.
  static float deadZone(float value, float centre);

  // The virtual cursor of the last keyboard-and-mouse sample, in halves of the screen (-1 to 1).
  float m_mouseX = 0.0f, m_mouseY = 0.0f;
  std::uint32_t m_previous0 = 0, m_pressed0 = 0, m_held0 = 0, m_doubleTap0 = 0;
  std::uint32_t m_previous1 = 0, m_pressed1 = 0, m_held1 = 0;
  float m_slider0 = 0.0f, m_slider1 = 0.0f, m_z = 0.0f, m_zRotation = 0.0f;
  float m_x = 0.0f, m_y = 0.0f;
  float m_xRotation = 0.0f, m_yRotation = 0.0f;
  float m_previousXRotation = 0.0f, m_previousYRotation = 0.0f;
  float m_centreY = 0.0f, m_centreX = 0.0f, m_centreOther = 0.0f, m_centreXRotation = 0.0f;
  std::uint8_t m_rawButton6 = 0, m_rawButton7 = 0;
  std::uint32_t m_doubleTapWindow = 500;
  float m_analog0[31] = {};
  float m_analog1[32] = {};
  std::uint32_t m_keyTable[256] = {};
  std::uint32_t m_inputTable[NUM_INPUTS] = {};
  std::uint32_t m_lastPress[NUM_PRESS_TIMES];
  std::uint32_t m_keyPress[256];

 private:
  void setInputTable();
  void samplePad(const TPadRecord& pad, std::uint32_t now);
  void sampleKeyboardMouse(std::uint32_t now);
  // The sticks' current values through the input table's stick entries.
  void activateSticks(std::uint32_t now);
  void activate0(std::uint32_t code, float value, std::uint32_t* lastPress, std::uint32_t now);
  void activate1(std::uint32_t code, float value);
};

// The virtual cursor back in the middle of the screen, with nothing moved, pressed or held:
// where a mission, a replay and the play after a replay start from.
void centreVirtualCursor();
// Bit position of an action code (the top bit removed); asserts beyond MAX_BUTTONS_USED.
std::uint32_t codeBitPosition(std::uint32_t code);
// Polls the mouse into g_mouseInput (sensitivity index 0 to 10) and reads the keyboard into it.
// The screen's size turns the mouse's pixels into halves of the screen: the one place where
// the window's size meets the input, before anything is recorded or reaches the logic.
void prepareMouseInput(std::uint32_t sensitivity, std::int32_t screenWidth, std::int32_t screenHeight);
