// Creation, filing, deferred deletion, the name table, the leaf lists, cameras and
// the level-wide release of objects.
#include "ObjectManagerFixture.h"
#include "platform/crt/Crt.h"
#include "utility/FatalStop.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace object_lifecycle_test {

using namespace object_manager_test;
using testing_support::AssertCapture;

namespace {

// The first members set up a case. The six after them are the lists, and the announcement to the
// network node, that must follow from it.
struct FilingCase {
  const char* name;
  KindFlags flags;
  bool network, server;
  // Expected lists.
  bool pending, updateLast, partial, script, postCollision, announced;
};

}  // namespace

TEST_F(ObjectManagerTest, KindFlagsDecideTheListsANewObjectLandsIn) {
  const FilingCase cases[] = {
      // name, {active, partial, update-last, post-collision, announce}, network, server,
      //   then the lists expected: pending, update-last, partial, script, post-collision, announced
      {"active", {true, true, false, false, false}, false, false, true, false, false, false, false, false},
      {"update-last", {true, true, true, false, false}, false, false, false, true, false, false, false, false},
      {"partial", {false, true, false, false, false}, false, false, false, false, true, false, false, false},
      {"script", {false, false, false, false, false}, false, false, false, false, false, true, false, false},
      {"post-collision", {true, true, false, true, false}, false, false, true, false, false, false, true, false},
      {"client, announced", {true, true, false, false, true}, true, false, true, false, false, false, false, true},
      {"client, not announced", {true, true, false, false, false}, true, false, true, false, false, false, false, false},
      {"server", {true, true, false, false, false}, true, true, true, false, false, false, false, true},
  };
  // Each case gets a type number of its own. The search below tells the new object from those of
  // earlier cases by its type alone.
  std::uint32_t number = 0x10;
  for (const FilingCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingNode node;
    // The node lives for one turn of the loop, so the network setting is put back at the end of
    // the turn, before the pointer to it goes stale.
    getProjData()->setNetwork(c.network, c.server, &node);
    const std::uint32_t typeId = addSampleKind(c.name, number++, c.flags);
    CBlock block(c.name);
    block.addString("instancename", c.name);
    ASSERT_TRUE(manager->createObjectOfTypeFromBlock(typeId, &block, 0));
    std::uint32_t handle = 0;
    // The name lookup has to succeed for active kinds. For the others either result passes, and
    // the object is found through the lists instead.
    ASSERT_TRUE(manager->findHandleByName(c.name, &handle) || !c.flags.active);
    TestObject* created = nullptr;
    // In each case exactly one of these four lists is expected to hold the object, so they are
    // enough to find it. The post-collision list comes on top of one of them and is checked apart.
    for (LList* list : {&manager->getPendingActivations(), manager->updateLastObjects, manager->partialObjects,
                        manager->scriptObjects})
      for (LListElement* e = list->pHead; e; e = e->next)
        if (static_cast<TestObject*>(e->pData)->GetType() == typeId) created = static_cast<TestObject*>(e->pData);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(holds(&manager->getPendingActivations(), created), c.pending);
    EXPECT_EQ(holds(manager->updateLastObjects, created), c.updateLast);
    EXPECT_EQ(holds(manager->partialObjects, created), c.partial);
    EXPECT_EQ(holds(manager->scriptObjects, created), c.script);
    EXPECT_EQ(holds(manager->postCollisionObjects, created), c.postCollision);
    // A server announces the object even without the announce flag, a client only with it, and
    // without a network nothing is registered.
    EXPECT_EQ(node.registered.size(), c.announced ? 1u : 0u);
    if (c.announced) {
      EXPECT_EQ(node.lastIds, std::make_pair(-1, -1));
    }
    EXPECT_FALSE(holds(manager->activeObjects, created));  // active from the next update on
    EXPECT_TRUE(holds(manager->newRenderObjects, created));
    EXPECT_TRUE(holds(&manager->getNameBucket(CGameObjectManager::nameHash(c.name)), created));
    // The top byte is that of the sample kinds, the same 0x01000000 that is passed to
    // reloadDefinitions further down. The lower bits differ between objects and are left open.
    EXPECT_EQ(created->getResourceHandle() & 0xFF000000, 0x01000000u);
    EXPECT_TRUE(created->d_enabled);
    getProjData()->setNetwork(false, false, nullptr);
  }
}

