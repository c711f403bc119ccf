// Node manager: the object registry, its schedule and the transmit and receive passes.
#include "network/NodeManager.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/ObjectManagerInterface.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "network/NetFatal.h"
#include "utility/Log.h"

#include <algorithm>
#include <cstdarg>

namespace net {

// Keeps network objects listed by update class and decides which of them may send in a pass.
// perPassStep gives each class a budget equal to its list size, and transmitPass spends those
// budgets through nextObject, following the slot table until the channels run out of allowance or
// a send fails. receivePass sorts incoming messages, sending system messages to the protocol
// handlers and offering the rest to registered objects. The lists hold plain pointers that may
// change under a handler's call, so the loops recheck sizes and stop after a removal.
// m_transmitGate is true while a client must stay silent, so a client starts with it closed and a
// server with it open.
NodeManager::NodeManager(bool server, std::uint16_t nodeId, BusNode* node)
    : m_link(server, node),
      m_server(server),
      m_nodeId(nodeId),
      m_node(node),
      m_ping(server, &m_link),
      m_transmitGate(!server) {}

// Empties the lists without deleting anything: the registry refers to objects but does not own
// them.
NodeManager::~NodeManager() {
  for (ClassList& list : m_classes) list.objects.clear();
}

CNetworkObjectFactory* NodeManager::factory() const {
  if (m_factory) return m_factory;
  return ::getProjData()->getGameLogic()->theObjectManager;
}

void NodeManager::netLog(const char* format, ...) {
  if (!m_log) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(m_log, format, args);
  va_end(args);
}

// With a bus node its id wins over the one given at construction, which serves only when there is
// no node.
std::uint16_t NodeManager::getNodeId() const { return m_node ? m_node->id() : m_nodeId; }

std::uint32_t NodeManager::registeredCount() const {
  std::uint32_t count = 0;
  for (const ClassList& list : m_classes) count += static_cast<std::uint32_t>(list.objects.size());
  return count;
}

bool NodeManager::isRegistered(const CNetworkObject* object) const {
  for (const ClassList& list : m_classes)
    if (std::find(list.objects.begin(), list.objects.end(), object) != list.objects.end()) return true;
  return false;
}

CNetworkObject* NodeManager::findRegistered(std::uint32_t key) const {
  for (const ClassList& list : m_classes)
    for (CNetworkObject* object : list.objects)
      if (object->getNetworkKey() == key) return object;
  return nullptr;
}

// Keeps the class cursor on the object it was due to visit. With the cursor at 3, removing index 1
// shifts that object down, so the cursor becomes 2. Removing the object at the cursor itself
// leaves the cursor in place, where the next object has slid in. A cursor past the end wraps to 0.
// Only the pointer value is compared, so it may name an object already freed.
bool NodeManager::unlist(const CNetworkObject* object) {
  for (ClassList& list : m_classes) {
    auto it = std::find(list.objects.begin(), list.objects.end(), object);
    if (it == list.objects.end()) continue;
    const auto index = static_cast<std::uint32_t>(it - list.objects.begin());
    list.objects.erase(it);
    if (index < list.cursor) list.cursor -= 1;
    if (list.cursor >= list.objects.size()) list.cursor = 0;
    return true;
  }
  return false;
}

std::int32_t NodeManager::updateClassOf(CNetworkObject& object) {
  const std::uint8_t priority = object.d_netFlags[0];
  if (priority < UPDATE_CLASSES) return priority;
  if (priority > UPDATE_CLASSES) return -1;
  // Game objects carry a priority of 0 to 5 and the schedule has five classes: the two
  // least urgent priorities share the last class rather than the object going unsent.
  const std::uint32_t kind = object.GetType();
  if (std::find(m_priorityFiveKinds.begin(), m_priorityFiveKinds.end(), kind) == m_priorityFiveKinds.end()) {
    m_priorityFiveKinds.push_back(kind);
    debugPrintf(4, "\nobjects of type %08x have priority 5: updated in class 4", kind);
  }
  return UPDATE_CLASSES - 1;
}

// An objectId of -1 makes the object local: it gets this node's id and a fresh serial. Any other
// value is a name given by another node, cut to 16 bits.
bool NodeManager::registerObject(CNetworkObject* object, std::int32_t objectId, std::int32_t spawnerId) {
  if (!object) return false;
  const std::int32_t updateClass = updateClassOf(*object);
  // Refused before a serial is taken, so a bad priority uses none up.
  if (updateClass < 0) return false;
  const bool local = objectId == -1;
  if (local) {
    std::uint16_t serial = 0;
    if (!m_serials.allocate(&serial)) return false;
    object->setNetworkIds(getNodeId(), serial);
  } else {
    object->setNetworkIds(static_cast<std::uint16_t>(objectId), static_cast<std::uint16_t>(spawnerId));
  }
  object->d_pNodeManager = this;
  // Registering twice (a wake-up for an object still listed) keeps one entry, so a later
  // removal leaves no stale pointer behind.
  if (!isRegistered(object)) {
    ClassList& list = m_classes[updateClass];
    if (list.objects.empty()) list.cursor = 0;
    list.objects.push_back(object);
  }
  // Sent last because the create message carries the ids set above. Its result is not passed on:
  // the object is registered even if the create could not go out.
  if (!m_server && local && !m_transmitGate) sendCreateToServer(object);
  return true;
}

bool NodeManager::removeObject(CNetworkObject* object) {
  if (!object || object->d_netFlags[0] > UPDATE_CLASSES) return false;
  debugPrintf(4, "\ndeleting object %i/%i", object->getObjectId(), object->getSpawnerId());
  // Serials belong to the node that named the object, so only objects carrying this node's id give
  // one back. A serial that was not allocated stops the removal before the object leaves its list.
  if (object->getObjectId() == getNodeId() && !m_serials.release(object->getSpawnerId())) {
    netFatal("\nfreeing a spawner serial that is not allocated");
    return false;
  }
  const bool removed = unlist(object);
  if (m_server && removed && m_link.channelsInUse() > 0) {
    debugPrintf(4, "\ntrying to send delete message to clients");
    // A client holding the object asleep keeps it too, and must hear of its end.
    const std::uint32_t holders = object->d_netWords2[1] | object->d_netWords2[0];
    // Reads the ids from the object, so the caller must keep it alive until removeObject returns.
    MessagePtr destroy = objectMessage(OBJECT_HEADER_SIZE, 0, MSG_DESTROY, *object);
    if (!m_link.sendToMask(std::move(destroy), false, holders)) debugPrintf(4, " - failed");
  }
  return removed;
}

// With clientId -1 the mismatch branch is never reached, so the result says whether any channel
// was in use. With a given id it says whether that client has a channel. Objects stop flowing to a
// held channel in relevancyPass, except those that report isReplicated.
bool NodeManager::holdClient(bool held, std::int32_t clientId) {
  if (!m_server) {
    netFatal("\nholdClient called on a client");
    return false;
  }
  bool matchedAll = true;
  bool matchedAny = false;
  for (Channel& channel : m_link.channels()) {
    if (!channel.inUse) continue;
    if (clientId == -1 || channel.nodeId == clientId) {
      channel.held = held;
      matchedAny = true;
    } else {
      matchedAll = false;
    }
  }
  return clientId == -1 ? matchedAny && matchedAll : matchedAny;
}

MessagePtr NodeManager::objectMessage(std::uint32_t size, std::uint16_t destination, std::uint8_t type,
                                      const CNetworkObject& object) {
  MessagePtr message = makeMessage(std::max(size, OBJECT_HEADER_SIZE), destination, type);
  putU16(message->data() + OFF_LENGTH, static_cast<std::uint16_t>(message->size()));
  putU16(message->data() + OFF_OBJECT_ID, object.getObjectId());
  putU16(message->data() + OFF_SPAWNER_ID, object.getSpawnerId());
  // Ticked first so that the clock written below is current.
  m_ping.tick();
  putU32(message->data() + OFF_CLOCK, m_ping.networkClock());
  return message;
}

// The object writes into the whole buffer from byte 0 and may overwrite the header, so a copy is
// taken first and put back afterwards. Callers must pass a size of at least OBJECT_HEADER_SIZE: a
// smaller one would be raised for the buffer while the writer is still told the small size.
MessagePtr NodeManager::writtenObjectMessage(std::uint16_t size, std::uint16_t destination, std::uint8_t type,
                                             CNetworkObject& object,
                                             bool (CNetworkObject::*write)(std::uint8_t*, std::uint32_t),
                                             const char* failure) {
  MessagePtr message = objectMessage(size, destination, type, object);
  MessagePtr header = copyMessage(*message);
  if (!(object.*write)(message->data(), size)) {
    netFatal(failure);
    return nullptr;
  }
  std::copy(header->data(), header->data() + OBJECT_HEADER_SIZE, message->data());
  return message;
}

bool NodeManager::sendUpdateNow(std::uint16_t destination, CNetworkObject* object, bool stall) {
  if (destination != 0) {
    netFatal("\nsendUpdateNow to a node other than the server");
    return false;
  }
  if (!object) return false;
  const std::uint16_t size = object->getUpdateMessageSize();
  // Nothing pending counts as success, and the counter is marked with the current frame as if an
  // update had gone out.
  if (size == 0) {
    object->d_updateCounter = m_frameCounter;
    return true;
  }
  if (size > MAX_MESSAGE_SIZE) {
    netFatal("\nupdate message larger than 300 bytes");
    return false;
  }
  Channel* channel = m_link.channelFor(0);
  if (!channel) return false;
  // Checked before the object is asked to write, so no message is built that could be neither sent
  // nor stalled.
  if (!channel->canSendNow(size) && (channel->stallBufferFull() || !stall)) return false;
  MessagePtr message = makeMessage(size, 0, MSG_UPDATE);
  if (!object->writeUpdateMessage(message->data(), size)) {
    netFatal("\nwriteUpdateMessage failed");
    return false;
  }
  message->setDestination(0);
  return m_link.sendTo(0, std::move(message), stall);
}

// Must run before transmitPass: it opens new budgets, and without it the classes stay at the
// processed counts of the pass before. Lists of 3 and 2 objects, for instance, give a total budget
// of 5. The low 16 bits of the network clock are stamped on each object, the same value for the
// whole pass.
void NodeManager::perPassStep() {
  runPeriodChecks();  // before the pings of this pass go out
  m_ping.tick();
  const std::uint32_t stamp = m_ping.networkClock() & 0xFFFF;
  m_budgetTotal = 0;
  m_processedTotal = 0;
  for (ClassList& list : m_classes) {
    for (CNetworkObject* object : list.objects) object->d_netWords[0] = stamp;
    list.budget = static_cast<std::uint32_t>(list.objects.size());
    list.processed = 0;
    m_budgetTotal += list.budget;
  }
  m_frameCounter += 1;
}

void NodeManager::runPeriodChecks() {
  for (Channel& channel : m_link.channels())
    if (channel.inUse) m_link.refreshPeriod(channel);
}

// Returns false when a stall buffer could not be sent or no channel is in use, and transmitPass
// then gives up. Older stalled messages thus go ahead of new updates.
bool NodeManager::channelUpkeep() {
  runPeriodChecks();
  std::uint32_t counted = 0;
  for (Channel& channel : m_link.channels()) {
    if (!channel.inUse) continue;
    if (m_server && channel.pingPending && m_ping.hasEnoughSamples(channel.nodeId)) channel.pingPending = false;
    if (!m_link.sendStallBuffer(channel)) return false;
    ++counted;
  }
  return counted > 0;
}

// Visits objects from the class cursor until one has been sent, one has failed or the budget is
// used up. Objects that need no update still count against the budget, so a quiet class cannot be
// walked round endlessly.
NodeManager::Step NodeManager::nextObject(std::uint32_t updateClass) {
  ClassList& list = m_classes[updateClass];
  while (list.processed < list.budget && !list.objects.empty()) {
    if (list.cursor >= list.objects.size()) list.cursor = 0;
    CNetworkObject* object = list.objects[list.cursor];
    list.processed += 1;
    m_processedTotal += 1;
    if (!object->needsUpdate()) {
      list.cursor = (list.cursor + 1) % static_cast<std::uint32_t>(list.objects.size());
      continue;
    }
    const bool sent = m_server ? relevancyPass(object, false) : sendUpdateNow(0, object, false);
    if (!sent) {
      debugPrintf(4, m_server ? "\nobject id %i spawner %i failed to send to clients"
                              : "\nobject id %i spawner %i failed to send to server",
                  object->getObjectId(), object->getSpawnerId());
      // The cursor is not moved on, so the next visit to this class starts with the same object.
      return Step::Failed;
    }
    // The list is checked again because the send ran the object's own code. The modulo wraps the
    // cursor: at 2 in a list of 3 it goes to (2 + 1) % 3 = 0.
    if (!list.objects.empty()) list.cursor = (list.cursor + 1) % static_cast<std::uint32_t>(list.objects.size());
    return Step::Handled;
  }
  return Step::None;
}

void NodeManager::transmitPass() {
  if (m_server ? m_link.channelsInUse() == 0 : m_transmitGate) return;
  if (!channelUpkeep()) return;
  netLog(m_server ? "\nserver considering transmit\n" : "\nclient considering transmit\n");
  // Objects may have left since the budgets were set: a budget never exceeds its list.
  m_budgetTotal = 0;
  for (ClassList& list : m_classes) {
    // With a budget of 4, 4 processed and 3 objects left, both numbers come down to 3. The totals
    // are then summed afresh so that they agree with the lists.
    list.budget = std::min<std::uint32_t>(list.budget, static_cast<std::uint32_t>(list.objects.size()));
    list.processed = std::min(list.processed, list.budget);
    m_budgetTotal += list.budget;
  }
  m_processedTotal = 0;
  for (const ClassList& list : m_classes) m_processedTotal += list.processed;
  if (registeredCount() > 0) {
    auto roomLeft = [this] {
      for (const Channel& channel : m_link.channels())
        if (channel.inUse && channel.bytesSent < channel.allowance) return true;
      return false;
    };
    while (roomLeft() && m_processedTotal < m_budgetTotal) {
      const std::uint8_t updateClass = m_slots.at(m_scheduleCursor);
      // The cursor is kept between passes, so the weighted order continues where the last pass
      // stopped instead of favouring the first slots.
      m_scheduleCursor = (m_scheduleCursor + 1) % SLOT_COUNT;
      if (updateClass >= UPDATE_CLASSES || m_classes[updateClass].objects.empty()) continue;
      if (nextObject(updateClass) == Step::Failed) {
        debugPrintf(4, "\ntransmit aborted early due to send failure");
        break;
      }
    }
  }
  MessageBus::setEvent();
  // Unspent allowance is given up at the end of the pass. With 300 allowed and 120 sent the
  // allowance drops to 120, so canSendNow finds 0 bytes left and later messages must stall or be
  // dropped until the allowance is raised.
  for (Channel& channel : m_link.channels())
    if (channel.inUse && channel.allowance > channel.bytesSent) channel.allowance = channel.bytesSent;
}

// Works in two stages and leaves the given list empty. System messages are handled first, so an
// object created or woken by this batch is already registered when its updates from the same batch
// are offered. Order is kept within each stage.
void NodeManager::receivePass(MessageList& messages) {
  if (messages.empty()) return;
  if (m_server)
    netLog("\nserver received %i messages\n", static_cast<int>(messages.size()));
  else if (m_node)
    netLog("\nclient %i received %i messages\n", getNodeId(), static_cast<int>(messages.size()));
  else
    netLog("\nclient under test %i messages\n", static_cast<int>(messages.size()));

  MessageList remaining;
  while (!messages.empty()) {
    MessagePtr message = std::move(messages.front());
    messages.pop_front();
    switch (message->type()) {
      case MSG_HELLO:
      case MSG_TIME_INIT:
      case MSG_GOODBYE:
      case MSG_PING:
      case MSG_CREATE:
      case MSG_WAKE:
        handleSystemMessage(*message);
        break;
      default:
        remaining.push_back(std::move(message));
    }
  }

  std::uint32_t ignored = 0;
  for (MessagePtr& message : remaining) {
    const std::uint8_t type = message->type();
    bool consumed = false;
    if ((type == MSG_UPDATE || type == MSG_SLEEP || type == MSG_DESTROY) && message->holds(OBJECT_HEADER_SIZE)) {
      for (std::uint32_t k = 0; k < UPDATE_CLASSES && !consumed; ++k) {
        for (CNetworkObject* object : m_classes[k].objects) {
          if (type == MSG_UPDATE) {
            // An update is offered to one object after another until one accepts it; matching is
            // left to the object. Sleep and destroy messages are matched here by both ids.
            if (object->readUpdateMessage(message->data(), message->size())) {
              // An accepted update shows the server is talking to this client, so sending is
              // allowed even before a time message has arrived.
              m_transmitGate = false;
              consumed = true;
            }
          } else if (object->getObjectId() == message->objectId() &&
                     object->getSpawnerId() == message->spawnerId()) {
            if (type == MSG_SLEEP) {
              // A node never puts its own objects to sleep.
              if (object->getObjectId() == getNodeId()) continue;
              onSleep(object, *message);
            } else {
              onDestroy(object);
            }
            consumed = true;
          }
          if (consumed) break;  // the lists may have changed
        }
      }
    }
    if (!consumed && !m_server && type == MSG_DESTROY && message->holds(OBJECT_HEADER_SIZE)) {
      onDestroyAsleep(*message);
      consumed = true;
    }
    if (!consumed) ++ignored;
  }
  if (ignored > 0)
    debugPrintf(4, m_server ? "\nserver ignored %i messages" : "\nclient ignored %i messages", static_cast<int>(ignored));
}

}  // namespace net
