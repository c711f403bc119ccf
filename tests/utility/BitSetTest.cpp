/*
 * Checks how CBitSet lays bits out in bytes, lowest bit first, and that a set past either end
 * changes nothing.
 */
#include "utility/BitSet.h"

#include "support/AssertCapture.h"

#include <gtest/gtest.h>

namespace bit_set_test {

namespace {

TEST(BitSet, SetClearAndTestSingleBits) {
  CBitSet bits;
  EXPECT_EQ(bits.byteCount(), 4);
  EXPECT_EQ(bits.bitCount(), 32);
  bits.set(0);
  bits.set(9);
  bits.set(31);
  // Bit 9 is bit 1 of byte 1, hence 0x02; bit 31 is the top bit of byte 3, hence 0x80.
  EXPECT_EQ(bits.bytes()[0], 0x01);
  EXPECT_EQ(bits.bytes()[1], 0x02);
  EXPECT_EQ(bits.bytes()[3], 0x80);
  EXPECT_TRUE(bits.test(9));
  bits.assign(9, false);
  EXPECT_FALSE(bits.test(9));
  bits.clearAll();
  EXPECT_FALSE(bits.test(0));
  EXPECT_FALSE(bits.test(31));
}

TEST(BitSet, BitsOutsideTheSetAreRefused) {
  testing_support::AssertCapture asserts;
  CBitSet bits(16);
  bits.set(16);
  bits.set(-1);
  EXPECT_EQ(asserts.count(), 2u);
  EXPECT_FALSE(bits.test(16));
  EXPECT_EQ(bits.bytes()[0], 0);
  EXPECT_EQ(bits.bytes()[1], 0);
}

}  // namespace

}  // namespace bit_set_test