TEST_F(ObjectManagerTest, UnknownNamesAndTypesCreateNothing) {
  // The start value 5 shows that a failed creation writes 0xFFFFFFFF itself and does not leave the
  // caller's old value standing.
  std::uint32_t handle = 5;
  EXPECT_FALSE(manager->createObjectNamedWithHandle(&handle, "NoSuchClass", 0));
  EXPECT_EQ(handle, 0xFFFFFFFFu);
  EXPECT_FALSE(manager->createObjectNamed("NoSuchClass", 0));
  EXPECT_FALSE(manager->createObjectOfType(0x09000001, 0));
  CBlock block("NoSuchClass");
  EXPECT_FALSE(manager->createObjectByName("NoSuchClass", &block, 0));
  // Both counts are unsigned, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(sample->getNumLive() + script->getNumLive(), 0u);
}

TEST_F(ObjectManagerTest, CreationByNameReportsSuccessAndPassesTheArguments) {
  const std::uint32_t typeId = addSampleKind("Taker", 0x20, KindFlags{.takesArgument = true});
  std::uint32_t handle = 0;
  // The owner handle comes before the optional argument: 0x01000007 must arrive in d_ownerHandle
  // and 42 in initialise.
  EXPECT_TRUE(manager->createObjectNamedWithHandle(&handle, "Taker", 0x01000007, 42));
  ASSERT_NE(object(handle), nullptr);
  EXPECT_EQ(object(handle)->initialiseArgument, 42);
  EXPECT_EQ(object(handle)->d_ownerHandle, 0x01000007u);
  EXPECT_TRUE(manager->createObjectNamed("Taker", 0, 7));
  EXPECT_TRUE(manager->createObjectOfTypeWithHandle(&handle, typeId, 0, 9));
  EXPECT_EQ(object(handle)->initialiseArgument, 9);
  // The handle from the first call was overwritten by the third, but its object is still alive, as
  // is the one made without a handle: three in all.
  EXPECT_EQ(sample->getNumLive(), 3u);
}

// All six ways of creating an object must clean up alike when initialise refuses: the call returns
// false, the object is destroyed once and its slot is free again.
TEST_F(ObjectManagerTest, ARefusedInitialiseReportsFalseAndGivesTheSlotBack) {
  const std::uint32_t typeId = addSampleKind("Refuser", 0x21, KindFlags{.refuseInitialise = true});
  CBlock block("Refuser");
  // Starting from 0 makes the path by name prove that it writes 0xFFFFFFFF on refusal. Its lambda
  // also returns true when the handle has another value, so one EXPECT_FALSE checks both.
  std::uint32_t handle = 0;
  const std::pair<const char*, std::function<bool()>> paths[] = {
      {"createObjectOfType", [&] { return manager->createObjectOfType(typeId, 0); }},
      {"createObjectNamed", [&] { return manager->createObjectNamed("Refuser", 0); }},
      {"createObjectOfTypeFromBlock", [&] { return manager->createObjectOfTypeFromBlock(typeId, &block, 0); }},
      {"createObjectByName", [&] { return manager->createObjectByName("Refuser", &block, 0); }},
      {"createObjectNamedWithHandle",
       [&] { return manager->createObjectNamedWithHandle(&handle, "Refuser", 0) || handle != 0xFFFFFFFF; }},
      {"createObjectOfTypeWithHandle",
       [&] {
         // The handle is set beforehand here, so this path checks only that a refusal leaves no
         // other value in it.
         handle = 0xFFFFFFFF;
         return manager->createObjectOfTypeWithHandle(&handle, typeId, 0) || handle != 0xFFFFFFFF;
       }},
  };
  for (const auto& [name, create] : paths) {
    SCOPED_TRACE(name);
    // The counter is static and runs on over all paths, so each path is measured from its own
    // start.
    const int destroyedBefore = TestObject::s_destroyed;
    EXPECT_FALSE(create());
    EXPECT_EQ(sample->getNumLive(), 0u);
    EXPECT_EQ(TestObject::s_destroyed, destroyedBefore + 1);
  }
  // Checked once after all paths: an entry left behind by one of them would now point at a
  // destroyed object.
  EXPECT_TRUE(manager->newRenderObjects->Empty());
  EXPECT_TRUE(manager->getPendingActivations().Empty());
}

TEST_F(ObjectManagerTest, ADefinitionThatIsNoGameObjectIsReleasedNotFiled) {
  sample->addKind("Shape", 0x22, [](std::uint32_t) -> CResource* { return new CCollisionPoint; });
  manager->reloadDefinitions(0x01000000);
  AssertCapture asserts;
  EXPECT_FALSE(manager->createObjectNamed("Shape", 0));
  // A false result could also come from an unknown name. The expression of the assert shows that
  // creation got as far as the resource and refused it for its type.
  EXPECT_TRUE(asserts.sawExpression("newResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT"));
  EXPECT_EQ(sample->getNumLive(), 0u);
  EXPECT_TRUE(manager->newRenderObjects->Empty());
}

