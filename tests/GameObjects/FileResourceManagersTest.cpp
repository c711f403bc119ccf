// The block-file (0x07) and model-object (0x83) managers: files loaded once per level and
// shared by every handle, refusals of what was never loaded, and clean teardown.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/BlockFileResourceManager.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "R3Adudez/ModelFixture.h"
#include "utility/blockFile.h"
#include "winfile/BaseFile.h"

#include <cstring>
#include <map>

namespace file_resource_managers_test {

using testing_support::AssertCapture;

namespace {

// Counts opens by the name string exactly as the observer receives it, so one file opened under
// two spellings has two entries, which opensOf adds up. It outlives a single test, hence the clear
// in SetUp.
std::map<std::string, int> g_opens;
void countOpen(const char* name, std::uint32_t) { ++g_opens[name]; }

// Copies the host's own byte order, so the result is little-endian only on a little-endian
// machine. The explicit length 4 keeps zero bytes: 100 gives 64 00 00 00 in hex, which a plain
// C-string constructor would cut to one byte.
std::string le32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// Carries the float's bit pattern, not its value converted to an integer: 5.0f goes out as
// 0x40A00000.
std::string f32(float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  return le32(bits);
}

// A version-100 model of one node element whose own transform is not the identity.
std::string nodeModel() {
  // The name is written with its length first, and that length includes the terminator: "root" is
  // four letters plus a zero byte, hence 5 in both places.
  std::string out = le32(100) + le32(0xDEADBEEF) + le32(5) + std::string("root", 5) + le32(8);
  for (float v : {5.0f, 6.0f, 7.0f}) out += f32(v);                                     // translation
  // A quarter turn about z. Translation, rotation and scale all differ from the identity, so a
  // test that later finds the identity in the root knows that loading put it there.
  for (float v : {0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) out += f32(v);  // rotation
  for (float v : {2.0f, 2.0f, 2.0f}) out += f32(v);                                     // scale
  return out + le32(0);
}

// Gives each test a fresh object manager with both resource managers registered, and a count of
// the file opens made since SetUp.
class FileResourceManagersTest : public model_test::ModelTestBase {
 protected:
  void SetUp() override {
    ModelTestBase::SetUp();
    // Cleared before the observer goes in, and the observer goes in before the managers exist, so
    // opens made while they are set up are counted too.
    g_opens.clear();
    CBaseFile::SetOpenObserver(countOpen);
    objects = new CGameObjectManager;
    // The level loader's order: models before block files.
    models = new CModelObjectResourceManager;
    blocks = new CBlockFileResourceManager;
    ASSERT_TRUE(objects->registerResourceManager(models));
    ASSERT_TRUE(objects->registerResourceManager(blocks));
    objects->initialiseResourceManagers();
  }
  void TearDown() override {
    // The observer is removed before the managers are deleted, so teardown adds nothing to the
    // counts and no later test inherits the hook.
    CBaseFile::SetOpenObserver(nullptr);
    delete objects;  // deletes the managers and what they loaded
    // Has to follow the delete, because tests leave models and instances loaded for the manager to
    // free.
    EXPECT_TRUE(nothingLeft());
    ModelTestBase::TearDown();
  }
  std::string file(const std::string& name, const std::string& contents) {
    dir.writeFile(name, contents);
    return dir.path() + "/" + name;
  }
  // Matches by substring and case, and sums every entry that fits. A bare file name therefore
  // finds the full path, but a short name would also count any other path containing it.
  int opensOf(const std::string& path) {
    int n = 0;
    for (const auto& [name, count] : g_opens) n += name.find(path) != std::string::npos ? count : 0;
    return n;
  }

  CGameObjectManager* objects = nullptr;
  // Plain pointers for direct calls: once registered, both managers belong to objects and must not
  // be deleted here.
  CModelObjectResourceManager* models = nullptr;
  CBlockFileResourceManager* blocks = nullptr;
};

TEST_F(FileResourceManagersTest, OneBlockFileNamedTwiceLoadsOnceAndSharesItsBlocks) {
  // Two blocks, the second with an empty body, which still counts towards the two items expected
  // in the list.
  const std::string path = file("cannon.txt", "Weapon\n{\n  name cannon\n}\nAmmo\n{\n}\n");
  std::uint32_t first = 0, second = 0;
  ASSERT_TRUE(objects->instantiateByName(0x07000000, path.c_str(), &first));
  ASSERT_TRUE(objects->instantiateByName(0x07000000, path.c_str(), &second));
  EXPECT_EQ(first, 0x07000000u);
  EXPECT_EQ(second, first);
  EXPECT_EQ(opensOf("cannon.txt"), 1);

  // Releasing has no effect: the blocks are still there afterwards.
  EXPECT_TRUE(objects->releaseResource(first));
  CResource* acquired = nullptr;
  ASSERT_TRUE(objects->acquireResource(second, &acquired));
  SimpleList<CBlock*>* list = CBlockFileResourceManager::blockListOf(acquired);
  ASSERT_EQ(list->HowManyItems(), 2u);
  list->rewind();
  CBlock* block = nullptr;
  list->getCurrentListItem(&block);
  EXPECT_TRUE(block->hasName("Weapon"));
}

TEST_F(FileResourceManagersTest, BlockFilesThatNeverLoadedAreRefused) {
  // Missing and empty files fail and are not recorded, so a later request tries again.
  std::uint32_t handle = 0;
  EXPECT_FALSE(objects->instantiateByName(0x07000000, (dir.path() + "/missing.txt").c_str(), &handle));
  const std::string empty = file("empty.txt", "");
  EXPECT_FALSE(objects->instantiateByName(0x07000000, empty.c_str(), &handle));
  EXPECT_EQ(blocks->getNumLoaded(), 0u);

  const std::string path = file("one.txt", "A\n{\n}\n");
  ASSERT_TRUE(objects->instantiateByName(0x07000000, path.c_str(), &handle));
  std::uint32_t typeId = 0;
  // The lookup ignores case: the file was loaded as one.txt. Its id ends in index 0, so the two
  // failed loads above used up no slot.
  EXPECT_TRUE(blocks->getTypeIdByName((dir.path() + "/ONE.TXT").c_str(), &typeId));
  EXPECT_EQ(typeId, 0x07000000u);
  EXPECT_FALSE(blocks->getTypeIdByName("unknown.txt", &typeId));
  TObjectDefinition definition;
  // Definitions are fetched by index, not by type id; with one file loaded, index 1 is already
  // past the end and gives null.
  EXPECT_NE(blocks->getDefinition(&definition, 0), nullptr);
  EXPECT_EQ(blocks->getDefinition(&definition, 1), nullptr);

  AssertCapture asserts;
  CResource* acquired = nullptr;
  std::uint32_t unloaded = 0x07000001;
  EXPECT_FALSE(objects->acquireResource(unloaded, &acquired));
  EXPECT_FALSE(blocks->instantiateResource(0x07000001, &handle, 1));
  EXPECT_EQ(acquired, nullptr);
  EXPECT_TRUE(asserts.sawMessage("Attempt to instanciate a block file object that has not been created"));
}

TEST_F(FileResourceManagersTest, The257thBlockFileIsNotLoaded) {
  const std::string body = "A\n{\n}\n";
  TObjectDefinition definition;
  for (std::uint32_t i = 0; i < CBlockFileResourceManager::MAX_BLOCK_FILES; ++i)
    ASSERT_TRUE(blocks->addDefinition(file("f" + std::to_string(i), body).c_str(), &definition)) << i;
  // The definition still holds the last file added: index 255 is 0xFF, so the table takes 256
  // files.
  EXPECT_EQ(definition.typeId, 0x070000FFu);
  // The file exists and has the same valid body as the others, so only the full table can refuse
  // it. The zero opens below show that the limit is checked before the file is touched.
  EXPECT_FALSE(blocks->addDefinition(file("last", body).c_str(), &definition));
  EXPECT_EQ(opensOf("last"), 0);
}

TEST_F(FileResourceManagersTest, OneModelNamedTwiceLoadsOnceAndBothInstancesShareIt) {
  const std::string path = file("bullet.rsm", nodeModel());
  std::uint32_t first = 0, second = 0;
  ASSERT_TRUE(objects->instantiateByName(0x83000000, path.c_str(), &first));
  ASSERT_TRUE(objects->instantiateByName(0x83000000, path.c_str(), &second));
  EXPECT_EQ(opensOf("bullet.rsm"), 1);
  EXPECT_EQ(ModelManager::GetNumModels(), 1u);
  EXPECT_EQ(first, 0x83000000u);
  // Unlike block files, each request makes a new instance: the low part of the handle is the
  // instance slot, 0 then 1, while the model behind both is loaded once.
  EXPECT_EQ(second, 0x83000001u);

  CResource* a = nullptr;
  CResource* b = nullptr;
  ASSERT_TRUE(objects->acquireResource(first, &a));
  ASSERT_TRUE(objects->acquireResource(second, &b));
  auto* instA = static_cast<CModelInst*>(a);
  auto* instB = static_cast<CModelInst*>(b);
  EXPECT_EQ(instA->id, first);
  EXPECT_EQ(instB->id, second);
  CModel* model = models->getModel(first);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(instA->GetModel(), model);
  EXPECT_EQ(instB->GetModel(), model);

  // The instance places the model: the root's own transform is gone.
  const CModelElement* root = model->GetRootLodModel(0);
  const Matrix3x3 identity;
  // Compares bytes, not values, so a rotation holding -0.0 would fail here although it equals the
  // identity numerically.
  EXPECT_EQ(std::memcmp(&root->local.rotation, &identity, sizeof identity), 0);
  EXPECT_EQ(root->local.translation.x, 0.0f);
  EXPECT_EQ(root->local.translation.z, 0.0f);
  EXPECT_EQ(root->local.scale.x, 1.0f);
  // And the bounding sphere follows: it no longer sits at the file's (5, 6, 7).
  EXPECT_EQ(model->centre.x, 0.0f);
  EXPECT_EQ(model->centre.y, 0.0f);
  EXPECT_EQ(model->centre.z, 0.0f);

  // A released slot is the next instance's, with the same handle.
  EXPECT_TRUE(objects->releaseResource(first));
  std::uint32_t third = 0;
  ASSERT_TRUE(objects->instantiateByName(0x83000000, path.c_str(), &third));
  // Slot 0 is reused before slot 2 is opened, so a handle kept after its release would now name
  // the new instance.
  EXPECT_EQ(third, first);
  EXPECT_EQ(models->getNumInstances(), 2u);  // the rest go with the manager
}

TEST_F(FileResourceManagersTest, ModelHandlesAndDefinitionsOutsideTheTablesAreRefused) {
  const std::string path = file("Box.rsm", nodeModel());
  std::uint32_t typeId = 0;
  // Loads the definition without making an instance, so every instance slot is still empty in the
  // checks below.
  ASSERT_TRUE(objects->addDefinitionToManager(0x83000000, path.c_str(), &typeId));
  std::uint32_t found = 0;
  EXPECT_TRUE(models->getTypeIdByName((dir.path() + "/box.RSM").c_str(), &found));
  EXPECT_EQ(found, typeId);
  EXPECT_FALSE(models->getTypeIdByName("other.rsm", &found));

  TObjectDefinition definition;
  // Index 1 is past the single loaded model, and the definition is left with type id 0 and an
  // empty name.
  models->getDefinition(&definition, 1);
  EXPECT_EQ(definition.typeId, 0u);
  EXPECT_STREQ(definition.name, "");
  EXPECT_EQ(models->getModel(0x83000001), nullptr);

  std::uint32_t handle = 0;
  EXPECT_FALSE(models->instantiateResource(0x83000001, &handle, 1));
  EXPECT_FALSE(objects->addDefinitionToManager(0x83000000, (dir.path() + "/missing.rsm").c_str(), &typeId));

  AssertCapture asserts;
  CResource* acquired = nullptr;
  // The low part 0x1000 is 4096, outside the instance table, and trips the range assertion. Slot 5
  // below is inside the table but holds nothing, and is refused as well.
  EXPECT_FALSE(models->acquireResource(0x83001000, &acquired));
  EXPECT_FALSE(models->releaseResource(0x83001000));
  EXPECT_FALSE(models->releaseResource(0x83000005));  // an empty slot
  EXPECT_EQ(acquired, nullptr);
  EXPECT_TRUE(asserts.sawExpression("resource < MAX_MODEL_INSTANCES"));
}

}  // namespace

}  // namespace file_resource_managers_test
