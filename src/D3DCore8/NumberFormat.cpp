#include "D3DCore8/NumberFormat.h"

#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t WIDTH = 11;

// Pads text to the fixed width; a longer text is kept whole (the buffer has room).
const char* padded(char* buffer, std::size_t capacity, const char* text) {
  std::snprintf(buffer, capacity, "%-11s", text);
  ASSERT_TEXT(std::strlen(buffer) == WIDTH, "strlen(Buffer) == 11");
  return buffer;
}

}  // namespace

const char* FormatCount(std::int32_t n) {
  static char Buffer[32];
  char text[32];
  const std::int32_t m = n / 1000000, t = (n % 1000000) / 1000, u = n % 1000;
  if (m != 0)
    std::snprintf(text, sizeof text, "%d,%03d,%03d", m, t, u);
  else if (t != 0)
    std::snprintf(text, sizeof text, "%d,%03d", t, u);
  else
    std::snprintf(text, sizeof text, "%d", u);
  return padded(Buffer, sizeof Buffer, text);
}

const char* FormatThousandths(float x) {
  static char Buffer[40];
  char text[40];
  const double scaled = static_cast<double>(x) * 1000.0;
  // Beyond the range of an int the value is clamped rather than left undefined.
  const std::int64_t n = scaled >= 2147483647.0 ? 2147483647 : scaled <= -2147483648.0 ? -2147483647
                                                                                      : static_cast<std::int64_t>(scaled);
  if (n < 1000)
    std::snprintf(text, sizeof text, "0.%03d", static_cast<int>(n));
  else if (n < 1000000)
    std::snprintf(text, sizeof text, "%d.%03d", static_cast<int>(n / 1000), static_cast<int>(n % 1000));
  else
    std::snprintf(text, sizeof text, "%d,%03d.%03d", static_cast<int>(n / 1000000),
                  static_cast<int>((n / 1000) % 1000), static_cast<int>(n % 1000));
  return padded(Buffer, sizeof Buffer, text);
}
