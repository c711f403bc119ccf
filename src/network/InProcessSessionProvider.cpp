/*
 * Simulates a network for providers that share one process. g_hub is their common ground:
 * createSession publishes a session there, joinSession adds a player to it, and the two node calls
 * take machine numbers from it. Each provider keeps only its own role in m_hosting and m_joined,
 * which decides the kind of node it may create and what closeSession undoes. The bus must be up
 * before init, and a session must be created or joined before its node is requested.
 */
#include "network/InProcessSessionProvider.h"

#include "platform/crt/Crt.h"
#include "platform/win32/Win32Sync.h"

namespace net {

namespace {

constexpr const char* CONNECTION_NAME = "In-process TCP/IP";

// What every in-process provider sees: the one hosted session and the machines in use.
struct Hub {
  bool hosted = false;
  SessionRecord session;
  bool serverNode = false;
  bool machineUsed[BUS_ROWS] = {};
};
Hub g_hub;
int g_transportUsers = 0;

// Carries the remote queue to the local one: every node lives in this process.
class InProcessTransport final : public BusTransport {
 public:
  void service() override {
    HANDLE event = MessageBus::event();
    // The zero timeout polls without blocking. The event is auto-reset, so a successful wait
    // consumes the signal, and without a new one neither the queue nor the tick moves.
    if (!event || WaitForSingleObject(event, 0) != WAIT_OBJECT_0) return;
    for (MessagePtr& message : MessageBus::takeRemote()) MessageBus::postLocal(std::move(message));
    MessageBus::advanceTransportTick();
  }
};
InProcessTransport g_transport;

}  // namespace

InProcessSessionProvider::InProcessSessionProvider() {
  // Only the first provider installs the shared transport and only the last removes it, so
  // destroying one of two leaves the other connected.
  if (g_transportUsers++ == 0) MessageBus::setTransport(&g_transport);
}

InProcessSessionProvider::~InProcessSessionProvider() {
  if (--g_transportUsers == 0) MessageBus::setTransport(nullptr);
}

void InProcessSessionProvider::resetHub() { g_hub = Hub(); }

std::uint32_t InProcessSessionProvider::init() {
  m_initialised = MessageBus::isUp();
  return m_initialised ? 0 : 1;
}

void InProcessSessionProvider::shutdown() { m_initialised = false; }

std::uint32_t InProcessSessionProvider::enumConnections() {
  if (!m_initialised) return 1;
  m_connections.clear();
  ConnectionEntry entry;
  copyName(entry.name, sizeof(entry.name), CONNECTION_NAME);
  m_connections.push_back(entry);
  return 0;
}

std::uint32_t InProcessSessionProvider::initConnection(const ConnectionEntry&, const SessionDescription&) {
  return m_initialised ? 0 : 1;
}

std::uint32_t InProcessSessionProvider::releaseConnection() { return 0; }

std::uint32_t InProcessSessionProvider::enumSessions() {
  m_sessions.clear();
  if (g_hub.hosted) m_sessions.push_back(g_hub.session);
  return 0;
}

std::uint32_t InProcessSessionProvider::refreshSessions() { return enumSessions(); }

std::uint32_t InProcessSessionProvider::createSession(const SessionRecord& session, const char*) {
  if (g_hub.hosted) return 1;
  g_hub.hosted = true;
  g_hub.session = session;
  g_hub.session.currentPlayers = 1;
  m_hosting = true;
  return 0;
}

std::uint32_t InProcessSessionProvider::joinSession(const SessionRecord& session, std::uint32_t) {
  if (!g_hub.hosted || crt::stricmp(session.name, g_hub.session.name) != 0) return 1;
  // The host already counts as one player, so a maximum of 10 admits nine joins and refuses the
  // tenth.
  if (g_hub.session.currentPlayers >= g_hub.session.maximumPlayers) return 1;
  g_hub.session.currentPlayers += 1;
  m_joined = true;
  return 0;
}

std::uint32_t InProcessSessionProvider::closeSession() {
  if (m_hosting) {
    g_hub.hosted = false;
    g_hub.serverNode = false;
  } else if (m_joined && g_hub.hosted) {
    g_hub.session.currentPlayers -= 1;
  }
  // Clearing both roles makes a second close change nothing; NetworkSession closes after a failed
  // start and again in shutdown.
  m_hosting = m_joined = false;
  return 0;
}

bool InProcessSessionProvider::isServerPresent() { return g_hub.hosted; }

std::uint32_t InProcessSessionProvider::createClientNode(BusNode** node) {
  if (!node || !m_joined) return 1;
  // Machine 0 is the server's; a machine number past the table would have no traffic cell.
  for (std::uint32_t machine = 1; machine < BUS_ROWS; ++machine) {
    // The lowest free number wins: with machine 1 taken, the client gets machine 2 and node id
    // 0x0200.
    if (g_hub.machineUsed[machine]) continue;
    g_hub.machineUsed[machine] = true;
    *node = new BusNode(static_cast<std::uint16_t>(machine << 8));
    return 0;
  }
  return 1;
}

std::uint32_t InProcessSessionProvider::createServerNode(BusNode** node) {
  if (!node || !m_hosting || g_hub.serverNode) return 1;
  g_hub.serverNode = true;
  g_hub.machineUsed[0] = true;
  *node = new BusNode(0);
  return 0;
}

std::uint32_t InProcessSessionProvider::destroyNode(BusNode* node) {
  if (!node) return 1;
  // The id is read before the delete, and its high byte frees the machine number for a later
  // client.
  const std::uint32_t machine = node->id() >> 8;
  if (machine < BUS_ROWS) g_hub.machineUsed[machine] = false;
  if (node->id() == 0) g_hub.serverNode = false;
  delete node;
  return 0;
}

}  // namespace net
