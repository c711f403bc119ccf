// Node manager: the protocol messages (hello, time, goodbye, create, wake, sleep,
// destroy) and the server's relevancy pass.
#include "GameManagement/ObjectManagerInterface.h"
#include "network/NetFatal.h"
#include "network/NodeManager.h"
#include "utility/Log.h"

namespace net {

namespace {
// Carries out the conversation between nodes, from joining to leaving, and the life of each object
// as seen by its peers. A client's hello gives it a channel and a ping record on the server, and
// the time message sent back opens the client's transmit gate. After that relevancyPass walks the
// channels for one object and chooses between create, update, sleep and wake. Its choice rests on
// two masks in d_netWords2, where bit i stands for channel i: word 1 for clients that know the
// object awake, word 0 for those holding it asleep. The receiving handlers keep the registry and
// the object manager in step.
std::uint32_t networkKey(std::uint16_t objectId, std::uint16_t spawnerId) {
  // Object id in the high half, spawner id in the low: 0x0102 and 0x0003 give 0x01020003.
  return (static_cast<std::uint32_t>(objectId) << 16) | spawnerId;
}
}  // namespace

void NodeManager::handleSystemMessage(const Message& message) {
  switch (message.type()) {
    case MSG_HELLO:
      onHello(message);
      break;
    case MSG_TIME_INIT:
      onTimeInit(message);
      break;
    case MSG_GOODBYE:
      onGoodbye(message);
      break;
    case MSG_PING:
      m_ping.handlePing(message.data(), message.size());
      break;
    case MSG_CREATE:
      onCreate(message);
      break;
    case MSG_WAKE:
      onWake(message);
      break;
    default:
      break;
  }
}

void NodeManager::sayHello() {
  MessagePtr hello = makeMessage(HEADER_SIZE, 0, MSG_HELLO);
  debugPrintf(2, "\nclient saying hello");
  if (!m_link.sendTo(0, std::move(hello), true)) debugPrintf(4, "\nfailed trying to say hello to server");
  m_awaitingHello = true;
}

// A client needs both a channel and a ping record, so if either cannot be had the other is given
// back.
void NodeManager::onHello(const Message& message) {
  if (!m_server) {
    netFatal("\nclient received a hello message");
    return;
  }
  const std::uint16_t client = message.sender();
  debugPrintf(2, "\nserver receiving hello message from client %i", client);
  const int channel = m_link.addChannel(client);
  // addChannel returns -1 both for a full table and for a client that already has a channel;
  // indexOf tells them apart.
  if (channel < 0 && m_link.indexOf(client) >= 0) return;  // a duplicate: stopped above
  if (!m_ping.addPeer(client)) {
    debugPrintf(4, "\ntoo many clients");
    // A default Channel has inUse false, which frees the slot for another client.
    if (channel >= 0) m_link.channels()[static_cast<std::size_t>(channel)] = Channel();
    return;
  }
  if (channel < 0) {
    // A ping record but no channel: nothing could be sent to it.
    m_ping.removePeer(client);
    debugPrintf(4, "\ntoo many clients");
    return;
  }
  m_ping.tick();
  MessagePtr timeInit = makeMessage(OFF_TIME + 4, client, MSG_TIME_INIT);
  putU32(timeInit->data() + OFF_TIME, m_ping.networkClock());
  debugPrintf(4, "\nsending time initialisation");
  if (!m_link.sendTo(client, std::move(timeInit), true))
    debugPrintf(4, "\nfailed trying to send time to new client");
  netLog("\nserver sending timer update to client %i", client);
  PeerRecord& record = m_ping.recordOf(client);
  // The record is switched to ping on every tick for three ticks, giving the delay measurement an
  // early start, and then goes back to periodic pings.
  record.state = PING_EVERY_TICK;
  for (int i = 0; i < 3; ++i) m_ping.tick();
  record.state = PING_PERIODIC;
  Channel& joined = m_link.channels()[static_cast<std::size_t>(channel)];
  // Both flags keep ordinary objects from the new client. channelUpkeep clears pingPending once
  // there are enough ping samples, while held stays set until holdClient clears it.
  joined.pingPending = true;
  joined.held = true;
}

void NodeManager::onTimeInit(const Message& message) {
  if (m_server) {
    netFatal("\nserver received a time initialisation");
    return;
  }
  if (!message.holds(OFF_TIME + 4)) return;
  const std::uint32_t serverClock = message.u32At(OFF_TIME);
  const std::int32_t delay = m_ping.delayOf(message.sender());
  // The server's clock is already old on arrival, so a known delay is added: 5000 with a delay of
  // 40 sets 5040. A negative delay means there is none to use, and 5000 is taken as it is.
  m_ping.setNetworkClock(delay >= 0 ? serverClock + static_cast<std::uint32_t>(delay) : serverClock);
  debugPrintf(4, "\nreceived timer update from server");
  m_transmitGate = false;
  m_awaitingHello = false;
}

void NodeManager::sayGoodbye() {
  if (!m_node) {
    netFatal("\nsaying goodbye without a bus node");
    return;
  }
  if (m_server) {
    const std::uint32_t clients = m_link.channelsInUse();
    if (clients == 0) return;
    debugPrintf(4, "\nserver sending goodbye message");
    bool failed = false;
    for (Channel& channel : m_link.channels()) {
      // The stall flag lets a goodbye wait in the buffer when the allowance is spent. One failed
      // send does not keep the other clients from being told.
      if (!channel.inUse) continue;
      if (!m_link.sendTo(channel.nodeId, makeMessage(HEADER_SIZE, channel.nodeId, MSG_GOODBYE), true)) failed = true;
    }
    if (failed) debugPrintf(4, "\nfailed trying to say goodbye to clients");
    netLog("\nserver telling %i clients goodbye", static_cast<int>(clients));
  } else if (!m_transmitGate) {
    debugPrintf(4, "\nclient sending goodbye message");
    if (!m_link.sendTo(0, makeMessage(HEADER_SIZE, 0, MSG_GOODBYE), true))
      debugPrintf(4, "\nfailed trying to say goodbye to server");
    netLog("\nclient %i telling server goodbye", getNodeId());
  }
}

// Sender 0 is the server: a client answers by closing its transmit gate and keeps its objects. Any
// other sender is a leaving client, and the server then frees its channels, destroys its objects
// and clears its mask bits, in that order.
void NodeManager::onGoodbye(const Message& message) {
  debugPrintf(4, "\ngoodbye message received");
  const std::uint16_t sender = message.sender();
  if (sender == 0) {
    if (m_server) return;  // our own node: nothing to leave
    m_transmitGate = true;
    netLog("\nclient %i receiving server exit stopping transmit", getNodeId());
    return;
  }
  if (!m_server || m_link.channelsInUse() == 0 || !m_link.hasMachine(sender)) return;
  // Every channel of the leaving machine: its bits leave the objects' masks.
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < m_link.channels().size(); ++i) {
    const Channel& channel = m_link.channels()[i];
    // Collected before removeMachine frees the channels, since the ids are gone afterwards. If
    // channels 2 and 5 hold 0x0301 and 0x0302, a goodbye from 0x0301 matches both on the high byte
    // and gives bits 4 + 32 = 36.
    if (channel.inUse && (channel.nodeId >> 8) == (sender >> 8)) bits |= 1u << i;
  }
  m_ping.removePeer(sender);
  m_link.removeMachine(sender);
  // The leaving client's objects go one by one, each looked up afresh: destroying one
  // frees it, so no list of pointers is kept across the object manager's calls.
  for (;;) {
    CNetworkObject* leaving = nullptr;
    for (const ClassList& list : m_classes)
      for (CNetworkObject* object : list.objects)
        if (!leaving && object->getObjectId() == sender) leaving = object;
    if (!leaving) break;
    if (!factory() || !factory()->destroyByNetworkKey(leaving->getNetworkKey())) {
      netFatal("\nobject manager could not destroy a leaving client's object");
      // Without this the same object would be found again on the next turn and the loop would not
      // end.
      unlist(leaving);
      continue;
    }
    unlist(leaving);  // compares the pointer only: the object may be gone
  }
  for (const ClassList& list : m_classes) {
    for (CNetworkObject* object : list.objects) {
      // A later client on the same channel must not inherit what this one knew or slept.
      object->d_netWords2[1] &= ~bits;
      object->d_netWords2[0] &= ~bits;
    }
  }
  netLog("\nserver receiving exit message from client");
}

