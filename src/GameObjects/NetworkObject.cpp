/*
 * Writes and reads the header that names an object in node-manager messages, and tells whether the
 * object's last update is behind the node manager's frame counter. Writing a header takes the
 * length from the derived kind and stamps d_updateCounter, which isOutOfDate compares later.
 * Incoming updates are matched against the id pair in d_header, so those ids must be set before an
 * update can be recognised.
 */
#include "GameObjects/NetworkObject.h"

#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Strings.h"

namespace {

// Stores the low byte first on any machine, so 0x0102 becomes 02 01. Going byte by byte also
// allows odd addresses, such as the object id at offset 7.
void putU16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t getU16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

bool holdsHeader(const std::uint8_t* message, std::uint32_t size) {
  const bool ok = message && size >= sizeof(TNetMessageHeader);
  ASSERT_TEXT(ok, "message && size >= sizeof(TNetMessageHeader)");
  return ok;
}

}  // namespace

CNetworkObject::CNetworkObject() : d_header{} {}

bool CNetworkObject::isServer() const { return d_pNodeManager && d_pNodeManager->isServerNode(); }

// The comparison is strict: an object stamped at frame 10 becomes out of date at frame 11.
bool CNetworkObject::isOutOfDate() const {
  return d_pNodeManager && d_pNodeManager->getFrameCounter() > d_updateCounter;
}

// Leaves the sender and destination bytes, offsets 2 to 5, as the caller had them.
bool CNetworkObject::writeMessageHeader(std::uint8_t* message, std::uint32_t size) {
  if (!holdsHeader(message, size)) return false;
  putU16(message + offsetof(TNetMessageHeader, length), getUpdateMessageSize());
  message[offsetof(TNetMessageHeader, type)] = NET_MESSAGE_UPDATE;
  putU16(message + offsetof(TNetMessageHeader, objectId), d_header.objectId);
  putU16(message + offsetof(TNetMessageHeader, spawnerId), d_header.spawnerId);
  if (d_pNodeManager) d_updateCounter = d_pNodeManager->getFrameCounter();
  return true;
}

bool CNetworkObject::isMessageForMe(const std::uint8_t* message, std::uint32_t size) const {
  if (!holdsHeader(message, size)) return false;
  const std::uint8_t type = message[offsetof(TNetMessageHeader, type)];
  if (type != NET_MESSAGE_UPDATE)
    fatalStop(concatStrings("CNetworkObject::isMessageForMe: message of type ", intToString(type),
                            " where only updates (type 3) can arrive"));
  return getU16(message + offsetof(TNetMessageHeader, spawnerId)) == d_header.spawnerId &&
         getU16(message + offsetof(TNetMessageHeader, objectId)) == d_header.objectId;
}

bool CNetworkObject::readCreateMessage(const std::uint8_t* message, std::uint32_t size) {
  if (!holdsHeader(message, size)) return false;
  d_header.objectId = getU16(message + offsetof(TNetMessageHeader, objectId));
  d_header.spawnerId = getU16(message + offsetof(TNetMessageHeader, spawnerId));
  return true;
}

void CNetworkObject::clearState() {
  d_netWords[0] = d_netWords[1] = 0;
  // With the stamp back at 0, the object counts as out of date once the node manager's counter is
  // above 0.
  d_updateCounter = 0;
  d_netWords2[0] = d_netWords2[1] = 0;
  d_netFlags[0] = d_netFlags[1] = 0;
}
