#pragma once
// CNetworkObject: the second base of every game object, what the node manager
// needs to replicate an object between machines. An object is named on the wire
// by its object id (the creating node) and spawner id (that node's serial).
//
// Node-manager messages start with the same 11-byte header as the identity block:
//   offset 0 u16 length, 2 u16 sender, 4 u16 destination, 6 u8 type,
//          7 u16 object id, 9 u16 spawner id       (all little-endian)
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct TNetMessageHeader {
  std::uint16_t length;
  std::uint16_t sender;
  std::uint16_t destination;
  std::uint8_t type;
  std::uint16_t objectId;
  std::uint16_t spawnerId;
};
#pragma pack(pop)

static_assert(sizeof(TNetMessageHeader) == 11);
static_assert(offsetof(TNetMessageHeader, length) == 0);
static_assert(offsetof(TNetMessageHeader, sender) == 2);
static_assert(offsetof(TNetMessageHeader, destination) == 4);
static_assert(offsetof(TNetMessageHeader, type) == 6);
static_assert(offsetof(TNetMessageHeader, objectId) == 7);
static_assert(offsetof(TNetMessageHeader, spawnerId) == 9);

constexpr std::uint8_t NET_MESSAGE_UPDATE = 3;

// What an object reads of the node manager it is registered with; the node
// manager implements it.
class CNetworkObject;
class CNodeManagerState {
 public:
  virtual ~CNodeManagerState() = default;
  virtual bool isServerNode() const = 0;
  // The frame counter that every receive pass advances.
  virtual std::uint32_t getFrameCounter() const = 0;
  // Server: sets or clears the first per-node flag (the hold) of that client.
  virtual void setNodeFlag(std::uint16_t /*node*/, bool /*value*/) {}
  // Client: sends the object's pending update to the server at once.
  virtual bool sendObjectUpdate(CNetworkObject* /*object*/) { return false; }
};

class CNetworkInterface {
 public:
  virtual ~CNetworkInterface() = default;
};

class CNetworkObject : public CNetworkInterface {
 public:
  CNetworkObject();
  ~CNetworkObject() override = default;

  // Pending update size, 0 when nothing is to be sent.
  virtual std::uint16_t getUpdateMessageSize() = 0;
  virtual bool writeUpdateMessage(std::uint8_t* message, std::uint32_t size) = 0;
  virtual bool readUpdateMessage(const std::uint8_t* message, std::uint32_t size) = 0;
  virtual bool needsUpdate() = 0;
  virtual bool isReplicated() = 0;
  virtual bool writeCreateMessage(std::uint8_t* message, std::uint32_t size) = 0;
  // Kinds that replicate call this body: it copies the object id and spawner id of
  // the message into the object (false, nothing copied, for a message shorter than
  // its header).
  virtual bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) = 0;
  virtual std::uint16_t getCreateMessageSize() = 0;
  // The object is relevant to that client.
  virtual bool netHookA(std::uint16_t nodeId) = 0;
  // Fills a wake-up message before it is sent.
  virtual bool netHookB(std::uint8_t* message, std::uint32_t size) = 0;
  // Reads a received wake-up message.
  virtual bool netHookC(const std::uint8_t* message, std::uint32_t size) = 0;
  virtual std::uint16_t netHookD() = 0;
  virtual std::uint32_t GetType() = 0;

  // The node manager's server flag; false without a node manager.
  bool isServer() const;
  // The node manager's counter has passed the object's last update.
  bool isOutOfDate() const;
  // Writes the length (getUpdateMessageSize), type 3, object id and spawner id into
  // the message and marks the object up to date. False, nothing written, for a
  // buffer shorter than the header.
  bool writeMessageHeader(std::uint8_t* message, std::uint32_t size);
  // True when the message names this object. A message of any type but 3 is an
  // impossible state and stops the program.
  bool isMessageForMe(const std::uint8_t* message, std::uint32_t size) const;
  // Clears the replication state, keeping the identity, node manager and type id.
  void clearState();

  std::uint16_t getObjectId() const { return d_header.objectId; }
  std::uint16_t getSpawnerId() const { return d_header.spawnerId; }
  void setNetworkIds(std::uint16_t objectId, std::uint16_t spawnerId) {
    d_header.objectId = objectId;
    d_header.spawnerId = spawnerId;
  }
  // (object id << 16) | spawner id: how the object manager finds the object.
  std::uint32_t getNetworkKey() const {
    return (static_cast<std::uint32_t>(d_header.objectId) << 16) | d_header.spawnerId;
  }

  TNetMessageHeader d_header;
  std::uint32_t d_netWords[2] = {0, 0};  // network-clock stamp of the last pass; a further state word
  std::uint32_t d_updateCounter = 0;     // node-manager counter at the last update message
  std::uint32_t d_netWords2[2] = {0, 0};  // per-channel masks: clients holding it asleep, clients knowing it
  std::uint8_t d_netFlags[2] = {0, 0};    // priority 0 to 5 (5 shares update class 4); put to sleep by a sleep message
  CNodeManagerState* d_pNodeManager = nullptr;
  std::uint32_t d_typeId = 0;  // written by the object's kind
};
