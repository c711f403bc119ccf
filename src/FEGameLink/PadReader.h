#pragma once
// The front end's own pad reader. Menus do not go through the game's input map: once per
// frame UpdatePadData reads the keyboard (its keys down and its buffered presses, so a tap
// between two frames counts once, a key let go and pressed again between two reads that both
// saw it down counts again, and presses read together act in the order they came)
// and up to four pads into 24 buttons per pad with a menu repeat (a press, a first repeat
// after 300 ms, then one every 100 ms on the clock, at most one an update and none owed for
// a slow frame; only the button pressed last repeats), and ReadPad hands the new presses out
// one at a time.
//
//   UpdatePadData(link.ActiveController);         // -1: pads 0 to 3
//   std::int32_t button, pad;
//   while (ReadPad(&button, &pad)) engine.Input(MapPadButtonToInput(button), 0);
//
// ResetPadInput is for a screen change under the player's hand: whatever is down stays
// silent until it has been released, and ReadPad is refused until the next UpdatePadData.
#include <cstdint>

struct JoystickState;

constexpr std::int32_t PAD_BUTTONS = 24;
constexpr std::int32_t PAD_COUNT = 4;
constexpr std::int32_t PAD_AXIS_THRESHOLD = 250;
constexpr std::uint32_t PAD_FIRST_REPEAT_MS = 300;
constexpr std::uint32_t PAD_REPEAT_MS = 100;

void UpdatePadData(std::int32_t pad);
// The next new press after the read cursor; false when none is left. pad may be null.
bool ReadPad(std::int32_t* button, std::int32_t* pad);
// After a reset the keys held down from before stay silent until let go; keys the keyboard
// reports as pressed since the last read (PAD_KEY_PRESSED_SINCE_READ) press on the next update.
// A plain reset (the program changes the screen) first drops the keyboard's buffered presses:
// they were made on the screen before, the one that changed it too. keepTaps (a new screen
// found at its first frame, where presses since the last frame's read are the new screen's)
// keeps them.
void ResetPadInput(bool keepTaps = false);
// In a keyboard reading, the low seven bits of a key's byte (with 0x80): its place among the
// keys that went down since the last read, 1 the first (it may be up again); 0 for a key not
// pressed since. Presses read in one update are handed out in that order.
constexpr std::uint8_t PAD_KEY_PRESS_RANK = 0x7F;
// The byte's mark of the one key pressed since the last read, or of the first of several.
constexpr std::uint8_t PAD_KEY_PRESSED_SINCE_READ = 0x01;
// True between ResetPadInput and the next UpdatePadData.
bool padReadInvalid();
// Notes the engine and screen that this frame's presses go to; true when either differs
// from the last call's (a new screen, which should start with ResetPadInput).
bool padInputGoesToNewScreen(const void* engine, std::int32_t screen);

// The engine input of a pad button (FEINPUT_...), or -1 for a button that gives none.
std::int32_t MapPadButtonToInput(std::int32_t button);

// The keyboard's keys count for the first pad read only (pad 0 when all are read).
//
// Where the reader's devices come from; tests script them. Defaults: keyboardGetState with
// keyboardReadBuffer's presses added, joystickPoll, and keyboardDiscardBuffer (may be null).
struct PadReaderDevices {
  bool (*readKeyboard)(std::uint8_t keys[256]);
  bool (*pollPad)(int index, JoystickState* state);
  bool (*discardKeyboardPresses)() = nullptr;
};
void setPadReaderDevices(const PadReaderDevices& devices);
// Test fixtures: the real devices and a reader with nothing held.
void resetPadReader();
