#pragma once
// The player's key assignments as the link keeps them: small input codes (keyboard keys
// 0..255, pad buttons and axis directions, mouse buttons, wheel and movement, 311 for
// nothing assigned), the text file they are read from and written to, the rows whose two
// columns move together, and the 34 action bindings built from one style's table.
//
//   std::uint32_t values[144];
//   std::int32_t read = readKeyValues(text, length, values, 144, "data\\DefaultKeyAssignments.txt");
//   std::string file = keyAssignmentFileText(link.KeyTable);   // 117 CRLF lines
#include <cstddef>
#include <cstdint>
#include <string>

constexpr std::int32_t KEY_STYLES = 3;
constexpr std::int32_t KEY_DEFAULT_GROUPS = 4;  // the three styles and the rolling demo's keys
constexpr std::int32_t KEY_COLUMNS = 2;         // 0 the walking machine, 1 the jet
constexpr std::int32_t KEY_ROWS = 18;
constexpr std::int32_t KEY_BINDINGS = 34;

constexpr std::uint32_t KEYCODE_ESCAPE = 1;
constexpr std::uint32_t KEYCODE_FIRST_PAD_BUTTON = 256;
constexpr std::uint32_t KEYCODE_PAD_BUTTON_15 = 279;
constexpr std::uint32_t KEYCODE_MOUSE_LEFT = 281, KEYCODE_MOUSE_RIGHT = 282;  // movement, fixed bindings
constexpr std::uint32_t KEYCODE_MOUSE_UP = 283, KEYCODE_MOUSE_DOWN = 284;
constexpr std::uint32_t KEYCODE_NONE = 311;
constexpr std::uint32_t KEYCODE_WHEEL_FORWARD = 312, KEYCODE_WHEEL_BACKWARD = 313;
constexpr std::uint32_t KEYCODE_LAST = 317;

constexpr const char* DEFAULT_KEYS_FILE = "data\\DefaultKeyAssignments.txt";
constexpr const char* USER_KEYS_FILE = "data\\KeyAssignments.txt";

using KeyStyleTable = std::uint32_t[KEY_COLUMNS][KEY_ROWS];

// Values of a key file, in file order, into values (at most wanted): the first token of
// each line read as hexadecimal; blank lines and lines starting ";" or "//" skipped. A
// token that is no number or a code beyond KEYCODE_LAST is reported with the file's name
// and read as KEYCODE_NONE. Returns how many values were read.
std::int32_t readKeyValues(const char* text, std::size_t length, std::uint32_t* values, std::int32_t wanted,
                           const char* fileName);
// The file the link writes: per style, 18 lines of the suit column, an empty line, 18 of
// the jet column and two empty lines; every line ends "\r\n".
std::string keyAssignmentFileText(const std::uint32_t (&table)[KEY_STYLES][KEY_COLUMNS][KEY_ROWS]);

// Rows (0-based) whose two columns always hold the same code.
bool isLinkedKeyRow(std::int32_t style, std::int32_t row);
// The 34 binding codes of one style's table; false (bindings untouched) for a style
// other than 0, 1 or 2.
bool buildKeyBindings(std::int32_t style, const KeyStyleTable& keys, std::uint32_t bindings[KEY_BINDINGS]);

// The language text id of a code's name: "PC_KEY%03X".
std::string keyNameId(std::uint32_t code);