void NodeManager::onCreate(const Message& message) {
  debugPrintf(4, "\ncreate message received");
  if (!message.holds(OFF_CREATE_TYPE_ID + 4) || !factory()) return;
  // One network name, one object: a second create for a registered name is dropped, or a
  // later destroy by that name could free the one the registry still lists.
  if (findRegistered(networkKey(message.objectId(), message.spawnerId()))) {
    debugPrintf(4, "\ncreate message for an object already known");
    return;
  }
  CNetworkInterface* made = factory()->createEmptyObject(message.u32At(OFF_CREATE_TYPE_ID));
  // The cast yields null both for a null result and for an object of another kind, so one test
  // covers the two.
  auto* object = dynamic_cast<CNetworkObject*>(made);
  if (!object) return;
  object->d_pNodeManager = this;
  // Read before registration, which picks the update class from the priority byte as it stands by
  // then.
  object->readCreateMessage(message.data(), message.size());
  // The ids come from 16-bit fields, so they are never -1 and the object is not taken for a local
  // one. No serial is used and a client does not echo the create back to the server.
  registerObject(object, message.objectId(), message.spawnerId());
  debugPrintf(0xFFFF, "\ncreate message received -object %i/%i", message.objectId(), message.spawnerId());
  if (m_server) {
    const int channel = m_link.indexOf(message.sender());
    // The sender already has the object, so its bit is set and relevancyPass will not send it a
    // create. A sender on channel 3 gives 1 << 3 = 8; one without a channel gives 0.
    object->d_netWords2[1] = channel >= 0 ? 1u << channel : 0;
  } else {
    object->d_netWords2[1] = 0;
  }
}

