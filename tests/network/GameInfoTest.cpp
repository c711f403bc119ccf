// The game-info object: its flags, its score table's messages, and a server and a client
// replicating it through the node managers on the in-process bus, the bytes on the wire read
// back by a Python struct reader.
#include "NetTestKit.h"

#include "global/GameInfo.h"
#include "global/ProjectData.h"
#include "global/DebugText.h"
#include "network/NetMessage.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace game_info_test {

using namespace net;
using namespace nettest;

namespace {

// Makes and keeps the game-info objects that create messages ask for.
class GameInfoFactory final : public CNetworkObjectFactory {
 public:
  // The factory keeps ownership and hands out a plain pointer. It stays valid as the vector grows,
  // because only the unique_ptrs move. A type other than GameInfo gives nullptr.
  CNetworkInterface* createEmptyObject(std::uint32_t typeId) override {
    if (typeId != GameInfo::TYPE_ID) return nullptr;
    objects.push_back(std::make_unique<GameInfo>());
    return objects.back().get();
  }
  CNetworkInterface* findNetworkObject(std::uint32_t key) override {
    for (auto& o : objects)
      if (o->getNetworkKey() == key) return o.get();
    return nullptr;
  }
  // Accepting and destroying report success without touching the list, so its size is the number
  // of objects ever created.
  bool acceptsNetworkObject(std::uint32_t) override { return true; }
  bool destroyByNetworkKey(std::uint32_t) override { return true; }
  std::vector<std::unique_ptr<GameInfo>> objects;
};

// Fills an entry directly, without setting valuesChanged or any other change mark; a test that
// wants a message sets that itself. The name is zero padded, but one of NAME_BYTES characters or
// more leaves no terminator.
void useEntry(GameInfo& info, std::uint32_t index, std::uint32_t id, const char* name, std::int32_t value) {
  info.scores[index].id = id;
  std::memset(info.scores[index].name, 0, sizeof info.scores[index].name);
  std::memcpy(info.scores[index].name, name, std::min<std::size_t>(std::strlen(name), GameInfo::NAME_BYTES));
  info.scores[index].value = value;
}

// What a node manager tells an object, without a network.
class FakeNode final : public CNodeManagerState {
 public:
  explicit FakeNode(bool server) : m_server(server) {}
  bool isServerNode() const override { return m_server; }
  std::uint32_t getFrameCounter() const override { return counter; }
  void setNodeFlag(std::uint16_t node, bool value) override { flagged.push_back({node, value}); }
  bool sendObjectUpdate(CNetworkObject*) override { return ++sent, true; }
  std::uint32_t counter = 1;
  std::vector<std::pair<std::uint16_t, bool>> flagged;
  int sent = 0;

