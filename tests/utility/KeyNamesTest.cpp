/*
 * Checks the table of key names against the expected scan codes, row by row, and the lookup that
 * turns a name into its code. Every row is also looked up by its own name, so table and lookup
 * have to agree.
 */
#include "utility/InputDevices.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace key_names_test {

namespace {

TEST(KeyNames, WholeTableInOrderWithItsScanCodes) {
  // Codes 1 to 83 run in table order from DIK_ESCAPE to DIK_DECIMAL; then these.
  const int tail[] = {87,  88,  100, 101, 102, 141, 156, 157, 179, 181, 183, 184, 197,
                      199, 200, 201, 203, 205, 207, 208, 209, 210, 211, 219, 220, 221};
  // 83 + 26 = 109 rows. Checked first because the loop indexes tail with row - 83.
  ASSERT_EQ(83 + static_cast<int>(std::size(tail)), KEY_NAME_COUNT);
  std::set<std::string> names;
  for (int row = 0; row < KEY_NAME_COUNT; ++row) {
    const KeyName& key = keyNameTable[row];
    // Row 0 gives code 1 and row 82 gives 83; row 83 is the first from tail, code 87.
    const int expected = row < 83 ? row + 1 : tail[row - 83];
    EXPECT_EQ(key.code, expected) << key.name;
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(std::string(key.name).rfind("DIK_", 0), 0u) << key.name;
    EXPECT_TRUE(names.insert(key.name).second) << "twice: " << key.name;

    DWORD code = 0;
    ASSERT_TRUE(lookupKeyCode(key.name, &code)) << key.name;
    EXPECT_EQ(code, key.code) << key.name;
  }
  EXPECT_STREQ(keyNameTable[0].name, "DIK_ESCAPE");
  EXPECT_STREQ(keyNameTable[82].name, "DIK_DECIMAL");
  EXPECT_STREQ(keyNameTable[83].name, "DIK_F11");
  EXPECT_STREQ(keyNameTable[KEY_NAME_COUNT - 1].name, "DIK_APPS");
}

TEST(KeyNames, LookupIsExactAndCaseSensitive) {
  DWORD code = 0;
  ASSERT_TRUE(lookupKeyCode("DIK_ADD", &code));
  EXPECT_EQ(code, 78u);
  ASSERT_TRUE(lookupKeyCode("DIK_SPACE", &code));
  EXPECT_EQ(code, 57u);

  // A marker that is no code in the table, to show that a failed lookup does not write its output.
  code = 1234;
  for (const char* missing : {"dik_add", "DIK_ADD ", "DIK_AD", "DIK_KANA", "MOUSE_BUTTON_0", ""}) {
    EXPECT_FALSE(lookupKeyCode(missing, &code)) << missing;
  }
  EXPECT_EQ(code, 1234u);  // untouched when not found
  EXPECT_FALSE(lookupKeyCode(nullptr, &code));
  EXPECT_FALSE(lookupKeyCode("DIK_ADD", nullptr));
}

}  // namespace

}  // namespace key_names_test