// The object is looked up in the object manager, because going to sleep took it out of the
// registry. It is listed again only after netHookC has accepted the message.
void NodeManager::onWake(const Message& message) {
  debugPrintf(4, "\nwake up message received");
  if (!message.holds(OBJECT_HEADER_SIZE) || !factory()) return;
  CNetworkInterface* found = factory()->findNetworkObject(networkKey(message.objectId(), message.spawnerId()));
  auto* object = dynamic_cast<CNetworkObject*>(found);
  if (!object) {
    debugPrintf(4, "\nwake up message for an unknown object");
    return;
  }
  CNetworkObject* namesake = findRegistered(object->getNetworkKey());
  // Another object under the same name is turned away, but the object itself may still be listed,
  // since registerObject keeps a single entry.
  if (namesake && namesake != object) {
    debugPrintf(4, "\nwake up message for an object already known");
    return;
  }
  if (!object->netHookC(message.data(), message.size())) {
    netFatal("\nwake up message refused by its object");
    return;
  }
  object->d_netFlags[1] = 0;
  registerObject(object, object->getObjectId(), object->getSpawnerId());
}

void NodeManager::onSleep(CNetworkObject* object, const Message&) {
  debugPrintf(4, "\nsleep message received");
  object->d_netFlags[1] = 1;
  // Taken while the object is surely still there. removeObject then takes it from the registry,
  // and the key tells the object manager which object to hold.
  const std::uint32_t key = object->getNetworkKey();
  removeObject(object);
  if (!factory() || !factory()->acceptsNetworkObject(key)) netFatal("\nobject manager refused a sleeping object");
}

void NodeManager::onDestroyAsleep(const Message& message) {
  // The node manager let go of an object when it went to sleep; the object manager
  // still holds it, and only a destroy takes it away.
  const std::uint32_t key = networkKey(message.objectId(), message.spawnerId());
  if (!factory() || !factory()->destroyByNetworkKey(key)) {
    debugPrintf(4, "\ndestroy message for an unknown object");
    return;
  }
  debugPrintf(4, "\ndestroy message for a sleeping object");
}

void NodeManager::onDestroy(CNetworkObject* object) {
  debugPrintf(4, "\ndestroy message received");
  // Copied before the object manager is called, as the object may be freed by the time it returns.
  const std::uint16_t objectId = object->getObjectId();
  const std::uint16_t spawnerId = object->getSpawnerId();
  debugPrintf(0xFFFF, "\ndestroy -object %i/%i - asking game manager", objectId, spawnerId);
  if (!factory() || !factory()->destroyByNetworkKey(networkKey(objectId, spawnerId))) {
    netFatal("\nobject manager could not destroy an object");
    return;
  }
  // A client's object manager does not hand the object back: drop the pointer, which
  // may now name freed memory, without touching it.
  unlist(object);
}

bool NodeManager::sendCreateToServer(CNetworkObject* object) {
  const std::uint16_t size = object->getCreateMessageSize();
  // The message must reach past the type id field, which is written below and read by onCreate at
  // the other end.
  if (size == 0 || size > MAX_MESSAGE_SIZE || size < OFF_CREATE_TYPE_ID + 4) {
    netFatal("\ncreate message of impossible size");
    return false;
  }
  MessagePtr create = makeMessage(size, 0, MSG_CREATE);
  if (!object->writeCreateMessage(create->data(), size)) {
    netFatal("\nwriteCreateMessage failed");
    return false;
  }
  MessagePtr header = objectMessage(size, 0, MSG_CREATE, *object);
  // The object wrote from byte 0, so the header goes over its bytes afterwards, and the type id
  // after that. Done the other way round, the object could overwrite them.
  std::copy(header->data(), header->data() + OBJECT_HEADER_SIZE, create->data());
  putU32(create->data() + OFF_CREATE_TYPE_ID, object->GetType());
  debugPrintf(4, "\nsending create message to server");
  // Kept in the stall buffer when the period's allowance is spent, not lost.
  const bool sent = m_link.sendTo(0, std::move(create), true);
  if (!sent) debugPrintf(4, "\nfailed trying to send create message to server");
  netLog("\nclient %i sending server create message", getNodeId());
  return sent;
}

