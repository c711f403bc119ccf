/*
 * Converts zero-terminated text between 16-bit units and single bytes. Values carry over unchanged
 * except for two pairs, 0x80 with U+20AC and 0x9F with U+0178, which the two helpers map in
 * opposite directions. Both converters report bad arguments or a short buffer through the assert
 * functions, then return early or cut the text to fit with its terminator.
 */
#include "TextDatabase/TextCodePage.h"

#include "utility/Assert.h"
#include "utility/Strings.h"

namespace {

constexpr char16_t EURO_SIGN = 0x20AC;
constexpr char16_t Y_DIAERESIS = 0x0178;

char16_t byteToWide(unsigned char b) {
  if (b == 0x80) return EURO_SIGN;
  if (b == 0x9F) return Y_DIAERESIS;
  return b;
}

char wideToByte(char16_t c) {
  if (c == EURO_SIGN) return static_cast<char>(0x80);
  if (c == Y_DIAERESIS) return static_cast<char>(0x9F);
  // Other values keep only their low byte, so U+0141 becomes 0x41, the letter A.
  return static_cast<char>(c & 0xFF);
}

}  // namespace

// Counts 16-bit units, so a surrogate pair counts as 2. text must not be null.
std::size_t wideLength(const char16_t* text) {
  std::size_t n = 0;
  while (text[n]) ++n;
  return n;
}

bool unicodeToAscii(const char16_t* uni_str, char* ascii_buffer, std::uint32_t AsciiBufferSize) {
  if (!uni_str) {
    assertFailedMsg("Zero length text string detected", "uni_str", __FILE__, __LINE__);
    assertFailedMsg("Pointer to UNICODE string is invalid", "uni_str!=NULL", __FILE__, __LINE__);
  }
  if (!ascii_buffer) assertFailedMsg("Pointer to ascii buffer is invalid", "ascii_buffer!=NULL", __FILE__, __LINE__);
  if (!uni_str || !ascii_buffer || AsciiBufferSize == 0) return false;
  std::size_t uni_length = wideLength(uni_str);
  // The terminator needs a place too: a buffer of 8 takes at most 7 characters.
  if (uni_length >= AsciiBufferSize) {
    char shown[512];
    // The message shows at most 511 characters, leaving room for the zero.
    std::size_t n = uni_length < sizeof shown - 1 ? uni_length : sizeof shown - 1;
    for (std::size_t i = 0; i < n; ++i) shown[i] = static_cast<char>(uni_str[i] & 0xFF);
    shown[n] = '\0';
    assertFailedMsg(concatStrings("Ascii Buffer too small for UNICODE string. Buffer size: ",
                                  intToString(static_cast<std::int32_t>(AsciiBufferSize)), "  String Size: ",
                                  intToString(static_cast<std::int32_t>(uni_length)), "\nString: ", shown),
                    "uni_length < AsciiBufferSize", __FILE__, __LINE__);
    uni_length = AsciiBufferSize - 1;
  }
  bool wide = false;
  for (std::size_t i = 0; i < uni_length; ++i) {
    // Tests the source value, so the euro sign counts as wide although it has a byte. Characters
    // cut off above are not looked at.
    wide = wide || uni_str[i] > 0xFF;
    ascii_buffer[i] = wideToByte(uni_str[i]);
  }
  ascii_buffer[uni_length] = '\0';
  return wide;
}

void asciiToUnicode(const char* ascii_str, char16_t* UnicodeBuffer, std::uint32_t UnicodeBufferSize) {
  if (!ascii_str) assertFailedMsg("Pointer to ascii string is invalid", "ascii_str!=NULL", __FILE__, __LINE__);
  if (!UnicodeBuffer) assertFailedMsg("Pointer to UNICODE buffer is invalid", "UnicodeBuffer!=NULL", __FILE__, __LINE__);
  if (!ascii_str || !UnicodeBuffer || UnicodeBufferSize == 0) return;
  std::size_t ascii_length = 0;
  while (ascii_str[ascii_length]) ++ascii_length;
  ASSERTMSG((unsigned)ascii_length < UnicodeBufferSize, "UNICODE Buffer too small for Ascii string");
  // Where execution continues after the assert, the text is cut so that the terminator still fits.
  if (ascii_length >= UnicodeBufferSize) ascii_length = UnicodeBufferSize - 1;
  for (std::size_t i = 0; i < ascii_length; ++i) UnicodeBuffer[i] = byteToWide(static_cast<unsigned char>(ascii_str[i]));
  UnicodeBuffer[ascii_length] = 0;
}
