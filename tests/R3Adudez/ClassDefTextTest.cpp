/*
 * Checks how one line of a class definition becomes a name. The line is first cleaned in place,
 * which cuts comments and lowers case, and then its first token is copied into a fixed buffer; a
 * class line instead yields the place where its name starts.
 */
#include "R3Adudez/ClassDefText.h"

#include <gtest/gtest.h>

#include <string>

namespace class_def_text_test {

namespace {

std::string tokenOf(const std::string& line) {
  // Cleaning writes into the text, so it works on a copy.
  std::string text = line;
  cleanClassDefLine(text.data());
  char out[CLASSDEF_TOKEN_SIZE];
  const std::size_t length = copyClassDefToken(text.c_str(), out);
  EXPECT_EQ(length, std::string(out).size());
  return out;
}

}  // namespace

TEST(ClassDefText, TokensFromCleanedLines) {
  struct Case {
    const char* line;
    const char* token;
  } cases[] = {
      {"body", "body"},
      {"  \tLeftLeg ; upper", "leftleg"},
      {"turret gun", "turret"},
      {"\"Turret Gun\" extra", "turret gun"},
      {"a\"b c\"d e", "ab cd"},
      {"\"open quote runs to the line end\r\n", "open quote runs to the line end"},
      {"\"tab\tinside\"", "tab\tinside"},
      {"name\r\n", "name"},
      {"\r\n", ""},
      {"   ", ""},
      {"\"\"", ""},
      {";all comment", ""},
      {"x;y", "x"},
      {"\"semi;colon\"", "semi"},  // the comment cut comes before quoting
      {"\xC4Z", "\xC4z"},          // only ASCII letters change case
  };
  for (const Case& c : cases) EXPECT_EQ(tokenOf(c.line), c.token) << "line: " << c.line;
}

TEST(ClassDefText, LongTokensKeep127Characters) {
  for (std::size_t length : {126u, 127u, 128u, 200u, 254u}) {
    const std::string name(length, 'q');
    EXPECT_EQ(tokenOf(name), name.substr(0, 127)) << length;
    // The quoted part is again exactly length characters long. At 128 it is 126 q's, a space and
    // r, and the cut drops only the r.
    EXPECT_EQ(tokenOf("\"" + std::string(length - 2, 'q') + " r\" tail"), (std::string(length - 2, 'q') + " r").substr(0, 127))
        << length;
  }
}

TEST(ClassDefText, ClassNameStartStaysInsideTheLine) {
  char cut[] = "class\0walker";  // "class;walker" after its comment is cut
  // Six characters on would be the w, beyond the terminator at index 5.
  EXPECT_EQ(classNameStart(cut), cut + 5);
  char spaced[] = "class walker";
  EXPECT_STREQ(classNameStart(spaced), "walker");
  char joined[] = "classic tank";  // the word only has to appear; the name starts six on
  EXPECT_STREQ(classNameStart(joined), "c tank");
}

}  // namespace class_def_text_test
