#pragma once
// The network session: chooses a connection through the session provider, creates or
// joins the named session, obtains this process's bus node and runs the node manager,
// the client's start-up handshake and the goodbye. Every wait is bounded.
//
// The game flow knows these calls by other names; this is where each one lives:
//   connect            NetworkSession::Init
//   startNodeManager   NetworkSession::createNodeManager
//   waitForServer      NetworkSession::clientHello
//   syncTime           NetworkSession::synchroniseTime
//   update             NetworkSession::receive
//   flush              NetworkSession::transmit
//   setNodeFlag        NodeManager::holdClient (value, client id; -1: every client)
//   sendObjectUpdate   NodeManager::sendUpdateNow
//   checkUpdateHeader  CNetworkObject::isMessageForMe
//   writeUpdateHeader  CNetworkObject::writeMessageHeader
// A new local object is registered with object id -1 (the spawner id is then ignored).
#include "network/NodeManager.h"
#include "network/SessionProvider.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace net {

constexpr std::uint32_t SESSION_MAX_PLAYERS = 10;
constexpr int SESSION_REFRESHES = 100;       // 1 s apart
constexpr int JOIN_SERVER_POLLS = 40;        // 250 ms apart
constexpr int CREATE_SERVER_POLLS = 50;      // 250 ms apart
constexpr std::uint32_t HANDSHAKE_WAIT_MS = 30000;

// Where the session gets its provider: the null provider unless one is installed.
using ProviderMaker = std::unique_ptr<SessionProvider> (*)();
void setProviderMaker(ProviderMaker maker);  // null: back to the null provider
std::unique_ptr<SessionProvider> makeSessionProvider();

// The timer table: ten {time, value, used} entries and a current time stamped by every
// receive pass.
struct TimerTable {
  struct Entry {
    std::uint32_t time = 0;
    std::uint32_t value = 0;
    bool used = false;
  };
  Entry entries[10];
  std::uint32_t now = 0;

  void clear() { *this = TimerTable(); }
  int add(std::uint32_t value);
};

class NetworkSession {
 public:
  explicit NetworkSession(const char* sessionName = "DefaultSession");
  ~NetworkSession();
  NetworkSession(const NetworkSession&) = delete;
  NetworkSession& operator=(const NetworkSession&) = delete;

  bool Init();
  bool createNodeManager();
  bool clientHello();
  bool synchroniseTime();
  void receive();
  void transmit();
  void sayGoodbye();
  void shutdown();

  bool isServer() const { return m_server; }
  NodeManager* nodeManager() { return m_nodeManager.get(); }
  BusNode* busNode() { return m_busNode; }
  SessionProvider* provider() { return m_provider.get(); }
  // The network log: nothing opens it unless a caller gives one (kept open by the caller).
  void setLogFile(std::FILE* log) { m_log = log; }
  const std::string& selectedConnection() const { return m_selected; }
  // Runs once per round of the handshake waits, where a process of its own would only
  // sleep: tests use it to let a second session in the same process answer.
  using IdleHook = void (*)(void* context);
  void setIdleHook(IdleHook hook, void* context) {
    m_idleHook = hook;
    m_idleContext = context;
  }

 private:
  bool createOrJoin();
  void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

  std::string m_connectionType = "TCP/IP";
  std::unique_ptr<SessionProvider> m_provider;
  std::FILE* m_log = nullptr;
  std::unique_ptr<TimerTable> m_timers;
  int m_timerIndex = -1;
  std::unique_ptr<NodeManager> m_nodeManager;
  BusNode* m_busNode = nullptr;
  bool m_server = true;
  std::string m_sessionName;
  std::string m_selected;
  IdleHook m_idleHook = nullptr;
  void* m_idleContext = nullptr;
};

}  // namespace net