TEST_F(ObjectManagerTest, QueueDeleteAppendsOnceAndTakesTheNameOut) {
  CBlock block("Plain");
  block.addString("instancename", "crate");
  ASSERT_TRUE(manager->createObjectByName("Plain", &block, 0));
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->findHandleByName("crate", &handle));
  TestObject* crate = object(handle);
  manager->queueDelete(crate);
  // The second call must change nothing. With two entries in the list the update would destroy the
  // same object twice.
  manager->queueDelete(crate);
  EXPECT_EQ(count(manager->deletedObjects, crate), 1u);
  EXPECT_FALSE(holds(&manager->getNameBucket(CGameObjectManager::nameHash("crate")), crate));

  manager->update();  // activates, then destroys
  EXPECT_TRUE(manager->deletedObjects->Empty());
  EXPECT_FALSE(holds(manager->activeObjects, crate));
  // The object was queued while still pending, so one update takes it through activation and
  // destruction. From here on crate is just an address to look for in the lists and must not be
  // followed.
  EXPECT_EQ(sample->getNumLive(), 0u);
  EXPECT_TRUE(manager->newRenderObjects->Empty());
}

// In the step an object was queued for deletion it is still in its list, and a script or
// saved-state step that names it then still finds it, whichever list holds it; after the
// update that releases it, it is gone.
TEST_F(ObjectManagerTest, AnObjectQueuedForDeletionIsFoundByNameUntilTheUpdate) {
  // The flags are chosen so that each kind ends up in a different list, because the search by name
  // has to cover all of them.
  const std::uint32_t activeKind = addSampleKind("active", 0x20, {true, true, false, false, false});
  const std::uint32_t partialKind = addSampleKind("partial", 0x21, {false, true, false, false, false});
  const std::uint32_t scriptKind = addSampleKind("script", 0x22, {false, false, false, false, false});
  const std::uint32_t lastKind = addSampleKind("update-last", 0x23, {true, true, true, false, false});
  const struct {
    const char* name;
    std::uint32_t kind;
    LList* list;
  } cases[] = {{"Tower", activeKind, manager->activeObjects},
               {"Bridge", partialKind, manager->partialObjects},
               {"Gate", scriptKind, manager->scriptObjects},
               {"Beacon", lastKind, manager->updateLastObjects}};
  for (const auto& c : cases) {
    CBlock block("x");
    block.addString("instancename", c.name);
    ASSERT_TRUE(manager->createObjectOfTypeFromBlock(c.kind, &block, 0));
  }
  manager->update();  // the active one enters activeObjects
  // Made in this step and queued before its activation: still waiting in the pending list.
  std::uint32_t flare = 0;
  ASSERT_TRUE(manager->createObjectOfTypeWithHandle(&flare, activeKind, 0));
  // This way of creating takes no block and so no instance name; renameObject supplies it.
  manager->renameObject(object(flare), "Flare");
  ASSERT_TRUE(holds(&manager->getPendingActivations(), object(flare)));
  manager->queueDelete(object(flare));
  std::uint32_t flareFound = 0;
  // Queueing has already taken the name out of its bucket, so the object must be found through the
  // list that still holds it, here the pending one. The other letter case shows that this search
  // ignores case.
  ASSERT_TRUE(manager->findHandleByName("FLARE", &flareFound));
  EXPECT_EQ(flareFound, flare);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager->findHandleByName(c.name, &handle));
    TestObject* o = object(handle);
    ASSERT_TRUE(holds(c.list, o));
    manager->queueDelete(o);
    std::uint32_t found = 0;
    std::string lower(c.name);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char may hold.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    ASSERT_TRUE(manager->findHandleByName(lower.c_str(), &found));
    EXPECT_EQ(found, handle);
    // A queued object renamed keeps being found, by its new name only.
    if (c.list == manager->scriptObjects) {
      // The rename must reach an object that is queued and no longer in the name table. It must
      // also not bring the old name back.
      manager->renameObject(o, "Postern");
      EXPECT_FALSE(manager->findHandleByName(c.name, &found));
      ASSERT_TRUE(manager->findHandleByName("postern", &found));
      EXPECT_EQ(found, handle);
    }
  }
  // One update releases all five objects, including the one that was queued before it became
  // active.
  manager->update();
  EXPECT_EQ(sample->getNumLive(), 0u);
  std::uint32_t found = 0;
  // The script object is looked up as Postern, the name it had last. The name nobody was never
  // given and serves as a comparison.
  for (const char* name : {"Tower", "Bridge", "Postern", "Beacon", "Flare", "nobody"})
    EXPECT_FALSE(manager->findHandleByName(name, &found)) << name;
}