// Handles one object for each channel in turn, sending at most one object message per channel per
// call. Masks change only after sendTo reports success, so a failed step is tried again on a later
// visit. The result is true when at least one client was sent a create, wake or update or had
// nothing pending, and false at once when a message has an impossible size or cannot be written.
bool NodeManager::relevancyPass(CNetworkObject* object, bool stall) {
  bool succeeded = false;
  std::vector<Channel>& channels = m_link.channels();
  for (std::size_t i = 0; i < channels.size(); ++i) {
    Channel& channel = channels[i];
    if (!channel.inUse) continue;
    const std::uint32_t bit = 1u << i;
    const std::uint16_t client = channel.nodeId;
    if (channel.held || channel.pingPending) {
      debugPrintf(2, "\nthread %i  is blocked", client);
      if (!object->isReplicated()) continue;
      debugPrintf(2, " - blocking ignored");
    }
    const bool relevant = object->netHookA(client);
    // References, so the changes below are stored in the object itself.
    std::uint32_t& asleepMask = object->d_netWords2[0];
    std::uint32_t& knownMask = object->d_netWords2[1];
    const bool known = (knownMask & bit) != 0;
    const bool asleep = (asleepMask & bit) != 0;
    if (!relevant) {
      // A client that never knew the object, or already holds it asleep, needs no message. On
      // channel 2 the bit is 4: known 4 and asleep 0 become known 0 and asleep 4 after the sleep
      // message, and the later wake turns them back.
      if (known && !asleep) {
        debugPrintf(4, "\nsending goto sleep message");
        if (m_link.sendTo(client, objectMessage(OBJECT_HEADER_SIZE, client, MSG_SLEEP, *object), stall)) {
          asleepMask |= bit;
          knownMask &= ~bit;
        }
      }
      continue;
    }
    if (asleep) {
      MessagePtr wake = objectMessage(OBJECT_HEADER_SIZE, client, MSG_WAKE, *object);
      object->netHookB(wake->data(), OBJECT_HEADER_SIZE);
      debugPrintf(4, "\nsending wake up message");
      if (m_link.sendTo(client, std::move(wake), stall)) {
        asleepMask &= ~bit;
        knownMask |= bit;  // the client holds the woken object: no second create for it
        succeeded = true;
      }
      continue;
    }
    if (!known) {
      const std::uint16_t size = object->getCreateMessageSize();
      if (size == 0 || size > MAX_MESSAGE_SIZE || size < OFF_CREATE_TYPE_ID + 4) {
        netFatal("\ncreate message of impossible size");
        return false;
      }
      // Lack of room alone does not stop a create, because it is sent with stalling allowed
      // whatever the caller asked. Only a full stall buffer makes it wait for another visit.
      if (!channel.canSendNow(size)) {
        debugPrintf(4, "\nproblem sending create message due to relevancy");
        if (channel.stallBufferFull()) {
          debugPrintf(4, " - fatal");
          continue;
        }
      }
      MessagePtr create = writtenObjectMessage(size, client, MSG_CREATE, *object, &CNetworkObject::writeCreateMessage,
                                               "\nwriteCreateMessage failed");
      if (!create) return false;
      putU32(create->data() + OFF_CREATE_TYPE_ID, object->GetType());
      debugPrintf(4, "\nsending create message due to relevancy");
      if (m_link.sendTo(client, std::move(create), true)) {
        knownMask |= bit;
        succeeded = true;
      }
      // The update waits for a later visit, when the known bit leads past this branch.
      continue;
    }
    const std::uint16_t size = object->getUpdateMessageSize();
    if (size == 0) {
      object->d_updateCounter = m_frameCounter;
      succeeded = true;
      continue;
    }
    if (size > MAX_MESSAGE_SIZE || size < OBJECT_HEADER_SIZE) {
      netFatal("\nupdate message of impossible size");
      return false;
    }
    if (!channel.canSendNow(size)) {
      debugPrintf(4, "\ncanWeSend false on normal message");
      // Skipped before the object writes anything, so no update is built that would then be
      // dropped.
      if (!stall || channel.stallBufferFull()) continue;
    }
    MessagePtr update = writtenObjectMessage(size, client, MSG_UPDATE, *object, &CNetworkObject::writeUpdateMessage,
                                             "\nwriteUpdateMessage failed");
    if (!update) return false;
    if (m_link.sendTo(client, std::move(update), stall)) succeeded = true;
  }
  return succeeded;
}

}  // namespace net
