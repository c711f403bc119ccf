/*
 * Checks how a NetworkSession chooses a connection, joins or creates a session, gives up on waits,
 * and talks to another session in the same process. A test normally installs a provider maker
 * before Init runs; the scripted provider takes its answers from the Script behind g_script and
 * writes back there what was asked of it, so the test reads the outcome from that one object.
 * Timed waits are measured on the fixture's clock, not on real time. TearDown removes the maker,
 * the pointer and the project data, so one test's setup does not reach the next.
 */
#include "NetTestKit.h"

#include "global/ProjectData.h"
#include "network/NetworkSession.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"

#include <chrono>
#include <cstring>

namespace session_test {

using namespace net;
using namespace nettest;

namespace {

// A provider whose lists and answers the test sets; it records what it was asked.
struct Script {
  std::vector<std::string> connections;
  std::vector<std::string> sessions;
  // With n here, the list stays empty until `refreshes` reaches n. refreshSessions counts before
  // it lists, so a value of 1 shows the names on the first refresh.
  int sessionsAppearAfter = -1;  // refreshes before `sessions` is listed; -1: listed at once
  bool serverPresent = true;
  int refreshes = 0, presencePolls = 0;
  std::string selected, joined, created;
  bool closed = false, released = false, shutDown = false;
};
// The maker is a plain function without arguments, so the provider it builds reaches its script
// through this pointer. It must point at a live Script while a ScriptedProvider is in use.
Script* g_script = nullptr;

class ScriptedProvider final : public SessionProvider {
 public:
  std::uint32_t init() override { return 0; }
  void shutdown() override { g_script->shutDown = true; }
  std::uint32_t enumConnections() override {
    for (const std::string& name : g_script->connections) {
      ConnectionEntry entry;
      copyName(entry.name, sizeof(entry.name), name.c_str());
      m_connections.push_back(entry);
    }
    return 0;
  }
  std::uint32_t selectConnection(const ConnectionEntry& connection) override {
    g_script->selected = connection.name;
    return 0;
  }
  std::uint32_t initConnection(const ConnectionEntry&, const SessionDescription&) override { return 0; }
  std::uint32_t releaseConnection() override {
    g_script->released = true;
    return 0;
  }
  std::uint32_t enumSessions() override {
    // Cleared first because refreshSessions runs this again and again; the names would otherwise
    // pile up.
    m_sessions.clear();
    // An empty list still counts as success. With sessionsAppearAfter 1000, refresh 100 compares
    // 100 < 1000 and returns 0 with nothing listed.
    if (g_script->sessionsAppearAfter >= 0 && g_script->refreshes < g_script->sessionsAppearAfter) return 0;
    for (const std::string& name : g_script->sessions) {
      SessionRecord record;
      copyName(record.name, sizeof(record.name), name.c_str());
      record.maximumPlayers = 10;
      m_sessions.push_back(record);
    }
    return 0;
  }
  std::uint32_t reserved() override { return 0; }
  std::uint32_t refreshSessions() override {
    ++g_script->refreshes;
    return enumSessions();
  }
  std::uint32_t createSession(const SessionRecord& session, const char*) override {
    g_script->created = session.name;
    return 0;
  }
  std::uint32_t joinSession(const SessionRecord& session, std::uint32_t) override {
    g_script->joined = session.name;
    return 0;
  }
  std::uint32_t closeSession() override {
    g_script->closed = true;
    return 0;
  }
  bool isServerPresent() override {
    ++g_script->presencePolls;
    return g_script->serverPresent;
  }
  // Client and server nodes differ by id: 0x0100 here, 0 below. Both are heap objects that
  // destroyNode deletes.
  std::uint32_t createClientNode(BusNode** node) override {
    *node = new BusNode(0x0100);
    return 0;
  }
  std::uint32_t createServerNode(BusNode** node) override {
    *node = new BusNode(0);
    return 0;
  }
  std::uint32_t destroyNode(BusNode* node) override {
    delete node;
    return 0;
  }
};

std::unique_ptr<SessionProvider> makeScripted() { return std::make_unique<ScriptedProvider>(); }
std::unique_ptr<SessionProvider> makeInProcess() { return std::make_unique<InProcessSessionProvider>(); }

class SessionTest : public NetFixture {
 protected:
  // Sessions declared in a test body are already destroyed when this runs, so their destructors
  // still find g_script set.
  void TearDown() override {
    setProviderMaker(nullptr);
    g_script = nullptr;
    resetProjData();
    NetFixture::TearDown();
  }
  // Points at the fixture's member, so a later `script = Script()` resets the contents in place
  // and the pointer stays valid.
  void useScript() {
    g_script = &script;
    setProviderMaker(&makeScripted);
  }
  std::string logText() {
    if (!log) return {};
    // The file is still open for writing, so the buffered text must be flushed before it can be
    // read back.
    std::fflush(log);
    return scratch.readFile("net.log");
  }
  // Mode "w" empties the file. The fixture holds one handle only, so TearDownLog has to come
  // before a second openLog.
  std::FILE* openLog() {
    log = std::fopen("net.log", "w");
    return log;
  }
  // Clearing the pointer makes a second call harmless: the destructor calls this again after a
  // test has closed its log.
  void TearDownLog() {
    if (log) std::fclose(log);
    log = nullptr;
  }
  ~SessionTest() override { TearDownLog(); }

