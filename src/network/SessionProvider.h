#pragma once
// The session provider: the transport seen from the network session. It lists
// connections and sessions, creates or joins a session and creates the bus node
// through which this process exchanges messages. Every status is 0 for success.
// The base class owns the two lists and keeps the message bus up while it lives.
#include "network/MessageBus.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace net {

struct ConnectionEntry {
  char name[76] = {};
};

struct SessionRecord {
  char name[64] = {};
  std::int32_t currentPlayers = 0;
  std::int32_t maximumPlayers = 0;
  void* providerData = nullptr;
};

// What a provider that connects may need to open a connection; here only a name.
class SessionDescription {
 public:
  virtual ~SessionDescription() = default;
  virtual bool isValid() const { return true; }
  // Copies at most 200 characters.
  void setName(const char* name);
  const char* name() const { return m_name; }
  std::uint32_t word() const { return m_word; }

 private:
  char m_name[201] = {};
  std::uint32_t m_word = 0;  // unused by every provider so far
};

class SessionProvider {
 public:
  SessionProvider();
  virtual ~SessionProvider();
  SessionProvider(const SessionProvider&) = delete;
  SessionProvider& operator=(const SessionProvider&) = delete;

  virtual std::uint32_t init() = 0;
  virtual void shutdown() = 0;
  virtual std::uint32_t enumConnections() = 0;
  virtual std::uint32_t selectConnection(const ConnectionEntry& connection);
  virtual std::uint32_t initConnection(const ConnectionEntry& connection, const SessionDescription& description) = 0;
  virtual std::uint32_t releaseConnection() = 0;
  virtual std::uint32_t enumSessions() = 0;
  virtual std::uint32_t reserved() = 0;
  virtual std::uint32_t refreshSessions() = 0;
  virtual std::uint32_t createSession(const SessionRecord& session, const char* text) = 0;
  virtual std::uint32_t joinSession(const SessionRecord& session, std::uint32_t flags) = 0;
  virtual std::uint32_t closeSession() = 0;
  virtual bool isServerPresent() = 0;
  virtual std::uint32_t createClientNode(BusNode** node) = 0;
  virtual std::uint32_t createServerNode(BusNode** node) = 0;
  virtual std::uint32_t destroyNode(BusNode* node) = 0;

  const std::vector<ConnectionEntry>& connections() const { return m_connections; }
  const std::vector<SessionRecord>& sessions() const { return m_sessions; }

 protected:
  std::vector<ConnectionEntry> m_connections;
  std::vector<SessionRecord> m_sessions;
  std::uint32_t m_words[15] = {};
  std::FILE* m_log = nullptr;
};

// The provider of a build without a transport: nothing connects.
class NullSessionProvider final : public SessionProvider {
 public:
  std::uint32_t init() override { return 1; }
  void shutdown() override {}
  std::uint32_t enumConnections() override { return 1; }
  std::uint32_t initConnection(const ConnectionEntry&, const SessionDescription&) override { return 1; }
  std::uint32_t releaseConnection() override { return 1; }
  std::uint32_t enumSessions() override { return 1; }
  std::uint32_t reserved() override { return 1; }
  std::uint32_t refreshSessions() override { return 1; }
  std::uint32_t createSession(const SessionRecord&, const char*) override { return 1; }
  std::uint32_t joinSession(const SessionRecord&, std::uint32_t) override { return 1; }
  std::uint32_t closeSession() override { return 1; }
  bool isServerPresent() override { return false; }
  std::uint32_t createClientNode(BusNode**) override { return 1; }
  std::uint32_t createServerNode(BusNode**) override { return 1; }
  std::uint32_t destroyNode(BusNode*) override { return 1; }
};

// Copies text into a fixed field, cut to fit and always terminated.
void copyName(char* field, std::size_t fieldSize, const char* text);

}  // namespace net
