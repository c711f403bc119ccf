// Saved level states: written, read back by an independent reader, applied to a level.
#include "ObjectManagerFixture.h"
#include "ai/WreckMgr.h"
#include "platform/win32/PathMap.h"
#include "utility/Compress.h"
#include "winfile/BaseFile.h"
#include "support/PlainWreck.h"
#include "support/RecordingEffect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace saved_state_test {

using namespace object_manager_test;

namespace {

// The manager id 0x01000000 joined with kind number 2, the number under which SetUp adds "Keeper"
// to sample.
constexpr std::uint32_t KEEPER = 0x01000002;

// An object that saves its "hp" and remembers what it was given back.
class Keeper : public TestObject {
 public:
  explicit Keeper(std::uint32_t typeId) : TestObject(typeId) {}
  CBlock* saveState() override {
    // A null result means that the object has nothing to save, and no block is written for it.
    if (hp < 0) return nullptr;
    auto* block = new CBlock("state");
    block->addInt("hp", hp);
    return block;
  }
  bool loadState(CBlock* block) override {
    // Counting the calls tells an object that was never given a state from one whose block lacked
    // "hp". The value goes to loadedHp and not to hp, because the rebuilt level sets hp itself and
    // would hide a failed load.
    ++loads;
    block->parseInt("hp", &loadedHp);
    return true;
  }
  std::int32_t hp = -1;  // -1: no state to save
  int loads = 0;
  std::int32_t loadedHp = -1;
};

CResource* makeKeeper(std::uint32_t typeId) { return new Keeper(typeId); }
CResource* makeWreck(std::uint32_t) { return new testing_support::PlainWreck; }

class SavedStateTest : public ObjectManagerTest {
 protected:
  void SetUp() override {
    ObjectManagerTest::SetUp();
    // The wreck manager is a single shared instance, so wrecks left by an earlier test would be
    // counted and saved here too.
    CWreckMgr::destroyInstance();
    kindTable()[KEEPER] = KindFlags{};
    sample->addKind("Keeper", 2, makeKeeper);
    sample->addKind("Wreck", 9, makeWreck);
    auto* models = new CTestResourceManager(0x83000000, 4, false);
    // The wrecks below use model type 0x83000001, which is this kind. Only its definition is
    // needed, so it has no factory.
    models->addKind("models\\hulk.rsm", 1, nullptr);
    ASSERT_TRUE(manager->registerResourceManager(models));
    auto* effects = new CTestResourceManager(0x05000000, 4, true);
    effects->addKind("fadingcorpse", 1, testing_support::RecordingEffect::factory);
    ASSERT_TRUE(manager->registerResourceManager(effects));
    // Both kinds were added after sample had been registered by the base set-up, so its
    // definitions are read again.
    manager->reloadDefinitions(0x01000000);
    std::filesystem::create_directories("data/savedstates");
  }
  void TearDown() override {
    CWreckMgr::destroyInstance();
    ObjectManagerTest::TearDown();
  }
  Keeper* keeper(const char* name, std::int32_t hp) {
    // The name reaches the object through its creation block, and the handle is then looked up by
    // that name. The checks are EXPECT because ASSERT can't be used in a function that returns a
    // value.
    CBlock block("Keeper");
    block.addString("instancename", name);
    std::uint32_t handle = 0;
    EXPECT_TRUE(manager->createObjectOfTypeFromBlock(KEEPER, &block, 0));
    EXPECT_TRUE(manager->findHandleByName(name, &handle));
    auto* k = static_cast<Keeper*>(object(handle));
    k->hp = hp;
    return k;
  }
  // The level as an instance script would build it.
  void buildLevel() {
    // Each object stands for one case: alpha has a state, beta has none, and the other two are
    // there to be deleted, though only victim is later recorded as such.
    keeper("alpha", 7);
    keeper("beta", -1);
    keeper("victim", 1);
    keeper("sp-spawned", 1);
    manager->update();
  }
  static std::string fileBytes(const std::string& path) {
    // Binary mode keeps the bytes exact for comparison. A file that can't be opened gives an empty
    // string, so callers check for that before they rely on the result.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Blocks of a saved state as the independent reader lists them: "name<TAB>items".
  std::vector<std::string> readBack(const std::string& path) {
    // Without Python the list stays empty, so tests that compare it skip themselves in that case.
    std::vector<std::string> lines;
#ifdef QUARNEL_PYTHON3
    const std::string command = std::string(QUARNEL_PYTHON3) + " " + QUARNEL_TEST_SCRIPTS +
                                "/saved_state_reader.py " + path + " blocks.txt";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in("blocks.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
#endif
    return lines;
  }
};

TEST_F(SavedStateTest, TheFileIsNamedByCampaignAndMission) {
  // The campaign is padded to two digits and the mission is not: 1 and 2 give c01m2, 12 and 10
  // give c12m10.
  EXPECT_EQ(CGameObjectManager::savedStatePath(1, 2), "data\\savedstates\\c01m2.pst");
  EXPECT_EQ(CGameObjectManager::savedStatePath(12, 10), "data\\savedstates\\c12m10.pst");
}

TEST_F(SavedStateTest, AMissingOrUndecodableStateLeavesTheLevelAsBuilt) {
  buildLevel();
  const std::uint32_t live = sample->getNumLive();
  EXPECT_FALSE(manager->loadSavedState(1, 2, true));
  // The last argument decides deletion tracking even when the load fails: true turned it on here,
  // and false turns it off below.
  EXPECT_TRUE(manager->deletionTrackingEnabled);
  {
    std::ofstream("data/savedstates/c01m3.pst", std::ios::binary) << "not a compressed state at all";
    testing_support::AssertCapture capture;
    EXPECT_FALSE(manager->loadSavedState(1, 3, false));
  }
  EXPECT_FALSE(manager->deletionTrackingEnabled);
  // An update would carry out deletions queued by the failed load, so the live count is compared
  // only after it.
  manager->update();
  EXPECT_EQ(sample->getNumLive(), live);
}

TEST_F(SavedStateTest, SaveThenLoadRestoresDeletionsWrecksAndObjectStates) {
#ifndef QUARNEL_PYTHON3
  GTEST_SKIP() << "python3 not found";
#else
  buildLevel();
  EXPECT_FALSE(manager->loadSavedState(1, 2, true));  // nothing saved yet: tracking on all the same
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->findHandleByName("victim", &handle));
  manager->queueDelete(object(handle));
  ASSERT_TRUE(manager->findHandleByName("sp-spawned", &handle));
  manager->queueDelete(object(handle));
  manager->update();
  // One wreck that belongs to the saved state and one that does not.
  const Matrix3x3 identity;
  // The two flag values differ only in bit 0x10. Just the wreck with 0x92 reaches the file, so
  // that bit decides whether a wreck is saved.
  for (std::uint32_t flags : {0x92u, 0x82u})
    ASSERT_TRUE(CWreckMgr::Instance()->spawnWreck(Vector3(40.0f, 50.0f, 6.0f), identity, 0x83000001, nullptr, flags,
                                                  -1.0f, -1.0f, 1));

  ASSERT_TRUE(manager->saveState(1, 2));
  const std::string host = platform::hostPath("data\\savedstates\\c01m2.pst");
  ASSERT_TRUE(std::filesystem::exists(host));
  // The state is first written as a block file under this name and then compressed, so nothing of
  // it may remain after a successful save.
  EXPECT_FALSE(std::filesystem::exists(host + ".new"));
  // Blocks in reverse gathering order, DeletionList last; only objects with a state.
  const std::vector<std::string> expected = {"alpha\thp", "Wrecks\tWreck000|NumWrecks", "DeletionList\tvictim"};
  // beta is missing because it returned no state. sp-spawned was deleted like victim, yet the
  // deletion list leaves it out.
  EXPECT_EQ(readBack(host), expected);

  // The next mission: the level built again from its script.
  manager->releaseAllObjects();
  // With the old instance gone, the wreck counted after the load can only have come from the file.
  CWreckMgr::destroyInstance();
  buildLevel();
  const std::uint32_t live = sample->getNumLive();
  ASSERT_TRUE(manager->loadSavedState(1, 2, true));
  EXPECT_FALSE(manager->findHandleByName("victim", &handle));
  // The rebuilt level made it again, and as the deletion list doesn't name it, the load leaves it
  // in place.
  EXPECT_TRUE(manager->findHandleByName("sp-spawned", &handle));
  // victim and the restored wreck are both objects of sample, so the one removed and the one added
  // cancel out.
  EXPECT_EQ(sample->getNumLive(), live - 1 + 1);  // one deleted before play, the wreck restored
  ASSERT_TRUE(manager->findHandleByName("alpha", &handle));
  EXPECT_EQ(static_cast<Keeper*>(object(handle))->loads, 1);
  EXPECT_EQ(static_cast<Keeper*>(object(handle))->loadedHp, 7);
  ASSERT_TRUE(manager->findHandleByName("beta", &handle));
  EXPECT_EQ(static_cast<Keeper*>(object(handle))->loads, 0);
  ASSERT_EQ(CWreckMgr::Instance()->getNumWrecks(1), 1u);
  CResource* resource = nullptr;
  ASSERT_TRUE(manager->acquireResource(handle = CWreckMgr::Instance()->getWrecks(1)[0], &resource));
  auto* wreck = dynamic_cast<testing_support::PlainWreck*>(static_cast<CGameObject*>(resource));
  ASSERT_NE(wreck, nullptr);
  EXPECT_EQ(wreck->d_flags, 0x92u);
  EXPECT_EQ(wreck->d_modelTypeId, 0x83000001u);
  EXPECT_FLOAT_EQ(wreck->d_position.y, 50.0f);
  EXPECT_TRUE(std::filesystem::exists(platform::hostPath("TempState.txt")));
#endif
}

TEST_F(SavedStateTest, NamesTheBlockFormatCannotHoldAreCarriedWholeAndReadBack) {
  // Longer than 32 characters, with blanks, sharing their first 32 characters, or starting
  // with a character no item name may start with.
  const std::string names[] = {"north gate", "the_watchtower_on_the_far_side_of_the_river_0",
                               "the_watchtower_on_the_far_side_of_the_river_1", "-bridge-", "plain",
                               "odd{name}"};
  auto buildNamed = [&] {
    // Each object saves the length of its name as hp, for example 5 for "plain", so a state given
    // to an object with a name of another length would show.
    for (const std::string& name : names) keeper(name.c_str(), static_cast<std::int32_t>(name.size()));
    manager->update();
  };
  buildNamed();
  // Nothing is saved for this mission yet; the call is made for its side effect of turning
  // deletion tracking on.
  EXPECT_FALSE(manager->loadSavedState(1, 4, true));
  // Of the two long names that agree in their first 32 characters only the one ending in 1 is
  // deleted. A deletion list cut at 32 could not tell them apart, so the survivor ending in 0
  // proves that names are kept whole.
  for (const char* gone : {"north gate", "the_watchtower_on_the_far_side_of_the_river_1", "-bridge-"}) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(manager->findHandleByName(gone, &handle));
    manager->queueDelete(object(handle));
  }
  manager->update();
  {
    testing_support::AssertCapture capture;  // nothing in the format may be cut
    ASSERT_TRUE(manager->saveState(1, 4));
    EXPECT_EQ(capture.count(), 0u);
  }

