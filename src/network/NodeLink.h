#pragma once
// The node manager's peer channels: 16 on the server (one per client), one on a client
// (for the server). Each channel meters what it sends against an allowance and keeps up
// to 20 messages that had to wait in its stall buffer.
#include "network/MessageBus.h"

#include <cstdint>
#include <vector>

namespace net {

constexpr std::uint32_t SERVER_CHANNELS = 16;
constexpr std::uint32_t STALL_BUFFER_SIZE = 20;
constexpr std::uint32_t START_ALLOWANCE = 300;
constexpr std::uint32_t OPEN_ALLOWANCE = 999999999;

struct Channel {
  std::uint16_t nodeId = 0;
  std::uint32_t prevPeriodBytes = 0;
  std::uint32_t bytesSent = 0;
  std::uint32_t allowance = START_ALLOWANCE;
  std::uint32_t prevTraffic = 0;
  std::uint32_t traffic = 0;
  std::uint32_t messagesSent = 0;
  bool stalled = false;
  bool held = false;
  bool pingPending = false;
  MessageList stallBuffer;
  bool inUse = false;
  std::uint32_t periodTick = 0;  // the transport tick of the last period check

  bool canSendNow(std::uint32_t size) const {
    return !stalled && allowance >= bytesSent && allowance - bytesSent >= size;
  }
  bool stallBufferFull() const { return stallBuffer.size() >= STALL_BUFFER_SIZE; }
};

class NodeLink {
 public:
  NodeLink(bool server, BusNode* node);

  bool isServer() const { return m_server; }
  void setBusNode(BusNode* node) { m_node = node; }
  BusNode* busNode() const { return m_node; }

  // Server: the first free channel takes the client (-1 when none is free). A client
  // already holding a channel is an impossible state.
  int addChannel(std::uint16_t nodeId);
  // Server: frees every channel on the machine of that id (same high byte); the count freed.
  int removeMachine(std::uint16_t nodeId);
  // The channel for a destination: the server's channel of that node, or a client's
  // single channel for destination 0. Null when there is none.
  Channel* channelFor(std::uint16_t destination);
  int indexOf(std::uint16_t nodeId) const;
  bool hasMachine(std::uint16_t nodeId) const;

  // Sends now when the channel may, else stalls the message (stall flag) or drops it.
  bool sendTo(std::uint16_t destination, MessagePtr message, bool stall);
  // Straight out, counted but not metered: for pings, whose timing is what they measure.
  bool sendNow(std::uint16_t destination, MessagePtr message);
  // A copy to every channel in use whose bit is set in the mask.
  bool sendToMask(MessagePtr message, bool stall, std::uint32_t mask);
  // Sends the stall buffer while the bus has carried what the peer had pending.
  bool sendStallBuffer(Channel& channel);
  // The allowance review, run once per transport period.
  void periodCheck(Channel& channel);
  // Runs the review when the transport has ticked since this channel's last one.
  void refreshPeriod(Channel& channel);

  std::vector<Channel>& channels() { return m_channels; }
  std::uint32_t channelsInUse() const;

 private:
  void goOut(Channel& channel, MessagePtr message);

  std::vector<Channel> m_channels;
  bool m_server;
  BusNode* m_node;
};

}  // namespace net
