/*
 * Reads glyph files into a fixed table of fonts shared by path, and turns characters into glyphs
 * to measure lines of text. LoadFont hands out a table index and counts its holders; each
 * successful call needs one ReleaseFont, and the last one empties the slot. The loader fills two
 * lookups over the same glyph list, a byte table for 8-bit text and a code list searched by halves
 * for 16-bit text. Both measuring functions go through them to one shared routine.
 */
#include "FrontEnd/FEFont.h"

#include "FrontEnd/FEMessages.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FrontEnd.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Strings.h"
#include "utility/Strings.h"
#include "winfile/BaseFile.h"

#include <cctype>
#include <cstring>

// Needs WFontMap in ascending order and Chars equal to its size. With codes 0, 32, 65, a search
// for 65 tries glyph 1, then 2, and returns 2; a search for 40 tries the same two and ends with
// low 2 above high 1, so the null glyph comes back.
std::int32_t FontInfo::FindGlyph(std::uint16_t code) const {
  std::int32_t low = 0, high = Chars - 1;
  while (low <= high) {
    const std::int32_t mid = (low + high) / 2;
    const std::uint16_t c = WFontMap[static_cast<std::size_t>(mid)];
    if (c == code) return mid;
    if (c < code)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return NullCharacter;
}

void FontInfo::Clear() { *this = FontInfo{}; }

std::uint8_t glyphByte(std::uint16_t code) {
  if (code == 0x20AC) return 0x80;
  if (code == 0x0178) return 0x9F;
  const WCHAR wide = code;
  char byte = 0;
  WideCharToMultiByte(CP_ACP, 0, &wide, 1, &byte, 1, nullptr, nullptr);
  return static_cast<std::uint8_t>(byte);
}

void wideToAscii(const char16_t* wide, char* out) {
  for (;; ++wide, ++out) {
    const char16_t c = *wide;
    *out = c == 0x20AC ? '\x80' : c == 0x0178 ? '\x9F' : c > 0xFF ? '\xFF' : static_cast<char>(c);
    if (c == 0) return;
  }
}

void asciiToWide(const char* text, char16_t* out) {
  for (;; ++text, ++out) {
    // Unsigned first, or bytes from 0x80 up could turn negative, miss both comparisons and widen
    // to codes such as 0xFFE9.
    const unsigned char c = static_cast<unsigned char>(*text);
    *out = c == 0x80 ? u'\u20AC' : c == 0x9F ? u'\u0178' : static_cast<char16_t>(c);
    if (c == 0) return;
  }
}

namespace {

// All characters but the last count their advance plus the gap; the last counts its own width, as
// nothing follows it. With scale 1, gap 1, advances of 10 and a last width of 8, "A B" gives 11 +
// 11 + 8 = 30 pixels and one space.
template <typename Char, typename GlyphOf>
void feFontMeasure(const Char* line, GlyphOf glyph, float scale, float hgap, std::int32_t* width, std::int32_t* spaces) {
  std::size_t n = 0;
  while (line[n]) ++n;
  *width = 0;
  *spaces = 0;
  if (n == 0) return;
  if (line[0] == ' ' || line[n - 1] == ' ')
    feReportCheck("FrontEnd: a measured line begins or ends with a space", "Line[0] != ' ' && Line[Len - 1] != ' '");
  float sum = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    sum += static_cast<float>(glyph(line[i]).Advance) * scale + hgap;
    if (line[i] == ' ') ++*spaces;
  }
  sum += static_cast<float>(glyph(line[n - 1]).Width) * scale;
  *width = feTruncate(sum + 0.5f);  // glyph files may hold any numbers
}

}  // namespace

void measureLine(const char* line, const FontInfo& font, float scale, float hgap, std::int32_t* width,
                 std::int32_t* spaces) {
  // A font without glyphs has an empty Char, which the lookup would index.
  if (font.Chars <= 0) {
    *width = *spaces = 0;
    return;
  }
  feFontMeasure(line, [&font](char c) -> const FontChar& { return font.Glyph8(static_cast<std::uint8_t>(c)); }, scale, hgap,
          width, spaces);
}

void measureWideLine(const char16_t* line, const FontInfo& font, float scale, float hgap, std::int32_t* width,
                     std::int32_t* spaces) {
  if (font.Chars <= 0) {
    *width = *spaces = 0;
    return;
  }
  feFontMeasure(line, [&font](char16_t c) -> const FontChar& { return font.Glyph16(c); }, scale, hgap, width, spaces);
}

// ---- the engine's font table ----

