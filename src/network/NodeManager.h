#pragma once
// The node manager replicates game objects between the server and its clients over the
// message bus: a registry of network objects in five update classes visited by a
// weighted round robin, per-peer channels, and the protocol of hello, time, goodbye,
// create, destroy, sleep, wake and ping messages.
#include "GameObjects/NetworkObject.h"
#include "network/MessageBus.h"
#include "network/NodeLink.h"
#include "network/NodeSchedule.h"
#include "network/PingTable.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CNetworkObjectFactory;

namespace net {

class NodeManager final : public CNodeManagerState {
 public:
  NodeManager(bool server, std::uint16_t nodeId, BusNode* node);
  ~NodeManager() override;
  NodeManager(const NodeManager&) = delete;
  NodeManager& operator=(const NodeManager&) = delete;

  // --- what game objects and the game call ---
  // objectId -1: a new local object, named by this node and its next serial. The object's
  // priority byte (d_netFlags[0], 0 to 5) picks its update class; priority 5 shares class 4.
  bool registerObject(CNetworkObject* object, std::int32_t objectId, std::int32_t spawnerId);
  bool removeObject(CNetworkObject* object);
  std::uint16_t getNodeId() const;
  // Server: sets the held flag of that client's channel (-1: every channel).
  bool holdClient(bool held, std::int32_t clientId);
  // Client: sends the object's pending update to the server (destination 0).
  bool sendUpdateNow(std::uint16_t destination, CNetworkObject* object, bool stall);

  // --- what the session calls ---
  void perPassStep();
  void receivePass(MessageList& messages);
  void transmitPass();
  void sayHello();
  void sayGoodbye();

  // CNodeManagerState
  bool isServerNode() const override { return m_server; }
  std::uint32_t getFrameCounter() const override { return m_frameCounter; }
  void setNodeFlag(std::uint16_t node, bool value) override { holdClient(value, node); }
  bool sendObjectUpdate(CNetworkObject* object) override { return sendUpdateNow(0, object, false); }

  // The object manager the protocol creates, finds and destroys objects through;
  // null: the project data's.
  void setObjectFactory(CNetworkObjectFactory* factory) { m_factory = factory; }
  void setLogFile(std::FILE* log) { m_log = log; }

  PingTable& pingTable() { return m_ping; }
  NodeLink& link() { return m_link; }
  const SlotTable& slotTable() const { return m_slots; }
  BusNode* busNode() const { return m_node; }
  bool transmitGate() const { return m_transmitGate; }
  bool awaitingHello() const { return m_awaitingHello; }
  std::uint32_t registeredCount() const;
  bool isRegistered(const CNetworkObject* object) const;
  // A registered object with that network key, or null.
  CNetworkObject* findRegistered(std::uint32_t key) const;

 private:
  struct ClassList {
    std::vector<CNetworkObject*> objects;
    std::uint32_t cursor = 0;
    std::uint32_t budget = 0;
    std::uint32_t processed = 0;
  };
  enum class Step { Handled, None, Failed };

  CNetworkObjectFactory* factory() const;
  void netLog(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The update class of an object's priority byte, or -1 for a priority above 5.
  std::int32_t updateClassOf(CNetworkObject& object);
  // Takes the pointer out of its class list without touching the object.
  bool unlist(const CNetworkObject* object);
  void runPeriodChecks();
  bool channelUpkeep();
  Step nextObject(std::uint32_t updateClass);
  // A zeroed object message (header, ids, clock after a ping tick).
  MessagePtr objectMessage(std::uint32_t size, std::uint16_t destination, std::uint8_t type,
                           const CNetworkObject& object);
  // An object message the object fills through write, with the header put back
  // afterwards; null, after the stop with failure, when write fails.
  MessagePtr writtenObjectMessage(std::uint16_t size, std::uint16_t destination, std::uint8_t type,
                                  CNetworkObject& object, bool (CNetworkObject::*write)(std::uint8_t*, std::uint32_t),
                                  const char* failure);

  // protocol
  void handleSystemMessage(const Message& message);
  void onHello(const Message& message);
  void onTimeInit(const Message& message);
  void onGoodbye(const Message& message);
  void onCreate(const Message& message);
  void onWake(const Message& message);
  void onSleep(CNetworkObject* object, const Message& message);
  void onDestroy(CNetworkObject* object);
  void onDestroyAsleep(const Message& message);
  bool relevancyPass(CNetworkObject* object, bool stall);
  bool sendCreateToServer(CNetworkObject* object);

  ClassList m_classes[UPDATE_CLASSES];
  std::uint32_t m_processedTotal = 0;
  std::uint32_t m_budgetTotal = 0;
  NodeLink m_link;
  SlotTable m_slots;
  std::uint32_t m_scheduleCursor = 0;
  bool m_server;
  std::uint16_t m_nodeId;
  BusNode* m_node;
  std::uint32_t m_frameCounter = 0;
  PingTable m_ping;
  bool m_transmitGate;
  std::FILE* m_log = nullptr;
  SerialAllocator m_serials;
  bool m_awaitingHello = true;
  CNetworkObjectFactory* m_factory = nullptr;
  std::vector<std::uint32_t> m_priorityFiveKinds;  // reported once each
};

}  // namespace net
