#include "global/WorldObjectBuffer.h"

#include <gtest/gtest.h>

#include <memory>

TEST(WorldObjectBuffer, KeepsTheFirstThousandEntriesInOrderAndClears) {
  auto buffer = std::make_unique<CWorldObjectBuffer>();
  for (std::int32_t i = 0; i < CWorldObjectBuffer::MAX_ENTRIES + 5; ++i)
    buffer->addEntry({static_cast<std::uint32_t>(i + 1), i * 10});
  ASSERT_EQ(buffer->getCount(), CWorldObjectBuffer::MAX_ENTRIES);

  TWorldObjectEntry e;
  ASSERT_TRUE(buffer->getEntry(0, &e));
  EXPECT_EQ(e.handle, 1u);
  ASSERT_TRUE(buffer->getEntry(999, &e));
  EXPECT_EQ(e.handle, 1000u);
  EXPECT_EQ(e.squaredDistance, 9990);
  EXPECT_FALSE(buffer->getEntry(1000, &e));
  EXPECT_FALSE(buffer->getEntry(-1, &e));

  buffer->clear();
  EXPECT_EQ(buffer->getCount(), 0);
  EXPECT_FALSE(buffer->getEntry(0, &e));
}