  manager->releaseAllObjects();
  buildNamed();
  ASSERT_TRUE(manager->loadSavedState(1, 4, true));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::uint32_t handle = 0;
    // Only the second watchtower name ends in '1', so the last character is enough to pick it out.
    const bool deleted = name == "north gate" || name == "-bridge-" || name.back() == '1';
    ASSERT_EQ(manager->findHandleByName(name.c_str(), &handle), !deleted);
    if (deleted) continue;
    auto* k = static_cast<Keeper*>(object(handle));
    // Braces would unbalance the file: that name is saved cut and finds nobody, the rest loads.
    const bool findable = name.find('{') == std::string::npos;
    EXPECT_EQ(k->loads, findable ? 1 : 0);
    if (findable) {
      EXPECT_EQ(k->loadedHp, static_cast<std::int32_t>(name.size()));
    }
  }
}

TEST_F(SavedStateTest, SavingWithoutTrackingStillWritesAnEmptyDeletionList) {
#ifndef QUARNEL_PYTHON3
  GTEST_SKIP() << "python3 not found";
#else
  buildLevel();
  testing_support::AssertCapture capture;
  // Without tracking the save complains but still succeeds, and the list block is written with no
  // items. NumWrecks is likewise written when there are no wrecks.
  ASSERT_TRUE(manager->saveState(2, 1));
  EXPECT_TRUE(capture.sawMessage("Can't reliably save state without deletion tracking"));
  // Active objects in creation order, so the file lists them last one first.
  const std::vector<std::string> expected = {"sp-spawned\thp", "victim\thp", "alpha\thp", "Wrecks\tNumWrecks",
                                             "DeletionList\t"};
  EXPECT_EQ(readBack(platform::hostPath("data\\savedstates\\c02m1.pst")), expected);
#endif
}