TEST_F(ObjectManagerTest, DeletionTrackingRecordsOnlyTrackedNamedObjects) {
  manager->startDeletionTracking();
  struct Named {
    const char* name;
    bool track;
    bool recorded;
  };
  // To be recorded an object must be tracked and have a name: bridge lacks the first and the empty
  // entry the second. The name sp-7 meets both and is still left out.
  const Named objects[] = {{"tower", true, true},  {"sp-7", true, false}, {"bridge", false, false},
                           {"", true, false},      {"gate", true, true}};
  for (const Named& n : objects) {
    CBlock block("Plain");
    if (*n.name) block.addString("instancename", n.name);
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager->createObjectNamedWithHandle(&handle, "Plain", 0));
    TestObject* o = object(handle);
    if (*n.name) o->setInstanceName(n.name);
    // The flag and the name have to be set before queueDelete, because the record is written there
    // and not when the object is destroyed.
    o->d_trackDeletion = n.track;
    manager->queueDelete(o);
  }
  CSimpleFifo& record = manager->getDeletionRecord();
  std::vector<std::string> names;
  char buffer[256];
  // pop reads size as the room in the buffer and writes the length of the record into it. It is
  // therefore set again after each record; otherwise the next pop would see only as much room as
  // the last name was long.
  std::uint32_t size = sizeof buffer;
  while (record.pop(buffer, &size)) {
    names.emplace_back(buffer, size);
    size = sizeof buffer;
  }
  // The names come out in the order in which the objects were queued.
  EXPECT_EQ(names, (std::vector<std::string>{"tower", "gate"}));

  manager->stopDeletionTracking();
  EXPECT_FALSE(manager->deletionTrackingEnabled);
}

TEST_F(ObjectManagerTest, AFullDeletionRecordAssertsAndStillQueues) {
  manager->startDeletionTracking();
  const std::string filler(255, 'x');
  // Large pieces fill most of the record quickly. The single bytes of the next loop then use up
  // the rest, so that not even the shortest name fits.
  while (manager->getDeletionRecord().push(filler.data(), 255)) {
  }
  while (manager->getDeletionRecord().push(filler.data(), 1)) {
  }
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->createObjectNamedWithHandle(&handle, "Plain", 0));
  TestObject* o = object(handle);
  o->setInstanceName("lost");
  // Capturing starts after the filling, so the message checked below comes from queueDelete.
  AssertCapture asserts;
  manager->queueDelete(o);
  EXPECT_TRUE(asserts.sawMessage("Deleted object list FIFO is full. Big it up!"));
  // Losing the record must not stop the deletion itself.
  EXPECT_TRUE(holds(manager->deletedObjects, o));
}

TEST_F(ObjectManagerTest, LongNamesAreRecordedCutToOneRecord) {
  manager->startDeletionTracking();
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->createObjectNamedWithHandle(&handle, "Plain", 0));
  const std::string longName(300, 'n');
  object(handle)->setInstanceName(longName.c_str());
  manager->queueDelete(object(handle));
  char buffer[256];
  std::uint32_t size = sizeof buffer;
  ASSERT_TRUE(manager->getDeletionRecord().pop(buffer, &size));
  // Of the 300 characters 255 are kept, so a record always fits the 256-byte buffers used to read
  // it, with one byte to spare.
  EXPECT_EQ(size, 255u);
}

TEST(ObjectNameTable, HashOfAbIs73) {
  // The hash picks the bucket in which a name is filed. The next line gets the same 73 although zz
  // follows the line feed, so what comes after it does not count.
  EXPECT_EQ(CGameObjectManager::nameHash("ab"), 73u);
  EXPECT_EQ(CGameObjectManager::nameHash("ab\nzz"), 73u);  // a line feed ends the name
  // Characters above 0x7F count as negative.
  EXPECT_EQ(CGameObjectManager::nameHash("\xff"), 0xFFu);
}

TEST_F(ObjectManagerTest, NamesSharingABucketAreToldApartByTheirWholeText) {
  // Two names of one bucket, found by trying.
  std::string first, second;
  std::map<std::uint32_t, std::string> byBucket;
  for (int i = 0; i < 1000 && second.empty(); ++i) {
    const std::string name = "unit" + std::to_string(i);
    // emplace leaves an existing entry alone and returns it. When added is false, it->second is
    // the earlier name with the same hash and name is its partner, and the loop ends.
    auto [it, added] = byBucket.emplace(CGameObjectManager::nameHash(name.c_str()), name);
    if (!added) {
      first = it->second;
      second = name;
    }
  }
  ASSERT_FALSE(second.empty());
  std::uint32_t handles[2] = {};
  for (int i = 0; i < 2; ++i) {
    CBlock block("Plain");
    block.addString("instancename", i == 0 ? first.c_str() : second.c_str());
    ASSERT_TRUE(manager->createObjectByName("Plain", &block, 0));
  }
  manager->update();  // active now, so a name in other letter case is found by the list search
  ASSERT_TRUE(manager->findHandleByName(first.c_str(), &handles[0]));
  ASSERT_TRUE(manager->findHandleByName(second.c_str(), &handles[1]));
  // Both names lead to the same bucket, so a lookup that trusted the hash alone would return the
  // same object twice.
  EXPECT_NE(handles[0], handles[1]);
  EXPECT_STREQ(object(handles[1])->getInstanceName(), second.c_str());
  std::string upper = second;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::uint32_t found = 0;
  EXPECT_TRUE(manager->findHandleByName(upper.c_str(), &found));
  EXPECT_EQ(found, handles[1]);
  EXPECT_FALSE(manager->findHandleByName("nobody", &found));
}

