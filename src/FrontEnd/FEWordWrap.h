#pragma once
// Word wrap of front-end text: the text is read as words and written back as lines joined by
// "|", each as long as fits a pixel width in a font. In 8-bit text a "|" inside a word is a
// forced break, and a line ending where the source had one carries 0xAC (a paragraph end);
// in 16-bit text "|" only separates words. Words longer than 255 characters are split, lines
// stop at 511 characters, and the output stops at its capacity (terminator included).
#include "FrontEnd/FEFont.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t FE_WRAP_WORD = 255;
constexpr std::size_t FE_WRAP_LINE = 511;

void wrapText(const char* source, char* destination, std::size_t capacity, std::int32_t width, const FontInfo& font,
              float scale, float hgap);
void wrapWideText(const char16_t* source, char16_t* destination, std::size_t capacity, std::int32_t width,
                  const FontInfo& font, float scale, float hgap);
