#pragma once
// Keyboard, mouse and pads read through DirectInput. One keyboard, one mouse
// and up to four pads for the whole program; all of it runs on the main thread.
//
//   BYTE keys[256];
//   if (keyboardGetState(keys) && (keys[DIK_ESCAPE] & 0x80)) ...
//   if (mousePoll()) turn(mouseState.lX * mouseSensitivity);
//   JoystickState pad;
//   if (joystickPoll(0, &pad)) steer(pad.lX);   // -500 .. 500
#include "platform/dinput/DInput.h"
#include "utility/BitSet.h"

constexpr int MAX_JOYSTICKS = 4;
constexpr int KEYBOARD_KEYS = 256;

// One pad's reading: the axes, sliders and hats of DIJOYSTATE, then its
// first 16 buttons (bit 7 set = down).
struct JoystickState {
  LONG lX;
  LONG lY;
  LONG lZ;
  LONG lRx;
  LONG lRy;
  LONG lRz;
  LONG rglSlider[2];
  DWORD rgdwPOV[4];
  BYTE rgbButtons[16];
};
static_assert(sizeof(JoystickState) == 64, "JoystickState is 64 bytes");

// Capability bits of an enumerated pad, set from the DIJOYSTATE offset of
// each object it reports.
enum JoystickCapability {
  JOYCAP_X_AXIS = 1,
  JOYCAP_Y_AXIS = 2,
  JOYCAP_Z_AXIS = 3,
  JOYCAP_X_ROTATION = 4,
  JOYCAP_Y_ROTATION = 5,
  JOYCAP_Z_ROTATION = 6,
  JOYCAP_SLIDER_0 = 7,
  JOYCAP_SLIDER_1 = 8,
  JOYCAP_POV_0 = 9,      // to JOYCAP_POV_0 + 3
  JOYCAP_BUTTON_0 = 13,  // to JOYCAP_BUTTON_0 + 15
};

struct JoystickEntry {
  char productName[MAX_PATH];
  char instanceName[MAX_PATH];
  GUID guidInstance;
};

// The attached pads, as joystickEnumerate found them.
struct JoystickList {
  JoystickList();
  ~JoystickList();
  JoystickList(const JoystickList&) = delete;
  JoystickList& operator=(const JoystickList&) = delete;

  JoystickEntry entries[MAX_JOYSTICKS];
  CBitSet capabilities[MAX_JOYSTICKS];
  BYTE count;
};

// Creates a DirectInput object through COM and initialises it. On a failure
// before Initialize nothing is handed out; a failed Initialize hands the
// object out with its result.
HRESULT createDirectInput(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out);

// Keyboard.
extern bool keyboardDisabled;
// Without an interface the keyboard creates (and later releases) its own.
bool keyboardInit(HWND window, int bufferSize, IDirectInput7A* directInput);
bool keyboardSetBufferSize(int count);
bool keyboardGetState(BYTE keys[KEYBOARD_KEYS]);
// With refresh, reads the keyboard into the module's own key array first. A
// press that came and went since the last read shows on the next test of
// that key without refresh.
bool keyboardIsKeyDown(int code, bool refresh);
// Marks every key that went down since the last read as down in keys.
bool keyboardReadBuffer(BYTE keys[KEYBOARD_KEYS]);
// Lists the keys that went down since the last read, each once, in the order of their first
// press (a menu acts on Up then Return as pressed, however late its pass); gives the count.
int keyboardReadPressOrder(BYTE codes[KEYBOARD_KEYS]);
// One snapshot of the keyboard for a reader that samples it once a pass: the keys down now
// plus every press buffered since the last read, even if already let go (one read of the
// state, one of the buffer). False, with every key up, when the state cannot be read.
bool keyboardReadSnapshot(BYTE keys[KEYBOARD_KEYS]);
// Drops every press still buffered, so presses made while something else (a menu) read the
// keyboard never reach the next keyboardIsKeyDown or keyboardReadBuffer.
bool keyboardDiscardBuffer();
bool keyboardAcquire();
bool keyboardUnacquire();
void keyboardShutdown();
// The interface the keyboard uses, for the mouse and pads to share.
IDirectInput7A* keyboardDirectInput();

// Key names of key-assignment data ("DIK_SPACE") and their scan codes.
struct KeyName {
  const char* name;
  BYTE code;
};
constexpr int KEY_NAME_COUNT = 109;
extern const KeyName keyNameTable[KEY_NAME_COUNT];
// Exact, case-sensitive; false when the name is not in the table.
bool lookupKeyCode(const char* name, DWORD* code);

// Mouse (exclusive while acquired).
extern DIMOUSESTATE2 mouseState;
extern float mouseSensitivity;
extern bool mouseDisabled;
bool mouseInit(HWND window, IDirectInput7A* directInput);
bool mousePoll();
bool mouseAcquire();
bool mouseUnacquire();
void mouseShutdown();

// Pads.
extern bool joystickPresent;
extern bool joystickDisabled;
bool joystickEnumerate(HWND window, JoystickList& list);
bool joystickInit(HWND window, JoystickList& list, const bool use[MAX_JOYSTICKS], IDirectInput7A* directInput);
bool joystickAcquire(int index);  // -1: every pad in use
bool joystickPoll(int index, JoystickState* state);
// Sets the pad's rumble motors, each 0 (still) to 1 (full), clamped; the levels hold until
// the next call. Pads without motors ignore it. False when the pad is not in use.
bool joystickRumble(int index, float left, float right);
void joystickShutdown();
// The list the input start-up enumerates into.
JoystickList& inputJoystickList();