 private:
  bool m_server;
};

class GameInfoTest : public NetFixture {
 protected:
  // This override replaces the fixture's own teardown, so it has to call it, or the bus and the
  // test clock would stay in place for the next test.
  void TearDown() override {
    resetProjData();
    NetFixture::TearDown();
  }
};

// Waiting is bit 0x80, running 0x10, quitting 0x40 and deathmatch 0x01. Starting the server swaps
// the state bit and keeps the kind: 0x81 becomes 0x11.
TEST_F(GameInfoTest, ServerStateAndGameKindChangeOnlyFromTheRightStates) {
  GameInfo info;
  EXPECT_EQ(info.flags, 0x80u);
  EXPECT_TRUE(info.isServerWaiting());
  info.setDeathmatch();
  EXPECT_EQ(info.flags, 0x81u);
  info.setServerRunning();
  EXPECT_EQ(info.flags, 0x11u);
  EXPECT_TRUE(info.isServerRunning() && info.isDeathmatch());
  // Cleared so that a mark found below could only come from the refused call.
  info.flagsChanged = 0;
  info.setDeathmatch();  // a running server keeps its kind and sends nothing
  EXPECT_EQ(info.flags, 0x11u);
  EXPECT_EQ(info.flagsChanged, 0);
  EXPECT_EQ(info.getPendingMessageSize(), 0);
  info.flags = 0x41;
  info.setServerRunning();  // quitting stays quitting
  EXPECT_EQ(info.flags, 0x41u);
  EXPECT_TRUE(info.isServerQuitting());
  info.flags = 0x2E;
  EXPECT_TRUE(info.isCooperative() && info.isCaptureTheFlag() && info.isTeamPlay() && info.isServerIntermission());
}

// The cursor names the entry sent last, and the search begins after it. From 5 the next used entry
// is 30, then it wraps to 2, then 5, then 30 again, which gives the ids 130, 102, 105, 130.
TEST_F(GameInfoTest, ValueMessagesGoRoundTheUsedEntriesAndNeedOne) {
  FakeNode node(true);
  GameInfo info;
  info.d_pNodeManager = &node;
  info.valuesChanged = 1;
  EXPECT_EQ(info.getPendingMessageSize(), 0) << "no used entry: no value message";
  useEntry(info, 2, 102, "two", -2);
  useEntry(info, 5, 105, "five", 5);
  useEntry(info, 30, 130, "thirty", 30);
  info.valueCursor = 5;
  std::uint8_t message[64];
  std::vector<std::uint32_t> sent;
  for (int i = 0; i < 4; ++i) {
    // valuesChanged was set once, yet a value message is expected to be pending before each of the
    // four writes.
    ASSERT_EQ(info.getPendingMessageSize(), GameInfo::VALUE_MESSAGE_SIZE);
    ASSERT_TRUE(info.writeUpdateMessage(message, sizeof message));
    EXPECT_EQ(net::getU16(message), GameInfo::VALUE_MESSAGE_SIZE);
    // The entry's id follows the 15 byte object header.
    sent.push_back(net::getU32(message + 15));
  }
  EXPECT_EQ(sent, (std::vector<std::uint32_t>{130, 102, 105, 130}));
  // A fresh object's cursor starts the round at entry 0.
  GameInfo fresh;
  fresh.valuesChanged = 1;
  useEntry(fresh, 0, 7, "first", 1);
  useEntry(fresh, 1, 8, "second", 2);
  ASSERT_TRUE(fresh.writeUpdateMessage(message, sizeof message));
  EXPECT_EQ(net::getU32(message + 15), 7u);
}

TEST_F(GameInfoTest, ClientReadsFlagsEntriesAndValuesAndRefusesOthers) {
  FakeNode node(false);
  GameInfo info;
  info.d_pNodeManager = &node;
  info.setNetworkIds(3, 4);
  // Builds an update message by hand: size at 0, kind 3 at 6, object id at 7, spawner id at 9, the
  // first word at 15 and the rest from 19. The ids match setNetworkIds(3, 4) above. The caller
  // must keep bSize within size - 19, as the copy is not checked.
  auto message = [&](std::uint16_t size, std::uint32_t a, const void* b, std::size_t bSize) {
    std::vector<std::uint8_t> m(size, 0);
    net::putU16(m.data(), size);
    m[6] = 3;
    net::putU16(m.data() + 7, 3);
    net::putU16(m.data() + 9, 4);
    if (size >= 19) net::putU32(m.data() + 15, a);
    if (b) std::memcpy(m.data() + 19, b, bSize);
    return m;
  };
  auto flags = message(19, 0x11, nullptr, 0);
  EXPECT_TRUE(info.readUpdateMessage(flags.data(), 19));
  EXPECT_EQ(info.flags, 0x11u);
  // Every entry used: a new entry is refused; a value for an unknown id changes nothing.
  for (std::uint32_t i = 0; i < GameInfo::MAX_ENTRIES; ++i) useEntry(info, i, 1000 + i, "x", 0);
  // 31 bytes are the 15 of the header, 4 of id and 12 of name. The message counts as read even
  // when there is no room for the entry.
  auto entry = message(31, 77, "TWELVECHARSX", 12);
  EXPECT_TRUE(info.readUpdateMessage(entry.data(), 31));
  for (const auto& e : info.scores) EXPECT_NE(e.id, 77u);
  info.scores[9].id = GameInfo::FREE_ENTRY;
  // A leftover value, to show that taking over a free entry sets it back to 0.
  info.scores[9].value = 55;
  EXPECT_TRUE(info.readUpdateMessage(entry.data(), 31));
  EXPECT_EQ(info.scores[9].id, 77u);
  EXPECT_EQ(info.scores[9].value, 0);
  const std::int32_t minus = -12;
  auto value = message(23, 77, &minus, 4);
  EXPECT_TRUE(info.readUpdateMessage(value.data(), 23));
  EXPECT_EQ(info.scores[9].value, -12);
  auto unknown = message(23, 5, &minus, 4);
  EXPECT_TRUE(info.readUpdateMessage(unknown.data(), 23));
  // 27 bytes fit none of the known messages. It still returns true, since the result tells whether
  // the message was addressed to this object, not whether it changed anything; 0xFFFF would show
  // in the flags had it been applied.
  auto odd = message(27, 0xFFFF, nullptr, 0);
  EXPECT_TRUE(info.readUpdateMessage(odd.data(), 27));
  EXPECT_EQ(info.flags, 0x11u);
  auto other = message(19, 0x40, nullptr, 0);
  net::putU16(other.data() + 7, 9);  // another object's
  EXPECT_FALSE(info.readUpdateMessage(other.data(), 19));
  EXPECT_EQ(info.flags, 0x11u);
  // Nothing that a client reads makes it want to send an update of its own.
  EXPECT_FALSE(info.needsUpdate());

  // The 12 name bytes draw as 12 characters even without a terminator; y grows per used entry.
  resetProjData();
  GameInfo shown;
  useEntry(shown, 0, 1, "TWELVECHARSX", 3);
  useEntry(shown, 7, 2, "b", -4);
  shown.render();
  const auto& lines = drawnDebugText();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "TWELVECHARSX = 3");
  EXPECT_EQ(lines[0].y, 320);
  EXPECT_EQ(lines[1].text, "b = -4");
  // Entry 7 is the second used one, so it is drawn 10 below the first, at 330; the unused entries
  // between them take no space.
  EXPECT_EQ(lines[1].y, 330);
  EXPECT_EQ(lines[1].x, 10);
}

