/*
 * Exercises a table of counters, each with a label field and a list of samples, through labelling,
 * clearing and destroying. The fixture sets up the list element pool before each test and frees it
 * afterwards, because the sample lists take their elements from it. The shared numElements count
 * then shows whether every element went back.
 */
#include "Profiler/CProfiler.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <string>

namespace c_profiler_test {

using testing_support::ScratchDir;

namespace {

class CProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override { initListElementPool(); }
  void TearDown() override { freeListElementPool(); }
};

TEST_F(CProfilerTest, LabelsEachCounterOnceAndNeverCounterZero) {
  CProfiler table(4);
  EXPECT_EQ(table.getCount(), 4u);
  // Of four counters only 1 to 3 can take a label; 0 and 4 are both refused.
  EXPECT_FALSE(table.setLabel(0, "zero"));
  EXPECT_TRUE(table.setLabel(1, "render"));
  EXPECT_FALSE(table.setLabel(1, "again"));
  EXPECT_TRUE(table.setLabel(3, "physics"));
  EXPECT_FALSE(table.setLabel(4, "past the end"));
  EXPECT_FALSE(table.setLabel(2, nullptr));
  EXPECT_EQ(table.getNumLabelled(), 2u);
  EXPECT_EQ(std::string(table.getCounter(1)->label), "render");
  EXPECT_EQ(table.getCounter(1)->labelled, 1);
  EXPECT_EQ(table.getCounter(2)->labelled, 0);
}

TEST_F(CProfilerTest, LongLabelIsCutToTheField) {
  CProfiler table(2);
  const std::string longLabel(1000, 'x');
  EXPECT_TRUE(table.setLabel(1, longLabel.c_str()));
  // The field's last byte is kept for the terminator.
  EXPECT_EQ(std::string(table.getCounter(1)->label), std::string(PROFILE_LABEL_SIZE - 1, 'x'));
}

TEST_F(CProfilerTest, ClearingGivesSamplesBackAndFreesTheLabel) {
  CProfiler table(2);
  ASSERT_TRUE(table.setLabel(1, "frame"));
  ProfileCounter& counter = *table.getCounter(1);
  int a = 1, b = 2;
  counter.samples.insertAfterCurrent(&a);
  counter.samples.insertAfterCurrent(&b);
  EXPECT_EQ(numElements, 2u);

  table.clearCounter(counter);
  EXPECT_EQ(numElements, 0u);
  EXPECT_TRUE(counter.samples.Empty());
  EXPECT_EQ(counter.inUse, 0u);
  // setLabel refuses a labelled counter, so success here shows that clearing reset the mark.
  EXPECT_TRUE(table.setLabel(1, "frame again"));
}

TEST_F(CProfilerTest, DestroyReturnsEverySampleAndIsSafeTwice) {
  CProfiler table(3);
  int item = 0;
  table.getCounter(1)->samples.insertAfterCurrent(&item);
  table.getCounter(2)->samples.insertAfterCurrent(&item);
  table.destroy();
  EXPECT_EQ(numElements, 0u);
  EXPECT_EQ(table.getCounter(1), nullptr);
  EXPECT_FALSE(table.setLabel(1, "gone"));
  table.destroy();
}

}  // namespace

}  // namespace c_profiler_test
