/*
 * Routes messages between nodes through two locked queues held in file statics. BusNode::send
 * stamps a message and picks the queue; a transport drains the remote queue with takeRemote, and
 * collect hands a node what is addressed to it from the local one. The traffic table follows the
 * remote queue and shares its lock. The locks exist only between the first busInit and the last
 * busShutdown, so the queue functions test isUp before entering one.
 */
#include "network/MessageBus.h"

#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Sync.h"
#include "utility/Assert.h"

#include <algorithm>
#include <vector>

namespace net {

namespace {

// count and bytes change together with messages under the queue's lock; bytes adds up the
// messages' length fields, not their block sizes.
struct Queue {
  MessageList messages;
  std::uint32_t count = 0;
  std::uint32_t bytes = 0;
};

// The queues live for the whole process, as the bus's statics do.
Queue g_local;
Queue g_remote;
CRITICAL_SECTION g_localLock;
CRITICAL_SECTION g_remoteLock;
std::vector<std::uint32_t> g_traffic;
std::uint32_t g_rows = 0;
std::uint32_t g_columns = 0;
HANDLE g_event = nullptr;
int g_users = 0;
BusTransport* g_busTransport = nullptr;
std::uint32_t g_transportTick = 0;

class Lock {
 public:
  explicit Lock(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(section); }
  ~Lock() { LeaveCriticalSection(m_section); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  CRITICAL_SECTION* m_section;
};

// Row-major index: with 15 columns, node 0x0203 maps to 2 * 15 + 3 = 33. The id must have passed
// isValidNodeId.
std::uint32_t cellOf(std::uint16_t nodeId) { return (nodeId >> 8) * g_columns + (nodeId & 0xFF); }

}  // namespace

bool MessageBus::busInit(std::uint32_t rows, std::uint32_t columns) {
  if (g_users++ > 0) return g_event != nullptr;
  InitializeCriticalSection(&g_localLock);
  InitializeCriticalSection(&g_remoteLock);
  g_rows = rows;
  g_columns = columns;
  g_traffic.assign(static_cast<std::size_t>(rows) * columns, 0);
  g_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  g_transportTick = 0;
  return g_event != nullptr;
}

void MessageBus::busShutdown() {
  // Surplus calls do nothing, and only the last user goes on. No lock is taken below, so other
  // threads must have stopped using the bus by then.
  if (g_users == 0 || --g_users > 0) return;
  if (g_event) CloseHandle(g_event);
  g_event = nullptr;
  g_traffic.clear();
  g_rows = g_columns = 0;
  g_local = Queue();
  g_remote = Queue();
  g_busTransport = nullptr;
  DeleteCriticalSection(&g_localLock);
  DeleteCriticalSection(&g_remoteLock);
}

void MessageBus::reset() {
  if (g_users == 0) return;
  // A count of 1 makes the decrement in busShutdown reach 0, whatever the real number of users.
  g_users = 1;
  busShutdown();
}

bool MessageBus::isUp() { return g_users > 0; }

bool MessageBus::isValidNodeId(std::uint16_t nodeId) {
  return (nodeId >> 8) < g_rows && (nodeId & 0xFF) < g_columns;
}

void MessageBus::postLocal(MessagePtr message) {
  ASSERT(isUp());
  if (!isUp() || !message) return;
  Lock lock(&g_localLock);
  g_local.count += 1;
  g_local.bytes += message->length();
  g_local.messages.push_back(std::move(message));
}

bool MessageBus::postRemote(MessagePtr message) {
  ASSERT(isUp());
  if (!isUp() || !message) return false;
  const std::uint16_t destination = message->destination();
  // Outside the table there is no machine to carry it to, and no cell to count it in.
  if (!isValidNodeId(destination)) return false;
  bool wake = false;
  {
    Lock lock(&g_remoteLock);
    const std::uint16_t length = message->length();
    g_remote.count += 1;
    g_remote.bytes += length;
    g_traffic[cellOf(destination)] += length;
    g_remote.messages.push_back(std::move(message));
    // Both limits are exclusive: ten messages of 100 bytes do not wake the transport, the eleventh
    // does. Smaller batches wait until something else sets the event, as pump does.
    wake = g_remote.bytes > REMOTE_BYTES_WAKE || g_remote.count > REMOTE_MESSAGES_WAKE;
  }
  // Signalled after the lock is released, so a woken transport need not wait for it.
  if (wake) SetEvent(g_event);
  return true;
}

bool MessageBus::collect(std::uint16_t nodeId, MessageList& destination) {
  if (!isUp()) return true;
  Lock lock(&g_localLock);
  // Messages for other nodes are gathered here and swapped back, which preserves their order.
  MessageList kept;
  for (MessagePtr& message : g_local.messages) {
    if (message->destination() == nodeId) {
      g_local.count -= 1;
      g_local.bytes -= message->length();
      destination.push_back(std::move(message));
    } else {
      kept.push_back(std::move(message));
    }
  }
  g_local.messages.swap(kept);
  return true;
}

std::uint32_t MessageBus::traffic(std::uint16_t nodeId) {
  if (!isUp()) return 0;
  Lock lock(&g_remoteLock);
  // Tested before the id check, which would reject 0xFFFF as outside a 32 by 15 table.
  if (nodeId == TRAFFIC_TOTAL) return g_remote.bytes;
  if (!isValidNodeId(nodeId)) return 0;
  return g_traffic[cellOf(nodeId)];
}

MessageList MessageBus::takeRemote() {
  MessageList taken;
  if (!isUp()) return taken;
  Lock lock(&g_remoteLock);
  for (const MessagePtr& message : g_remote.messages) {
    std::uint32_t& cell = g_traffic[cellOf(message->destination())];
    // The subtraction stops at 0, as an unsigned cell would otherwise wrap to a huge byte count.
    cell -= std::min<std::uint32_t>(cell, message->length());
  }
  taken.swap(g_remote.messages);
  g_remote.count = 0;
  g_remote.bytes = 0;
  return taken;
}

HANDLE MessageBus::event() { return g_event; }
void MessageBus::setEvent() {
  if (g_event) SetEvent(g_event);
}
void MessageBus::setTransport(BusTransport* transport) { g_busTransport = transport; }
void MessageBus::serviceTransport() {
  if (g_busTransport) g_busTransport->service();
}
void MessageBus::advanceTransportTick() { ++g_transportTick; }
std::uint32_t MessageBus::transportTick() { return g_transportTick; }

// A queue's tally, read under the queue's lock; 0 while the bus is down.
static std::uint32_t readTally(CRITICAL_SECTION* lock, const std::uint32_t& tally) {
  if (!MessageBus::isUp()) return 0;
  Lock held(lock);
  return tally;
}
std::uint32_t MessageBus::localCount() { return readTally(&g_localLock, g_local.count); }
std::uint32_t MessageBus::localBytes() { return readTally(&g_localLock, g_local.bytes); }
std::uint32_t MessageBus::remoteCount() { return readTally(&g_remoteLock, g_remote.count); }
std::uint32_t MessageBus::remoteBytes() { return readTally(&g_remoteLock, g_remote.bytes); }

void BusNode::send(MessagePtr message) {
  // setSender writes into the header, so a block shorter than 7 bytes is dropped first.
  if (!message || !message->holds(HEADER_SIZE)) return;
  message->setSender(m_id);
  if ((message->destination() >> 8) == (m_id >> 8))
    MessageBus::postLocal(std::move(message));
  else
    MessageBus::postRemote(std::move(message));
}

void BusNode::pump() {
  // The order matters: the event lets the transport's poll succeed, the transport moves remote
  // messages into the local queue, and collect then finds them within the same pump.
  MessageBus::setEvent();
  MessageBus::serviceTransport();
  MessageBus::collect(m_id, m_received);
}

}  // namespace net