TEST_F(GameInfoTest, ServerAndClientReplicateItOnTheInProcessBus) {
  // The two node ids differ in their high byte, so their messages take the remote path, where they
  // can be recorded.
  BusNode serverNode{0}, clientNode{0x0100};
  GameInfoFactory serverObjects, clientObjects;
  NodeManager server(true, 0, &serverNode), client(false, 0x0100, &clientNode);
  server.setObjectFactory(&serverObjects);
  client.setObjectFactory(&clientObjects);
  client.pingTable().recordOf(0).state = PING_NEVER;
  std::vector<std::vector<std::uint8_t>> wire;
  // Takes the waiting remote messages off the bus, copies their bytes and posts them again before
  // the node's pass. The copy must come before the move, which gives the message away. A few small
  // messages do not set the bus event by themselves, so it is set by hand.
  auto step = [&](NodeManager& node) {
    MessageList carried = MessageBus::takeRemote();
    for (MessagePtr& m : carried) {
      wire.push_back(m->bytes);
      MessageBus::postRemote(std::move(m));
    }
    MessageBus::setEvent();
    pass(node);
  };
  auto round = [&] {
    advance(5);
    step(server);
    advance(5);
    step(client);
  };
  client.sayHello();
  // The client must have finished its hello before the object is registered and the client held.
  for (int i = 0; i < 3; ++i) round();
  ASSERT_FALSE(client.awaitingHello());

  GameInfo info;
  info.setDeathmatch();
  info.setServerRunning();
  std::memcpy(info.reserved, "RESERVED1234", 12);
  useEntry(info, 4, 44, "kills", 9);
  // The server now refers to an object on this test's stack, hence the removeObject at the end.
  ASSERT_TRUE(server.registerObject(&info, -1, -1));
  ASSERT_TRUE(server.holdClient(true, 0x0100));
  for (int i = 0; i < 6 && clientObjects.objects.empty(); ++i) {
    // Each try moves the clock by 500: 490 here and twice 5 in the round. The loop ends as soon as
    // the client has created its copy.
    advance(490);
    round();
  }
  ASSERT_EQ(clientObjects.objects.size(), 1u);
  GameInfo* copy = clientObjects.objects[0].get();
  for (int i = 0; i < 4; ++i) round();
  EXPECT_EQ(copy->flags, 0x11u);
  EXPECT_TRUE(copy->createdFromNetwork);
  EXPECT_EQ(std::memcmp(copy->reserved, "RESERVED1234", 12), 0);
  // The client's acknowledgement released it on the server.
  EXPECT_FALSE(server.link().channels()[0].held);

  // A new entry and its value reach the client.
  GameInfo::PendingEntry pending{44, {}};
  std::memcpy(pending.name, "kills", 5);
  // The entry has to reach the client before its value, because a client ignores a value for an id
  // it does not know.
  info.pending.push_back(pending);
  for (int i = 0; i < 4; ++i) round();
  info.pending.clear();
  info.valuesChanged = 1;
  for (int i = 0; i < 4; ++i) round();
  // Entry 4 on the server becomes entry 0 on the client: entries are matched by id, and the client
  // puts a new one in its own free place.
  EXPECT_EQ(copy->scores[0].id, 44u);
  EXPECT_EQ(copy->scores[0].value, 9);
  EXPECT_FALSE(copy->needsUpdate());

#ifdef QUARNEL_PYTHON3
  std::ostringstream hex;
  std::vector<std::string> mine;
  for (const auto& bytes : wire) {
    // Only updates (3) and creates (7) are compared. Eleven bytes are needed to read the two ids,
    // which end at offset 10.
    if (bytes.size() < 11 || (bytes[6] != 3 && bytes[6] != 7)) continue;
    if (net::getU16(bytes.data() + 7) != info.getObjectId() || net::getU16(bytes.data() + 9) != info.getSpawnerId()) continue;
    char line[128];
    const std::uint16_t size = net::getU16(bytes.data());
    // The line the Python reader should print is chosen by message kind and then by size. The long
    // hex number is the text RESERVED1234, and 15 bytes are a bare header, the acknowledgement.
    if (bytes[6] == 7) {
      std::snprintf(line, sizeof line, "create %d %d %08x 524553455256454431323334 11", info.getObjectId(),
                    info.getSpawnerId(), GameInfo::TYPE_ID);
    } else if (size == 15) {
      std::snprintf(line, sizeof line, "ack %d %d", info.getObjectId(), info.getSpawnerId());
    } else if (size == 19) {
      std::snprintf(line, sizeof line, "flags %d %d 11", info.getObjectId(), info.getSpawnerId());
    } else if (size == 31) {
      std::snprintf(line, sizeof line, "entry %d %d 44 kills", info.getObjectId(), info.getSpawnerId());
    } else {
      std::snprintf(line, sizeof line, "value %d %d 44 9", info.getObjectId(), info.getSpawnerId());
    }
    mine.push_back(line);
    // One line of hex for each message, in step with mine, so that output line n can be compared
    // with mine[n].
    for (std::uint8_t b : bytes) {
      char two[3];
      std::snprintf(two, sizeof two, "%02x", b);
      hex << two;
    }
    hex << '\n';
  }
  ASSERT_GE(mine.size(), 5u);
  scratch.writeFile("messages.txt", hex.str());
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_GAME_INFO_MESSAGES + " < " + scratch.path() + "/messages.txt";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256];
  std::size_t n = 0;
  bool sawAck = false, sawEntry = false, sawValue = false;
  while (std::fgets(buffer, sizeof buffer, pipe)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Stops before mine is read past its end if the reader prints too many lines.
    ASSERT_LT(n, mine.size());
    EXPECT_EQ(line, mine[n]);
    // Matching lines alone would not prove that these three kinds were ever sent, so each must be
    // seen at least once.
    sawAck |= line.rfind("ack", 0) == 0;
    sawEntry |= line.rfind("entry", 0) == 0;
    sawValue |= line.rfind("value", 0) == 0;
    ++n;
  }
  // A failing reader script also fails the test, even if its output matched.
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_EQ(n, mine.size());
  EXPECT_TRUE(sawAck && sawEntry && sawValue);
#endif
  server.removeObject(&info);
}

}  // namespace

}  // namespace game_info_test