TEST_F(SavedStateTest, AFailedWriteOrCompressionKeepsThePreviousFile) {
  buildLevel();
  manager->startDeletionTracking();
  ASSERT_TRUE(manager->saveState(1, 2));
  const std::string host = platform::hostPath("data\\savedstates\\c01m2.pst");
  const std::string previous = fileBytes(host);
  ASSERT_FALSE(previous.empty());
  std::uint32_t handle = 0;
  ASSERT_TRUE(manager->findHandleByName("alpha", &handle));
  // With hp changed from 7 to 99 a new state would have different bytes, so an unchanged file
  // really means that the old one was kept.
  static_cast<Keeper*>(object(handle))->hp = 99;  // the next state would differ

  // The block file cannot be written: its name is taken by a folder.
  std::filesystem::create_directories(host + ".new");
  {
    testing_support::AssertCapture capture;
    EXPECT_FALSE(manager->saveState(1, 2));
  }
  EXPECT_EQ(fileBytes(host), previous);
  // The folder is removed so that the next attempt gets past the block file and fails at the
  // compression step instead.
  std::filesystem::remove_all(host + ".new");

  // The compressed file cannot be written: the compressor's temporary name is taken.
  char temporary[FILE_NAME_SIZE];
  ASSERT_TRUE(makeTemporaryPath("data\\savedstates\\c01m2.pst", temporary));
  std::filesystem::create_directories(platform::hostPath(temporary));
  {
    testing_support::AssertCapture capture;
    EXPECT_FALSE(manager->saveState(1, 2));
  }
  EXPECT_EQ(fileBytes(host), previous);
  // This time the block file was written before the failure, so the failed save has to remove it
  // again.
  EXPECT_FALSE(std::filesystem::exists(host + ".new"));
  std::filesystem::remove_all(platform::hostPath(temporary));
  // With both obstacles gone the same call succeeds, and the changed bytes show that the new state
  // has replaced the old file.
  EXPECT_TRUE(manager->saveState(1, 2));
  EXPECT_NE(fileBytes(host), previous);
}

}  // namespace

}  // namespace saved_state_test
