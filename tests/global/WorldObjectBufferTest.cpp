// The world-object buffer: what it takes from the landscape tree around its owner, its limit,
// its settings and an owner that is gone.
#include "global/WorldObjectBuffer.h"

#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/NullTree.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace world_object_buffer_test {

namespace {

// Starts enabled with health 10, so a new one passes the buffer's filter until a test changes one
// of the two fields.
class Thing : public CInertGameObject {
 public:
  explicit Thing(std::uint32_t typeId) : CInertGameObject(typeId) {
    d_enabled = true;
    d_health = 10;
  }
  const char* getTypeName() const override { return "Thing"; }
  // Both kinds registered in SetUp use this factory, so a pickup and an element differ here only
  // in their type id.
  static CResource* factory(std::uint32_t typeId) { return new Thing(typeId); }
};

// Reports its list in order, each at the squared distance of its place in the list.
class ListTree : public testing_support::NullTree {
 public:
  // The radius is recorded but never used to leave anything out, so a handle that is missing
  // afterwards was turned down by the buffer. The object at index 2 is reported at squared
  // distance 20. A callback that returns false ends the walk.
  void forEachObjectNear(CGameObjectManager*, CGameObject* centre, float r, ObjectNearCallback callback,
                         void* context) override {
    ++visits;
    visitedCentre = centre;
    radius = r;
    for (std::size_t i = 0; i < near.size(); ++i)
      if (!callback(near[i], static_cast<std::int32_t>(i * 10), Vector3(), context)) return;
  }
  std::vector<std::uint32_t> near;
  int visits = 0;
  CGameObject* visitedCentre = nullptr;
  float radius = 0.0f;
};

class WorldObjectBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made only while pElementMem is null; TearDown does not release the pool.
    if (!pElementMem) initListElementPool();
    resetProjData();
    objects = new CGameObjectManager;
    auto* things = new CTestResourceManager(0x01000000, 2048, false);
    // The kind numbers are the low part of the type ids used below: 0x01000000 with 4 gives
    // 0x1000004, and with 0xB gives 0x100000B.
    things->addKind("element", 4, Thing::factory);
    things->addKind("pickup", 0xB, Thing::factory);
    ASSERT_TRUE(objects->registerResourceManager(things));
    objects->initialiseResourceManagers();
    getProjData()->setTree(&tree);
    owner = make(0x1000004);
    buffer = std::make_unique<CWorldObjectBuffer>();
    // The buffer is given the owner's handle, not its pointer, which lets a test release the owner
    // and then update.
    buffer->setOwner(owner->getResourceHandle());
    buffer->setRange(500);
  }
  void TearDown() override {
    // The tree is a member of the fixture, so the project data must drop its pointer before the
    // fixture goes. The buffer is destroyed later still, with the fixture, so its destructor
    // cannot rely on the object manager.
    getProjData()->setTree(nullptr);
    objects->releaseAllObjects();
    delete objects;
    resetProjData();
  }
  // The top byte of the type picks the resource manager: 0x1000004 masked gives 0x01000000, the
  // one registered in SetUp. The cast holds because each registered kind is built by
  // Thing::factory. Returns nullptr if creating or acquiring fails.
  Thing* make(std::uint32_t type) {
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (!objects->instantiateByTypeId(type & 0xFF000000u, type, &handle) || !objects->acquireResource(handle, &r))
      return nullptr;
    return static_cast<Thing*>(r);
  }
  // Stops at the first index getEntry refuses, so it ends only because getEntry returns false past
  // the last entry.
  std::vector<std::uint32_t> handles() const {
    std::vector<std::uint32_t> out;
    TWorldObjectEntry e;
    for (std::int32_t i = 0; buffer->getEntry(i, &e); ++i) out.push_back(e.handle);
    return out;
  }

  CGameObjectManager* objects = nullptr;
  ListTree tree;
  Thing* owner = nullptr;
  std::unique_ptr<CWorldObjectBuffer> buffer;
};

}  // namespace

