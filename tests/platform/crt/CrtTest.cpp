/*
 * Pins down the replacement C runtime functions against fixed expected values, so that random
 * numbers, number parsing and case-blind comparison give the Windows results on any host. The
 * generator keeps its seed between calls, so a test has to call srand before it reads rand.
 */
#include "platform/crt/Crt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(CrtRand, MatchesTheWindowsSequence) {
  // First values of the Windows runtime for seed 1 and seed 0.
  crt::srand(1);
  const int seed1[] = {41, 18467, 6334, 26500, 19169};
  for (int expected : seed1) EXPECT_EQ(crt::rand(), expected);
  // With the Windows generator, seed 0 steps to 2531011, and its upper bits (2531011 >> 16) give
  // 38.
  crt::srand(0);
  EXPECT_EQ(crt::rand(), 38);
}

TEST(CrtRand, StaysInRange) {
  crt::srand(12345);
  for (int i = 0; i < 100000; ++i) {
    int v = crt::rand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, crt::kRandMax);
  }
}

struct FloatCase {
  const char* text;
  double value;
  int consumed;
};

// The consumed count includes leading white space: "  -2.25xyz" takes 2 + 5 = 7. An exponent
// without digits is given back, so "2e+" stops after 1.
TEST(CrtStrtod, AcceptsDecimalFormsOnly) {
  const FloatCase cases[] = {
      {"1.5", 1.5, 3},       {"  -2.25xyz", -2.25, 7}, {"+3", 3.0, 2},         {".5", 0.5, 2},
      {"5.", 5.0, 2},        {"1e3", 1000.0, 3},       {"1E-2", 0.01, 4},      {"2e", 2.0, 1},
      {"2e+", 2.0, 1},       {"0x10", 0.0, 1},         {"inf", 0.0, 0},        {"nan", 0.0, 0},
      {"-", 0.0, 0},         {".", 0.0, 0},            {"", 0.0, 0},           {"1.25f", 1.25, 4},
      {"\t\n7", 7.0, 3},     {"1e400", HUGE_VAL, 5},   {"1e-400", 0.0, 6},
  };
  for (const auto& c : cases) {
    char* end = nullptr;
    double v = crt::strtod(c.text, &end);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
  EXPECT_FLOAT_EQ(crt::strtof("0.1", nullptr), 0.1f);
  EXPECT_EQ(crt::atof("0x1p3"), 0.0);
}

TEST(CrtIntegers, ParseAndSaturateAt32Bits) {
  EXPECT_EQ(crt::atoi("  -42abc"), -42);
  EXPECT_EQ(crt::atoi("0x10"), 0);
  EXPECT_EQ(crt::strtol("99999999999", nullptr, 10), 2147483647L);
  // Written as a subtraction because 2147483648 does not fit a 32-bit long.
  EXPECT_EQ(crt::strtol("-99999999999", nullptr, 10), -2147483647L - 1);
  EXPECT_EQ(crt::strtol("ff", nullptr, 16), 255);
  EXPECT_EQ(crt::strtoul("4294967295", nullptr, 10), 4294967295UL);
  EXPECT_EQ(crt::strtoul("99999999999", nullptr, 10), 4294967295UL);
  // The minus sign is applied modulo 2^32, so -1 becomes 4294967295.
  EXPECT_EQ(crt::strtoul("-1", nullptr, 10), 4294967295UL);
}

TEST(CrtCompare, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(crt::stricmp("Data\\Init.INI", "data\\init.ini"), 0);
  EXPECT_LT(crt::stricmp("abc", "abd"), 0);
  EXPECT_GT(crt::stricmp("abc", "AB"), 0);
  EXPECT_NE(crt::stricmp("\xC4", "\xE4"), 0);  // 8-bit letters are not folded
  EXPECT_EQ(crt::strnicmp("HELLOworld", "helloWORLD!", 10), 0);
  EXPECT_NE(crt::strnicmp("HELLOworld", "helloWORLD!", 11), 0);
  // Letters fold to lower case, so 'A' sorts after '_' as with the Windows runtime.
  EXPECT_GT(crt::stricmp("A", "_"), 0);
}
