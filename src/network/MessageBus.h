#pragma once
// The process-wide message bus: a local queue for nodes of this process and a remote
// queue for other processes, each under its own critical section, a table of the bytes
// posted to every remote node (32 machines x 15 nodes) and an auto-reset event that
// tells a transport there is something to send. Every session provider of the process
// shares it: busInit counts users and the last busShutdown takes it down.
#include "network/NetMessage.h"
#include "platform/win32/Win32Types.h"

#include <cstdint>
#include <list>

namespace net {

using MessageList = std::list<MessagePtr>;

constexpr std::uint32_t BUS_ROWS = 32;     // machines: the high byte of a node id
constexpr std::uint32_t BUS_COLUMNS = 15;  // nodes per machine: the low byte
constexpr std::uint16_t TRAFFIC_TOTAL = 0xFFFF;
constexpr std::uint32_t REMOTE_BYTES_WAKE = 1000;
constexpr std::uint32_t REMOTE_MESSAGES_WAKE = 10;

// Whoever carries the remote queue (a transport). The bus calls it after a node has set
// the event and before it collects its messages.
class BusTransport {
 public:
  virtual ~BusTransport() = default;
  virtual void service() = 0;
};

class MessageBus {
 public:
  // Creates the locks, zeroed table and event on the first call; later calls only count
  // a user. True when the event exists.
  static bool busInit(std::uint32_t rows, std::uint32_t columns);
  static void busShutdown();
  // Takes the bus down whatever its user count, for test fixtures.
  static void reset();
  static bool isUp();

  static void postLocal(MessagePtr message);
  // False (message dropped) for a destination outside the traffic table.
  static bool postRemote(MessagePtr message);
  // Moves this node's local messages, in queue order, to the end of `destination`.
  static bool collect(std::uint16_t nodeId, MessageList& destination);
  // Remote bytes posted for that node (0 outside the table), or the remote total for 0xFFFF.
  static std::uint32_t traffic(std::uint16_t nodeId);

  // A node id the table has a cell for.
  static bool isValidNodeId(std::uint16_t nodeId);

  // For transports: take the whole remote queue (its bytes leave the table) and
  // the event the bus sets.
  static MessageList takeRemote();
  static HANDLE event();
  static void setEvent();
  static void setTransport(BusTransport* transport);
  static void serviceTransport();
  // Advanced by a transport once per delivery period; node managers run their
  // channel period check when it moves.
  static void advanceTransportTick();
  static std::uint32_t transportTick();

  static std::uint32_t localCount();
  static std::uint32_t localBytes();
  static std::uint32_t remoteCount();
  static std::uint32_t remoteBytes();
};

// This process's end of the bus: the messages collected for it, then its id.
class BusNode {
 public:
  explicit BusNode(std::uint16_t id) : m_id(id) {}

  // Stamps the sender and posts: locally when the destination shares our high byte.
  void send(MessagePtr message);
  // Sets the bus event, lets a transport run, then collects our messages.
  void pump();
  std::uint32_t traffic(std::uint16_t nodeId) const { return MessageBus::traffic(nodeId); }

  std::uint16_t id() const { return m_id; }
  MessageList& received() { return m_received; }

 private:
  MessageList m_received;
  std::uint16_t m_id;
};

}  // namespace net
