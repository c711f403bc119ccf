/*
 * Checks the conversions between 8-bit text and UTF-16 in both directions, including what they do
 * with short buffers and null pointers. Bytes 0x80 to 0x9F follow Windows-1252, so 0x80 becomes
 * the euro sign. Misuse raises assertions, which AssertCapture collects so that their texts can be
 * compared.
 */
#include "TextDatabase/TextCodePage.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace text_code_page_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

// Byte b sits at index b - 1, because 0 is kept for the terminator. The result of unicodeToAscii
// tells whether some character lies above U+00FF.
TEST(TextCodePage, RoundTripsEveryByte) {
  char bytes[256];
  for (int i = 1; i < 256; ++i) bytes[i - 1] = static_cast<char>(i);
  bytes[255] = '\0';
  char16_t wide[256];
  asciiToUnicode(bytes, wide, 256);
  EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
  EXPECT_EQ(wide[0x9F - 1], u'\u0178');
  EXPECT_EQ(wide[0xE9 - 1], u'\u00E9');
  char back[256];
  EXPECT_TRUE(unicodeToAscii(wide, back, 256));  // the euro sign lies above U+00FF
  EXPECT_EQ(std::memcmp(bytes, back, 256), 0);
  char plain[8];
  EXPECT_FALSE(unicodeToAscii(u"abc\u00FF", plain, sizeof plain));
  EXPECT_FALSE(unicodeToAscii(u"", plain, sizeof plain));
  EXPECT_STREQ(plain, "");
}

TEST(TextCodePage, TooSmallBuffersAreReportedAndCut) {
  ScratchDir dir;
  AssertCapture capture;
  char buffer[10];
  std::memset(buffer, 'Z', sizeof buffer);
  // Nine characters and the terminator fill the buffer exactly; the ten below need eleven places
  // and lose their last one.
  unicodeToAscii(u"123456789", buffer, 10);
  EXPECT_EQ(capture.count(), 0u);
  unicodeToAscii(u"0123456789", buffer, 10);
  EXPECT_TRUE(capture.sawMessage(
      "Ascii Buffer too small for UNICODE string. Buffer size: 10  String Size: 10\nString: 0123456789"));
  EXPECT_STREQ(buffer, "012345678");

  char16_t wide[4];
  asciiToUnicode("abcdef", wide, 4);
  EXPECT_TRUE(capture.sawExpression("(unsigned)ascii_length < UnicodeBufferSize"));
  EXPECT_EQ(std::u16string(wide), u"abc");

  capture.clear();
  EXPECT_FALSE(unicodeToAscii(nullptr, buffer, 10));
  EXPECT_TRUE(capture.sawMessage("Pointer to UNICODE string is invalid"));
  asciiToUnicode(nullptr, wide, 4);
  EXPECT_TRUE(capture.sawMessage("Pointer to ascii string is invalid"));
}

}  // namespace text_code_page_test
