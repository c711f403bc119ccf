/*
 * Keeps a game's kind, server state and named counters in step between the server and its clients.
 * On the server, getPendingMessageSize picks the most urgent change and writeUpdateMessage fills a
 * message of that size; on a client, readUpdateMessage tells the kind of change from the length
 * field and applies it. A client's object is set up by readCreateMessage, which answers at once
 * with a bare header that the server takes as an acknowledgement.
 */
#include "global/GameInfo.h"

#include "global/ProjectData.h"
#include "global/DebugText.h"
#include "GameObjects/InertGameObject.h"
#include "network/NetMessage.h"

#include <cstdio>
#include <cstring>

GameInfo::GameInfo() : CInertGameObject(TYPE_ID) {
  for (Entry& e : scores) {
    e.id = FREE_ENTRY;
    std::memset(e.name, 0, sizeof e.name);
    e.value = 0;
  }
}

GameInfo::~GameInfo() { pending.clear(); }

void GameInfo::entryName(const char (&name)[NAME_BYTES], char (&out)[NAME_BYTES + 1]) {
  std::memcpy(out, name, NAME_BYTES);
  out[NAME_BYTES] = '\0';
}

void GameInfo::render() {
  std::int32_t y = 320;
  for (const Entry& e : scores) {
    // Free entries are skipped before y moves on, so the lines stay together wherever the used
    // entries lie in the table.
    if (e.id == FREE_ENTRY) continue;
    // A name may fill all 12 bytes without a terminator.
    char name[NAME_BYTES + 1];
    entryName(e.name, name);
    std::snprintf(text, sizeof text, "%s = %d", name, e.value);
    drawDebugText(text, 10, y);
    y += 10;
  }
}

void GameInfo::setServerRunning() {
  // A quitting server cannot be set running again. Otherwise the kind bits stay and the state bits
  // are replaced as a group: 0x81 (waiting, deathmatch) becomes 0x11.
  if (isServerQuitting()) return;
  flags = (flags & KIND_MASK) | SERVER_RUNNING;
  flagsChanged = 1;
}

void GameInfo::setDeathmatch() {
  // The kind changes only while the server waits or is in intermission; otherwise the call does
  // nothing. The state bits are kept, so 0x82 becomes 0x81.
  if (!isServerWaiting() && !isServerIntermission()) return;
  flags = (flags & STATE_MASK) | DEATHMATCH;
  flagsChanged = 1;
}

bool GameInfo::anyEntryUsed() const {
  for (const Entry& e : scores)
    if (e.id != FREE_ENTRY) return true;
  return false;
}

// The size doubles as the kind of message, and the order of the tests is the order of sending:
// flags, then new entries, then values. A client therefore has an entry's name before its value is
// sent. Zero means there is nothing to send.
std::uint16_t GameInfo::getPendingMessageSize() {
  if (!isServer() && createdFromNetwork) return HEADER_SIZE;
  if (flagsChanged) return FLAGS_MESSAGE_SIZE;
  if (!pending.empty()) return ENTRY_MESSAGE_SIZE;
  // A value message needs an entry to carry.
  if (valuesChanged && anyEntryUsed()) return VALUE_MESSAGE_SIZE;
  return 0;
}

