/*
 * Takes one process from finding a session to leaving it. Init picks a connection and lists the
 * sessions; createOrJoin then decides the role, client if the name is already listed, server
 * otherwise. createNodeManager comes next, and a client follows with clientHello and
 * synchroniseTime, which both repeat receive and transmit until they have their answer or time
 * out. In normal running receive brings bus messages to the node manager and transmit runs its
 * sending pass. shutdown takes everything down again, manager first.
 */
#include "network/NetworkSession.h"

#include "platform/crt/Crt.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Log.h"

#include <cstdarg>
#include <cstring>

namespace net {

namespace {
ProviderMaker g_maker = nullptr;

// Asks up to polls times, 250 ms apart, whether the session has its server.
bool serverPresentWithin(SessionProvider& provider, int polls) {
  bool present = provider.isServerPresent();
  // The first question came before the loop, so 40 polls sleep 39 times, 9.75 s at most.
  for (int i = 1; i < polls && !present; ++i) {
    Sleep(250);
    present = provider.isServerPresent();
  }
  return present;
}
}  // namespace

void setProviderMaker(ProviderMaker maker) { g_maker = maker; }

std::unique_ptr<SessionProvider> makeSessionProvider() {
  if (g_maker) return g_maker();
  return std::make_unique<NullSessionProvider>();
}

int TimerTable::add(std::uint32_t value) {
  // Takes the first free entry and stamps it with now, which is 0 until a receive pass sets it; a
  // full table gives -1.
  for (int i = 0; i < 10; ++i) {
    if (entries[i].used) continue;
    entries[i] = Entry{now, value, true};
    return i;
  }
  return -1;
}

NetworkSession::NetworkSession(const char* sessionName) : m_sessionName(sessionName ? sessionName : "") {}

NetworkSession::~NetworkSession() {
  if (m_provider || m_nodeManager) shutdown();
}

void NetworkSession::log(const char* format, ...) {
  if (!m_log) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(m_log, format, args);
  va_end(args);
}

bool NetworkSession::Init() {
  m_timers = std::make_unique<TimerTable>();
  m_timerIndex = m_timers->add(10);
  m_provider = makeSessionProvider();
  if (m_provider->init() != 0) {
    m_provider->shutdown();
    return false;
  }
  m_provider->enumConnections();
  log("Connection list:\n");
  for (const ConnectionEntry& entry : m_provider->connections()) log("%s\n", entry.name);
  const std::vector<ConnectionEntry>& connections = m_provider->connections();
  // A failed return leaves m_provider set; shutdown, at the latest from the destructor, still
  // closes it.
  if (connections.empty()) return false;
  const ConnectionEntry* chosen = nullptr;
  for (const ConnectionEntry& entry : connections) {
    // A substring match, so "TCP/IP" finds "In-process TCP/IP"; the first hit wins.
    if (std::strstr(entry.name, m_connectionType.c_str())) {
      chosen = &entry;
      break;
    }
  }
  if (!chosen) {
    log("No %s connection listed, selecting the first connection type\n", m_connectionType.c_str());
    chosen = &connections.front();
  }
  m_selected = chosen->name;
  log("Selecting connection: %s\n", chosen->name);
  m_provider->selectConnection(*chosen);
  SessionDescription description;
  description.setName(m_sessionName.c_str());
  if (m_provider->initConnection(*chosen, description) != 0) return false;
  m_provider->enumSessions();
  // An empty list is refreshed up to 100 times, so a process that finds no session waits about 100
  // s before it creates one.
  for (int i = 0; i < SESSION_REFRESHES && m_provider->sessions().empty(); ++i) {
    Sleep(1000);
    m_provider->refreshSessions();
  }
  log("Session list:\n");
  for (const SessionRecord& session : m_provider->sessions())
    log("%s (%d/%d)\n", session.name, static_cast<int>(session.currentPlayers),
        static_cast<int>(session.maximumPlayers));
  if (createOrJoin()) return true;
  m_provider->closeSession();
  m_provider->releaseConnection();
  m_provider->shutdown();
  return false;
}

bool NetworkSession::createOrJoin() {
  const SessionRecord* listed = nullptr;
  for (const SessionRecord& session : m_provider->sessions()) {
    if (crt::stricmp(session.name, m_sessionName.c_str()) == 0) {
      listed = &session;
      break;
    }
  }
  if (listed) {
    if (m_provider->joinSession(*listed, 0) != 0) {
      log("Failed to join session\n");
      return false;
    }
    log("Joined session , looking for server\n");
    if (!serverPresentWithin(*m_provider, JOIN_SERVER_POLLS)) {
      log("cannot find server\n");
      return false;
    }
    log("found server\n");
    if (m_provider->createClientNode(&m_busNode) != 0) {
      log("Failed to create client node\n");
      return false;
    }
    m_server = false;
    return true;
  }
  SessionRecord record;
  copyName(record.name, sizeof(record.name), m_sessionName.c_str());
  record.maximumPlayers = SESSION_MAX_PLAYERS;
  if (m_provider->createSession(record, "") != 0) {
    log("Failed to create session\n");
    return false;
  }
  log("Created session\n");
  if (!serverPresentWithin(*m_provider, CREATE_SERVER_POLLS)) {
    log("cannot start server\n");
    m_provider->closeSession();
    return false;
  }
  log("creating server\n");
  if (m_provider->createServerNode(&m_busNode) != 0) log("Failed to create server node\n");
  m_server = true;
  return true;
}

bool NetworkSession::createNodeManager() {
  debugPrintf(4, "\nsetting up node manager");
  // Without a bus node the id falls back to 0, the server's, and receive skips the pump.
  const std::uint16_t id = m_busNode ? m_busNode->id() : 0;
  m_nodeManager = std::make_unique<NodeManager>(m_server, id, m_busNode);
  m_nodeManager->setLogFile(m_log);
  // A client leaves the server's record at PING_NEVER until synchroniseTime changes it.
  if (!m_server) m_nodeManager->pingTable().recordOf(0).state = PING_NEVER;
  return true;
}

bool NetworkSession::clientHello() {
  if (m_server) return true;
  if (!m_nodeManager) return false;
  m_nodeManager->pingTable().recordOf(0).state = PING_NEVER;
  m_nodeManager->sayHello();
  MessageBus::setEvent();
  const std::uint32_t start = timeGetTime();
  // The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFF00 to 0x100 it gives
  // 512 ms. Time spent in the passes and the hook counts towards the 30 s.
  while (m_nodeManager->awaitingHello() && timeGetTime() - start < HANDSHAKE_WAIT_MS) {
    receive();
    transmit();
    if (m_idleHook) m_idleHook(m_idleContext);
    Sleep(1);
  }
  return !m_nodeManager->awaitingHello();
}

bool NetworkSession::synchroniseTime() {
  if (!m_nodeManager) return false;
  PeerRecord& server = m_nodeManager->pingTable().recordOf(0);
  server.state = PING_EVERY_TICK;
  // Three ticks run 10 ms apart under PING_EVERY_TICK. Nothing is received meanwhile; replies are
  // read by receive in the wait below.
  for (int i = 0; i < 3; ++i) {
    m_nodeManager->pingTable().tick();
    Sleep(10);
  }
  server.state = PING_PERIODIC;
  const std::uint32_t start = timeGetTime();
  while (!m_nodeManager->pingTable().hasEnoughSamples(0) && timeGetTime() - start < HANDSHAKE_WAIT_MS) {
    receive();
    transmit();
    if (m_idleHook) m_idleHook(m_idleContext);
    Sleep(1);
  }
  // Asked once more, because the loop also ends on the timeout.
  return m_nodeManager->pingTable().hasEnoughSamples(0);
}

void NetworkSession::receive() {
  if (m_timers) m_timers->now = timeGetTime();
  if (!m_nodeManager) return;
  // This step runs even without a bus node; only the pump and receivePass need one.
  m_nodeManager->perPassStep();
  if (!m_busNode) return;
  m_busNode->pump();
  m_nodeManager->receivePass(m_busNode->received());
}

void NetworkSession::transmit() {
  if (m_nodeManager) m_nodeManager->transmitPass();
}

void NetworkSession::sayGoodbye() {
  if (m_nodeManager) m_nodeManager->sayGoodbye();
}

void NetworkSession::shutdown() {
  m_timers.reset();
  // The manager goes first because it was given the raw m_busNode pointer, which destroyNode ends.
  // The node goes before the provider, which has to release it.
  m_nodeManager.reset();
  if (m_provider) {
    if (m_busNode) m_provider->destroyNode(m_busNode);
    m_busNode = nullptr;
    m_provider->closeSession();
    m_provider->releaseConnection();
    m_provider->shutdown();
    m_provider.reset();
  }
  // Only forgotten here: the file belongs to the caller, who closes it.
  m_log = nullptr;
}

}  // namespace net
