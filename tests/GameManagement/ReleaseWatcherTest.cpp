// The watch over released objects: every release the object manager makes is told to every
// watcher alive, copies included, and a watcher gone is told nothing.
#include "ObjectManagerFixture.h"
#include "GameManagement/ReleaseWatcher.h"

#include <memory>
#include <vector>

namespace release_watcher_test {

using namespace object_manager_test;

class Recorder : public CReleaseWatcher {
 public:
  void onObjectReleased(std::uint32_t handle) override { released.push_back(handle); }
  std::vector<std::uint32_t> released;
};

TEST_F(ObjectManagerTest, EveryReleaseIsToldToEveryWatcherAlive) {
  std::uint32_t first = 0, second = 0, third = 0;
  ASSERT_TRUE(manager->createObjectOfTypeWithHandle(&first, SAMPLE_PLAIN, 0));
  ASSERT_TRUE(manager->instantiateByTypeId(0x01000000, SAMPLE_PLAIN, &second));  // bare, in no list
  ASSERT_TRUE(manager->createObjectOfTypeWithHandle(&third, SAMPLE_PLAIN, 0));
  manager->update();

  Recorder watcher;
  auto gone = std::make_unique<Recorder>();
  Recorder copy(watcher);
  manager->queueDelete(object(first));
  EXPECT_TRUE(watcher.released.empty());  // queued: still an object
  manager->update();
  EXPECT_EQ(watcher.released, std::vector<std::uint32_t>{first});
  EXPECT_EQ(copy.released, std::vector<std::uint32_t>{first});
  EXPECT_EQ(gone->released, std::vector<std::uint32_t>{first});

  gone.reset();  // a watcher destroyed leaves the watch (the sanitizers catch a call into it)
  manager->releaseResource(second);
  manager->releaseAllObjects();
  EXPECT_EQ(watcher.released, (std::vector<std::uint32_t>{first, second, third}));
  EXPECT_EQ(copy.released, watcher.released);
}

}  // namespace release_watcher_test
