/*
 * Turns the text of a key file into input codes and back, and one style's codes into the action
 * bindings. Reader and writer share one order, style, then column, then row, so written text reads
 * back into the same table; the empty lines between blocks carry no value. The functions keep no
 * state and work on the caller's arrays. The constant tables use 1-based rows while the functions
 * take 0-based ones, so each lookup shifts by one.
 */
#include "FEGameLink/KeyAssignments.h"

#include "FEGameLink/LineTokens.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

namespace {

// One line of text at a time out of a buffer that need not end in a terminator.
bool nextLine(const char* text, std::size_t length, std::size_t* pos, char* line, std::size_t capacity) {
  if (*pos >= length) return false;
  std::size_t n = 0;
  while (*pos < length && text[*pos] != '\n') {
    const char c = text[(*pos)++];
    // An overlong line is cut but still consumed to its end, so its tail is not taken for another
    // line. A zero byte becomes a space, as it would otherwise end the line early.
    if (n + 1 < capacity) line[n++] = c == '\0' ? ' ' : c;
  }
  if (*pos < length) ++*pos;  // the line feed
  line[n] = '\0';
  return true;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Row references of the binding table: 1..18 the suit column's row, 101..118 the jet
// column's, 0 nothing, anything else a fixed code.
constexpr std::uint32_t J = 100;
// Example: style 0, binding 6 holds J + 3, so it takes the jet column's third row, keys[1][2]. The
// fixed mouse codes start at 281, well clear of the row references.
constexpr std::uint32_t BINDING_SOURCE[KEY_STYLES][KEY_BINDINGS] = {
    {1, 2, 3, 4, 0, 13, J + 3, J + 4, 6, J + 6, 5, 0, 7, 8, 9, 10, J + 1, J + 2, J + 14, J + 15, 11, 12, J + 11, J + 12,
     KEYCODE_MOUSE_LEFT, KEYCODE_MOUSE_RIGHT, KEYCODE_MOUSE_UP, KEYCODE_MOUSE_DOWN, KEYCODE_MOUSE_LEFT,
     KEYCODE_MOUSE_RIGHT, KEYCODE_MOUSE_UP, KEYCODE_MOUSE_DOWN, 0, 0},
    {0, 0, 1, 2, J + 15, 15, J + 5, J + 6, 8, J + 8, 7, 0, 9, 10, 11, 12, 0, 0, 0, 0, 13, 14, J + 13, J + 14, 3, 4, 0, 0,
     J + 3, J + 4, J + 1, J + 2, 6, 5},
    {1, 2, 3, 4, J + 17, 17, J + 3, J + 4, 10, J + 10, 9, 18, 11, 12, 13, 14, 0, 0, 0, 0, 15, 16, J + 15, J + 16, 5, 6, 7,
     8, J + 5, J + 6, J + 7, J + 8, 0, 0},
};

// Rows 01..18 (1-based) that are linked in each style.
constexpr std::int32_t LINKED_ROWS[KEY_STYLES][5] = {{5, 7, 8, 9, 10}, {7, 9, 10, 11, 12}, {9, 11, 12, 13, 14}};

}  // namespace

std::int32_t readKeyValues(const char* text, std::size_t length, std::uint32_t* values, std::int32_t wanted,
                           const char* fileName) {
  std::size_t pos = 0;
  std::int32_t read = 0;
  char line[512];
  char token[64];
  // A null text gives 0 values, and lines after the last wanted value are not looked at.
  while (read < wanted && text && nextLine(text, length, &pos, line, sizeof line)) {
    if (!firstLineToken(line, token, sizeof token)) continue;
    // Hexadecimal digits only: a sign or a "0x" would let the C runtime read what the
    // writer never produces.
    bool digits = token[0] != '\0';
    for (const char* c = token; *c && digits; ++c) digits = isHexDigit(*c);
    std::uint32_t value = KEYCODE_NONE;
    const unsigned long parsed = digits ? crt::strtoul(token, nullptr, 16) : 0;
    // Eight hexadecimal digits fill 32 bits, so longer tokens are refused before their value
    // counts. "137" gives 311, while "13E" is 318 and one too high.
    if (digits && std::strlen(token) <= 8 && parsed <= KEYCODE_LAST) {
      value = static_cast<std::uint32_t>(parsed);
    } else {
      char message[160];
      std::snprintf(message, sizeof message, "%s: key code \"%s\" is not a code from 0 to %X", fileName ? fileName : "?",
                    token, KEYCODE_LAST);
      ASSERTMSG(false, message);
    }
    // A bad token still takes its place; skipping it would move every later code to the wrong row.
    values[read++] = value;
  }
  return read;
}

std::string keyAssignmentFileText(const std::uint32_t (&table)[KEY_STYLES][KEY_COLUMNS][KEY_ROWS]) {
  std::string out;
  char line[16];
  for (std::int32_t style = 0; style < KEY_STYLES; ++style) {
    for (std::int32_t column = 0; column < KEY_COLUMNS; ++column) {
      for (std::int32_t row = 0; row < KEY_ROWS; ++row) {
        std::snprintf(line, sizeof line, "%X\r\n", table[style][column][row]);
        out += line;
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

bool isLinkedKeyRow(std::int32_t style, std::int32_t row) {
  if (style < 0 || style >= KEY_STYLES) return false;
  for (const std::int32_t linked : LINKED_ROWS[style]) {
    // The list is 1-based: in style 0, row 4 matches the entry 5.
    if (linked == row + 1) return true;
  }
  return false;
}

bool buildKeyBindings(std::int32_t style, const KeyStyleTable& keys, std::uint32_t bindings[KEY_BINDINGS]) {
  // Checked before the first write, so the old bindings survive a bad style.
  if (style < 0 || style >= KEY_STYLES) return false;
  for (std::int32_t i = 0; i < KEY_BINDINGS; ++i) {
    const std::uint32_t source = BINDING_SOURCE[style][i];
    if (source == 0) bindings[i] = KEYCODE_NONE;
    else if (source <= static_cast<std::uint32_t>(KEY_ROWS)) bindings[i] = keys[0][source - 1];
    else if (source > J && source <= J + KEY_ROWS) bindings[i] = keys[1][source - J - 1];
    else bindings[i] = source;
  }
  return true;
}

std::string keyNameId(std::uint32_t code) {
  char id[32];
  // Pads to three digits: code 1 gives PC_KEY001 and 311 gives PC_KEY137.
  std::snprintf(id, sizeof id, "PC_KEY%03X", code);
  return id;
}