TEST_F(ObjectManagerTest, ARenamedObjectLeavesItsOldBucketAndIsFoundByItsNewName) {
  CBlock block("Plain");
  block.addString("instancename", "watchtower");
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->createObjectNamedWithHandle(&handle, "Plain", 0));
  TestObject* renamed = object(handle);
  // The test tells a move by the bucket the object is in, so the two names must not share one.
  ASSERT_NE(CGameObjectManager::nameHash("watchtower"), CGameObjectManager::nameHash("gatehouse"));
  manager->renameObject(renamed, "watchtower");  // a listed object is filed by its new name
  ASSERT_TRUE(holds(&manager->getNameBucket(CGameObjectManager::nameHash("watchtower")), renamed));
  manager->renameObject(renamed, "gatehouse");
  EXPECT_FALSE(holds(&manager->getNameBucket(CGameObjectManager::nameHash("watchtower")), renamed));
  EXPECT_TRUE(holds(&manager->getNameBucket(CGameObjectManager::nameHash("gatehouse")), renamed));
  std::uint32_t found = 0;
  EXPECT_FALSE(manager->findHandleByName("watchtower", &found));
  // Capitals again, so the new name must also be found without regard to letter case.
  ASSERT_TRUE(manager->findHandleByName("GATEHOUSE", &found));
  EXPECT_EQ(found, handle);

  // Renamed behind the manager's back: deletion still takes it out of the bucket it is in.
  ASSERT_TRUE(manager->createObjectByName("Plain", &block, 0));
  // The first object is called gatehouse by now, so this name can only mean the object just
  // created.
  ASSERT_TRUE(manager->findHandleByName("watchtower", &found));
  object(found)->setInstanceName("another name");
  // If deletion worked out the bucket from the current name, it would look under "another name"
  // and could leave a pointer in the watchtower bucket to an object that is about to be destroyed.
  manager->queueDelete(object(found));
  EXPECT_FALSE(holds(&manager->getNameBucket(CGameObjectManager::nameHash("watchtower")), object(found)));
  manager->queueDelete(renamed);
  EXPECT_FALSE(holds(&manager->getNameBucket(CGameObjectManager::nameHash("gatehouse")), renamed));
  // findInNameTable covers the table alone, so a queued object is gone from it at once, while
  // findHandleByName would still find it until the next update.
  EXPECT_EQ(manager->findInNameTable("gatehouse"), nullptr);
}

TEST_F(ObjectManagerTest, APendingObjectIsFoundByItsNameInOtherLetters) {
  CBlock block("Plain");
  block.addString("instancename", "Tower");
  std::uint32_t handle = 0, found = 0;
  ASSERT_TRUE(manager->createObjectByName("Plain", &block, 0));
  // The two spellings hash differently, so looking in the bucket of "tOWER" cannot find the
  // object. No update has run either, so it is not yet in the active list.
  ASSERT_NE(CGameObjectManager::nameHash("Tower"), CGameObjectManager::nameHash("tOWER"));
  ASSERT_TRUE(manager->findHandleByName("Tower", &handle));
  ASSERT_TRUE(manager->findHandleByName("tOWER", &found));  // still pending activation
  EXPECT_EQ(found, handle);
}

