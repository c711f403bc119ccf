#pragma once
// What the network tests share: a replicated test kind, an object manager stand-in
// that makes it, and a fixture with a virtual clock, a fresh bus with the in-process
// transport, and the debug output captured in a scratch folder.
#include "GameManagement/ObjectManagerInterface.h"
#include "GameObjects/NetworkObject.h"
#include "network/InProcessSessionProvider.h"
#include "network/MessageBus.h"
#include "network/NodeManager.h"
#include "platform/win32/Win32Clock.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

constexpr std::uint32_t TEST_KIND = 0x05000042;

// A replicated kind whose answers the tests set; it counts what it is asked.
class TestNetObject : public CNetworkObject {
 public:
  explicit TestNetObject(std::uint8_t updateClass = 0) {
    d_typeId = TEST_KIND;
    d_netFlags[0] = updateClass;
  }

  std::uint16_t getUpdateMessageSize() override { return updateSize; }
  bool writeUpdateMessage(std::uint8_t* message, std::uint32_t size) override;
  bool readUpdateMessage(const std::uint8_t* message, std::uint32_t size) override;
  bool needsUpdate() override { return wantsUpdate; }
  bool isReplicated() override { return replicated; }
  bool writeCreateMessage(std::uint8_t* message, std::uint32_t size) override;
  bool readCreateMessage(const std::uint8_t* message, std::uint32_t size) override;
  std::uint16_t getCreateMessageSize() override { return createSize; }
  bool netHookA(std::uint16_t client) override { return relevant && client != hiddenFrom; }
  bool netHookB(std::uint8_t* message, std::uint32_t) override {
    ++wakesWritten;
    (void)message;
    return true;
  }
  bool netHookC(const std::uint8_t*, std::uint32_t) override {
    ++wakesRead;
    return acceptWake;
  }
  std::uint16_t netHookD() override { return 0; }
  std::uint32_t GetType() override { return d_typeId; }

  std::uint16_t updateSize = 0;
  std::uint16_t createSize = 23;  // header, type id and a u32 payload
  bool wantsUpdate = false;
  bool replicated = false;
  bool relevant = true;
  std::uint16_t hiddenFrom = 0xFFFF;  // a client it is not relevant to
  bool acceptWake = true;
  std::uint32_t payload = 0xC0FFEE;   // written at offset 19 of create and update messages
  std::uint32_t lastPayloadRead = 0;
  int updatesWritten = 0, updatesRead = 0, wakesWritten = 0, wakesRead = 0;
};

// The object manager's network creation interface over a list of test objects.
class TestFactory final : public CNetworkObjectFactory {
 public:
  ~TestFactory() = default;
  CNetworkInterface* createEmptyObject(std::uint32_t typeId) override;
  CNetworkInterface* findNetworkObject(std::uint32_t networkKey) override;
  bool acceptsNetworkObject(std::uint32_t networkKey) override;
  bool destroyByNetworkKey(std::uint32_t key) override;

  TestNetObject* find(std::uint32_t key);
  std::vector<std::unique_ptr<TestNetObject>> objects;
  std::vector<std::uint32_t> sleeping;  // network keys
  std::vector<std::uint32_t> destroyed;
  // What the next created object is set up with.
  bool createRelevant = true;
};

class NetFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The debug output written so far.
  std::string debug() const;
  // One in-game pass of a node: per-pass step, collect, receive, transmit.
  static void pass(net::NodeManager& manager);
  void advance(std::uint32_t ms) { clock.advance(ms); }

  testing_support::ScratchDir scratch;
  platform::VirtualClock clock{100000};
  std::unique_ptr<net::InProcessSessionProvider> transport;  // keeps the bus up and carries it
};

}  // namespace nettest
