/*
 * Runs a server node against one or two clients over the in-process bus and checks both what each
 * side does and the bytes carried between them. Tests of replication first call handshake, which
 * sends the hello and lets the time and pings travel, then release, which lifts the hold on the
 * client's channel and waits for its pings. After that each round gives every node one pass, and
 * the tests look at the copies in the other side's object manager. Some tests skip the bus and
 * feed hand-built messages to a manager or a ping table. The wire list collects carried messages
 * for counting and decoding.
 */
#include "NetTestKit.h"

#include "network/NetMessage.h"
#include "utility/FatalStop.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace protocol_test {

using namespace net;
using namespace nettest;

namespace {

// A server (node 0) and a client on machine 1 (node 0x0100), each with its own object
// manager, talking through the bus; every message carried between them is recorded.
class ProtocolTest : public NetFixture {
 protected:
  void SetUp() override {
    // The base class brings up the bus and clock that the managers work with, so it has to run
    // before they are made.
    NetFixture::SetUp();
    server = std::make_unique<NodeManager>(true, 0, &serverNode);
    client = std::make_unique<NodeManager>(false, 0x0100, &clientNode);
    server->setObjectFactory(&serverObjects);
    client->setObjectFactory(&clientObjects);
    client->pingTable().recordOf(0).state = PING_NEVER;  // as the session starts a client
  }
  void TearDown() override {
    // The managers go while the bus is still up; the base class takes it down afterwards.
    server.reset();
    client.reset();
    second.reset();
    NetFixture::TearDown();
  }

  // Records what is on its way to another machine, then lets the node run a pass.
  void step(NodeManager& node) {
    // Takes what is waiting and posts it on, copying the bytes before the message is moved away. A
    // message is recorded once, which the counts taken from wire rely on.
    MessageList carried = MessageBus::takeRemote();
    for (MessagePtr& message : carried) {
      wire.push_back(message->bytes);
      MessageBus::postRemote(std::move(message));
    }
    MessageBus::setEvent();
    pass(node);
  }
  // 5 ms each way.
  void round() {
    // The server runs first, so what it sends reaches the clients within the same round, while
    // what a client sends in its pass waits for the server's next one. A ping from the server
    // therefore comes back after 10 ms.
    advance(5);
    step(*server);
    advance(5);
    step(*client);
    if (second) step(*second);
  }
  void handshake(NodeManager& node) {
    node.sayHello();
    // The first round already carries the hello to the server and the time back; the others let
    // the pings and their echoes travel. A failed ASSERT here leaves only this helper, not the
    // calling test.
    for (int i = 0; i < 3; ++i) round();
    ASSERT_FALSE(node.awaitingHello());
  }
  void handshake() { handshake(*client); }
  void release(std::uint16_t clientId = 0x0100) {
    ASSERT_TRUE(server->holdClient(false, clientId));
    const int channel = server->link().indexOf(clientId);
    ASSERT_GE(channel, 0);
    auto pending = [&] { return server->link().channels()[static_cast<std::size_t>(channel)].pingPending; };
    // Each turn takes 490 + 10 = 500 ms of virtual time, so the pings get at most 30 seconds to
    // finish before the check below fails.
    for (int i = 0; i < 60 && pending(); ++i) {
      advance(490);
      round();
    }
    ASSERT_FALSE(pending());
  }
  // A second client, on machine 2, joined and released.
  void addSecondClient() {
    second = std::make_unique<NodeManager>(false, 0x0200, &secondNode);
    second->setObjectFactory(&secondObjects);
    second->pingTable().recordOf(0).state = PING_NEVER;
    handshake(*second);
    release(0x0200);
  }
  std::vector<std::vector<std::uint8_t>> wireOfType(std::uint8_t type) const {
    // Messages too short to have a type byte are passed over, so the index stays within the bytes.
    std::vector<std::vector<std::uint8_t>> found;
    for (const auto& bytes : wire)
      if (bytes.size() > OFF_TYPE && bytes[OFF_TYPE] == type) found.push_back(bytes);
    return found;
  }

