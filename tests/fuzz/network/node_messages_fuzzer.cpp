// Cuts the input into node-manager messages and feeds them to a server's and a
// client's receive pass, with a transmit pass now and then. Impossible network states
// return instead of stopping, so the code after each stop is exercised as well.
//
// Input: repeated records of
//   u8 control: bit 0 the client receives (else the server), bit 1 run both nodes'
//               per-pass step and transmit pass afterwards, bits 2-7 clock step in ms x 64
//   u8 size:    bytes of the message that follow (the message is cut short at the end)
//   bytes
#include "GameManagement/ObjectManagerInterface.h"
#include "network/NetFatal.h"
#include "network/NetMessage.h"
#include "network/NodeManager.h"
#include "platform/win32/Win32Clock.h"
#include "utility/Log.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t FUZZ_KIND = 0x05000042;

class FuzzObject final : public CNetworkObject {
 public:
  FuzzObject() { d_typeId = FUZZ_KIND; }
  std::uint16_t getUpdateMessageSize() override { return 19; }
  bool writeUpdateMessage(std::uint8_t* message, std::uint32_t size) override {
    return writeMessageHeader(message, size);
  }
  bool readUpdateMessage(const std::uint8_t* message, std::uint32_t size) override {
    return size >= net::OBJECT_HEADER_SIZE && isMessageForMe(message, size);
  }
  bool needsUpdate() override { return true; }
  bool isReplicated() override { return true; }
  bool writeCreateMessage(std::uint8_t*, std::uint32_t) override { return true; }
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override {
    return CNetworkObject::readCreateMessage(message, size);
  }
  std::uint16_t getCreateMessageSize() override { return 23; }
  bool netHookA(std::uint16_t nodeId) override { return (nodeId & 0x0100) != 0; }
  bool netHookB(std::uint8_t*, std::uint32_t) override { return true; }
  bool netHookC(const std::uint8_t*, std::uint32_t size) override { return size >= 15; }
  std::uint16_t netHookD() override { return 0; }
  std::uint32_t GetType() override { return d_typeId; }
};

class FuzzFactory final : public CNetworkObjectFactory {
 public:
  ~FuzzFactory() = default;
  CNetworkInterface* createEmptyObject(std::uint32_t typeId) override {
    if (typeId != FUZZ_KIND || objects.size() >= 64) return nullptr;
    objects.push_back(std::make_unique<FuzzObject>());
    return objects.back().get();
  }
  CNetworkInterface* findNetworkObject(std::uint32_t networkKey) override {
    for (auto& object : objects)
      if (object->getNetworkKey() == networkKey) return object.get();
    return nullptr;
  }
  bool acceptsNetworkObject(std::uint32_t networkKey) override { return findNetworkObject(networkKey) != nullptr; }
  bool destroyByNetworkKey(std::uint32_t key) override {
    for (auto it = objects.begin(); it != objects.end(); ++it) {
      if ((*it)->getNetworkKey() != key) continue;
      objects.erase(it);
      return true;
    }
    return false;
  }
  std::vector<std::unique_ptr<FuzzObject>> objects;
};

void ignoreStop(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static platform::VirtualClock clock(1000);
  static bool once = [] {
    platform::setClock(&clock);
    net::setFatalHandler(&ignoreStop);
    debugMask = 0;
    return true;
  }();
  (void)once;

  net::MessageBus::busInit(net::BUS_ROWS, net::BUS_COLUMNS);
  {
    FuzzFactory serverObjects, clientObjects;
    net::BusNode serverNode(0), clientNode(0x0100);
    net::NodeManager server(true, 0, &serverNode);
    net::NodeManager client(false, 0x0100, &clientNode);
    server.setObjectFactory(&serverObjects);
    client.setObjectFactory(&clientObjects);
    FuzzObject own;  // a server object, so the relevancy pass has work
    server.registerObject(&own, -1, -1);

    std::size_t at = 0;
    while (at + 2 <= size) {
      const std::uint8_t control = data[at];
      const std::size_t length = data[at + 1];
      at += 2;
      const std::size_t taken = length < size - at ? length : size - at;
      auto message = std::make_unique<net::Message>();
      message->bytes.assign(data + at, data + at + taken);
      at += taken;
      clock.advance(static_cast<DWORD>(control >> 2) * 64);
      net::MessageList list;
      list.push_back(std::move(message));
      (control & 1 ? client : server).receivePass(list);
      if (control & 2) {
        for (net::NodeManager* node : {&server, &client}) {
          node->perPassStep();
          node->busNode()->pump();
          node->receivePass(node->busNode()->received());
          node->transmitPass();
        }
      }
    }
    server.removeObject(&own);
  }
  net::MessageBus::reset();
  return 0;
}
