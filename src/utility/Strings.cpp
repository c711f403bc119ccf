/*
 * Copies, joins and formats C strings. boundedCopy is an append to an emptied buffer, and
 * concatStrings chains both over one static buffer. The static buffers are shared by all callers
 * without locking.
 */
#include "utility/Strings.h"

#include <cctype>
#include <cstdio>
#include <cstring>

bool boundedCopy(char* dest, std::size_t capacity, const char* source) {
  if (capacity == 0) return false;
  dest[0] = '\0';
  return boundedAppend(dest, capacity, source);
}

bool boundedAppend(char* dest, std::size_t capacity, const char* source) {
  if (capacity == 0) return false;
  std::size_t used = ::strnlen(dest, capacity);
  // No terminator within capacity: end the text at the last byte and add nothing.
  if (used >= capacity) {
    dest[capacity - 1] = '\0';
    return false;
  }
  std::size_t length = std::strlen(source);
  // One byte is kept for the terminator. With capacity 8 and "hello" in dest, room is 2, so
  // appending "world" gives "hellowo" and false.
  std::size_t room = capacity - 1 - used;
  std::size_t n = length < room ? length : room;
  std::memcpy(dest + used, source, n);
  dest[used + n] = '\0';
  return n == length;
}

void lowerCase(char* text) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char cast.
  for (; text && *text; ++text) *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

char* heapCopy(const char* text) {
  const std::size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

const char* concatStrings(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                          const char* s6, const char* s7, const char* s8, const char* s9, const char* s10,
                          const char* s11, const char* s12) {
  static char buffer[CONCAT_BUFFER_SIZE];
  const char* parts[] = {s2, s3, s4, s5, s6, s7, s8, s9, s10, s11, s12};
  boundedCopy(buffer, sizeof buffer, s1 ? s1 : "");
  for (const char* part : parts) {
    if (part) boundedAppend(buffer, sizeof buffer, part);
  }
  return buffer;
}

const char* intToString(std::int32_t value) {
  // 16 bytes hold the longest result, "-2147483648", which takes 12 with its terminator.
  static char buffers[8][16];
  static unsigned next = 0;
  char* out = buffers[next];
  next = (next + 1) % 8;
  std::snprintf(out, sizeof buffers[0], "%d", value);
  return out;
}