  // Each manager is declared after the node and the object manager it points to, so those outlive
  // it.
  BusNode serverNode{0};
  BusNode clientNode{0x0100};
  TestFactory serverObjects, clientObjects;
  std::unique_ptr<NodeManager> server, client;
  BusNode secondNode{0x0200};
  TestFactory secondObjects;
  std::unique_ptr<NodeManager> second;
  std::vector<std::vector<std::uint8_t>> wire;
};

TEST_F(ProtocolTest, HelloBringsTheTimeThreePingsAndAHeldChannel) {
  client->sayHello();
  EXPECT_TRUE(client->awaitingHello());
  advance(5);
  step(*server);
  const Channel& channel = server->link().channels()[0];
  EXPECT_TRUE(channel.inUse);
  EXPECT_EQ(channel.nodeId, 0x0100);
  EXPECT_TRUE(channel.held);
  EXPECT_TRUE(channel.pingPending);
  advance(5);
  step(*client);
  EXPECT_FALSE(client->awaitingHello());
  EXPECT_FALSE(client->transmitGate());
  ASSERT_EQ(wireOfType(MSG_TIME_INIT).size(), 1u);
  // The 7-byte header and the 4-byte clock value.
  EXPECT_EQ(wireOfType(MSG_TIME_INIT)[0].size(), 11u);
  // Three pings at once; the first tick may add the periodic one that is already due.
  const std::size_t pings = wireOfType(MSG_PING).size();
  EXPECT_GE(pings, 3u);
  EXPECT_LE(pings, 4u);
  EXPECT_NE(debug().find("\nserver receiving hello message from client 256"), std::string::npos);
  advance(5);
  step(*server);  // the three echoes
  // Each echo adds one sample, so the count must match the pings seen on the wire, whether three
  // or four.
  EXPECT_EQ(server->pingTable().recordOf(0x0100).sampleCount, pings);
}

TEST_F(ProtocolTest, ClientClockConvergesOnTheServers) {
  handshake();
  // The time initialisation left the client one transit (5 ms) behind.
  PeerRecord& record = client->pingTable().recordOf(0);
  // Pinging on every tick gathers samples without waiting for the period; the state is put back
  // before the rounds go on at about one a second.
  record.state = PING_EVERY_TICK;
  for (int i = 0; i < 3; ++i) client->pingTable().tick();
  record.state = PING_PERIODIC;
  for (int i = 0; i < 20 && !client->pingTable().hasEnoughSamples(0); ++i) {
    round();  // the pings of one pass are echoed by the next
    advance(990);
  }
  EXPECT_TRUE(client->pingTable().hasEnoughSamples(0));
  EXPECT_NE(debug().find("\n adjusting clock - out by 5 millisec"), std::string::npos);
  // Each network clock moves on only when its table ticks, so both are brought up to the same
  // moment before they are compared.
  server->pingTable().tick();
  client->pingTable().tick();
  // The unsigned difference is read as signed, so a client slightly behind gives a small negative
  // gap and not a huge one.
  const auto gap = static_cast<std::int32_t>(client->pingTable().networkClock() - server->pingTable().networkClock());
  EXPECT_LE(std::abs(gap), 2);
  EXPECT_EQ(record.chosenDelay, 5) << debug();
}

TEST_F(ProtocolTest, ChosenDelayIsTheSampleAFifthOfTheWayUp) {
  PeerRecord record;
  // Sorted, these are 10, 12, 15, 20, 40; position trunc(5 x 0.21) = 1 holds 12.
  for (std::uint32_t half : {40u, 12u, 20u, 10u, 15u}) record.addSample(half, 0);
  EXPECT_EQ(record.chosenDelay, 12);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_LE(record.samples[i].halfRoundTrip, record.samples[i + 1].halfRoundTrip);

  // Full: the oldest pair makes room.
  PeerRecord full;
  // Samples 100 to 131, taken at 1000 to 1031. Once the 1 has replaced the oldest, the sorted list
  // is 1, 101, 102 and so on, which puts 106 at position 6.
  for (std::uint32_t i = 0; i < 32; ++i) full.addSample(100 + i, 1000 + i);
  full.addSample(1, 5000);  // replaces the sample of 100 taken at 1000
  EXPECT_EQ(full.sampleCount, 32u);
  EXPECT_EQ(full.samples[0].halfRoundTrip, 1u);
  EXPECT_EQ(full.samples[1].halfRoundTrip, 101u);
  EXPECT_EQ(full.chosenDelay, 106);  // position trunc(32 x 0.21) = 6
}

// An echo as the server would send it: sent at `sent`, answered at `echoed`.
void feedEcho(PingTable& table, std::uint32_t sent, std::uint32_t echoed) {
  // Handed straight to the table, with no bus or server involved. The sender is set to 0 because
  // the table keeps its samples under the node that answered.
  MessagePtr echo = makeMessage(OBJECT_HEADER_SIZE, 0x0100, MSG_PING);
  echo->setSender(0);
  putU32(echo->data() + OFF_TIME, sent);
  putU32(echo->data() + OFF_ECHO_TIME, echoed);
  table.handlePing(echo->data(), echo->size());
}

TEST_F(ProtocolTest, EchoesMoveTheClientClockOnlyWhenTrustedAndOutByThreeOrMore) {
  struct Case {
    const char* name;
    std::uint32_t presetDelay;  // 0: no samples yet
    std::uint32_t half;
    std::int32_t error;  // estimate minus now
    bool moves;
  } cases[] = {
      {"out by 2", 0, 10, 2, false},
      {"out by 3", 0, 10, 3, true},
      {"behind by 3", 0, 10, -3, true},
      {"slow echo over the chosen delay", 20, 50, 40, false},
      {"echo within the chosen delay", 20, 20, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeManager node(false, 0x0100, nullptr);
    PingTable& table = node.pingTable();
    table.setNetworkClock(50000);
    // Five equal samples make 20 the chosen delay. An echo with a half trip of 50 is then too slow
    // to move the clock, while one of exactly 20 still counts. With no samples yet, the first echo
    // is trusted.
    if (c.presetDelay) for (int i = 0; i < 5; ++i) table.recordOf(0).addSample(c.presetDelay, 1);
    const std::uint32_t before = table.recordOf(0).sampleCount;
    const std::uint32_t now = table.networkClock();
    const std::uint32_t sent = now - 2 * c.half;
    // Placed so that the table's estimate, the echo time plus half the round trip, is off by
    // exactly the error. For an error of 3 and a half of 10: sent at 49980, echoed at 49993,
    // estimate 50003 against 50000.
    const std::uint32_t echoed = static_cast<std::uint32_t>(static_cast<std::int64_t>(now) + c.error - c.half);
    feedEcho(table, sent, echoed);
    // A negative error wraps when cast, and the unsigned sum wraps back: adding -3 to 50000 gives
    // 49997.
    EXPECT_EQ(table.networkClock(), c.moves ? now + static_cast<std::uint32_t>(c.error) : now);
    EXPECT_EQ(table.recordOf(0).sampleCount, before + 1);  // the sample is kept either way
  }
}

TEST_F(ProtocolTest, TheTimersWrapIsAnOrdinaryStepAndTenMinutesIsFatal) {
  // Set before the manager is made, so its first timer reading lies 16 ms short of the wrap. The
  // next reads 0x20, and the unsigned difference is still 0x30, or 48 ms: 1000 becomes 1048.
  clock.set(0xFFFFFFF0u);
  NodeManager node(true, 0, nullptr);
  PingTable& table = node.pingTable();
  table.setNetworkClock(1000);
  advance(0x30);  // across 2^32
  table.tick();
  EXPECT_EQ(table.networkClock(), 1048u);
  // Exactly ten minutes between two ticks is still accepted; one millisecond more, below, is
  // fatal.
  advance(600000);
  table.tick();
  EXPECT_EQ(table.networkClock(), 601048u);
  advance(600001);
  EXPECT_EXIT(table.tick(), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
}

TEST_F(ProtocolTest, SeventeenthHelloGetsOnlyTheTooManyClientsLine) {
  std::vector<std::unique_ptr<BusNode>> nodes;
  // Bare nodes with no manager behind them are enough, since only the server's answers matter.
  // Machine 17 is node 0x1100, which the log prints as 4352.
  for (std::uint16_t machine = 1; machine <= 17; ++machine) {
    nodes.push_back(std::make_unique<BusNode>(static_cast<std::uint16_t>(machine << 8)));
    nodes.back()->send(makeMessage(HEADER_SIZE, 0, MSG_HELLO));
  }
  step(*server);
  EXPECT_EQ(server->link().channelsInUse(), 16u);
  EXPECT_EQ(server->pingTable().recordsInUse(), 16u);
  EXPECT_GT(MessageBus::traffic(0x1000), 0u);
  EXPECT_EQ(MessageBus::traffic(0x1100), 0u);  // nothing at all for the 17th
  const std::string text = debug();
  EXPECT_NE(text.find("\nserver receiving hello message from client 4352\ntoo many clients"), std::string::npos);
}

TEST_F(ProtocolTest, ServerObjectIsCreatedUpdatedPutToSleepWokenAndDestroyed) {
  handshake();
  release();
  TestNetObject object;
  object.wantsUpdate = true;
  object.replicated = false;
  object.updateSize = 27;
  object.payload = 0xA1B2C3D4;
  ASSERT_TRUE(server->registerObject(&object, -1, -1));
  const std::uint32_t key = object.getNetworkKey();

  round();  // create
  ASSERT_EQ(clientObjects.objects.size(), 1u);
  TestNetObject* copy = clientObjects.find(key);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->lastPayloadRead, 0xA1B2C3D4u);
  EXPECT_TRUE(client->isRegistered(copy));
  // Bit 0 stands for channel 0. In d_netWords2[1] it marks that the client knows the object, so
  // later passes send updates and not creates; in d_netWords2[0] it marks that the client's copy
  // is asleep.
  EXPECT_EQ(object.d_netWords2[1], 1u);

  object.payload = 0x55667788;
  round();  // update
  EXPECT_EQ(copy->updatesRead, 1);
  EXPECT_EQ(copy->lastPayloadRead, 0x55667788u);

  object.relevant = false;
  // Sleeping takes the copy out of the client's node manager, but the client's object manager
  // keeps it, so waking needs no new create.
  round();  // sleep
  EXPECT_EQ(copy->d_netFlags[1], 1);
  EXPECT_FALSE(client->isRegistered(copy));
  EXPECT_EQ(clientObjects.sleeping, std::vector<std::uint32_t>{key});
  EXPECT_EQ(object.d_netWords2[0], 1u);

  object.relevant = true;
  round();  // wake
  // The wake takes the place of an update in this round: the copy has read one update before it
  // and reads its second only in the next round.
  EXPECT_EQ(object.wakesWritten, 1);
  EXPECT_EQ(copy->wakesRead, 1);
  EXPECT_TRUE(client->isRegistered(copy));
  round();  // an update again, and no second copy
  EXPECT_EQ(clientObjects.objects.size(), 1u);
  EXPECT_EQ(copy->updatesRead, 2);

  ASSERT_TRUE(server->removeObject(&object));
  round();  // destroy
  EXPECT_EQ(clientObjects.destroyed, std::vector<std::uint32_t>{key});
  EXPECT_EQ(client->registeredCount(), 0u);

  EXPECT_EQ(wireOfType(MSG_CREATE).size(), 1u);
  EXPECT_EQ(wireOfType(MSG_SLEEP).size(), 1u);
  EXPECT_EQ(wireOfType(MSG_WAKE).size(), 1u);
  EXPECT_EQ(wireOfType(MSG_DESTROY).size(), 1u);
}

TEST_F(ProtocolTest, ClientObjectIsAnnouncedAndLeavesWithItsClient) {
  handshake();
  release();
  TestNetObject serverOwn, serverAsleep;
  server->registerObject(&serverOwn, -1, -1);
  server->registerObject(&serverAsleep, -1, -1);
  // Marks set by hand, one object known to channel 0 and one asleep on it, to show that the
  // goodbye clears both kinds.
  serverOwn.d_netWords2[1] = 1;
  serverAsleep.d_netWords2[0] = 1;
  TestNetObject mine;
  ASSERT_TRUE(client->registerObject(&mine, -1, -1));  // gate clear: a create goes out
  EXPECT_EQ(mine.getObjectId(), 0x0100);
  round();
  round();
  TestNetObject* atServer = serverObjects.find(mine.getNetworkKey());
  ASSERT_NE(atServer, nullptr);
  EXPECT_EQ(atServer->d_netWords2[1], 1u);  // the sender's channel knows it

  client->sayGoodbye();  // waits in the stall buffer for the client's next pass
  round();
  round();
  EXPECT_EQ(server->link().channelsInUse(), 0u);
  EXPECT_EQ(server->pingTable().recordsInUse(), 0u);
  // Only the object carrying the leaving client's id is destroyed; the server's own objects just
  // lose their marks for that channel.
  EXPECT_EQ(serverObjects.destroyed, std::vector<std::uint32_t>{mine.getNetworkKey()});
  EXPECT_FALSE(server->isRegistered(atServer));
  EXPECT_EQ(serverOwn.d_netWords2[1], 0u);
  EXPECT_EQ(serverAsleep.d_netWords2[0], 0u);  // a later client on channel 0 starts afresh
  EXPECT_NE(debug().find("\ngoodbye message received"), std::string::npos);
}

TEST_F(ProtocolTest, ASecondCreateForAKnownNameIsDropped) {
  auto create = [] {
    MessagePtr message = makeMessage(23, 0, MSG_CREATE);
    message->setSender(0x0100);
    putU16(message->data() + OFF_OBJECT_ID, 0x0100);
    putU16(message->data() + OFF_SPAWNER_ID, 4);
    putU32(message->data() + OFF_CREATE_TYPE_ID, TEST_KIND);
    return message;
  };
  MessageList messages;
  messages.push_back(create());
  messages.push_back(create());
  // Both creates arrive in one pass, so the second already meets the object that the first one
  // registered.
  server->receivePass(messages);
  EXPECT_EQ(serverObjects.objects.size(), 1u);
  EXPECT_EQ(server->registeredCount(), 1u);
  // Destroying it by its name leaves nothing registered that the object manager freed.
  MessagePtr destroy = makeMessage(OBJECT_HEADER_SIZE, 0, MSG_DESTROY);
  putU16(destroy->data() + OFF_OBJECT_ID, 0x0100);
  putU16(destroy->data() + OFF_SPAWNER_ID, 4);
  messages.push_back(std::move(destroy));
  server->receivePass(messages);
  EXPECT_EQ(server->registeredCount(), 0u);
  EXPECT_TRUE(serverObjects.objects.empty());
}

TEST_F(ProtocolTest, ServerGoodbyeStopsTheClientsTransmit) {
  handshake();
  server->sayGoodbye();
  round();
  EXPECT_TRUE(client->transmitGate());
  EXPECT_EQ(wireOfType(MSG_GOODBYE).size(), 1u);
  EXPECT_EQ(wireOfType(MSG_GOODBYE)[0].size(), 7u);
}

TEST_F(ProtocolTest, ProtocolViolationsStopWithANonZeroCode) {
  // Most cases put one side in the other's role: a client given a hello or told to hold a client,
  // a server given the time. The double hello comes from a node that already has its channel. The
  // exits happen in child processes, so the client and server here stay usable between cases.
  MessageList hello;
  hello.push_back(makeMessage(HEADER_SIZE, 0x0100, MSG_HELLO));
  EXPECT_EXIT(client->receivePass(hello), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  MessageList time;
  time.push_back(makeMessage(11, 0, MSG_TIME_INIT));
  EXPECT_EXIT(server->receivePass(time), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  EXPECT_EXIT(client->holdClient(true, -1), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  MessageList twice;
  for (int i = 0; i < 2; ++i) {
    twice.push_back(makeMessage(HEADER_SIZE, 0, MSG_HELLO));
    twice.back()->setSender(0x0100);
  }
  EXPECT_EXIT(server->receivePass(twice), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  EXPECT_EXIT(client->sendUpdateNow(0x0200, nullptr, false), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
}

#if defined(QUARNEL_PYTHON3)
std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty result makes the caller's searches fail, so a reader that cannot be started does not
  // pass for a good one.
  if (!pipe) return output;
  char buffer[512];
  while (fgets(buffer, sizeof(buffer), pipe)) output += buffer;
  pclose(pipe);
  return output;
}

TEST_F(ProtocolTest, WireBytesDecodeWithAnIndependentReader) {
  handshake();
  release();
  TestNetObject object;
  object.wantsUpdate = true;
  object.updateSize = 23;
  // Four different bytes, so the byte order shows: the low byte goes first and the reader must
  // print 04030201.
  object.payload = 0x01020304;
  server->registerObject(&object, -1, -1);
  round();  // create
  round();  // update
  object.relevant = false;
  round();
  object.relevant = true;
  round();
  server->removeObject(&object);
  round();
  {
    // The enclosing block closes the file, and so flushes it, before the reader is started on it.
    std::ofstream out("wire.hex");
    for (const auto& bytes : wire) {
      // One digit for each half byte, the high half first, so small values keep their leading
      // zero.
      for (std::uint8_t b : bytes) out << std::hex << (b >> 4) << (b & 15);
      out << "\n";
    }
  }
  const std::string decoded = run(std::string(QUARNEL_PYTHON3) + " " + QUARNEL_NODE_MESSAGES + " read wire.hex");
  const std::string spawner = std::to_string(object.getSpawnerId());
  EXPECT_NE(decoded.find("hello len=7 from=256 to=0\n"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("time len=11 from=0 to=256 clock="), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("ping len=15 from=0 to=256 sent="), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("create len=23 from=0 to=256 object=0 spawner=" + spawner), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("typeid=0x05000042 data=04030201"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("update len=23 from=0 to=256 object=0 spawner=" + spawner), std::string::npos) << decoded;
  for (const char* name : {"sleep", "wake", "destroy"})
    EXPECT_NE(decoded.find(std::string(name) + " len=15 from=0 to=256 object=0 spawner=" + spawner), std::string::npos)
        << name << "\n" << decoded;
  EXPECT_EQ(decoded.find("bad"), std::string::npos) << decoded;
}

TEST_F(ProtocolTest, MessagesWrittenByAnIndependentWriterAreUnderstood) {
  ASSERT_EQ(std::system((std::string(QUARNEL_PYTHON3) + " " + QUARNEL_NODE_MESSAGES + " write .").c_str()), 0);
  auto load = [this](const char* name) {
    const std::string bytes = scratch.readFile(name);
    // Built without makeMessage, so that every header byte is the one the other writer chose.
    auto message = std::make_unique<Message>();
    message->bytes.assign(bytes.begin(), bytes.end());
    return message;
  };
  // A hello from node 0x0300, then a create from it for the test kind.
  MessageList messages;
  // The hello has to come first: it gives node 0x0300 channel 0, whose bit the create then sets on
  // the new object.
  messages.push_back(load("hello_0300.bin"));
  messages.push_back(load("create_0300_9.bin"));
  server->receivePass(messages);
  EXPECT_EQ(server->link().indexOf(0x0300), 0);
  TestNetObject* made = serverObjects.find(0x03000009);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->lastPayloadRead, 0xDEADBEEFu);
  EXPECT_EQ(made->d_netWords2[1], 1u);

  // A time initialisation and an echo at a client.
  messages.push_back(load("time_4000.bin"));
  client->receivePass(messages);
  EXPECT_EQ(client->pingTable().networkClock(), 4000u);
  messages.push_back(load("echo_3990_4000.bin"));  // sent at 3990 by our clock, half 5
  // With our clock at 4000 the round trip is 10 and the half 5. The server answered at 4000, so
  // the estimate is 4005; that is out by 5, enough to move the clock.
  client->pingTable().setNetworkClock(4000);
  client->receivePass(messages);
  EXPECT_EQ(client->pingTable().recordOf(0).sampleCount, 1u);
  EXPECT_EQ(client->pingTable().networkClock(), 4005u);
}
#endif

}  // namespace

TEST_F(ProtocolTest, AnObjectDestroyedWhileAsleepOnAClientLeavesNoCopyAnywhere) {
  handshake();
  release();
  addSecondClient();
  TestNetObject object;
  object.wantsUpdate = true;
  ASSERT_TRUE(server->registerObject(&object, -1, -1));
  const std::uint32_t key = object.getNetworkKey();
  round();  // created on both clients
  ASSERT_NE(clientObjects.find(key), nullptr);
  ASSERT_NE(secondObjects.find(key), nullptr);

  object.hiddenFrom = 0x0200;
  round();  // asleep on the second client, still awake on the first
  EXPECT_EQ(secondObjects.sleeping, std::vector<std::uint32_t>{key});
  EXPECT_TRUE(clientObjects.sleeping.empty());
  EXPECT_FALSE(second->isRegistered(secondObjects.find(key)));

  // The destroy must also reach the client where the copy sleeps. That copy is no longer
  // registered there, and without the message it would stay in the object manager.
  ASSERT_TRUE(server->removeObject(&object));
  round();
  EXPECT_EQ(clientObjects.destroyed, std::vector<std::uint32_t>{key});
  EXPECT_EQ(secondObjects.destroyed, std::vector<std::uint32_t>{key});
  EXPECT_TRUE(clientObjects.objects.empty());
  EXPECT_TRUE(secondObjects.objects.empty());
  EXPECT_EQ(wireOfType(MSG_DESTROY).size(), 2u);
}

TEST_F(ProtocolTest, ObjectsSharingASpawnerIdSleepAndWakeApart) {
  handshake();
  release();
  addSecondClient();
  TestNetObject serverOwn;  // 0/0
  serverOwn.wantsUpdate = true;
  ASSERT_TRUE(server->registerObject(&serverOwn, -1, -1));
  TestNetObject clientOwn;  // 0x0100/0
  ASSERT_TRUE(client->registerObject(&clientOwn, -1, -1));
  // Each manager numbers its own objects, so both serials are 0 and only the object id tells the
  // two apart.
  ASSERT_EQ(serverOwn.getSpawnerId(), clientOwn.getSpawnerId());
  round();
  round();
  // The server's copy of the client's object decides its relevance to the second client.
  TestNetObject* atServer = serverObjects.find(clientOwn.getNetworkKey());
  ASSERT_NE(atServer, nullptr);
  // Makes the server pass its copy of the client's object on to the second client.
  atServer->wantsUpdate = true;
  round();
  ASSERT_EQ(secondObjects.objects.size(), 2u);
  TestNetObject* serversCopy = secondObjects.find(serverOwn.getNetworkKey());
  TestNetObject* clientsCopy = secondObjects.find(clientOwn.getNetworkKey());
  ASSERT_TRUE(serversCopy && clientsCopy);

  atServer->hiddenFrom = 0x0200;
  round();
  EXPECT_EQ(secondObjects.sleeping, std::vector<std::uint32_t>{clientOwn.getNetworkKey()});
  EXPECT_EQ(clientsCopy->d_netFlags[1], 1);
  EXPECT_EQ(serversCopy->d_netFlags[1], 0);
  EXPECT_TRUE(second->isRegistered(serversCopy));

  // One object falls asleep as the other wakes, in the same round. A lookup by spawner id alone
  // could pick the wrong copy for either message.
  serverOwn.hiddenFrom = 0x0200;
  atServer->hiddenFrom = 0xFFFF;
  round();
  EXPECT_EQ(clientsCopy->wakesRead, 1);
  EXPECT_EQ(serversCopy->wakesRead, 0);
  EXPECT_EQ(clientsCopy->d_netFlags[1], 0);
  EXPECT_EQ(serversCopy->d_netFlags[1], 1);
  EXPECT_TRUE(second->isRegistered(clientsCopy));
  EXPECT_FALSE(second->isRegistered(serversCopy));
  EXPECT_EQ(secondObjects.sleeping.back(), serverOwn.getNetworkKey());
}

TEST_F(ProtocolTest, PriorityFiveReplicatesInTheLastClassWithOneReportPerKind) {
  handshake();
  release();
  TestNetObject one(5), other(5);
  one.wantsUpdate = other.wantsUpdate = true;
  one.updateSize = other.updateSize = 27;
  ASSERT_TRUE(server->registerObject(&one, -1, -1));
  ASSERT_TRUE(server->registerObject(&other, -1, -1));
  for (int i = 0; i < 4; ++i) round();
  ASSERT_NE(clientObjects.find(one.getNetworkKey()), nullptr);
  EXPECT_GT(clientObjects.find(one.getNetworkKey())->updatesRead, 0);
  EXPECT_GT(one.updatesWritten, 0);

  const std::string report = "objects of type 05000042 have priority 5: updated in class 4";
  const std::string log = debug();
  ASSERT_NE(log.find(report), std::string::npos);
  // The search starts again just past the first hit: two objects of the same kind must give a
  // single report.
  EXPECT_EQ(log.find(report, log.find(report) + 1), std::string::npos);

  // Removal has to look in class 4, where a priority 5 object is kept, and must leave its
  // neighbour there registered.
  ASSERT_TRUE(server->removeObject(&one));
  EXPECT_FALSE(server->isRegistered(&one));
  EXPECT_TRUE(server->isRegistered(&other));
}

}  // namespace protocol_test
