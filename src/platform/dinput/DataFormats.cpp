// The standard data formats: where each key, axis, button and hat goes in the
// keyboard array, DIMOUSESTATE, DIMOUSESTATE2 and DIJOYSTATE.
#include "platform/dinput/DInputTypes.h"

#include <array>
#include <cstddef>

namespace {

// The axis kind holds both the relative and the absolute bit, so a mouse axis and a pad axis both
// satisfy it. The instance field is 0xFFFF, which typeMatches takes as any instance: 0x03 |
// 0x00FFFF00 = 0x00FFFF03.
constexpr DWORD kAnyAxis = DIDFT_AXIS | DIDFT_ANYINSTANCE;
constexpr DWORD kAnyButton = DIDFT_BUTTON | DIDFT_ANYINSTANCE;
constexpr DWORD kAnyPov = DIDFT_POV | DIDFT_ANYINSTANCE;

// Each entry names one exact key through its instance number, so key 0x1E gets type 0x80001E0C and
// offset 0x1E. Entries are optional because the keyboard's object list starts at code 1 and entry
// 0 finds no object.
constexpr std::array<DIOBJECTDATAFORMAT, 256> keyboardObjects() {
  std::array<DIOBJECTDATAFORMAT, 256> objects{};
  for (DWORD key = 0; key < 256; ++key) {
    objects[key] = {&GUID_Key, key, DIDFT_OPTIONAL | DIDFT_BUTTON | DIDFT_MAKEINSTANCE(key), 0};
  }
  return objects;
}

// X, Y and the first button are required, so a device lacking one of them fails SetDataFormat; the
// wheel and the other buttons may be absent. Buttons start at byte 12, after three 4-byte axes.
template <std::size_t Buttons>
constexpr std::array<DIOBJECTDATAFORMAT, 3 + Buttons> mouseObjects() {
  std::array<DIOBJECTDATAFORMAT, 3 + Buttons> objects{};
  objects[0] = {&GUID_XAxis, 0, kAnyAxis, 0};
  objects[1] = {&GUID_YAxis, 4, kAnyAxis, 0};
  objects[2] = {&GUID_ZAxis, 8, DIDFT_OPTIONAL | kAnyAxis, 0};
  for (DWORD button = 0; button < Buttons; ++button) {
    const DWORD optional = button == 0 ? 0 : DIDFT_OPTIONAL;
    objects[3 + button] = {nullptr, 12 + button, optional | kAnyButton, 0};
  }
  return objects;
}

// 8 axes, 4 hats and 32 buttons make the 44 entries, laid out at the offsets of DIJOYSTATE. All
// are optional, so a pad with fewer controls still fits. Both slider entries carry the same GUID;
// the first takes the first slider and the second the next, since mapDataFormat uses each object
// once.
constexpr std::array<DIOBJECTDATAFORMAT, 44> joystickObjects() {
  std::array<DIOBJECTDATAFORMAT, 44> objects{};
  const GUID* const axes[8] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,  &GUID_RxAxis,
                               &GUID_RyAxis, &GUID_RzAxis, &GUID_Slider, &GUID_Slider};
  std::size_t next = 0;
  for (DWORD axis = 0; axis < 8; ++axis) {
    objects[next++] = {axes[axis], axis * 4, DIDFT_OPTIONAL | kAnyAxis, DIDOI_ASPECTPOSITION};
  }
  for (DWORD pov = 0; pov < 4; ++pov) objects[next++] = {&GUID_POV, 32 + pov * 4, DIDFT_OPTIONAL | kAnyPov, 0};
  for (DWORD button = 0; button < 32; ++button) {
    objects[next++] = {nullptr, 48 + button, DIDFT_OPTIONAL | kAnyButton, 0};
  }
  return objects;
}

// The tables are built at compile time, so the formats below can point into them before any
// dynamic initialisation runs. They are not const because rgodf is a pointer to non-const entries.
constinit std::array<DIOBJECTDATAFORMAT, 256> g_keyboardObjects = keyboardObjects();
constinit std::array<DIOBJECTDATAFORMAT, 7> g_mouseObjects = mouseObjects<4>();
constinit std::array<DIOBJECTDATAFORMAT, 11> g_mouse2Objects = mouseObjects<8>();
constinit std::array<DIOBJECTDATAFORMAT, 44> g_joystickObjects = joystickObjects();

}  // namespace

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, 256,
                                     static_cast<DWORD>(g_keyboardObjects.size()), g_keyboardObjects.data()};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE),
                                  static_cast<DWORD>(g_mouseObjects.size()), g_mouseObjects.data()};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT),          sizeof(DIOBJECTDATAFORMAT),
                                   DIDF_RELAXIS,                  sizeof(DIMOUSESTATE2),
                                   static_cast<DWORD>(g_mouse2Objects.size()), g_mouse2Objects.data()};
const DIDATAFORMAT c_dfDIJoystick = {sizeof(DIDATAFORMAT),           sizeof(DIOBJECTDATAFORMAT),
                                     DIDF_ABSAXIS,                   sizeof(DIJOYSTATE),
                                     static_cast<DWORD>(g_joystickObjects.size()), g_joystickObjects.data()};
