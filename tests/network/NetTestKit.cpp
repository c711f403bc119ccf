/*
 * Gives the network tests a small replicated object, a factory that owns such objects, and a
 * fixture that drives node managers on a test clock. The object carries one payload word and
 * counts its updates, so a test can compare what one side wrote with what the other read. The
 * fixture clears the shared bus and session hub around each test, and its pass function runs one
 * full turn of a manager.
 */
#include "NetTestKit.h"

#include "network/NetMessage.h"
#include "utility/Log.h"

namespace nettest {

bool TestNetObject::writeUpdateMessage(std::uint8_t* message, std::uint32_t size) {
  ++updatesWritten;
  // The payload takes bytes 19 to 22, so a message under 23 bytes goes out without it.
  if (size >= 23) net::putU32(message + 19, payload);
  writeMessageHeader(message, size);
  return true;
}

bool TestNetObject::readUpdateMessage(const std::uint8_t* message, std::uint32_t size) {
  // A refused message is not counted and leaves the last payload as it was.
  if (size < net::OBJECT_HEADER_SIZE || !isMessageForMe(message, size)) return false;
  ++updatesRead;
  if (size >= 23) lastPayloadRead = net::getU32(message + 19);
  return true;
}

bool TestNetObject::writeCreateMessage(std::uint8_t* message, std::uint32_t size) {
  if (size >= 23) net::putU32(message + 19, payload);
  return true;
}

bool TestNetObject::readCreateMessage(const std::uint8_t* message, std::uint32_t size) {
  if (size >= 23) lastPayloadRead = net::getU32(message + 19);
  return CNetworkObject::readCreateMessage(message, size);
}

CNetworkInterface* TestFactory::createEmptyObject(std::uint32_t typeId) {
  if (typeId != TEST_KIND) return nullptr;
  objects.push_back(std::make_unique<TestNetObject>());
  // Copied at creation, so changing createRelevant later does not affect objects already made.
  objects.back()->relevant = createRelevant;
  return objects.back().get();
}

TestNetObject* TestFactory::find(std::uint32_t key) {
  for (auto& object : objects)
    if (object->getNetworkKey() == key) return object.get();
  return nullptr;
}

CNetworkInterface* TestFactory::findNetworkObject(std::uint32_t networkKey) { return find(networkKey); }

bool TestFactory::acceptsNetworkObject(std::uint32_t networkKey) {
  if (!find(networkKey)) return false;
  // Only keys of objects the factory holds are recorded.
  sleeping.push_back(networkKey);
  return true;
}

bool TestFactory::destroyByNetworkKey(std::uint32_t key) {
  for (auto it = objects.begin(); it != objects.end(); ++it) {
    if ((*it)->getNetworkKey() != key) continue;
    // Destroys the object and makes the iterator invalid, so the function must return without
    // stepping on.
    objects.erase(it);
    destroyed.push_back(key);
    return true;
  }
  return false;
}

void NetFixture::SetUp() {
  // The test clock goes in before the transport is made, and is taken out last in TearDown.
  platform::setClock(&clock);
  net::MessageBus::reset();
  net::InProcessSessionProvider::resetHub();
  transport = std::make_unique<net::InProcessSessionProvider>();
  setDebugFileName("debug.txt");
  debugMask = 0xFFFFFFFF;
}

void NetFixture::TearDown() {
  debugMask = 0;
  // The transport goes before the bus and hub are reset.
  transport.reset();
  net::MessageBus::reset();
  net::InProcessSessionProvider::resetHub();
  platform::resetClock();
}

std::string NetFixture::debug() const { return scratch.readFile("debug.txt"); }

// Receiving comes before transmitting, so whatever arrived can be answered in the same pass. A
// manager without a bus node skips receiving only.
void NetFixture::pass(net::NodeManager& manager) {
  manager.perPassStep();
  if (net::BusNode* node = manager.busNode()) {
    node->pump();
    manager.receivePass(node->received());
  }
  manager.transmitPass();
}

}  // namespace nettest
