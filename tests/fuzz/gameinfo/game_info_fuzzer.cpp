// Feeds the game-info object's message readers: create and update messages on a client's
// and a server's copy, each followed now and then by the update the object would send.
//
// Input: repeated records of
//   u8 control: bit 0 the server's copy (else the client's), bit 1 a create message (else an
//               update), bit 2 write the pending update afterwards, bit 3 flag the values
//   u8 size:    bytes of the message that follow (cut short at the end of the input)
//   bytes       (an update's type byte is forced to 3: other types stop the program by design)
#include "GameObjects/NetworkObject.h"
#include "global/GameInfo.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

class FuzzNode final : public CNodeManagerState {
 public:
  explicit FuzzNode(bool server) : m_server(server) {}
  bool isServerNode() const override { return m_server; }
  std::uint32_t getFrameCounter() const override { return 7; }
  void setNodeFlag(std::uint16_t, bool) override {}
  bool sendObjectUpdate(CNetworkObject* object) override {
    std::uint8_t out[64];
    return object->writeUpdateMessage(out, sizeof out);
  }

 private:
  bool m_server;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    keepLogInMemory(true);
    setAssertionsFatal(true);
    return true;
  }();
  (void)once;
  FuzzNode serverNode(true), clientNode(false);
  GameInfo server, client;
  server.d_pNodeManager = &serverNode;
  client.d_pNodeManager = &clientNode;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::uint8_t control = data[at];
    std::size_t length = data[at + 1];
    at += 2;
    if (length > size - at) length = size - at;
    std::vector<std::uint8_t> message(data + at, data + at + length);
    at += length;
    GameInfo& target = (control & 1) ? server : client;
    if (control & 2) {
      target.readCreateMessage(message.data(), static_cast<std::uint32_t>(message.size()));
    } else {
      if (message.size() > 6) message[6] = 3;
      target.readUpdateMessage(message.data(), static_cast<std::uint32_t>(message.size()));
    }
    if (control & 8) target.valuesChanged = 1;
    if (control & 4) {
      std::uint8_t out[64];
      if (target.getPendingMessageSize() != 0) target.writeUpdateMessage(out, sizeof out);
    }
  }
  client.render();
  resetProjData();
  return 0;
}
