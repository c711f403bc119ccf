#include "ai/WorldServicesStandIn.h"

#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::AssertCapture;

namespace {

class EventsStandIn : public ::testing::Test {
 protected:
  void SetUp() override { CEvents::resetAll(); }
  void TearDown() override { CEvents::resetAll(); }
  testing_support::ScratchDir scratch;
};

// What the trigger callback returns; g_asked counts its calls, which shows whether a check reached
// the callback at all.
bool g_answer = false;
int g_asked = 0;
bool answer(CGameObject*) {
  ++g_asked;
  return g_answer;
}

}  // namespace

TEST_F(EventsStandIn, OutProcessAndRecipientLimits) {
  CEvents* events = CEvents::allocate(0x84000001);
  ASSERT_NE(events, nullptr);
  AssertCapture capture;
  for (std::uint32_t i = 0; i < CEvents::MAX_OUT_PROCESSES; ++i) EXPECT_TRUE(events->addOutProcess(i, nullptr, false));
  EXPECT_FALSE(events->addOutProcess(99, nullptr, false));
  EXPECT_EQ(events->getNumOutProcesses(), CEvents::MAX_OUT_PROCESSES);

  for (std::uint32_t i = 0; i < CEvents::MAX_RECIPIENTS; ++i)
    EXPECT_TRUE(events->addOutRecipient(3, ("target" + std::to_string(i)).c_str()));
  EXPECT_FALSE(events->addOutRecipient(3, "one_too_many"));
  EXPECT_EQ(events->getOutProcess(3).numRecipients, CEvents::MAX_RECIPIENTS);

  // 31 characters are the longest name accepted; one more is refused, not cut.
  const std::string longest(31, 'a');
  EXPECT_TRUE(events->addOutRecipient(4, longest.c_str()));
  EXPECT_FALSE(events->addOutRecipient(4, (longest + "a").c_str()));
  EXPECT_EQ(std::string(events->getOutProcess(4).recipients[0]), longest);
  EXPECT_FALSE(events->addOutRecipient(77, "nobody"));  // no such process
  // One report for each refusal: the extra process, the extra recipient, the long name and the
  // unknown process.
  EXPECT_EQ(capture.count(), 4u);
}

TEST_F(EventsStandIn, TimedOutProcessChecksOncePerPeriodAndSendsWhenTriggered) {
  CEvents* events = CEvents::allocate(0x02000004);
  ASSERT_NE(events, nullptr);
  ASSERT_TRUE(events->addTimedOutProcess(1, &answer, 500, nullptr, false));
  ASSERT_TRUE(events->addTimedOutRecipient(1, "alarm"));
  ASSERT_TRUE(events->addTimedOutRecipient(1, "door"));
  g_asked = 0;
  g_answer = false;
  events->checkTimedOutProcesses(nullptr, 500);  // exactly the period: not yet
  EXPECT_EQ(g_asked, 0);
  events->checkTimedOutProcesses(nullptr, 501);
  EXPECT_EQ(g_asked, 1);
  EXPECT_TRUE(CEvents::sentEvents().empty());
  g_answer = true;
  events->checkTimedOutProcesses(nullptr, 900);
  EXPECT_EQ(g_asked, 1);
  // The check at 501 started a new period, so 900 is only 399 later, while 1002 is 501 later and
  // asks again.
  events->checkTimedOutProcesses(nullptr, 1002);
  EXPECT_EQ(g_asked, 2);
  ASSERT_EQ(CEvents::sentEvents().size(), 2u);
  EXPECT_EQ(CEvents::sentEvents()[0].ownerHandle, 0x02000004u);
  EXPECT_EQ(CEvents::sentEvents()[0].recipient, "alarm");
  EXPECT_EQ(CEvents::sentEvents()[1].recipient, "door");
}

TEST_F(EventsStandIn, HandlerTableRefusesTheLastEntry) {
  AssertCapture capture;
  // Stops one short of the table's size: with s_maxHandlers - 1 in use, the next allocation fails
  // the strict comparison.
  for (std::uint32_t i = 0; i + 1 < CEvents::s_maxHandlers; ++i) ASSERT_NE(CEvents::allocate(i), nullptr) << i;
  EXPECT_EQ(CEvents::allocate(0xFFFF), nullptr);
  EXPECT_TRUE(capture.sawExpression("(s_numHandlers+1)<s_maxHandlers"));
  CEvents::resetAll();
  EXPECT_EQ(CEvents::getNumHandlers(), 0u);
  EXPECT_NE(CEvents::allocate(1), nullptr);
}