  Script script;
  std::FILE* log = nullptr;
};

TEST_F(SessionTest, NullProviderFailsInitWithoutAConnectionList) {
  NetworkSession session;
  session.setLogFile(openLog());
  EXPECT_FALSE(session.Init());
  EXPECT_EQ(logText(), "");
  NullSessionProvider provider;
  EXPECT_EQ(provider.init(), 1u);
  EXPECT_EQ(provider.enumConnections(), 1u);
  EXPECT_FALSE(provider.isServerPresent());
  EXPECT_EQ(provider.selectConnection(ConnectionEntry()), 0u);
}

TEST_F(SessionTest, StartUpWithTheNullProviderStopsWithCantConnect) {
  CGlobal* global = getProjData();
  global->startNetwork();  // StartUp off: no session, play stays local
  EXPECT_FALSE(global->hasNetwork());
  EXPECT_EQ(global->getNetworkSession(), nullptr);

  global->setNetworkSettings(true, "DefaultSession");
  // EXPECT_EXIT runs the call in a child process, so the stop does not end the test run. The
  // global object of this process is unchanged by it.
  EXPECT_EXIT(global->startNetwork(), testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  EXPECT_NE(debug().find("\ncan't connect"), std::string::npos);
}

TEST_F(SessionTest, ConnectionIsTheFirstNamingTheTypeElseTheFirstListed) {
  useScript();
  // In the first case two entries name TCP/IP and the earlier of them wins, although it is second
  // in the list. In the second case none does, so entry 0 is taken and the log must say so.
  struct Case {
    std::vector<std::string> listed;
    const char* chosen;
    bool warned;
  } cases[] = {
      {{"Modem connection", "Internet TCP/IP connection", "Other TCP/IP"}, "Internet TCP/IP connection", false},
      {{"Modem connection", "Serial connection"}, "Modem connection", true},
  };
  for (const Case& c : cases) {
    script = Script();
    script.connections = c.listed;
    script.sessions = {"DefaultSession"};
    NetworkSession session;
    session.setLogFile(openLog());
    ASSERT_TRUE(session.Init());
    EXPECT_EQ(script.selected, c.chosen);
    const std::string text = logText();
    EXPECT_NE(text.find(std::string("Selecting connection: ") + c.chosen + "\n"), std::string::npos) << text;
    // Compares "was it found" with `warned`, so the first case also proves that no warning is
    // written.
    EXPECT_EQ(text.find("No TCP/IP connection listed, selecting the first connection type\n") != std::string::npos,
              c.warned)
        << text;
    // The session was given this log, so it is shut down before the file is closed.
    session.shutdown();
    TearDownLog();
  }
  // A fresh script lists no connection at all; there is no first entry to fall back on and Init
  // fails.
  script = Script();
  NetworkSession empty;
  EXPECT_FALSE(empty.Init());
}

TEST_F(SessionTest, JoinsASessionWhoseNameDiffersOnlyInCase) {
  useScript();
  script.connections = {"TCP/IP"};
  script.sessions = {"Another", "DEFAULTSESSION"};
  NetworkSession session("DefaultSession");
  ASSERT_TRUE(session.Init());
  // The name recorded is the one listed by the provider, not the spelling the session was given.
  EXPECT_EQ(script.joined, "DEFAULTSESSION");
  EXPECT_FALSE(session.isServer());
  ASSERT_NE(session.busNode(), nullptr);
  EXPECT_EQ(session.busNode()->id(), 0x0100);
}

TEST_F(SessionTest, WaitsAreBoundedAndTakeNoRealTime) {
  useScript();
  script.connections = {"TCP/IP"};
  script.sessions = {"Elsewhere"};
  script.sessionsAppearAfter = 1000;  // never within the wait
  const auto realStart = std::chrono::steady_clock::now();
  const DWORD start = clock.milliseconds();
  NetworkSession server("DefaultSession");
  ASSERT_TRUE(server.Init());
  // After 100 fruitless refreshes Init stops looking and creates the session itself, which makes
  // it the server.
  EXPECT_EQ(script.refreshes, 100);
  EXPECT_EQ(clock.milliseconds() - start, 100000u);  // 100 refreshes a second apart
  EXPECT_EQ(script.created, "DefaultSession");
  EXPECT_TRUE(server.isServer());
  // Shut down before the script is replaced, so that nothing this session's provider records lands
  // in the client's script.
  server.shutdown();

  // A listed session whose server never shows: 40 polls 250 ms apart, then give up.
  script = Script();
  script.connections = {"TCP/IP"};
  script.sessions = {"DefaultSession"};
  script.serverPresent = false;
  const DWORD joinStart = clock.milliseconds();
  NetworkSession client("DefaultSession");
  EXPECT_FALSE(client.Init());
  EXPECT_EQ(script.presencePolls, 40);
  // The first poll comes at once, so 40 polls have 39 gaps: 39 * 250 = 9750 ms.
  EXPECT_EQ(clock.milliseconds() - joinStart, 39u * 250u);
  // Init has to undo its own steps on failure; the client is still alive here, so its destructor
  // cannot have set these flags.
  EXPECT_TRUE(script.closed && script.released && script.shutDown);
  // The two waits add up to 109750 ms on the fixture's clock, yet must cost less than 20 real
  // seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(20));
}

// Idle hook for the client; `context` is the server handed to setIdleHook. Both ends share one
// thread, so the server only gets a turn while the client waits. Receiving first lets an answer
// leave in the same pass.
void serverPass(void* context) {
  auto* server = static_cast<NetworkSession*>(context);
  server->receive();
  server->transmit();
}

TEST_F(SessionTest, TwoSessionsInOneProcessJoinShakeHandsAndPart) {
  debugMask = 0;  // thousands of passes: keep the debug file out of it
  setProviderMaker(&makeInProcess);
  NetworkSession server("DefaultSession");
  ASSERT_TRUE(server.Init());
  ASSERT_TRUE(server.createNodeManager());
  ASSERT_TRUE(server.isServer());
  EXPECT_EQ(server.busNode()->id(), 0);

  NetworkSession client("defaultsession");
  ASSERT_TRUE(client.Init());
  ASSERT_TRUE(client.createNodeManager());
  ASSERT_FALSE(client.isServer());
  // Only the high byte is checked: 0x0100 >> 8 is 1. The server's id above is 0.
  EXPECT_EQ(client.busNode()->id() >> 8, 1);

  // Nobody answering: the hello gives up after 30 s of the clock.
  {
    const DWORD start = clock.milliseconds();
    // No idle hook is set on this one, so the server gets no turn and the hello stays unanswered.
    NetworkSession lonely("DefaultSession");
    ASSERT_TRUE(lonely.Init());
    ASSERT_TRUE(lonely.createNodeManager());
    EXPECT_FALSE(lonely.clientHello());
    EXPECT_GE(clock.milliseconds() - start, 30000u);
    lonely.shutdown();
    MessageList drop;
    MessageBus::collect(0, drop);  // its hello, which the server is not to see
  }

  client.setIdleHook(&serverPass, &server);
  ASSERT_TRUE(client.clientHello());
  ASSERT_TRUE(client.synchroniseTime());
  server.nodeManager()->pingTable().tick();
  client.nodeManager()->pingTable().tick();
  // The unsigned difference wraps when the client is behind; the cast turns it back into a small
  // negative number, so two behind gives -2 and passes.
  const auto gap = static_cast<std::int32_t>(client.nodeManager()->pingTable().networkClock() -
                                             server.nodeManager()->pingTable().networkClock());
  EXPECT_LE(std::abs(gap), 3);
  EXPECT_EQ(server.nodeManager()->link().channelsInUse(), 1u);

  // The passes are made by hand here, and their order matters: the client must transmit before the
  // server receives, after which the channel counted above is free.
  client.sayGoodbye();
  client.receive();
  client.transmit();
  server.receive();
  EXPECT_EQ(server.nodeManager()->link().channelsInUse(), 0u);

  client.shutdown();
  server.shutdown();
  EXPECT_TRUE(MessageBus::isUp());  // the fixture's provider still uses it
}

}  // namespace

}  // namespace session_test
