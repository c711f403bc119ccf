/*
 * Drives a byte ring of length-prefixed records through create, push, pop and release. A record
 * costs its payload plus one length byte, and one ring byte stays free, so a ring of 8 bytes takes
 * a payload of at most 6. Records come out in the order they went in. The misuse test checks that
 * a rejected call returns false and raises an assertion with a known expression.
 */
#include "utility/SimpleFifo.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace simple_fifo_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {
std::string popString(CSimpleFifo& fifo, std::uint32_t room = 255) {
  char buffer[255];
  std::uint32_t size = room;
  if (!fifo.pop(buffer, &size)) return "<none:" + std::to_string(size) + ">";
  return std::string(buffer, size);
}
}  // namespace

TEST(SimpleFifo, CapacityKeepsOneByteFree) {
  CSimpleFifo fifo;
  ASSERT_TRUE(fifo.create(8));
  EXPECT_FALSE(fifo.push("1234567", 7)) << "7 + length byte = 8 would fill the ring";
  EXPECT_TRUE(fifo.push("123456", 6));
  EXPECT_FALSE(fifo.push("x", 1));
  EXPECT_EQ(popString(fifo), "123456");
  EXPECT_EQ(fifo.getNumItems(), 0u);
}

TEST(SimpleFifo, TooSmallRoomLeavesTheRecordAndReportsItsSize) {
  CSimpleFifo fifo;
  ASSERT_TRUE(fifo.create(64));
  ASSERT_TRUE(fifo.push("abc", 3));
  ASSERT_TRUE(fifo.push("defgh", 5));
  EXPECT_EQ(popString(fifo, 4), "abc");
  EXPECT_EQ(popString(fifo, 4), "<none:5>");
  EXPECT_EQ(fifo.getNumItems(), 1u);
  EXPECT_EQ(popString(fifo, 5), "defgh");
}

TEST(SimpleFifo, RecordsWrapAroundTheRingIntact) {
  CSimpleFifo fifo;
  ASSERT_TRUE(fifo.create(10));
  // Varying lengths move the record boundaries across the end of the ring many times.
  int next = 0, expected = 0;
  for (int round = 0; round < 50; ++round) {
    std::string record(1 + round % 5, static_cast<char>('a' + next % 26));
    // The digit and the fill letter cycle at different rates, so a stale or shifted record does
    // not pass for the wanted one.
    record[0] = static_cast<char>('0' + next % 10);
    ASSERT_TRUE(fifo.push(record.data(), static_cast<std::uint32_t>(record.size())));
    ++next;
    std::string out = popString(fifo);
    std::string want(1 + round % 5, static_cast<char>('a' + expected % 26));
    want[0] = static_cast<char>('0' + expected % 10);
    ASSERT_EQ(out, want) << round;
    ++expected;
  }
  // Two records held at once across the wrap.
  ASSERT_TRUE(fifo.push("wxyz", 4));
  // Together these need 5 + 3 = 8 of the 9 usable bytes.
  ASSERT_TRUE(fifo.push("ab", 2));
  EXPECT_EQ(popString(fifo), "wxyz");
  EXPECT_EQ(popString(fifo), "ab");
}

TEST(SimpleFifo, MisuseIsReportedAndChangesNothing) {
  ScratchDir dir;  // failed assertions write the log here
  AssertCapture capture;
  CSimpleFifo fifo;
  EXPECT_FALSE(fifo.reset());
  EXPECT_TRUE(capture.sawExpression("d_pBuffer"));
  ASSERT_TRUE(fifo.create(300));
  char big[256] = {};
  // The 300-byte ring has space for this, so the refusal comes from the length limit: 256 does not
  // fit in one length byte.
  EXPECT_FALSE(fifo.push(big, 256));
  EXPECT_TRUE(capture.sawExpression("size < 256"));
  EXPECT_EQ(fifo.getNumItems(), 0u);
  EXPECT_EQ(popString(fifo), "<none:255>");
  EXPECT_TRUE(capture.sawExpression("d_numItems > 0"));
  EXPECT_TRUE(fifo.push(big, 255));
  std::uint32_t none = 0;
  EXPECT_FALSE(fifo.pop(big, &none));  // no room: the record stays, its size comes back
  EXPECT_TRUE(capture.sawExpression("size > 0"));
  EXPECT_EQ(none, 255u);
  EXPECT_EQ(popString(fifo).size(), 255u);
  EXPECT_FALSE(fifo.create(10));
  EXPECT_TRUE(capture.sawExpression("d_pBuffer == NULL"));
  fifo.release();
  EXPECT_TRUE(fifo.create(10));
}

}  // namespace simple_fifo_test
