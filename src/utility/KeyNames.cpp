/*
 * Maps the textual names of DirectInput key constants, such as "DIK_ESCAPE", to their numeric
 * codes through a fixed table and a linear search.
 */
#include "utility/InputDevices.h"

#include <cstring>

// Uses the argument twice: #key turns the constant's own name into a string without expanding it,
// while the plain key expands to its number. KEY_NAME(DIK_1) therefore gives {"DIK_1", 2}, and
// name and code cannot drift apart.
#define KEY_NAME(key) {#key, key}

// KEY_NAME_COUNT has to match the number of rows. Too many rows do not compile, but too few leave
// zero-initialised rows at the end, which lookupKeyCode would still compare against. Change the
// count together with the table.
const KeyName keyNameTable[KEY_NAME_COUNT] = {
    KEY_NAME(DIK_ESCAPE),     KEY_NAME(DIK_1),          KEY_NAME(DIK_2),          KEY_NAME(DIK_3),
    KEY_NAME(DIK_4),          KEY_NAME(DIK_5),          KEY_NAME(DIK_6),          KEY_NAME(DIK_7),
    KEY_NAME(DIK_8),          KEY_NAME(DIK_9),          KEY_NAME(DIK_0),          KEY_NAME(DIK_MINUS),
    KEY_NAME(DIK_EQUALS),     KEY_NAME(DIK_BACK),       KEY_NAME(DIK_TAB),        KEY_NAME(DIK_Q),
    KEY_NAME(DIK_W),          KEY_NAME(DIK_E),          KEY_NAME(DIK_R),          KEY_NAME(DIK_T),
    KEY_NAME(DIK_Y),          KEY_NAME(DIK_U),          KEY_NAME(DIK_I),          KEY_NAME(DIK_O),
    KEY_NAME(DIK_P),          KEY_NAME(DIK_LBRACKET),   KEY_NAME(DIK_RBRACKET),   KEY_NAME(DIK_RETURN),
    KEY_NAME(DIK_LCONTROL),   KEY_NAME(DIK_A),          KEY_NAME(DIK_S),          KEY_NAME(DIK_D),
    KEY_NAME(DIK_F),          KEY_NAME(DIK_G),          KEY_NAME(DIK_H),          KEY_NAME(DIK_J),
    KEY_NAME(DIK_K),          KEY_NAME(DIK_L),          KEY_NAME(DIK_SEMICOLON),  KEY_NAME(DIK_APOSTROPHE),
    KEY_NAME(DIK_GRAVE),      KEY_NAME(DIK_LSHIFT),     KEY_NAME(DIK_BACKSLASH),  KEY_NAME(DIK_Z),
    KEY_NAME(DIK_X),          KEY_NAME(DIK_C),          KEY_NAME(DIK_V),          KEY_NAME(DIK_B),
    KEY_NAME(DIK_N),          KEY_NAME(DIK_M),          KEY_NAME(DIK_COMMA),      KEY_NAME(DIK_PERIOD),
    KEY_NAME(DIK_SLASH),      KEY_NAME(DIK_RSHIFT),     KEY_NAME(DIK_MULTIPLY),   KEY_NAME(DIK_LMENU),
    KEY_NAME(DIK_SPACE),      KEY_NAME(DIK_CAPITAL),    KEY_NAME(DIK_F1),         KEY_NAME(DIK_F2),
    KEY_NAME(DIK_F3),         KEY_NAME(DIK_F4),         KEY_NAME(DIK_F5),         KEY_NAME(DIK_F6),
    KEY_NAME(DIK_F7),         KEY_NAME(DIK_F8),         KEY_NAME(DIK_F9),         KEY_NAME(DIK_F10),
    KEY_NAME(DIK_NUMLOCK),    KEY_NAME(DIK_SCROLL),     KEY_NAME(DIK_NUMPAD7),    KEY_NAME(DIK_NUMPAD8),
    KEY_NAME(DIK_NUMPAD9),    KEY_NAME(DIK_SUBTRACT),   KEY_NAME(DIK_NUMPAD4),    KEY_NAME(DIK_NUMPAD5),
    KEY_NAME(DIK_NUMPAD6),    KEY_NAME(DIK_ADD),        KEY_NAME(DIK_NUMPAD1),    KEY_NAME(DIK_NUMPAD2),
    KEY_NAME(DIK_NUMPAD3),    KEY_NAME(DIK_NUMPAD0),    KEY_NAME(DIK_DECIMAL),    KEY_NAME(DIK_F11),
    KEY_NAME(DIK_F12),        KEY_NAME(DIK_F13),        KEY_NAME(DIK_F14),        KEY_NAME(DIK_F15),
    KEY_NAME(DIK_NUMPADEQUALS), KEY_NAME(DIK_NUMPADENTER), KEY_NAME(DIK_RCONTROL), KEY_NAME(DIK_NUMPADCOMMA),
    KEY_NAME(DIK_DIVIDE),     KEY_NAME(DIK_SYSRQ),      KEY_NAME(DIK_RMENU),      KEY_NAME(DIK_PAUSE),
    KEY_NAME(DIK_HOME),       KEY_NAME(DIK_UP),         KEY_NAME(DIK_PRIOR),      KEY_NAME(DIK_LEFT),
    KEY_NAME(DIK_RIGHT),      KEY_NAME(DIK_END),        KEY_NAME(DIK_DOWN),       KEY_NAME(DIK_NEXT),
    KEY_NAME(DIK_INSERT),     KEY_NAME(DIK_DELETE),     KEY_NAME(DIK_LWIN),       KEY_NAME(DIK_RWIN),
    KEY_NAME(DIK_APPS),
};

#undef KEY_NAME

// Writes *code only on a match, so after false the caller's value is unchanged.
bool lookupKeyCode(const char* name, DWORD* code) {
  if (name == nullptr || code == nullptr) return false;
  // The search takes the first match and does not depend on the order of the rows.
  for (const KeyName& row : keyNameTable) {
    // The comparison is exact and case-sensitive, prefix included: "DIK_A" is found, while "dik_a"
    // and "A" run through the whole table and return false.
    if (std::strcmp(row.name, name) == 0) {
      *code = row.code;
      return true;
    }
  }
  return false;
}
