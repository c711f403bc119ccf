/*
 * Checks string helpers that write into limited buffers: two return text from storage the caller
 * does not own, and two fill a caller's array and return false when text was cut.
 */
#include "utility/Strings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace strings_test {

TEST(ConcatStrings, SkipsNullsAndCutsAtTheBuffer) {
  EXPECT_STREQ(concatStrings("a", nullptr, "b"), "ab");
  EXPECT_STREQ(concatStrings("1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"), "123456789101112");
  std::string big(700, 'x');
  std::string joined = concatStrings(big.c_str(), big.c_str());
  // 1400 characters go in; the last buffer byte is left for the terminator.
  EXPECT_EQ(joined.size(), CONCAT_BUFFER_SIZE - 1);
}

TEST(IntToString, RotatesEightBuffers) {
  const char* first = intToString(1);
  // Seven calls, which with the one above use up the eight buffers.
  for (int i = 2; i <= 8; ++i) intToString(i);
  EXPECT_STREQ(first, "1");  // still valid after 7 more calls
  intToString(9);
  EXPECT_STREQ(first, "9");  // the ninth call reuses the first buffer
  EXPECT_STREQ(intToString(INT_MIN), "-2147483648");
  EXPECT_STREQ(intToString(0), "0");
}

TEST(BoundedCopy, ReportsCutting) {
  char small[4];
  EXPECT_TRUE(boundedCopy(small, sizeof small, "abc"));
  EXPECT_STREQ(small, "abc");
  EXPECT_FALSE(boundedCopy(small, sizeof small, "abcd"));
  EXPECT_STREQ(small, "abc");
  // The three characters and terminator already fill small, so nothing can be added.
  EXPECT_FALSE(boundedAppend(small, sizeof small, "z"));
  EXPECT_STREQ(small, "abc");
}

}  // namespace strings_test
