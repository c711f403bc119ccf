/*
 * Checks how messages are sorted, counted and handed over on the bus that all nodes of a process
 * share. The high byte of a node id is the machine: a message for the sender's own machine waits
 * in the local queue, others wait in the remote one and are counted per destination. Nodes collect
 * local messages by id, while the remote queue is taken as a whole, which clears its counts. The
 * bus state is static, so each test starts from a reset and a fresh busInit.
 */
#include "network/MessageBus.h"
#include "network/NetMessage.h"
#include "platform/win32/Win32Sync.h"

#include <gtest/gtest.h>

namespace message_bus_test {

using namespace net;

namespace {

class MessageBusTest : public testing::Test {
 protected:
  void SetUp() override {
    MessageBus::reset();
    ASSERT_TRUE(MessageBus::busInit(BUS_ROWS, BUS_COLUMNS));
  }
  // Takes the bus down whatever number of users a test has added with busInit.
  void TearDown() override { MessageBus::reset(); }

  // The tag goes into the first byte after the header, so a test can recognise a message later. A
  // message no longer than the header carries none.
  static MessagePtr message(std::uint16_t destination, std::uint32_t size, std::uint8_t tag = 0) {
    MessagePtr m = makeMessage(size, destination, MSG_UPDATE);
    if (size > HEADER_SIZE) m->bytes[HEADER_SIZE] = tag;
    return m;
  }
  // A zero timeout asks without waiting, but a successful wait also resets the event, so asking
  // twice gives true and then false.
  static bool eventSet() { return WaitForSingleObject(MessageBus::event(), 0) == WAIT_OBJECT_0; }
};

TEST_F(MessageBusTest, SameMachineStaysLocalOtherMachineGoesRemoteIntoItsCell) {
  BusNode node(0x0102);
  // 0x0102 and 0x0105 share the high byte 0x01, so this stays local; 0x0201 below does not. Local
  // messages leave the traffic table at 0.
  node.send(message(0x0105, 20));
  EXPECT_EQ(MessageBus::localCount(), 1u);
  EXPECT_EQ(MessageBus::localBytes(), 20u);
  EXPECT_EQ(MessageBus::remoteCount(), 0u);

  node.send(message(0x0201, 33));
  EXPECT_EQ(MessageBus::remoteCount(), 1u);
  EXPECT_EQ(MessageBus::traffic(0x0201), 33u);
  EXPECT_EQ(MessageBus::traffic(0x0200), 0u);
  EXPECT_EQ(MessageBus::traffic(0x0105), 0u);

  MessageList got;
  MessageBus::collect(0x0105, got);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got.front()->sender(), 0x0102);  // stamped by the sending node
}

// The two limits are tried apart. Eleven messages of 10 bytes make only 110 bytes, so the count
// sets the event; five messages reach 1008 bytes, so there the bytes do.
TEST_F(MessageBusTest, EleventhRemoteMessageOrThousandthByteSetsTheEvent) {
  for (int i = 0; i < 10; ++i) MessageBus::postRemote(message(0x0201, 10));
  EXPECT_FALSE(eventSet());
  MessageBus::postRemote(message(0x0201, 10));
  EXPECT_TRUE(eventSet());
  EXPECT_FALSE(eventSet());  // auto-reset

  MessageBus::takeRemote();
  for (int i = 0; i < 4; ++i) MessageBus::postRemote(message(0x0301, 250));  // exactly 1000: not past
  EXPECT_FALSE(eventSet());
  MessageBus::postRemote(message(0x0301, 8));
  EXPECT_TRUE(eventSet());
}

// The three messages left behind hold 3 * 8 = 24 bytes. Collecting appends to the list given, so
// rest holds tags 1 and 4 of 0x0106 before tag 3 of 0x0107.
TEST_F(MessageBusTest, CollectTakesOnlyItsNodeAndKeepsTheRestInOrder) {
  const std::uint16_t destinations[] = {0x0105, 0x0106, 0x0105, 0x0107, 0x0106, 0x0105};
  for (std::uint8_t i = 0; i < 6; ++i) MessageBus::postLocal(message(destinations[i], 8, i));
  MessageList mine;
  MessageBus::collect(0x0105, mine);
  ASSERT_EQ(mine.size(), 3u);
  std::vector<int> tags;
  for (auto& m : mine) tags.push_back(m->bytes[HEADER_SIZE]);
  EXPECT_EQ(tags, (std::vector<int>{0, 2, 5}));
  EXPECT_EQ(MessageBus::localCount(), 3u);
  EXPECT_EQ(MessageBus::localBytes(), 24u);
  MessageList rest;
  MessageBus::collect(0x0106, rest);
  MessageBus::collect(0x0107, rest);
  tags.clear();
  for (auto& m : rest) tags.push_back(m->bytes[HEADER_SIZE]);
  EXPECT_EQ(tags, (std::vector<int>{1, 4, 3}));
}

TEST_F(MessageBusTest, TrafficOfFFFFIsTheRemoteTotal) {
  MessageBus::postRemote(message(0x0201, 40));
  MessageBus::postRemote(message(0x1F0E, 60));  // the last cell of the table
  EXPECT_EQ(MessageBus::traffic(0x1F0E), 60u);
  EXPECT_EQ(MessageBus::traffic(TRAFFIC_TOTAL), 100u);
  MessageBus::takeRemote();
  EXPECT_EQ(MessageBus::traffic(TRAFFIC_TOTAL), 0u);
  EXPECT_EQ(MessageBus::traffic(0x0201), 0u);  // delivered: no longer held for the node
}

TEST_F(MessageBusTest, NodeIdsOutsideTheTableAreRefusedNotIndexed) {
  // The last cell is 0x1F0E, so 0x2001 is one row too far and 0x010F one column too far; the other
  // two lie far outside in one direction each.
  for (std::uint16_t id : {0x2001, 0x010F, 0xFF00, 0x00FF}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(MessageBus::postRemote(message(id, 30)));
    EXPECT_EQ(MessageBus::traffic(id), 0u);
  }
  EXPECT_EQ(MessageBus::remoteCount(), 0u);
  EXPECT_EQ(MessageBus::traffic(TRAFFIC_TOTAL), 0u);
}

TEST_F(MessageBusTest, SharedByItsUsersTheLastOneTakesItDown) {
  // SetUp was the first user, so it takes two shutdowns to bring the bus down.
  ASSERT_TRUE(MessageBus::busInit(BUS_ROWS, BUS_COLUMNS));  // a second provider
  MessageBus::postLocal(message(0x0001, 10));
  MessageBus::busShutdown();
  EXPECT_TRUE(MessageBus::isUp());
  EXPECT_EQ(MessageBus::localCount(), 1u);  // the other user's messages survive
  MessageBus::busShutdown();
  EXPECT_FALSE(MessageBus::isUp());
}

}  // namespace

}  // namespace message_bus_test
