/*
 * Exercises a node manager, its link and its slot table without a second node to answer, and
 * checks which node ids the session provider hands out. Messages leave through a BusNode onto the
 * bus, where a test counts or takes them; incoming ones are handed straight to receivePass. Where
 * a transmit is tested, perPassStep comes first, because the per-class budget transmitPass works
 * from is set there. Outcomes are read from the objects' counters, the bus totals or the captured
 * debug text.
 */
#include "NetTestKit.h"

#include "network/NetFatal.h"
#include "platform/crt/Crt.h"
#include "utility/FatalStop.h"

#include <set>

namespace node_manager_test {

using namespace net;
using namespace nettest;

namespace {

class NodeManagerTest : public NetFixture {};

TEST_F(NodeManagerTest, SlotTableGivesTheClassesTheirSharesScattered) {
  // Seeded before the table is built, so the scatter that the 50-entry check looks at is the same
  // on each run.
  crt::srand(1);
  SlotTable table;
  EXPECT_TRUE(table.valid());
  // The shares add up to 1000 entries and stand close to 5:4:3:2:1; class 0 against class 4 is 335
  // / 66, about 5.1.
  const std::uint32_t expected[] = {335, 268, 199, 132, 66};
  for (std::uint8_t k = 0; k < 5; ++k) EXPECT_EQ(table.countOf(k), expected[k]) << int(k);
  // Scattered, not in runs: the first 50 entries already hold every class.
  std::set<int> early;
  for (std::uint32_t i = 0; i < 50; ++i) early.insert(table.at(i));
  EXPECT_EQ(early.size(), 5u);
}

TEST_F(NodeManagerTest, NewLocalObjectsTakeTheNodeIdAndFreshSerials) {
  TestFactory factory;
  NodeManager manager(true, 0x0300, nullptr);
  manager.setObjectFactory(&factory);
  TestNetObject a, b;
  ASSERT_TRUE(manager.registerObject(&a, -1, -1));
  ASSERT_TRUE(manager.registerObject(&b, -1, -1));
  EXPECT_EQ(a.getObjectId(), 0x0300);
  EXPECT_EQ(b.getObjectId(), 0x0300);
  EXPECT_NE(a.getSpawnerId(), b.getSpawnerId());
  EXPECT_EQ(a.d_pNodeManager, &manager);

  // A removed object's serial is free again; removing it twice fails the second time.
  EXPECT_TRUE(manager.removeObject(&a));
  TestNetObject given;
  ASSERT_TRUE(manager.registerObject(&given, 0x0100, 77));  // ids from elsewhere are kept
  // The key is the object id in the high half and the serial in the low half: 0x0100 and 77 (0x4D)
  // give 0x0100004D.
  EXPECT_EQ(given.getNetworkKey(), 0x0100004Du);
  EXPECT_TRUE(manager.removeObject(&given));
  EXPECT_FALSE(manager.removeObject(&given));
  EXPECT_EQ(manager.registeredCount(), 1u);
}

TEST_F(NodeManagerTest, FreeingASerialNeverAllocatedIsFatal) {
  NodeManager manager(true, 0x0300, nullptr);
  TestNetObject stranger;
  // The ids name the manager's own node, 0x0300, with a serial it never handed out. The exit
  // happens in the child process EXPECT_EXIT starts, so the test run itself goes on.
  stranger.setNetworkIds(0x0300, 1234);
  EXPECT_EXIT(manager.removeObject(&stranger), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
}

TEST_F(NodeManagerTest, PrioritiesAboveFiveAreRefused) {
  NodeManager manager(true, 0, nullptr);
  // Five is not in this list: it is accepted and updated in class 4, as the protocol tests show.
  for (std::uint8_t updateClass : {6, 7, 255}) {
    TestNetObject object(updateClass);
    EXPECT_FALSE(manager.registerObject(&object, -1, -1)) << int(updateClass);
    EXPECT_FALSE(manager.removeObject(&object)) << int(updateClass);
  }
  EXPECT_EQ(manager.registeredCount(), 0u);
  TestNetObject top(4);
  EXPECT_TRUE(manager.registerObject(&top, -1, -1));
}

TEST_F(NodeManagerTest, ThreeHundredBytesGoOutThreeHundredAndOneAreFatal) {
  BusNode node(0x0100);
  NodeLink link(false, &node);
  // Opened wide, so that nothing but the message size can stop the send.
  link.channels()[0].allowance = OPEN_ALLOWANCE;
  EXPECT_TRUE(link.sendTo(0, makeMessage(300, 0, MSG_UPDATE), false));
  EXPECT_EQ(MessageBus::remoteBytes(), 300u);
  EXPECT_EXIT(link.sendTo(0, makeMessage(301, 0, MSG_UPDATE), false), testing::ExitedWithCode(FATAL_EXIT_CODE), "");

  // The same limit holds for what an object asks to send.
  NodeManager client(false, 0x0100, &node);
  TestNetObject big;
  big.updateSize = 301;
  EXPECT_EXIT(client.sendUpdateNow(0, &big, false), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
}

TEST_F(NodeManagerTest, TwentyFirstStalledMessageIsRefused) {
  BusNode node(0x0100);
  NodeLink link(false, &node);
  // A stalled channel sends nothing itself; the last argument of sendTo decides whether the
  // message is kept in the stall buffer or dropped.
  link.channels()[0].stalled = true;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(link.sendTo(0, makeMessage(15, 0, MSG_UPDATE), true)) << i;
  EXPECT_EQ(debug().find("stall buffer is full"), std::string::npos);
  EXPECT_FALSE(link.sendTo(0, makeMessage(15, 0, MSG_UPDATE), true));
  EXPECT_NE(debug().find("\nstall buffer is full message will not be sent"), std::string::npos);
  EXPECT_EQ(link.channels()[0].stallBuffer.size(), 20u);
  // Without the stall flag a message that cannot go now is dropped.
  EXPECT_FALSE(link.sendTo(0, makeMessage(15, 0, MSG_UPDATE), false));
  EXPECT_EQ(MessageBus::remoteCount(), 0u);
}

TEST_F(NodeManagerTest, ClassZeroIsOfferedAboutFiveTimesAsOftenAsClassFour) {
  crt::srand(1);
  BusNode node(0);
  NodeManager server(true, 0, &node);
  const int client = server.link().addChannel(0x0100);
  ASSERT_EQ(client, 0);
  std::vector<std::unique_ptr<TestNetObject>> objects;
  // Ten objects in each class, alike in all but class, so a difference in updates can come only
  // from the classes' shares of the slot table.
  for (std::uint8_t updateClass : {0, 4}) {
    for (int i = 0; i < 10; ++i) {
      auto object = std::make_unique<TestNetObject>(updateClass);
      object->wantsUpdate = true;
      object->updateSize = 23;
      object->d_netWords2[1] = 1;  // the client knows it: updates, not creates
      ASSERT_TRUE(server.registerObject(object.get(), -1, -1));
      objects.push_back(std::move(object));
    }
  }
  for (int pass = 0; pass < 1200; ++pass) {
    server.perPassStep();
    Channel& channel = server.link().channels()[0];
    // Spent bytes are cleared and the allowance matches one 23-byte update, so 1200 passes must
    // give exactly 1200 updates.
    channel.bytesSent = 0;
    channel.allowance = 23;  // room for one update per pass
    server.transmitPass();
    MessageBus::takeRemote();
  }
  int classZero = 0, classFour = 0;
  for (auto& object : objects) (object->d_netFlags[0] == 0 ? classZero : classFour) += object->updatesWritten;
  EXPECT_EQ(classZero + classFour, 1200);
  const double ratio = static_cast<double>(classZero) / classFour;
  // The slot table's shares predict 335 / 66, about 5.1; the bounds leave room for the scatter
  // over 1200 passes.
  EXPECT_GT(ratio, 4.5);
  EXPECT_LT(ratio, 5.7);
}

TEST_F(NodeManagerTest, PerPassStepStampsObjectsWithTheLowClockBits) {
  NodeManager manager(true, 0, nullptr);
  TestNetObject object;
  manager.registerObject(&object, -1, -1);
  // The stamp comes from the network clock, which starts at 0 with the manager, and not from the
  // fixture's clock, which starts at 100000. After 0x12345 ms the low 16 bits are 0x2345.
  advance(0x12345);
  manager.perPassStep();
  EXPECT_EQ(object.d_netWords[0], 0x2345u);
  EXPECT_EQ(manager.getFrameCounter(), 1u);
}

TEST_F(NodeManagerTest, AnUpdateNoObjectTakesIsFreedWithTheIgnoredLine) {
  NodeManager client(false, 0x0100, nullptr);
  TestNetObject object;
  client.registerObject(&object, 0, 5);
  MessageList messages;
  // Long enough to name an object, but it names 0/6 while the registered one is 0/5, so the lookup
  // by both ids finds nothing.
  MessagePtr stray = makeMessage(19, 0x0100, MSG_UPDATE);
  putU16(stray->data() + OFF_OBJECT_ID, 0);
  putU16(stray->data() + OFF_SPAWNER_ID, 6);
  messages.push_back(std::move(stray));
  messages.push_back(makeMessage(3, 0x0100, MSG_UPDATE));  // too short to name an object
  client.receivePass(messages);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(object.updatesRead, 0);
  EXPECT_NE(debug().find("\nclient ignored 2 messages"), std::string::npos);
}

TEST_F(NodeManagerTest, AClientSendsNothingUntilItHasTheTime) {
  BusNode node(0x0100);
  NodeManager client(false, 0x0100, &node);
  TestNetObject object;
  object.wantsUpdate = true;
  object.updateSize = 23;
  client.registerObject(&object, -1, -1);  // gate set: no create either
  client.perPassStep();
  client.transmitPass();
  EXPECT_TRUE(client.transmitGate());
  EXPECT_EQ(MessageBus::remoteCount(), 0u);
  EXPECT_EQ(object.updatesWritten, 0);
}

}  // namespace

namespace {

TEST_F(NodeManagerTest, StallBufferDrainsOnceTheBusHoldsNothingForThePeer) {
  BusNode node(0x0100);
  NodeLink link(false, &node);
  Channel& channel = link.channels()[0];
  channel.stalled = true;
  ASSERT_TRUE(link.sendTo(0, makeMessage(15, 0, MSG_UPDATE), true));
  ASSERT_TRUE(link.sendTo(0, makeMessage(20, 0, MSG_UPDATE), true));
  // Nothing waits on the bus for the server: one goes; then the bus holds bytes again.
  EXPECT_FALSE(link.sendStallBuffer(channel));
  EXPECT_EQ(channel.stallBuffer.size(), 1u);
  EXPECT_EQ(MessageBus::remoteBytes(), 15u);
  MessageBus::takeRemote();  // carried
  EXPECT_TRUE(link.sendStallBuffer(channel));
  EXPECT_TRUE(channel.stallBuffer.empty());
  EXPECT_EQ(MessageBus::remoteBytes(), 20u);

  // Bytes still held for the peer, no fewer than at the last period: the buffer waits.
  channel.prevTraffic = 20;
  ASSERT_TRUE(link.sendTo(0, makeMessage(15, 0, MSG_UPDATE), true));
  // The bus still holds the 20 bytes sent above and prevTraffic is 20 too: an equal amount counts
  // as no progress.
  EXPECT_FALSE(link.sendStallBuffer(channel));
  EXPECT_EQ(channel.stallBuffer.size(), 1u);
}

TEST_F(NodeManagerTest, PeriodCheckOpensStallsOrThrottlesBack) {
  // Bytes now held for the peer are compared with the last period's. Fewer (50 after 100), or none
  // held last time, opens the allowance. More is throttled to 300, and it stalls the channel as
  // well when it exceeds what was sent: 120 is over 80, but 150 is below 400.
  struct Case {
    const char* name;
    std::uint32_t prevTraffic, prevPeriodBytes, heldNow;
    bool stalled;
    std::uint32_t allowance;
  } cases[] = {
      {"nothing held last time", 0, 500, 40, false, OPEN_ALLOWANCE},
      {"no progress and more than was sent", 100, 80, 120, true, 300},
      {"growing but below what was sent", 100, 400, 150, false, 300},
      {"draining", 100, 400, 50, false, OPEN_ALLOWANCE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBus::takeRemote();
    BusNode node(0x0100);
    NodeLink link(false, &node);
    Channel& channel = link.channels()[0];
    channel.prevTraffic = c.prevTraffic;
    channel.prevPeriodBytes = c.prevPeriodBytes;
    channel.bytesSent = 77;
    if (c.heldNow) MessageBus::postRemote(makeMessage(c.heldNow, 0, MSG_UPDATE));
    link.periodCheck(channel);
    EXPECT_EQ(channel.stalled, c.stalled);
    EXPECT_EQ(channel.allowance, c.allowance);
    // Without a stall the period rolls over: this period's figures become the previous ones and
    // the byte count restarts.
    if (!c.stalled) {
      EXPECT_EQ(channel.prevTraffic, c.heldNow);
      EXPECT_EQ(channel.prevPeriodBytes, 77u);
      EXPECT_EQ(channel.bytesSent, 0u);
    }
  }
}

TEST_F(NodeManagerTest, TransmitEndsWhenAClassEmptiesBetweenBudgetAndPass) {
  BusNode node(0);
  NodeManager server(true, 0, &node);
  server.link().addChannel(0x0100);
  TestNetObject leaving(0), quiet(4);
  server.registerObject(&leaving, -1, -1);
  server.registerObject(&quiet, -1, -1);
  server.perPassStep();
  // Removed after perPassStep has given class 0 its budget, so transmitPass meets a budget with no
  // object left to spend it on.
  server.removeObject(&leaving);
  server.link().channels()[0].allowance = OPEN_ALLOWANCE;
  server.transmitPass();  // would spin for ever on the emptied class's budget
  EXPECT_EQ(server.registeredCount(), 1u);
}

TEST_F(NodeManagerTest, InProcessProviderHandsOutOnlyNodeIdsTheTableHolds) {
  InProcessSessionProvider host;
  ASSERT_EQ(host.init(), 0u);
  SessionRecord session;
  copyName(session.name, sizeof(session.name), "Big");
  // Far above the node table's size, so the refusal of the 32nd client comes from the table and
  // not from the session's own limit: the server is machine 0 and the clients take 1 to 31.
  session.maximumPlayers = 100;
  ASSERT_EQ(host.createSession(session, ""), 0u);
  BusNode* serverNode = nullptr;
  ASSERT_EQ(host.createServerNode(&serverNode), 0u);
  EXPECT_EQ(serverNode->id(), 0);
  std::vector<std::unique_ptr<InProcessSessionProvider>> clients;
  std::vector<BusNode*> nodes;
  for (int i = 0; i < 32; ++i) {
    clients.push_back(std::make_unique<InProcessSessionProvider>());
    ASSERT_EQ(clients.back()->init(), 0u);
    ASSERT_EQ(clients.back()->joinSession(session, 0), 0u);
    BusNode* node = nullptr;
    const std::uint32_t status = clients.back()->createClientNode(&node);
    if (i < 31) {
      ASSERT_EQ(status, 0u) << i;
      EXPECT_TRUE(MessageBus::isValidNodeId(node->id()));
      EXPECT_NE(node->id() >> 8, 0);
      nodes.push_back(node);
    } else {
      EXPECT_NE(status, 0u);  // a 32nd machine would have no row
    }
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) clients[i]->destroyNode(nodes[i]);
  host.destroyNode(serverNode);
}

}  // namespace

}  // namespace node_manager_test