// Of the seven objects, the first, fourth and last are expected: health 10, an enabled pickup with
// health 0, and health 1, the lowest that still counts as alive.
TEST_F(WorldObjectBufferTest, TakesActiveLiveObjectsAndEveryPickupInTreeOrder) {
  struct Case {
    std::uint32_t type;
    bool enabled;
    std::int32_t health;
    bool taken;
  } cases[] = {
      {0x1000004, true, 10, true},  {0x1000004, true, 0, false},   // dead
      {0x1000004, false, 10, false},                                 // not active
      {0x100000B, true, 0, true},   {0x100000B, false, 0, false},   // a pickup needs only to be active
      {0x1000004, true, -5, false}, {0x1000004, true, 1, true},
  };
  std::vector<std::uint32_t> expected;
  for (const Case& c : cases) {
    Thing* t = make(c.type);
    t->d_enabled = c.enabled;
    t->d_health = c.health;
    tree.near.push_back(t->getResourceHandle());
    if (c.taken) expected.push_back(t->getResourceHandle());
  }
  tree.near.push_back(0xDEAD);  // gone meanwhile: skipped
  buffer->update();
  EXPECT_EQ(tree.visitedCentre, owner);
  EXPECT_EQ(tree.radius, 500.0f);
  EXPECT_EQ(handles(), expected);
  TWorldObjectEntry first;
  ASSERT_TRUE(buffer->getEntry(0, &first));
  // The first object listed is also the first one taken, so its distance is that of index 0.
  EXPECT_EQ(first.squaredDistance, 0);

  // The next update starts afresh.
  tree.near.clear();
  buffer->update();
  EXPECT_EQ(buffer->getCount(), 0);
}

TEST_F(WorldObjectBufferTest, AFullBufferKeepsTheFirstThousandInTreeOrder) {
  // Twenty more than fit, so the walk has to meet a full buffer.
  for (int i = 0; i < CWorldObjectBuffer::MAX_ENTRIES + 20; ++i) tree.near.push_back(make(0x1000004)->getResourceHandle());
  buffer->update();
  ASSERT_EQ(buffer->getCount(), CWorldObjectBuffer::MAX_ENTRIES);
  const std::vector<std::uint32_t> kept = handles();
  // This form of std::equal reads as many elements from the tree's list as kept holds; the twenty
  // extra handles ensure there are enough.
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), tree.near.begin()));
  TWorldObjectEntry e;
  EXPECT_FALSE(buffer->getEntry(CWorldObjectBuffer::MAX_ENTRIES, &e));
  EXPECT_FALSE(buffer->getEntry(-1, &e));
}

TEST_F(WorldObjectBufferTest, AnOwnerThatIsGoneEmptiesTheBufferWithoutAVisit) {
  tree.near.push_back(make(0x1000004)->getResourceHandle());
  buffer->update();
  // Shows the buffer was filled first, so the later count of 0 must come from the second update.
  ASSERT_EQ(buffer->getCount(), 1);
  objects->releaseResource(owner->getResourceHandle());
  testing_support::AssertCapture asserts;
  buffer->update();
  EXPECT_EQ(buffer->getCount(), 0);
  // Still the one visit of the first update: the missing owner is noticed before the tree is
  // asked.
  EXPECT_EQ(tree.visits, 1);
  EXPECT_TRUE(asserts.sawMessage("pResource"));
}

TEST_F(WorldObjectBufferTest, TheRangeComesFromTheMachinesDataFile) {
  testing_support::ScratchDir dir;
  // The range is the radar's maximum in meters times the units per meter: 300 * 100 = 30000. One
  // buffer serves all cases, so the 0 expected in the third also shows that the 300 of the second
  // does not linger.
  struct Case {
    const char* text;
    std::int32_t range;
    bool complete;
  } cases[] = {
      {"Mech\n{\n\tUnitsPerMeter 100\n\tVadadRadar\n\t{\n\t\tVadadRadarMaxRange 300\n\t}\n}\n", 30000, true},
      {"Mech\n{\n\tVadadRadar\n\t{\n\t\tVadadRadarMaxRange 300\n\t}\n}\n", 300, false},  // meters
      {"Mech\n{\n\tUnitsPerMeter 100\n}\n", 0, false},
      {"Mech\n{\n\tUnitsPerMeter 100\n\tVadadRadar\n\t{\n\t}\n}\n", 0, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/mech" + std::to_string(n++) + ".txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // readSettings opens the file.
    std::ofstream(path) << c.text;
    testing_support::AssertCapture asserts;
    EXPECT_EQ(buffer->readSettings(path.c_str(), 77), c.complete) << c.text;
    EXPECT_EQ(buffer->getRange(), c.range) << c.text;
    // The owner is taken from the second argument even when the settings are incomplete.
    EXPECT_EQ(buffer->getOwner(), 77u);
  }
  testing_support::AssertCapture asserts;
  EXPECT_FALSE(buffer->readSettings((dir.path() + "/none.txt").c_str(), 5));
  EXPECT_FALSE(asserts.failures().empty());
}

}  // namespace world_object_buffer_test
