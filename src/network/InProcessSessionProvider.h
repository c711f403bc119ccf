#pragma once
// A session provider that connects nodes of one process: the server's node is 0, each
// client gets a machine of its own (node 0x0100, 0x0200, ...), so their messages take
// the bus's remote queue, and the provider's transport moves that queue into the local
// one whenever the bus event is set. It lists one connection ("In-process TCP/IP") and,
// once a server has created it, the one session to join. Used by tests and fuzzing;
// the game ships with the null provider.
#include "network/SessionProvider.h"

namespace net {

class InProcessSessionProvider final : public SessionProvider {
 public:
  InProcessSessionProvider();
  ~InProcessSessionProvider() override;

  std::uint32_t init() override;
  void shutdown() override;
  std::uint32_t enumConnections() override;
  std::uint32_t initConnection(const ConnectionEntry& connection, const SessionDescription& description) override;
  std::uint32_t releaseConnection() override;
  std::uint32_t enumSessions() override;
  std::uint32_t reserved() override { return 0; }
  std::uint32_t refreshSessions() override;
  std::uint32_t createSession(const SessionRecord& session, const char* text) override;
  std::uint32_t joinSession(const SessionRecord& session, std::uint32_t flags) override;
  std::uint32_t closeSession() override;
  bool isServerPresent() override;
  std::uint32_t createClientNode(BusNode** node) override;
  std::uint32_t createServerNode(BusNode** node) override;
  std::uint32_t destroyNode(BusNode* node) override;

  // Forgets the hosted session and the machines handed out, for test fixtures.
  static void resetHub();

 private:
  bool m_initialised = false;
  bool m_hosting = false;
  bool m_joined = false;
};

}  // namespace net
