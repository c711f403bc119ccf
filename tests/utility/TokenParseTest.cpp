/*
 * Walks lines token by token. The parser remembers its place between calls: passing a line starts
 * a scan and passing nullptr continues it, so the order of calls matters and a new line replaces
 * the old scan. Spaces, tabs and commas separate tokens.
 */
#include "utility/tokenParse.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

namespace token_parse_test {

TEST(TokenParse, ReadsTokensOfOneLine) {
  char line[] = "10, 20\t-5 1e3 2.5\r\n";
  std::int32_t i = 0;
  EXPECT_TRUE(parseTokenInt(&i, line));
  EXPECT_EQ(i, 10);
  EXPECT_TRUE(parseTokenInt(&i, nullptr));
  EXPECT_EQ(i, 20);
  EXPECT_FALSE(parseTokenInt(&i, nullptr));  // -5: no sign for integers, consumed all the same
  // The failed parse must leave the previous value in place.
  EXPECT_EQ(i, 20);
  float f = 0;
  EXPECT_FALSE(parseTokenFloat(&f, nullptr));  // 1e3
  EXPECT_TRUE(parseTokenFloat(&f, nullptr));
  EXPECT_EQ(f, 2.5f);
  EXPECT_FALSE(parseTokenInt(&i, nullptr));  // end of line

  char negative[] = "-5";
  EXPECT_TRUE(parseTokenFloat(&f, negative));
  EXPECT_EQ(f, -5.0f);
}

TEST(TokenParse, StringsStopAtCommentsAndAreBounded) {
  // A single slash belongs to the token; a double slash ends the line, so neither "note" nor
  // "more" is returned.
  char line[] = "a/b //note more";
  char buffer[16];
  EXPECT_TRUE(parseTokenString(buffer, line));
  EXPECT_STREQ(buffer, "a/b");
  EXPECT_FALSE(parseTokenString(buffer, nullptr));

  testing_support::ScratchDir dir;  // assertions write the log here

  testing_support::AssertCapture capture;
  char longLine[] = "abcdefghijklmnopqrstuvwxyz";
  // Room for seven characters and the terminator; cutting still returns true but raises one
  // assertion.
  char small[8];
  EXPECT_TRUE(parseTokenString(small, longLine));
  EXPECT_STREQ(small, "abcdefg");
  EXPECT_EQ(capture.count(), 1u);
  char empty[] = " ,\t";
  EXPECT_FALSE(parseTokenString(small, empty));
}

}  // namespace token_parse_test
