// The argument readers of the material language: each takes the next argument of the
// line set with MatCore::SetLine.
#include "DXSetup8/DXSetup.h"
#include "MatCore8/MatCore.h"
#include "MatCore8/MatCoreInternal.h"
#include "platform/crt/Crt.h"

#include <cctype>
#include <cstring>

namespace {

constexpr const char* ARGUMENT_SEPARATORS = " \t\n\r,";

// Empty text passes, because no character is there to fail. A caller that needs at least one
// character has to test for it first, as decimal does.
bool allOf(const char* text, const char* allowed) {
  for (; *text; ++text)
    if (!std::strchr(allowed, *text)) return false;
  return true;
}

bool isComment(const char* token) { return token[0] == ';' || (token[0] == '/' && token[1] == '/'); }

// Decimal digits only, within 32 bits.
bool decimal(const char* text, std::uint32_t* value) {
  if (*text == 0 || !allOf(text, "0123456789")) return false;
  std::uint64_t v = 0;
  for (; *text; ++text) {
    v = v * 10 + static_cast<std::uint64_t>(*text - '0');
    // Testing after each digit keeps v small enough that the next multiplication cannot overflow
    // 64 bits. "4294967295" is accepted; "4294967296" fails on its last digit and leaves *value as
    // it was.
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

bool MatCore::ReadUInt(std::uint32_t* value) {
  *value = 0;
  const char* token = Tokens.Next(ARGUMENT_SEPARATORS);
  return token != nullptr && decimal(token, value);
}

bool MatCore::ReadFloat(float* value) {
  *value = 0.0f;
  const char* token = Tokens.Next(ARGUMENT_SEPARATORS);
  // Exponents, plus signs and an "f" suffix are refused: "1e3" fails and leaves 0.
  if (token == nullptr || !allOf(token, "0123456789-.")) return false;
  *value = static_cast<float>(crt::atof(token));
  return true;
}

// A missing argument comes back as "", so the result is never null.
const char* MatCore::ReadString() {
  const char* token = Tokens.Next(ARGUMENT_SEPARATORS);
  return token ? token : "";
}

bool MatCore::ReadKeyword(std::uint32_t map, std::uint32_t* value, std::uint32_t* valueMap) {
  *value = 0;
  if (valueMap) *valueMap = 0;
  char* token = Tokens.Next(ARGUMENT_SEPARATORS);
  // A comment where the keyword should be counts as a missing argument.
  if (token == nullptr || isComment(token)) return false;
  lowerCase(token);
  return LookupKeyword(map, token, value, valueMap);
}

bool MatCore::ReadFlags(std::uint32_t map, std::uint32_t* value) {
  *value = 0;
  char* text = Tokens.Until(" \t", "/\t\r\n,");
  if (text == nullptr || text[0] == ';') return false;
  lowerCase(text);
  // Split in place at blanks and "|".
  std::uint32_t result = 0;
  bool any = false;
  char* p = text;
  while (*p) {
    while (*p && std::strchr(" \t\r\n,|", *p)) ++p;
    if (!*p) break;
    char* part = p;
    while (*p && !std::strchr(" \t\r\n,|", *p)) ++p;
    // Steps past the cut only when a separator was there. At the end of the text p stays on the
    // terminator, which ends the loop.
    if (*p) *p++ = 0;
    std::uint32_t v = 0;
    const std::size_t len = std::strlen(part);
    if (decimal(part, &v)) {
    } else if (len > 1 && part[len - 1] == 'f' && [&] {
                 // The suffix is cut so that atof sees a bare number, and put back when the rest
                 // is not one. "1.0f" becomes the bits 0x3F800000, while "0xff" is restored whole
                 // and read below as 255.
                 part[len - 1] = 0;
                 const bool ok = allOf(part, "0123456789.-");
                 if (!ok) part[len - 1] = 'f';
                 return ok;
               }()) {
      const float f = static_cast<float>(crt::atof(part));
      std::memcpy(&v, &f, sizeof v);
    } else if (part[0] == '0' && part[1] == 'x' && part[2] && allOf(part + 2, "0123456789abcdef") &&
               std::strlen(part + 2) <= 8) {
      v = static_cast<std::uint32_t>(crt::strtoul(part + 2, nullptr, 16));
    } else {
      std::uint32_t unused = 0;
      // One unknown word fails the whole list, and *value stays 0 because it is stored only after
      // the loop.
      if (!LookupKeyword(map, part, &v, &unused)) return false;
    }
    // Parts combine by OR, so "1|4" gives 5.
    result |= v;
    any = true;
  }
  if (!any) return false;
  *value = result;
  return true;
}

bool MatCore::ReadTextureFormat(D3DFORMAT* format) {
  *format = D3DFMT_UNKNOWN;
  const char* token = Tokens.Next(ARGUMENT_SEPARATORS);
  if (token == nullptr) return false;
  if (crt::stricmp(token, "pal") == 0) {
    *format = D3DFMT_P8;
    return true;
  }
  // Succeeds with D3DFMT_UNKNOWN. The token is not lowered, so a capital L does not match.
  if (token[0] == 'l') return true;  // no format
  std::uint32_t number = 0;
  const std::size_t len = std::strlen(token);
  if (!allOf(token, "0123456789")) {
    if (len != 4) return false;
    // Packs a four-character code with its first character in the lowest byte: "DXT1" gives
    // 0x31545844. The unsigned casts stop characters above 127 from sign-extending into the other
    // bytes.
    number = static_cast<std::uint32_t>(static_cast<unsigned char>(token[0])) |
             static_cast<std::uint32_t>(static_cast<unsigned char>(token[1])) << 8 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(token[2])) << 16 |
             static_cast<std::uint32_t>(static_cast<unsigned char>(token[3])) << 24;
  } else {
    // A token of digits only is a format number of three or four digits, never a character code.
    // That length always fits, so decimal cannot fail here.
    if (len < 3 || len > 4) return false;
    decimal(token, &number);
  }
  *format = DXSetup::TextureFormatFromNumber(number, false);
  return true;
}
