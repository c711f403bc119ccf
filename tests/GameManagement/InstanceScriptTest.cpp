// Objects from a level's instantiation script, written by instance_script.py.
#include "ObjectManagerFixture.h"
#include "utility/Log.h"

#include <cstdlib>

namespace instance_script_test {

using namespace object_manager_test;
using testing_support::AssertCapture;

namespace {

class InstanceScriptTest : public ObjectManagerTest {
 protected:
  void SetUp() override {
    ObjectManagerTest::SetUp();
    setDebugFileName("debug.txt");
    debugMask = 0xFFFFFFFF;
  }
  void TearDown() override {
    debugMask = 0;
    delete[] text;
    ObjectManagerTest::TearDown();
  }
  TestObject* named(const char* name) {
    std::uint32_t handle = 0;
    return manager->findHandleByName(name, &handle) ? object(handle) : nullptr;
  }
  char* text = nullptr;
};

}  // namespace

TEST_F(InstanceScriptTest, EveryClassBlockBecomesAnObjectAndPostLoadSeesThemAll) {
#ifndef QUARNEL_PYTHON3
  GTEST_SKIP() << "python3 not found";
#else
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_TEST_SCRIPTS + "/instance_script.py .";
  ASSERT_EQ(std::system(command.c_str()), 0);
  SimpleList<char*> blocks;
  ASSERT_TRUE(scanBlockFile("level.txt", &text, blocks));
  ASSERT_EQ(blocks.HowManyItems(), 6u);

  EXPECT_TRUE(manager->createObjectsFromInstanceScript(blocks));

  // Two objects of one class, each with its own instance name, and the script object.
  EXPECT_EQ(sample->getNumLive(), 2u);
  EXPECT_EQ(script->getNumLive(), 1u);
  TestObject* first = named("first");
  TestObject* second = named("second");
  TestObject* clock = named("clock");
  ASSERT_TRUE(first && second && clock);
  EXPECT_NE(first, second);
  // Active before the first update.
  EXPECT_TRUE(holds(manager->activeObjects, first));
  EXPECT_TRUE(holds(manager->activeObjects, second));
  EXPECT_TRUE(manager->getPendingActivations().Empty());
  EXPECT_TRUE(holds(manager->scriptObjects, clock));
  EXPECT_EQ(first->d_ownerHandle, 0u);

  // postLoad ran once per object, after all of them existed.
  for (TestObject* o : {first, second, clock}) {
    EXPECT_EQ(o->postLoads, 1);
    EXPECT_TRUE(o->partnerFound) << o->getInstanceName();
  }
  EXPECT_EQ(first->partnerHandle, second->getResourceHandle());
  EXPECT_EQ(second->partnerHandle, clock->getResourceHandle());
  EXPECT_EQ(clock->partnerHandle, first->getResourceHandle());

  // Paths and anonymous blocks are skipped silently; a class no manager lists is reported.
  const std::string debug = scratch.readFile("debug.txt");
  EXPECT_NE(debug.find("Unable to create object of class class_player_spawn_point\n"), std::string::npos);
  EXPECT_EQ(debug.find("class_super_path"), std::string::npos);
  EXPECT_EQ(named("pathobject"), nullptr);
  EXPECT_EQ(named("anonymous"), nullptr);
#endif
}

TEST_F(InstanceScriptTest, ObjectsAreCreatedInFileOrder) {
#ifndef QUARNEL_PYTHON3
  GTEST_SKIP() << "python3 not found";
#else
  const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_TEST_SCRIPTS + "/instance_script.py .";
  ASSERT_EQ(std::system(command.c_str()), 0);
  SimpleList<char*> blocks;
  ASSERT_TRUE(scanBlockFile("order.txt", &text, blocks));
  EXPECT_TRUE(manager->createObjectsFromInstanceScript(blocks));

  // The active list (update, collision and postLoad order) runs as the file does.
  std::vector<std::string> order;
  for (LListElement* e = manager->activeObjects->pHead; e; e = e->next)
    order.push_back(static_cast<TestObject*>(e->pData)->partnerName);
  EXPECT_EQ(order, (std::vector<std::string>{"one", "two", "three"}));
  // Of two objects with one name, the first in the file is the one found.
  ASSERT_NE(named("twin"), nullptr);
  EXPECT_EQ(named("twin")->partnerName, "one");
#endif
}

TEST_F(InstanceScriptTest, ABlockThatDoesNotParseIsReportedAndTheRestIsCreated) {
  char broken[] = "Plain\n{\n\tinstancename\tlost\n";
  char good[] = "Plain\n{\n\tinstancename\tfound\n}\n";
  SimpleList<char*> blocks;  // as the scanner lists them, last block first
  blocks.append(good);
  blocks.append(broken);
  AssertCapture asserts;
  EXPECT_TRUE(manager->createObjectsFromInstanceScript(blocks));
  EXPECT_TRUE(asserts.sawMessage("Failed to parse general block from instance script"));
  EXPECT_TRUE(asserts.sawExpression("pCurrent"));
  EXPECT_NE(named("found"), nullptr);
  EXPECT_EQ(sample->getNumLive(), 1u);
}

}  // namespace instance_script_test