// Two lookups are compared: the walk of one bucket and the index beside it. Where the walk finds
// nothing, filed serves as the reference, a plain list of what the table should hold in the order
// it was filed.
TEST_F(ObjectManagerTest, TheNameSideIndexAnswersAsTheBucketWalk) {
  // A manager big enough for a few hundred objects, beside the fixture's small ones.
  constexpr std::uint32_t MANY = 0x02000000;
  auto* many = new CTestResourceManager(MANY, 1024, false);
  // The flags are stored under the full type id, the base of the manager combined with the kind
  // number 1 that addKind gets in the next line.
  kindTable()[MANY | 1] = KindFlags{};
  many->addKind("Many", 1, makeTestObject);
  ASSERT_TRUE(manager->registerResourceManager(many));

  // Names from a small alphabet in mixed case, so that equal names, names equal but for
  // letter case and names sharing a bucket all occur.
  std::mt19937 random(45);
  // One to four characters out of five give 5 + 25 + 125 + 625 = 780 possible names. With 600
  // objects many names are therefore used more than once.
  auto randomName = [&] {
    std::string name;
    const int length = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < length; ++i) name += "aBcD_"[random() % 5];
    return name;
  };
  auto otherCase = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    return name;
  };
  std::vector<TestObject*> filed;  // in filing order
  for (int i = 0; i < 600; ++i) {
    CBlock block("Many");
    block.addString("instancename", randomName().c_str());
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager->createObjectNamedWithHandle(&handle, "Many", 0));
    TestObject* o = object(handle);
    manager->renameObject(o, randomName().c_str());
    filed.push_back(o);
    // The last update runs at i = 597, so the objects 598 and 599 are still pending during the
    // lookups.
    if (i % 3 == 0) manager->update();  // some active, some pending
  }
  // Some leave the table: deleted, or renamed (which files them again, last).
  for (int i = 0; i < 150; ++i) {
    const std::size_t k = random() % filed.size();
    TestObject* o = filed[k];
    filed.erase(filed.begin() + static_cast<std::ptrdiff_t>(k));
    // Odd turns delete and even ones rename, 75 of each, so 525 objects stay filed. A renamed
    // object goes to the end of filed because the table files it last as well, and the order
    // decides which of several equal names is found first.
    if (i % 2) {
      manager->queueDelete(o);
    } else {
      manager->renameObject(o, randomName().c_str());
      filed.push_back(o);
    }
  }
  // This scan is slow but simple: the first object in filing order whose name matches without
  // regard to case is the right answer.
  auto firstCaseBlind = [&](const std::string& name) -> CGameObject* {
    for (TestObject* o : filed)
      if (crt::stricmp(o->getInstanceName(), name.c_str()) == 0) return o;
    return nullptr;
  };
  int walkHits = 0, otherCaseOnly = 0, absent = 0;
  for (int i = 0; i < 3000; ++i) {
    // A third of the lookups take the name of a filed object and the rest make up names, which may
    // or may not be in use.
    std::string name = i % 3 == 0 ? filed[random() % filed.size()]->getInstanceName() : randomName();
    // A filed aB is asked for as Ab, which the walk misses and the index must find. A name made of
    // underscores alone stays as it was.
    if (i % 3 == 1) name = otherCase(name);
    if (i % 7 == 0) name += "x";  // absent from the table
    SCOPED_TRACE(name);
    CGameObject* walked = manager->walkNameBucket(name.c_str());
    CGameObject* indexed = manager->findInNameTable(name.c_str());
    if (walked) {
      ++walkHits;
      // The pointers are compared, not the names: among several objects of one name both lookups
      // must choose the same one.
      EXPECT_EQ(indexed, walked);
    } else {
      // The bucket walk misses names filed in other letters; the index finds the first.
      EXPECT_EQ(indexed, firstCaseBlind(name));
      ++(indexed ? otherCaseOnly : absent);
    }
  }
  // These minimums make sure that each of the three outcomes was really tested. The 429 turns with
  // i % 7 == 0 alone give more than 100 absent names.
  EXPECT_GT(walkHits, 500);
  EXPECT_GT(otherCaseOnly, 100);
  EXPECT_GT(absent, 100);
}

TEST_F(ObjectManagerTest, ResolveNameListKeepsTheHandlesOfKnownNamesAndFreesEveryString) {
  CBlock block("Plain");
  block.addString("instancename", "alpha");
  ASSERT_TRUE(manager->createObjectByName("Plain", &block, 0));
  manager->update();
  std::uint32_t alpha = 0;
  ASSERT_TRUE(manager->findHandleByName("alpha", &alpha));
  LList names;
  for (const char* n : {"ghost", "ALPHA", "phantom"}) {
    // Each string is allocated on its own with new[] because resolveNameList takes it over and
    // frees it, whether or not the name is known. A literal must not be put in the list.
    char* copy = new char[std::strlen(n) + 1];
    std::strcpy(copy, n);
    // Insertion happens after the current element, so moving it to the tail first keeps the names
    // in the order given.
    names.pCurrent = names.pTail;
    names.insertAfterCurrent(copy);
  }
  EXPECT_TRUE(manager->resolveNameList(&names));
  ASSERT_EQ(names.getNumItems(), 1u);
  // The element now holds the handle itself as a number in the place of the string pointer, so it
  // must not be followed or freed.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(names.pHead->pData), alpha);

  LList unknown;
  char* copy = new char[6];
  std::strcpy(copy, "ghost");
  unknown.insertAfterCurrent(copy);
  // The result is false when no name in the list could be resolved; above, one known name out of
  // three was enough for true.
  EXPECT_FALSE(manager->resolveNameList(&unknown));
}

