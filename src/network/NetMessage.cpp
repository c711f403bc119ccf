/*
 * Builds and duplicates message blocks; makeMessage leaves the sender 0, since BusNode::send
 * stamps it.
 */
#include "network/NetMessage.h"

#include <algorithm>

namespace net {

MessagePtr makeMessage(std::uint32_t size, std::uint16_t destination, std::uint8_t type) {
  auto message = std::make_unique<Message>();
  // Even a size below 7 gets a full header block, so the writes below stay inside it.
  message->bytes.assign(std::max(size, HEADER_SIZE), 0);
  putU16(message->data() + OFF_LENGTH, static_cast<std::uint16_t>(size));
  message->setDestination(destination);
  message->bytes[OFF_TYPE] = type;
  return message;
}

MessagePtr copyMessage(const Message& message) { return std::make_unique<Message>(message); }

}  // namespace net
