#pragma once
// Node-manager messages: one block per message, little-endian fields.
//   0 u16 length of the whole message, 2 u16 sender, 4 u16 destination (0 is the server),
//   6 u8 type, 7 u16 object id, 9 u16 spawner id, 11 u32 sender's network clock,
//   15 type-specific body.
// The block knows its own size; handlers check it before reading a field, so a
// message whose length field lies is never read past its end.
#include <cstdint>
#include <memory>
#include <vector>

namespace net {

constexpr std::uint32_t MAX_MESSAGE_SIZE = 300;
constexpr std::uint32_t HEADER_SIZE = 7;         // length, sender, destination, type
constexpr std::uint32_t OBJECT_HEADER_SIZE = 15;  // + object id, spawner id, clock

constexpr std::uint8_t MSG_HELLO = 1;
constexpr std::uint8_t MSG_UPDATE = 3;
constexpr std::uint8_t MSG_TIME_INIT = 4;
constexpr std::uint8_t MSG_GOODBYE = 5;
constexpr std::uint8_t MSG_PING = 6;
constexpr std::uint8_t MSG_CREATE = 7;
constexpr std::uint8_t MSG_DESTROY = 8;
constexpr std::uint8_t MSG_SLEEP = 9;
constexpr std::uint8_t MSG_WAKE = 10;

constexpr std::uint32_t OFF_LENGTH = 0;
constexpr std::uint32_t OFF_SENDER = 2;
constexpr std::uint32_t OFF_DESTINATION = 4;
constexpr std::uint32_t OFF_TYPE = 6;
constexpr std::uint32_t OFF_OBJECT_ID = 7;
constexpr std::uint32_t OFF_SPAWNER_ID = 9;
constexpr std::uint32_t OFF_CLOCK = 11;
constexpr std::uint32_t OFF_CREATE_TYPE_ID = 15;
// Time initialisation and ping carry their clocks right after the short header.
constexpr std::uint32_t OFF_TIME = 7;
constexpr std::uint32_t OFF_ECHO_TIME = 11;

inline void putU16(std::uint8_t* at, std::uint16_t v) {
  at[0] = static_cast<std::uint8_t>(v);
  at[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t getU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
inline std::uint32_t getU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
         (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

struct Message {
  std::vector<std::uint8_t> bytes;

  std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }
  bool holds(std::uint32_t n) const { return bytes.size() >= n; }

  // Header fields read 0 when the block is too short to hold them.
  std::uint16_t length() const { return holds(2) ? getU16(&bytes[OFF_LENGTH]) : 0; }
  std::uint16_t sender() const { return holds(4) ? getU16(&bytes[OFF_SENDER]) : 0; }
  std::uint16_t destination() const { return holds(6) ? getU16(&bytes[OFF_DESTINATION]) : 0; }
  std::uint8_t type() const { return holds(7) ? bytes[OFF_TYPE] : 0; }
  std::uint16_t objectId() const { return holds(9) ? getU16(&bytes[OFF_OBJECT_ID]) : 0; }
  std::uint16_t spawnerId() const { return holds(11) ? getU16(&bytes[OFF_SPAWNER_ID]) : 0; }
  std::uint32_t u32At(std::uint32_t offset) const { return holds(offset + 4) ? getU32(&bytes[offset]) : 0; }

  void setSender(std::uint16_t id) { putU16(&bytes[OFF_SENDER], id); }
  void setDestination(std::uint16_t id) { putU16(&bytes[OFF_DESTINATION], id); }
};

using MessagePtr = std::unique_ptr<Message>;

// A zeroed message of `size` bytes (at least the 7-byte header) with its length,
// destination and type written.
MessagePtr makeMessage(std::uint32_t size, std::uint16_t destination, std::uint8_t type);
// A copy of the block, for sending one message to several channels.
MessagePtr copyMessage(const Message& message);

}  // namespace net