// The pools start with a block of lists and grow by blocks as a level's leaves ask for
// more, up to every 16-bit index but 0; then one report names the count and each further
// request is refused quietly.
TEST_F(ObjectManagerTest, LeafListPoolsGrowByBlocksUpToEverySixteenBitIndex) {
  // The wrappers let the same checks run on both pools, which have separate methods and messages.
  struct Pool {
    const char* name;
    std::function<bool(std::uint16_t*)> alloc;
    std::function<void(std::uint16_t)> release;
    // The getters take the index by reference, so the callers below need a variable of their own
    // and cannot pass a constant.
    std::function<LList&(std::uint16_t&)> get;
    std::function<std::uint32_t()> made;
    const char* fullMessage;
  };
  const Pool pools[] = {
      {"dynamic", [&](std::uint16_t* i) { return manager->allocDynamicList(i); },
       [&](std::uint16_t i) { manager->freeDynamicList(i); },
       [&](std::uint16_t& i) -> LList& { return manager->getDynamicList(i); },
       [&] { return manager->getNumDynamicListsMade(); },
       "All 65535 dynamic leaf lists are in use: objects go to their leaves' ancestors"},
      {"static", [&](std::uint16_t* i) { return manager->allocStaticList(i); },
       [&](std::uint16_t i) { manager->freeStaticList(i); },
       [&](std::uint16_t& i) -> LList& { return manager->getStaticList(i); },
       [&] { return manager->getNumStaticListsMade(); },
       "All 65535 static leaf lists are in use: objects go to their leaves' ancestors"},
  };
  for (const Pool& pool : pools) {
    SCOPED_TRACE(pool.name);
    EXPECT_EQ(pool.made(), CGameObjectManager::LEAF_LIST_BLOCK);
    std::vector<bool> seen(65536, false);
    std::vector<int> items(65536);
    // The counter is wider than the index: a 16-bit n would wrap from 65535 to 0 and the loop
    // would not end.
    for (std::uint32_t n = 1; n <= 65535; ++n) {
      std::uint16_t index = 0;
      ASSERT_TRUE(pool.alloc(&index)) << n;
      ASSERT_EQ(index, n);  // lowest first, never 0
      ASSERT_FALSE(seen[index]);
      seen[index] = true;
      // Lists handed out earlier stay where they are as the pool grows.
      if (n == 1 || n == 1024 || n == 1025) pool.get(index).insertAfterCurrent(&items[n]);
      if (n == 1025) {
        EXPECT_EQ(pool.made(), 2 * CGameObjectManager::LEAF_LIST_BLOCK);
      }
    }
    for (std::uint16_t n : {1, 1024, 1025}) {
      std::uint16_t index = n;
      // Read again once the pool is full: a growth that moved or copied the lists would have lost
      // or misplaced these marks.
      ASSERT_EQ(pool.get(index).getNumItems(), 1u);
      EXPECT_EQ(pool.get(index).pHead->pData, &items[n]);
    }
    {
      // The block ends this capture before the next one starts below. Two requests are refused but
      // one report is counted, and the caller's 77 stays untouched.
      AssertCapture asserts;
      std::uint16_t index = 77;
      EXPECT_FALSE(pool.alloc(&index));
      EXPECT_FALSE(pool.alloc(&index));
      EXPECT_EQ(asserts.count(), 1u);
      EXPECT_TRUE(asserts.sawMessage(pool.fullMessage));
      EXPECT_EQ(index, 77);
    }
    // A list given back comes out again, emptied.
    pool.release(500);
    pool.release(1025);
    std::uint16_t again = 0;
    ASSERT_TRUE(pool.alloc(&again));
    // The list released last comes out first, so 500 stays free. List 1025 still held its mark
    // from above, so finding it empty shows that it was cleared.
    EXPECT_EQ(again, 1025);
    EXPECT_TRUE(pool.get(again).Empty());
    // Index 0 and a second release would corrupt the free stack: reported and ignored.
    AssertCapture asserts;
    pool.release(0);
    // List 500 is already free from the release above. Pushed a second time, it could later be
    // handed out to two leaves at once.
    pool.release(500);
    EXPECT_EQ(asserts.count(), 2u);
    // Everything but 500 is in use here, including 1025, which was taken again. Skipping 500 keeps
    // the count of reports at 2 and leaves all 65535 lists free.
    for (std::uint32_t n = 1; n <= 65535; ++n)
      if (n != 500) pool.release(static_cast<std::uint16_t>(n));
    EXPECT_EQ(asserts.count(), 2u);
  }
  EXPECT_EQ(manager->getNumFreeDynamicLists(), 65535u);
  EXPECT_EQ(manager->getNumFreeStaticLists(), 65535u);
}

