/*
 * Checks how a network object recognises, writes and reads its messages, with a Python script's
 * binary files as the reference so that the expected bytes do not come from the code being tested.
 * The fixture runs the script into the current folder before each test, and message() loads the
 * results by name through the scratch folder. FakeNodeManager supplies the server flag and frame
 * counter through a raw pointer in the object, so a test steers the object by changing plain
 * fields.
 */
#include "TestKinds.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"
#include "utility/FatalStop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace network_object_test {

using namespace game_object_test;
using testing_support::AssertCapture;

namespace {

class FakeNodeManager : public CNodeManagerState {
 public:
  bool isServerNode() const override { return server; }
  std::uint32_t getFrameCounter() const override { return counter; }
  bool server = false;
  std::uint32_t counter = 0;
};

class NetworkObjectTest : public GameObjectFixture {
 protected:
  void SetUp() override {
    GameObjectFixture::SetUp();
#ifndef QUARNEL_PYTHON3
    GTEST_SKIP() << "python3 not found";
#else
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_NET_MESSAGES + " .";
    ASSERT_EQ(std::system(command.c_str()), 0);
#endif
  }
  // An empty result fails the test but is still returned as an empty vector, since a fatal ASSERT
  // cannot be used in a function that returns a value.
  std::vector<std::uint8_t> message(const std::string& name) {
    const std::string bytes = scratch.readFile(name);
    EXPECT_FALSE(bytes.empty()) << name;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
};

}  // namespace

TEST_F(NetworkObjectTest, IsMessageForMeComparesBothIds) {
  PlainObject* object = new PlainObject;
  object->setNetworkIds(7, 300);
  struct Case {
    const char* file;
    bool forMe;
  };
  // File names give the object id, then the spawner id. Besides one wrong id at a time, 300_7
  // swaps the two, which a comparison in the wrong order would accept.
  const Case cases[] = {
      {"update_7_300.bin", true},
      {"update_7_301.bin", false},
      {"update_8_300.bin", false},
      {"update_300_7.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::uint8_t> m = message(c.file);
    EXPECT_EQ(object->isMessageForMe(m.data(), static_cast<std::uint32_t>(m.size())), c.forMe);
  }
  // A buffer shorter than the header is reported and never read past.
  std::vector<std::uint8_t> m = message("update_7_300.bin");
  AssertCapture capture;
  // The header takes 11 bytes, so 10 is the longest buffer that is still too short.
  EXPECT_FALSE(object->isMessageForMe(m.data(), 10));
  EXPECT_EQ(capture.count(), 1u);
  delete object;
}

TEST_F(NetworkObjectTest, WriteMessageHeaderMatchesTheWireLayout) {
  PlainObject* object = new PlainObject;
  FakeNodeManager node;
  node.counter = 42;
  object->d_pNodeManager = &node;
  object->setNetworkIds(7, 300);
  object->updateSize = 19;
  EXPECT_TRUE(object->isOutOfDate());

  std::vector<std::uint8_t> buffer(19, 0);
  EXPECT_TRUE(object->writeMessageHeader(buffer.data(), 19));
  const std::vector<std::uint8_t> expected = message("header_19_7_300.bin");
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 11), expected);
  EXPECT_EQ(object->d_updateCounter, 42u);
  EXPECT_FALSE(object->isOutOfDate());
  // What it wrote is a message for itself.
  EXPECT_TRUE(object->isMessageForMe(buffer.data(), 19));

  // Too short for a header: refused, nothing written.
  std::vector<std::uint8_t> small(10, 0xEE);
  // Moving the counter from 42 to 50 makes a wrongly stamped refusal visible: d_updateCounter has
  // to stay 42.
  node.counter = 50;
  AssertCapture capture;
  EXPECT_FALSE(object->writeMessageHeader(small.data(), 10));
  EXPECT_EQ(small, std::vector<std::uint8_t>(10, 0xEE));
  EXPECT_EQ(object->d_updateCounter, 42u);
  delete object;
}

TEST_F(NetworkObjectTest, ReadCreateMessageTakesTheIdsAndClearStateKeepsThem) {
  PlainObject* object = new PlainObject(0x02000002);
  EXPECT_EQ(object->getNetworkKey(), 0u);
  std::vector<std::uint8_t> m = message("create_4660_1110.bin");
  EXPECT_TRUE(object->readCreateMessage(m.data(), static_cast<std::uint32_t>(m.size())));
  // 4660 is 0x1234 and 1110 is 0x0456; the key packs them with the object id in the high 16 bits
  // and the spawner id in the low 16.
  EXPECT_EQ(object->getObjectId(), 0x1234);
  EXPECT_EQ(object->getSpawnerId(), 0x0456);
  EXPECT_EQ(object->getNetworkKey(), 0x12340456u);

  FakeNodeManager node;
  object->d_pNodeManager = &node;
  // These fields get nonzero values first, so the zeros below can only come from clearState.
  object->d_netWords[0] = 5;
  object->d_netWords2[1] = 6;
  object->d_updateCounter = 7;
  object->d_netFlags[0] = 3;
  object->d_netFlags[1] = 1;
  object->clearState();
  EXPECT_EQ(object->d_netWords[0], 0u);
  EXPECT_EQ(object->d_netWords2[1], 0u);
  EXPECT_EQ(object->d_updateCounter, 0u);
  EXPECT_EQ(object->d_netFlags[0], 0);
  EXPECT_EQ(object->d_netFlags[1], 0);
  EXPECT_EQ(object->getNetworkKey(), 0x12340456u);
  EXPECT_EQ(object->d_pNodeManager, &node);
  EXPECT_EQ(object->GetType(), 0x02000002u);
  delete object;
}

TEST_F(NetworkObjectTest, ServerFlagComesFromTheNodeManager) {
  PlainObject* object = new PlainObject;
  EXPECT_FALSE(object->isServer());
  EXPECT_FALSE(object->isOutOfDate());
  FakeNodeManager node;
  object->d_pNodeManager = &node;
  EXPECT_FALSE(object->isServer());
  // The object asks the manager at each call, so the change shows without attaching it again.
  node.server = true;
  EXPECT_TRUE(object->isServer());
  delete object;
}

using NetworkObjectDeathTest = NetworkObjectTest;

// Only updates reach an object; anything else is an impossible state that stops
// the program with a failure code and its reason in the log.
TEST_F(NetworkObjectDeathTest, AMessageOfAnotherTypeStopsWithAFailureCode) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the dying child logs into this scratch folder
  PlainObject* object = new PlainObject;
  object->setNetworkIds(7, 300);
  std::vector<std::uint8_t> m = message("sleep_7_300.bin");
  EXPECT_EXIT(object->isMessageForMe(m.data(), static_cast<std::uint32_t>(m.size())),
              ::testing::ExitedWithCode(FATAL_EXIT_CODE), "");
  // The child process made the failing call, so its log file is the evidence the parent can read
  // afterwards.
  EXPECT_NE(scratch.readFile("quarnel.log").find("message of type 9"), std::string::npos);
  delete object;
}

}  // namespace network_object_test