bool GameInfo::writeUpdateMessage(std::uint8_t* message, std::uint32_t size) {
  const std::uint16_t kind = getPendingMessageSize();
  if (kind == 0 || size < kind) return false;
  if (!writeMessageHeader(message, size)) return false;
  // Clears bytes 11 to 14, the end of the header; the payload begins at byte 15.
  std::memset(message + 11, 0, HEADER_SIZE - 11);
  switch (kind) {
    case FLAGS_MESSAGE_SIZE:
      net::putU32(message + 15, flags);
      flagsChanged = 0;
      break;
    case ENTRY_MESSAGE_SIZE: {
      const PendingEntry& e = pending.front();
      net::putU32(message + 15, e.id);
      std::memcpy(message + 19, e.name, NAME_BYTES);
      break;
    }
    case VALUE_MESSAGE_SIZE:
      // Searches from the entry after the one sent last, wrapping round, so that the used entries
      // take turns. With the cursor at 31 the first index tried is (31 + 1) % 32 = 0; step 32
      // comes back to the cursor itself, so a lone entry is still found.
      for (std::uint32_t step = 1; step <= MAX_ENTRIES; ++step) {
        const std::uint32_t index = (valueCursor + step) % MAX_ENTRIES;
        if (scores[index].id == FREE_ENTRY) continue;
        net::putU32(message + 15, scores[index].id);
        net::putU32(message + 19, static_cast<std::uint32_t>(scores[index].value));
        valueCursor = static_cast<std::uint8_t>(index);
        break;
      }
      break;
    default:
      break;
  }
  return true;
}

bool GameInfo::readUpdateMessage(const std::uint8_t* message, std::uint32_t size) {
  // Shorter than the node manager's header: no message of this object's.
  if (message == nullptr || size < HEADER_SIZE || !isMessageForMe(message, size)) return false;
  if (isServer()) {
    // A client's acknowledgement: that client need no longer be held.
    if (size >= 4) d_pNodeManager->setNodeFlag(net::getU16(message + 2), false);
    return true;
  }
  const std::uint16_t length = net::getU16(message);
  // The claimed length is checked against the bytes received before the payload is read. True
  // still tells the caller that the message was for this object.
  if (length > size) return true;
  switch (length) {
    case FLAGS_MESSAGE_SIZE:
      flags = net::getU32(message + 15);
      break;
    case ENTRY_MESSAGE_SIZE:
      // A full table refuses the entry.
      for (Entry& e : scores) {
        if (e.id != FREE_ENTRY) continue;
        e.id = net::getU32(message + 15);
        std::memcpy(e.name, message + 19, NAME_BYTES);
        e.value = 0;
        break;
      }
      break;
    case VALUE_MESSAGE_SIZE: {
      // Values are matched by id, not by slot, so the tables need not be in the same order on both
      // machines. An unknown id changes nothing.
      const std::uint32_t id = net::getU32(message + 15);
      for (Entry& e : scores) {
        if (e.id != id) continue;
        e.value = static_cast<std::int32_t>(net::getU32(message + 19));
        break;
      }
      break;
    }
    default:
      break;
  }
  return true;
}

bool GameInfo::needsUpdate() {
  if (!isServer()) return false;
  return isOutOfDate();
}

bool GameInfo::writeCreateMessage(std::uint8_t* message, std::uint32_t size) {
  if (!message || size < CREATE_MESSAGE_SIZE) return false;
  net::putU16(message + net::OFF_LENGTH, CREATE_MESSAGE_SIZE);
  message[net::OFF_TYPE] = CREATE_MESSAGE_TYPE;
  net::putU16(message + net::OFF_OBJECT_ID, getObjectId());
  net::putU16(message + net::OFF_SPAWNER_ID, getSpawnerId());
  net::putU32(message + net::OFF_CLOCK, getProjData()->getTime());
  net::putU32(message + net::OFF_CREATE_TYPE_ID, GetType());
  std::memcpy(message + 19, reserved, sizeof reserved);
  // The flags end the message at byte 35. The counters are not part of it; they reach a client
  // through entry and value messages.
  net::putU32(message + 31, flags);
  return true;
}

bool GameInfo::readCreateMessage(const std::uint8_t* message, std::uint32_t size) {
  if (!message || size < CREATE_MESSAGE_SIZE) return false;
  if (!CNetworkObject::readCreateMessage(message, size)) return false;
  std::memcpy(reserved, message + 19, sizeof reserved);
  flags = net::getU32(message + 31);
  // Must be set before the update is sent, because it makes getPendingMessageSize on a client
  // answer with the acknowledgement's size.
  createdFromNetwork = 1;
  // The acknowledgement goes at once.
  if (d_pNodeManager) d_pNodeManager->sendObjectUpdate(this);
  return true;
}