std::int32_t CFrontEnd::LoadFont(const char* path, float textureSize) {
  std::string name = path ? path : "";
  lowerCase(name.data());
  // A path already loaded, whatever its letter case, gets the same handle and one more holder; the
  // file isn't read again.
  for (std::int32_t i = 0; i < FE_MAX_FONTS; ++i) {
    if (Font[i].Used && Font[i].Name == name) {
      ++Font[i].RefCount;
      return i;
    }
  }
  std::int32_t slot = -1;
  for (std::int32_t i = 0; i < FE_MAX_FONTS && slot < 0; ++i)
    if (!Font[i].Used) slot = i;
  if (slot < 0) {
    feReport("Too many font pos files!");
    return -1;
  }
  CBaseFile file;
  if (!file.Open(name.c_str(), FILE_READ)) {
    feReport("Frontend Error: Failed to open <" + name + ">");
    return -1;
  }
  const char* const SEPARATORS = " \t\r\n,";
  char line[FE_POS_LINE_SIZE];
  std::int32_t count = -1;
  // Built in a local and moved into the table at the end, so a load that fails on the way leaves
  // the slot free.
  FontInfo font;
  font.Name = name;
  font.NullCharacter = -1;
  const float size = textureSize > 0 ? textureSize : 1.0f;
  while (file.ReadLine(line, sizeof line)) {
    char* cursor = nullptr;
    const char* first = strtok_r(line, SEPARATORS, &cursor);
    if (!first || first[0] == ';' || (first[0] == '/' && first[1] == '/')) continue;
    if (count < 0) {
      count = crt::atoi(first);
      // The upper limit keeps glyph indices, 0 to 255, within the bytes of FontMap.
      if (count < 1 || count > FE_MAX_GLYPHS) {
        feReport("Invalid number of characters in font file <" + name + ">");
        return -1;
      }
      font.WFontMap.reserve(static_cast<std::size_t>(count));
      font.Char.reserve(static_cast<std::size_t>(count));
      continue;
    }
    // code, unused, x, y, width, height, advance; missing numbers read 0
    std::int32_t v[7] = {crt::atoi(first), 0, 0, 0, 0, 0, 0};
    for (int k = 1; k < 7; ++k) {
      const char* token = strtok_r(nullptr, SEPARATORS, &cursor);
      v[k] = token ? crt::atoi(token) : 0;
    }
    const std::uint16_t code = static_cast<std::uint16_t>(v[0]);
    const std::int32_t n = static_cast<std::int32_t>(font.Char.size());
    const std::uint8_t byte = glyphByte(code);
    if (byte == 0) font.NullCharacter = n;
    font.FontMap[byte] = static_cast<std::uint8_t>(n);
    font.WFontMap.push_back(code);
    FontChar g;
    // x 64 and width 32 in a texture of 256 give U0 0.25 and U1 0.375.
    g.U0 = static_cast<float>(v[2]) / size;
    g.V0 = static_cast<float>(v[3]) / size;
    g.U1 = (static_cast<float>(v[2]) + static_cast<float>(v[4])) / size;
    g.V1 = (static_cast<float>(v[3]) + static_cast<float>(v[5])) / size;
    g.Width = v[4];
    g.Height = v[5];
    g.Advance = v[6];
    // The first glyph with a height sets the font's; a differing one is reported but still kept.
    // Zero heights take no part.
    if (g.Height != 0) {
      if (font.CharHeight == 0)
        font.CharHeight = g.Height;
      else if (g.Height != font.CharHeight)
        feReport("All characters must have same height in <" + name + ">");
    }
    font.Char.push_back(g);
    if (static_cast<std::int32_t>(font.Char.size()) >= count) break;
  }
  if (count < 0 || font.Char.empty()) {
    // Without a glyph no character could be drawn or measured.
    feReport("Invalid number of characters in font file <" + name + ">");
    return -1;
  }
  font.Chars = static_cast<std::int32_t>(font.Char.size());  // a short file counts what it holds
  if (font.NullCharacter < 0) {
    feReport("Null character missing from Font:<" + name + ">");
    font.NullCharacter = 0;  // glyph 0 stands in
  }
  // Every byte no glyph claimed shows the null glyph; bytes set by glyphs stay.
  std::vector<bool> claimed(256, false);
  // Done after the glyphs are read, since the null glyph may come on any line.
  for (std::int32_t n = 0; n < font.Chars; ++n) claimed[glyphByte(font.WFontMap[static_cast<std::size_t>(n)])] = true;
  for (int b = 0; b < 256; ++b)
    if (!claimed[static_cast<std::size_t>(b)]) font.FontMap[b] = static_cast<std::uint8_t>(font.NullCharacter);
  font.Used = true;
  font.RefCount = 1;
  Font[slot] = std::move(font);
  return slot;
}

void CFrontEnd::ReleaseFont(std::int32_t handle) {
  if (handle < 0 || handle >= FE_MAX_FONTS || !Font[handle].Used || Font[handle].RefCount <= 0) {
    feReportCheck("FrontEnd: ReleaseFont of a font not in use", "FontInfo[Handle].RefCount > 0");
    return;
  }
  // The last holder's release resets the whole record, Used included, which makes the slot
  // available to LoadFont again.
  if (--Font[handle].RefCount == 0) Font[handle].Clear();
}
