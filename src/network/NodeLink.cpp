/*
 * Sends messages over per-peer channels and throttles them by how the bus queue drains. The server
 * has a table of client channels; a client has the single channel to node 0. sendTo brings the
 * channel's period up to date, then sends, buffers or refuses; sendStallBuffer empties the buffer
 * later, and both send through goOut, which counts the bytes. When the transport tick has moved,
 * periodCheck compares those counts with MessageBus::traffic and sets the allowance or marks the
 * channel stalled.
 */
#include "network/NodeLink.h"

#include "network/NetFatal.h"
#include "utility/Log.h"

namespace net {

NodeLink::NodeLink(bool server, BusNode* node) : m_server(server), m_node(node) {
  m_channels.resize(server ? SERVER_CHANNELS : 1);
  if (!server) {
    m_channels[0].inUse = true;  // the server, node 0
    // Starting at the current tick postpones the first period check until the tick moves.
    m_channels[0].periodTick = MessageBus::transportTick();
  }
}

std::uint32_t NodeLink::channelsInUse() const {
  std::uint32_t count = 0;
  for (const Channel& channel : m_channels) count += channel.inUse ? 1 : 0;
  return count;
}

int NodeLink::indexOf(std::uint16_t nodeId) const {
  for (std::size_t i = 0; i < m_channels.size(); ++i)
    if (m_channels[i].inUse && m_channels[i].nodeId == nodeId) return static_cast<int>(i);
  return -1;
}

bool NodeLink::hasMachine(std::uint16_t nodeId) const {
  for (const Channel& channel : m_channels)
    if (channel.inUse && (channel.nodeId >> 8) == (nodeId >> 8)) return true;
  return false;
}

int NodeLink::addChannel(std::uint16_t nodeId) {
  if (!m_server) return -1;
  if (indexOf(nodeId) >= 0) {
    netFatal("\nduplicate client channel");
    // An installed fatal handler lets netFatal return, so the duplicate still has to be refused
    // here.
    return -1;
  }
  for (std::size_t i = 0; i < m_channels.size(); ++i) {
    if (m_channels[i].inUse) continue;
    m_channels[i] = Channel();
    m_channels[i].nodeId = nodeId;
    m_channels[i].inUse = true;
    m_channels[i].periodTick = MessageBus::transportTick();
    return static_cast<int>(i);
  }
  return -1;
}

// Frees the channels whose id shares the high byte: 0x0100 also removes 0x0101. Replacing a
// channel discards its stalled messages too.
int NodeLink::removeMachine(std::uint16_t nodeId) {
  if (!m_server) return 0;
  int freed = 0;
  for (Channel& channel : m_channels) {
    if (!channel.inUse || (channel.nodeId >> 8) != (nodeId >> 8)) continue;
    channel = Channel();
    ++freed;
  }
  return freed;
}

Channel* NodeLink::channelFor(std::uint16_t destination) {
  // A client has no channel to other clients, only to node 0.
  if (!m_server) return destination == 0 ? &m_channels[0] : nullptr;
  const int index = indexOf(destination);
  return index >= 0 ? &m_channels[static_cast<std::size_t>(index)] : nullptr;
}

void NodeLink::goOut(Channel& channel, MessagePtr message) {
  channel.messagesSent += 1;
  channel.bytesSent += message->size();
  if (m_node) m_node->send(std::move(message));
}

// True means sent or buffered; on false the message is destroyed with the parameter.
bool NodeLink::sendTo(std::uint16_t destination, MessagePtr message, bool stall) {
  if (!message) return false;
  if (message->size() > MAX_MESSAGE_SIZE) {
    netFatal("\nmessage larger than 300 bytes");
    return false;
  }
  Channel* channel = channelFor(destination);
  if (!channel) return false;
  refreshPeriod(*channel);
  message->setDestination(destination);
  if (channel->canSendNow(message->size())) {
    goOut(*channel, std::move(message));
    return true;
  }
  if (!stall) return false;
  debugPrintf(4, "\nbuffering message due to stalled buffer");
  if (channel->stallBufferFull()) {
    debugPrintf(4, "\nstall buffer is full message will not be sent");
    return false;
  }
  channel->stallBuffer.push_back(std::move(message));
  return true;
}

// Skips the period check, the throttle and the stall buffer, but goOut still counts the bytes, so
// they weigh in the next check.
bool NodeLink::sendNow(std::uint16_t destination, MessagePtr message) {
  if (!message || message->size() > MAX_MESSAGE_SIZE) return false;
  Channel* channel = channelFor(destination);
  if (!channel) return false;
  message->setDestination(destination);
  goOut(*channel, std::move(message));
  return true;
}

bool NodeLink::sendToMask(MessagePtr message, bool stall, std::uint32_t mask) {
  if (!message) return false;
  // Mask bits stand for channel indexes, not node ids: 0x5 selects channels 0 and 2. The bound of
  // 32 keeps the shift defined.
  for (std::size_t i = 0; i < m_channels.size() && i < 32; ++i) {
    if (!m_channels[i].inUse || !(mask & (1u << i))) continue;
    // Each channel needs its own copy, as sendTo consumes the message and writes its destination.
    // A refused send does not change the result.
    sendTo(m_channels[i].nodeId, copyMessage(*message), stall);
  }
  return true;
}

bool NodeLink::sendStallBuffer(Channel& channel) {
  while (!channel.stallBuffer.empty()) {
    if (channel.stallBuffer.front()->size() > MAX_MESSAGE_SIZE) {
      netFatal("\nstalled message larger than 300 bytes");
      return false;
    }
    // Wait while the bus still holds bytes for the peer and has not carried any since the
    // last period; an empty queue never holds the buffer back, or it would never drain.
    const std::uint16_t peer = m_server ? channel.nodeId : 0;
    const std::uint32_t held = MessageBus::traffic(peer);
    // Traffic is read again for each message. With prevTraffic 500, 300 bytes held and 150-byte
    // messages for another machine, two go out (at 300 and 450) and 600 stops the third.
    if (held > 0 && held >= channel.prevTraffic) return false;
    MessagePtr message = std::move(channel.stallBuffer.front());
    channel.stallBuffer.pop_front();
    goOut(channel, std::move(message));
  }
  return true;
}

void NodeLink::refreshPeriod(Channel& channel) {
  const std::uint32_t tick = MessageBus::transportTick();
  // Several ticks between two calls lead to a single check.
  if (channel.periodTick == tick) return;
  channel.periodTick = tick;
  periodCheck(channel);
}

void NodeLink::periodCheck(Channel& channel) {
  const std::uint16_t peer = m_server ? channel.nodeId : 0;
  channel.traffic = MessageBus::traffic(peer);
  if (channel.prevTraffic == 0) {
    channel.allowance = OPEN_ALLOWANCE;
    debugPrintf(4, "\nthrottling up to %i", static_cast<int>(channel.allowance));
  } else if (channel.traffic >= channel.prevTraffic && channel.prevTraffic >= channel.prevPeriodBytes) {
    // Reached, for example, with 400 bytes held before, 400 now and 300 sent in the previous
    // period. The return keeps the old figures, so later checks compare against the same 400 until
    // traffic falls below it.
    channel.stalled = true;
    MessageBus::setEvent();
    debugPrintf(4, "\nthrottle to %i is stalled, bl %i, lbl %i, lts %i, tts %i", static_cast<int>(channel.nodeId),
                static_cast<int>(channel.bytesSent), static_cast<int>(channel.prevPeriodBytes),
                static_cast<int>(channel.prevTraffic), static_cast<int>(channel.traffic));
    return;
  } else if (channel.traffic > channel.prevTraffic && channel.prevTraffic < channel.prevPeriodBytes) {
    // With prevPeriodBytes 500, prevTraffic 200 and 300 held now, the allowance becomes 500 - 200
    // = 300. The condition above keeps the difference positive.
    channel.allowance = channel.prevPeriodBytes - channel.prevTraffic;
    debugPrintf(4, "\nthrottling back to %i", static_cast<int>(channel.allowance));
  } else {
    channel.allowance = OPEN_ALLOWANCE;
    debugPrintf(4, "\nthrottling up to %i", static_cast<int>(channel.allowance));
  }
  channel.stalled = false;
  channel.prevTraffic = channel.traffic;
  channel.prevPeriodBytes = channel.bytesSent;
  channel.bytesSent = 0;
  channel.messagesSent = 0;
}

}  // namespace net
