/*
 * Checks two Win32 string calls on their size rules: what they return when asked for the needed
 * size, on success, and when the buffer is too small.
 */
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Strings.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace win32_strings_test {

TEST(MultiByteToWideChar, AnsiBytesBecomeCodeUnitsOfTheSameValue) {
  const char text[] = "a\xE9\xFF";
  WCHAR wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4);  // the terminator counts
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 4);
  EXPECT_EQ(wide[0], u'a');
  EXPECT_EQ(wide[1], 0xE9);
  EXPECT_EQ(wide[2], 0xFF);
  EXPECT_EQ(wide[3], 0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 2, wide, 8), 2);  // no terminator without -1
  // Three units for four including the terminator: the answer is 0, not the length of a shortened
  // text.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 3), 0);  // does not fit
  EXPECT_EQ(MultiByteToWideChar(65001, 0, text, -1, wide, 8), 0);   // only the ANSI page
}

TEST(GetCurrentDirectoryA, GivesTheDirectoryOrTheSizeItNeeds) {
  testing_support::ScratchDir scratch;
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  EXPECT_EQ(needed, scratch.path().size() + 1);
  std::string buffer(needed, 'x');
  // Success gives the length without the terminator and a short buffer the size with it, so a
  // result below the buffer size means the text was written.
  EXPECT_EQ(GetCurrentDirectoryA(needed, buffer.data()), needed - 1);
  EXPECT_EQ(std::string(buffer.c_str()), scratch.path());
  char small[4] = "abc";
  EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), needed);
  EXPECT_EQ(std::string(small), "abc");  // untouched
}

}  // namespace win32_strings_test