TEST_F(ObjectManagerTest, AtMostFourGameCamerasEachOnce) {
  std::vector<std::uint32_t> handles(5);
  for (std::uint32_t& h : handles) ASSERT_TRUE(manager->instantiateAnyByName("Plain", &h));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(manager->addGameCamera(object(handles[i])));
  AssertCapture asserts;
  EXPECT_FALSE(manager->addGameCamera(object(handles[4])));
  EXPECT_TRUE(asserts.sawExpression("m_pGameCameras.getNumItems() < 4"));
  EXPECT_EQ(manager->getGameCameras().getNumItems(), 4u);

  manager->removeGameCamera(object(handles[0]));
  // Removing a camera also queues its object for deletion; it is not just taken off the list.
  EXPECT_TRUE(holds(manager->deletedObjects, object(handles[0])));
  // Only three cameras are left after the removal, so the limit of four cannot be the reason for
  // this refusal.
  EXPECT_FALSE(manager->addGameCamera(object(handles[1])));  // already there
  EXPECT_EQ(count(&manager->getGameCameras(), object(handles[1])), 1u);
  // The fifth object was refused by the camera list, so the test gives it back itself.
  manager->releaseResource(handles[4]);
}

TEST_F(ObjectManagerTest, GetObjectPastTheEndAssertsAndGivesNull) {
  ASSERT_TRUE(manager->createObjectNamed("Plain", 0));
  ASSERT_TRUE(manager->createObjectNamed("Plain", 0));
  // New objects are counted by GetNumObjects once an update has made them active. The valid
  // indices are then 0 and 1, and 2 is the first one past the end.
  manager->update();
  ASSERT_EQ(manager->GetNumObjects(), 2u);
  EXPECT_NE(manager->getObject(1), nullptr);
  AssertCapture asserts;
  EXPECT_EQ(manager->getObject(2), nullptr);
  EXPECT_TRUE(asserts.sawExpression("idx < GetNumObjects()"));
  Vector3 where;
  // The position lookup reports the same bad index by returning false.
  EXPECT_FALSE(manager->getObjectPosition(2, where));
}

TEST_F(ObjectManagerTest, DeleteAllObjectsExceptKeepsTheListedTypes) {
  ASSERT_TRUE(manager->createObjectNamed("Plain", 0));
  ASSERT_TRUE(manager->createObjectNamed("Timer", 0));
  manager->update();
  ASSERT_TRUE(manager->createObjectNamed("Plain", 0));  // made in the last step: still pending
  // The list holds type ids, and its length is passed separately because the method gets a bare
  // pointer.
  const std::uint32_t keep[] = {SCRIPT_TIMER};
  manager->deleteAllObjectsExcept(keep, 1);
  // Both sample objects are queued, the active and the pending one. If the pending list were
  // skipped, the second would become active in the next update and survive.
  EXPECT_EQ(manager->deletedObjects->getNumItems(), 2u);
  manager->update();
  EXPECT_EQ(sample->getNumLive(), 0u);
  EXPECT_TRUE(manager->activeObjects->Empty());
  EXPECT_EQ(script->getNumLive(), 1u);
  AssertCapture asserts;
  // A null list is an error when the count says there are three entries.
  manager->deleteAllObjectsExcept(nullptr, 3);
  EXPECT_TRUE(asserts.sawExpression("pExceptionTypes"));
}

TEST_F(ObjectManagerTest, ReleaseAllObjectsLeavesNoListPointingAtReleasedObjects) {
  CBlock block("Plain");
  block.addString("instancename", "kept");
  ASSERT_TRUE(manager->createObjectByName("Plain", &block, 0));
  manager->update();  // one active
  ASSERT_TRUE(manager->createObjectNamed("Plain", 0));  // one pending
  ASSERT_TRUE(manager->createObjectNamed("Timer", 0));
  // The named object is now in the active and the deleted list at once, so the release must cope
  // with meeting it twice.
  manager->queueDelete(manager->getObject(0));
  manager->releaseAllObjects();
  EXPECT_EQ(sample->getNumLive() + script->getNumLive(), 0u);
  for (LList* list : {manager->activeObjects, manager->deletedObjects, manager->newRenderObjects,
                      manager->scriptObjects, &manager->getPendingActivations()})
    EXPECT_TRUE(list->Empty());
  std::uint32_t handle = 0;
  EXPECT_FALSE(manager->findHandleByName("kept", &handle));
  // Both calls run on the emptied manager, where a pointer left in a list they go through would
  // lead to a released object.
  manager->update();  // nothing left to destroy
  manager->renderKeyedObjects();
}

}  // namespace object_lifecycle_test
