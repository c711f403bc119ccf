/*
 * Compares distances, splits number lists and turns assignment codes into masks, keeping no state
 * between calls. Both list parsers check their output array and then pass a converting lambda to
 * one shared tokeniser, which does the validation, splitting and counting. Values are written as
 * tokens are found, so a call that returns false may already have changed part of the array.
 */
#include "global/ProjectMaths.h"

#include "platform/crt/Crt.h"

#include <cstring>

// Comparing squares saves the root and drops the sign of r, so -5 acts like 5.
bool isWithinDistance(const Vector3& a, const Vector3& b, float r) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz <= r * r;
}

namespace {

// The shared tokeniser of both list parsers; convert(token, index) stores one value.
template <typename Convert>
bool parseList(const char* text, std::size_t capacity, std::int32_t* count, const char* delimiters,
               Convert convert) {
  if (!text || !*text || !count || !delimiters || *count < 0) return false;
  const std::size_t length = std::strlen(text);
  if (length > MAX_NUMBER_LIST_TEXT) return false;
  const std::size_t wanted = static_cast<std::size_t>(*count);
  if (wanted > capacity) return false;

  // Tokens are terminated in place, so the work is done on a copy; the extra byte holds the
  // terminator.
  char buffer[MAX_NUMBER_LIST_TEXT + 1];
  std::memcpy(buffer, text, length + 1);
  std::size_t found = 0;
  char* p = buffer;
  for (;;) {
    // Skips whole runs of delimiters, so "12,,7" split at commas gives 12 and 7 with no empty
    // token between.
    p += std::strspn(p, delimiters);
    if (!*p) break;
    char* end = p + std::strcspn(p, delimiters);
    const bool last = *end == '\0';
    *end = '\0';
    if (wanted == 0) {
      // Checked before the store, so nothing is written past the array; *count keeps its 0 on this
      // failure.
      if (found == capacity) return false;  // more numbers than the caller can hold
      convert(p, found);
    } else {
      convert(p, found);
    }
    ++found;
    // After the last token, end + 1 would lie beyond the text's terminator, so the loop must stop
    // here.
    if (last || found == wanted) break;  // with a count, tokens after the n-th are not looked at
    p = end + 1;
  }
  if (found == 0) return false;
  if (wanted == 0) {
    *count = static_cast<std::int32_t>(found);
    return true;
  }
  return found == wanted;
}

}  // namespace

bool parseIntList(const char* text, std::int32_t* values, std::size_t capacity, std::int32_t* count,
                  const char* delimiters) {
  if (!values) return false;
  return parseList(text, capacity, count, delimiters,
                   [values](const char* token, std::size_t i) { values[i] = crt::atoi(token); });
}

bool parseFloatList(const char* text, float* values, std::size_t capacity, std::int32_t* count,
                    const char* delimiters) {
  if (!values) return false;
  return parseList(text, capacity, count, delimiters, [values](const char* token, std::size_t i) {
    values[i] = static_cast<float>(crt::atof(token));
  });
}

std::uint32_t keyCodeToBindingMask(std::uint32_t code) {
  constexpr std::uint32_t FIRST_MOUSE = 256;
  constexpr std::uint32_t FIRST_PAD = 287;
  constexpr std::uint32_t LAST_CODE = 317;
  constexpr std::uint32_t NO_CONTROL = 311;
  // Codes come from the player's file: one beyond the table is "nothing assigned", so no
  // shift reaches 32.
  if (code > LAST_CODE) code = NO_CONTROL;
  if (code < FIRST_MOUSE) return code;
  // Code 258 gives 1 << 2, which is 4; the highest mouse code, 286, reaches bit 30, leaving bit 31
  // free to mark pad codes.
  if (code < FIRST_PAD) return 1u << (code - FIRST_MOUSE);
  // Code 287 gives 0x80000001 and 311 gives 0x81000000.
  return 0x80000000u | (1u << (code - FIRST_PAD));
}
