#pragma once
// Bitmap fonts of the front end, read from glyph files and shared by path among the text
// records of a loaded script; the conversions between 8-bit and 16-bit front-end text; and
// the measure of a line that full justification uses.
//
// A glyph file holds the glyph count (1..256) and then one line per glyph: the 16-bit code,
// a number not used, x, y, width, height and advance in texels of the font texture, in
// ascending order of code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::int32_t FE_MAX_FONTS = 16;
constexpr std::int32_t FE_MAX_GLYPHS = 256;

struct FontChar {
  float U0 = 0, V0 = 0, U1 = 0, V1 = 0;  // texel coordinates over the texture size
  std::int32_t Width = 0, Height = 0, Advance = 0;
};

struct FontInfo {
  bool Used = false;
  std::int32_t Chars = 0;
  std::uint8_t FontMap[256] = {};   // 8-bit code -> glyph; codes without a glyph give NullCharacter
  std::vector<std::uint16_t> WFontMap;  // glyph -> 16-bit code, in file order
  std::int32_t CharHeight = 0;
  std::int32_t NullCharacter = -1;  // the glyph of code 0 (glyph 0 when the file has none)
  std::vector<FontChar> Char;
  std::int32_t RefCount = 0;
  std::string Name;                 // lower-cased glyph-file path, the sharing key

  // Binary search of WFontMap; NullCharacter when the code has no glyph.
  std::int32_t FindGlyph(std::uint16_t code) const;
  const FontChar& Glyph8(std::uint8_t code) const { return Char[FontMap[code]]; }
  const FontChar& Glyph16(std::uint16_t code) const { return Char[static_cast<std::size_t>(FindGlyph(code))]; }
  void Clear();
};

// 16-bit to 8-bit, terminator included: 0x20AC -> 0x80, 0x0178 -> 0x9F, codes above 255 ->
// 255, others their low byte. And back: 0x80 -> 0x20AC, 0x9F -> 0x0178, others themselves.
void wideToAscii(const char16_t* wide, char* out);
void asciiToWide(const char* text, char16_t* out);
// The byte a glyph's code is filed under: the code in the 8-bit code page (Latin-1 here,
// '?' above 255) but 0x20AC -> 0x80 and 0x0178 -> 0x9F.
std::uint8_t glyphByte(std::uint16_t code);

// Width in pixels of one line (rounded) and its spaces but the last character; an empty
// line gives 0 and 0. A line that begins or ends with a space is reported.
void measureLine(const char* line, const FontInfo& font, float scale, float hgap, std::int32_t* width,
                 std::int32_t* spaces);
void measureWideLine(const char16_t* line, const FontInfo& font, float scale, float hgap, std::int32_t* width,
                     std::int32_t* spaces);
