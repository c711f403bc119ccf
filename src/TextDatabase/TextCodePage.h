#pragma once
// Conversion between the game's 8-bit text and 16-bit wide text. The code page is
// Latin-1 except for two bytes: 0x80 is the euro sign and 0x9F is Y with diaeresis.
#include <cstddef>
#include <cstdint>

// Converts into buffer (size characters with the terminator; a longer text is cut and
// reported). True when some character lies above U+00FF, the two mapped ones included.
bool unicodeToAscii(const char16_t* text, char* buffer, std::uint32_t size);
// Converts into buffer (size wide characters with the terminator; a longer text is cut and reported).
void asciiToUnicode(const char* text, char16_t* buffer, std::uint32_t size);

std::size_t wideLength(const char16_t* text);
