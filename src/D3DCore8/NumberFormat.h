#pragma once
// The two number formats of the statistics overlay. Each result is 11 characters, left
// aligned and padded with spaces, in a static buffer that the next call overwrites.
#include <cstdint>

// 1234567 -> "1,234,567  ", 1234 -> "1,234      ", 12 -> "12         ".
const char* FormatCount(std::int32_t n);
// Three decimals: 0.5 -> "0.500      ", 999.25 -> "999.250    ", 1234.5 -> "1,234.500  ".
const char* FormatThousandths(float x);
