// The save list's time texts: two-digit time, date without leading zeros.
#include "FEGameLink/SaveTimeText.h"

#include <gtest/gtest.h>

namespace save_time_text_test {

namespace {

TEST(SaveTimeText, TimeHasTwoDigitsAndTheDateNone) {
  const struct {
    int a, b, c;
    const char* time;
    const char* date;
  } cases[] = {{0, 0, 0, "00:00:00", "0/0/0"}, {9, 5, 7, "09:05:07", "9/5/7"}, {23, 59, 59, "23:59:59", "23/59/59"},
               {1, 12, 2026, "01:12:2026", "1/12/2026"}};
  for (const auto& c : cases) {
    char text[SAVE_TIME_TEXT_SIZE];
    FormatSaveTime(c.a, c.b, c.c, text);
    EXPECT_STREQ(text, c.time);
    FormatSaveDate(c.a, c.b, c.c, text);
    EXPECT_STREQ(text, c.date);
  }
}

}  // namespace

}  // namespace save_time_text_test
