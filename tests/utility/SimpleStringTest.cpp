/*
 * Tests a string class that owns a copy of its text in a buffer of fixed capacity, where getSize
 * counts the terminator and text that is too long is cut.
 */
#include "utility/SimpleString.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace simple_string_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

TEST(SimpleString, KeepsACopyAndComparesWithoutCase) {
  std::string source = "abc";
  CSimpleString s(source.c_str());
  source[0] = 'x';
  EXPECT_EQ(s.getSize(), 4u);
  EXPECT_STREQ(s.getText(), "abc");
  EXPECT_TRUE(s.equals("ABC"));
  EXPECT_FALSE(s.equals("abcd"));
  EXPECT_FALSE(s.equals(nullptr));
}

TEST(SimpleString, CopyKeepsTheCapacityAndCutsWhatDoesNotFit) {
  ScratchDir dir;
  // Six bytes hold five characters and the terminator, so "much too long" becomes "much " with its
  // trailing space.
  CSimpleString target("", 6);
  CSimpleString shortText("four");
  target.copyFrom(shortText);
  EXPECT_STREQ(target.getText(), "four");
  EXPECT_EQ(target.getSize(), 6u);

  AssertCapture asserts;
  CSimpleString longText("much too long");
  target.copyFrom(longText);
  EXPECT_STREQ(target.getText(), "much ");
  EXPECT_EQ(asserts.count(), 1u);

  // Copying onto itself must leave the text whole, although source and destination are the same
  // buffer.
  target.copyFrom(target);
  EXPECT_STREQ(target.getText(), "much ");
  CSimpleString built("overflowing", 4);
  EXPECT_STREQ(built.getText(), "ove");
}

}  // namespace

}  // namespace simple_string_test
