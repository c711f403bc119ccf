// Effect objects and their manager: definitions from the three precache lists and on
// request, the blank object, handles with generations, the end of a live effect, reload,
// and the freeze and hide switches.
#include "support/TestResourceManager.h"
#include "EffectObjectsFixture.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/CameraManager.h"
#include "GameObjects/BlockFileResourceManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/ScriptObjectResourceManager.h"

#include <cstdio>
#include <vector>

namespace effect_objects_test {

using testing_support::AssertCapture;

namespace {
const Vector3 kAhead(100, 0, 0);
bool same(const Vector3* a, const Vector3& b) { return a->x == b.x && a->y == b.y && a->z == b.z; }
StubEffect* liveStub(CParticleSystemEffect* object) { return static_cast<StubEffect*>(object->getLiveEffect()); }
}  // namespace

TEST_F(EffectObjectsTest, ListsOfTheLevelWorldAndDataFoldersGiveTheRowsInThatOrder) {
  AssertCapture asserts;
  make();
  const std::vector<std::string> rows = {"levelfx", "worldfx", "spark", "smoke", "ending", "limited"};
  ASSERT_EQ(effects->getNumRows(), rows.size());
  // The object manager learns the rows and "blankeffect" ahead of them.
  EXPECT_EQ(effects->getNumDefinitions(), rows.size() + 1);
  TObjectDefinition definition;
  effects->getDefinition(&definition, 0);
  EXPECT_EQ(definition.typeId, CEffectObjectResourceManager::BLANK_HANDLE);
  EXPECT_STREQ(definition.name, "blankeffect");
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    effects->getDefinition(&definition, i + 1);
    EXPECT_EQ(definition.typeId, ID | i);
    EXPECT_EQ(definition.name, rows[i]);
    std::uint32_t typeId = 0;
    EXPECT_TRUE(objects->getTypeIdByNameInManager(ID, rows[i].c_str(), &typeId));
    EXPECT_EQ(typeId, ID | i);
  }
  effects->getDefinition(&definition, static_cast<std::uint32_t>(rows.size()) + 1);
  EXPECT_EQ(definition.typeId, 0u);
  EXPECT_STREQ(definition.name, "");
  std::uint32_t typeId = 0;
  EXPECT_TRUE(effects->getTypeIdByName("BlankEffect", &typeId));
  EXPECT_EQ(typeId, CEffectObjectResourceManager::BLANK_HANDLE);
  EXPECT_TRUE(effects->getTypeIdByName("SMOKE", &typeId));
  EXPECT_EQ(typeId, ID | 3);
  // Beyond the sub-block's item count, in a file that does not open, in a sub-block without
  // a file: never precached.
  for (const char* name : {"farpart", "ghost", "missing"}) {
    EXPECT_FALSE(effects->getTypeIdByName(name, &typeId)) << name;
    EXPECT_EQ(pTheEffectManager->FindDefinition(name), nullptr) << name;
  }
  // A name the file lacks is reported with the file; nothing else is.
  EXPECT_TRUE(asserts.sawMessage("The effect manager failed to precache the effect : missing from the file "
                                 "data\\particles\\objects.ps_"));
  EXPECT_EQ(reports(asserts), 1u);
}

TEST_F(EffectObjectsTest, WithoutAnyListTheManagerSaysSoAndStartsEmpty) {
  getProjData()->setCurrentLevelPath("nowhere\\");
  getProjData()->currentworldpath[0] = '\0';
  std::remove((dir.path() + "/data/particles/particlesystem_precache.psp").c_str());
  AssertCapture asserts;
  make();
  EXPECT_TRUE(asserts.sawExpression("loaded"));
  EXPECT_EQ(effects->getNumRows(), 0u);
  EXPECT_EQ(effects->getNumDefinitions(), 1u);
}

TEST_F(EffectObjectsTest, DefinitionsAddedByNameComeFromTheirOwnFile) {
  make();
  TObjectDefinition row;
  std::uint32_t typeId = 0;
  EXPECT_TRUE(effects->addDefinition("single", &row));
  EXPECT_EQ(row.typeId, ID | 6);
  EXPECT_FALSE(objects->getTypeIdByNameInManager(ID, "single", &typeId));
  EXPECT_STREQ(row.name, "single");
  EXPECT_NE(pTheEffectManager->FindDefinition("single"), nullptr);
  EXPECT_FALSE(pTheEffectManager->AreDefinitionsOpen());
  // Through the object manager, which learns the new row.
  EXPECT_FALSE(objects->addDefinitionToManager(ID, "wrongname", &typeId));
  CParticleSystemEffect* object = acquire(instantiate("levelfx"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->getDefinition()->name, "levelfx");
  // Refused: no name, no file, a file without that definition.
  AssertCapture asserts;
  for (const char* name : {"", "nosuch", "wrongname"}) EXPECT_FALSE(effects->addDefinition(name, &row)) << name;
  EXPECT_EQ(reports(asserts), 0u);
  EXPECT_EQ(effects->getNumRows(), 7u);
}

TEST_F(EffectObjectsTest, TheTableOf220RowsRefusesOneMore) {
  ASSERT_TRUE(writeFiles("many 215"));
  make();
  char name[16];
  for (int i = 0; i < 214; ++i) {
    std::snprintf(name, sizeof name, "d%03d", i);
    ASSERT_TRUE(effects->addDefinition(name, nullptr)) << name;
  }
  ASSERT_EQ(effects->getNumRows(), CEffectObjectResourceManager::MAX_EFFECT_DEFINITIONS);
  AssertCapture asserts;
  TObjectDefinition row;
  row.typeId = 0x1234;
  EXPECT_FALSE(effects->addDefinition("d214", &row));
  EXPECT_TRUE(asserts.sawExpression("numEffectDefinitions < MAX_EFFECT_DEFINITIONS"));
  EXPECT_EQ(row.typeId, 0x1234u);
  EXPECT_EQ(effects->getNumRows(), CEffectObjectResourceManager::MAX_EFFECT_DEFINITIONS);
  EXPECT_EQ(pTheEffectManager->FindDefinition("d214"), nullptr);
}

TEST_F(EffectObjectsTest, TheBlankHandleIsAcquiredReleasedAndStartedForever) {
  make();
  std::uint32_t handle = 0;
  ASSERT_TRUE(objects->instantiateByName(ID, "blankeffect", &handle));
  EXPECT_EQ(handle, CEffectObjectResourceManager::BLANK_HANDLE);
  for (int round = 0; round < 3; ++round) {
    CParticleSystemEffect* blank = acquire(handle);
    ASSERT_EQ(blank, effects->getBlankEffect());
    EXPECT_EQ(blank->getResourceHandle(), handle);
    EXPECT_EQ(blank->getDefinition(), nullptr);
    EXPECT_TRUE(blank->start(kAhead, Matrix3x3(), nullptr));
    EXPECT_EQ(blank->getLiveEffect(), nullptr);
    blank->setPosition(kAhead);
    blank->reset();
    blank->turnOff();
    EXPECT_TRUE(blank->stop());
    EXPECT_TRUE(objects->releaseResource(handle));
  }
  EXPECT_EQ(liveEffects(), 0u);
  EXPECT_EQ(effects->getNumLive(), 0u);
}

TEST_F(EffectObjectsTest, AStaleGenerationIsRefusedAndGenerationsRepeatAfterSixteen) {
  make();
  const std::uint32_t first = instantiate("spark");
  EXPECT_EQ(first, ID);  // entry 0, generation 0
  std::uint32_t handle = first;
  for (std::uint32_t reuse = 1; reuse <= 16; ++reuse) {
    ASSERT_TRUE(objects->releaseResource(handle));
    EXPECT_EQ(acquire(handle), nullptr) << reuse;
    handle = instantiate("smoke");
    EXPECT_EQ(handle & CEffectObjectResourceManager::HANDLE_INDEX_MASK, 0u);
    EXPECT_EQ((handle >> 20) & 0xF, reuse % 16);
    // The kept handle names the same entry but another generation, until they meet again.
    EXPECT_EQ(acquire(first) != nullptr, reuse == 16) << reuse;
  }
  EXPECT_EQ(handle, first);
  // A stale release changes nothing.
  const std::uint32_t stale = ID | (3u << 20);
  EXPECT_TRUE(objects->releaseResource(stale));
  EXPECT_NE(acquire(handle), nullptr);
  EXPECT_EQ(effects->getNumLive(), 1u);
}

TEST_F(EffectObjectsTest, HandlesAndTypesOutsideTheTablesAreRefused) {
  make();
  const std::uint32_t handle = instantiate("spark");
  struct Case {
    std::uint32_t handle;
    const char* expression;
  } cases[] = {
      {ID | 20000, "resource < MAX_EFFECT_OBJECTS"},
      {ID | 0xFFFFE, "resource < MAX_EFFECT_OBJECTS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    AssertCapture asserts;
    CResource* resource = nullptr;
    EXPECT_FALSE(effects->acquireResource(c.handle, &resource));
    EXPECT_FALSE(effects->releaseResource(c.handle));
    EXPECT_EQ(resource, nullptr);
    EXPECT_TRUE(asserts.sawExpression(c.expression));
  }
  AssertCapture asserts;
  std::uint32_t out = 0;
  EXPECT_FALSE(effects->instantiateResource(ID | 6, &out, 1));  // one past the rows
  EXPECT_TRUE(asserts.sawExpression("resource < numEffectDefinitions"));
  EXPECT_FALSE(effects->instantiateResource(0x01000001, &out, 1));
  EXPECT_EQ(effects->getNumLive(), 1u);
  EXPECT_NE(acquire(handle), nullptr);
}

TEST_F(EffectObjectsTest, TwentyThousandObjectsThenTheTableRunsOut) {
  make();
  std::uint32_t handle = 0;
  for (std::uint32_t i = 0; i < CEffectObjectResourceManager::MAX_EFFECT_OBJECTS; ++i)
    ASSERT_TRUE(effects->instantiateResource(ID | 3, &handle, 1)) << i;
  EXPECT_EQ(handle, ID | 19999);
  AssertCapture asserts;
  EXPECT_FALSE(effects->instantiateResource(ID | 3, &handle, 1));
  EXPECT_TRUE(asserts.sawMessage("Effect resource manager ran out of slots"));
  // A freed entry in the middle is the next one taken.
  ASSERT_TRUE(effects->releaseResource(ID | 1234));
  ASSERT_TRUE(effects->instantiateResource(ID | 3, &handle, 1));
  EXPECT_EQ(handle, ID | (1u << 20) | 1234);
  effects->releaseAll();
  EXPECT_EQ(effects->getNumLive(), 0u);
  EXPECT_EQ(effectsObjectMemory->getNumFree(), CEffectObjectResourceManager::MAX_EFFECT_OBJECTS);
}

TEST_F(EffectObjectsTest, StartMoveAndStop) {
  make();
  CParticleSystemEffect* spark = started("spark", kAhead);
  ASSERT_NE(spark, nullptr);
  CEffect* live = spark->getLiveEffect();
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(spark->isAlive());
  EXPECT_EQ(spark->getFlags(), CParticleSystemEffect::FLAG_ALIVE | CParticleSystemEffect::FLAG_HELD);
  Matrix3x3 turned;
  turned.M[0] = 0.0f;
  turned.M[1] = 1.0f;
  turned.M[3] = -1.0f;
  turned.M[4] = 0.0f;
  spark->setPositionAndOrientation(Vector3(1, 2, 3), turned);
  EXPECT_EQ(live->GetPosition()->y, 2.0f);
  EXPECT_EQ(live->GetOrientation()->M[1], 1.0f);
  // A second start replaces the live effect instead of leaving it behind.
  EXPECT_TRUE(spark->start(kAhead, Matrix3x3(), nullptr));
  EXPECT_EQ(liveEffects(), 1u);
  EXPECT_TRUE(spark->isAlive());
  EXPECT_TRUE(spark->stop());
  EXPECT_EQ(liveEffects(), 0u);
  EXPECT_EQ(spark->getLiveEffect(), nullptr);
  EXPECT_FALSE(spark->isAlive());
  // A refused start (one instance of "limited" at most, the second refused) leaves no effect.
  CParticleSystemEffect* one = started("limited", kAhead);
  CParticleSystemEffect* two = acquire(instantiate("limited"));
  ASSERT_NE(two, nullptr);
  EXPECT_FALSE(two->start(kAhead, Matrix3x3(), nullptr));
  EXPECT_EQ(two->getLiveEffect(), nullptr);
  EXPECT_TRUE(one->isAlive());
}

TEST_F(EffectObjectsTest, AnObjectReleasedWhilePlayingGoesWhenItsEffectEnds) {
  make();
  // "ending" ends at its first update; "smoke" plays on.
  CParticleSystemEffect* ending = started("ending", kAhead);
  CParticleSystemEffect* smoke = started("smoke", kAhead);
  const std::uint32_t endingHandle = ending->getResourceHandle();
  const std::uint32_t smokeHandle = smoke->getResourceHandle();
  ending->release();
  smoke->release();
  EXPECT_EQ(acquire(endingHandle), ending);
  EXPECT_EQ(effects->getNumLive(), 2u);
  effects->update(objects);
  EXPECT_EQ(acquire(endingHandle), nullptr);
  EXPECT_EQ(acquire(smokeHandle), smoke);
  EXPECT_EQ(effects->getNumLive(), 1u);
  // Released by its manager while playing, a given-up object goes once, its effect with it.
  EXPECT_TRUE(objects->releaseResource(smokeHandle));
  EXPECT_EQ(acquire(smokeHandle), nullptr);
  EXPECT_EQ(liveEffects(), 0u);
  EXPECT_EQ(effects->getNumLive(), 0u);
  EXPECT_EQ(effectsObjectMemory->getNumFree(), CEffectObjectResourceManager::MAX_EFFECT_OBJECTS);
  // Held objects stay when their effect ends; without an effect, release is immediate.
  CParticleSystemEffect* held = started("ending", kAhead);
  const std::uint32_t heldHandle = held->getResourceHandle();
  effects->update(objects);
  EXPECT_EQ(acquire(heldHandle), held);
  EXPECT_FALSE(held->isAlive());
  held->release();
  EXPECT_EQ(acquire(heldHandle), nullptr);
  EXPECT_EQ(effects->getNumLive(), 0u);
}

TEST_F(EffectObjectsTest, ReloadRestartsLiveEffectsWhereTheyWereExceptNoRestartOnes) {
  make();
  ASSERT_TRUE(effects->addDefinition("single", nullptr));
  CParticleSystemEffect* spark = started("spark", Vector3(5, 6, 7));
  CParticleSystemEffect* single = started("single", Vector3(8, 9, 10));
  std::uint32_t tag = 4;
  CParticleSystemEffect* once = started("smoke", kAhead, &tag);
  CParticleSystemEffect* idle = acquire(instantiate("smoke"));
  CParticleSystemEffect* givenUp = started("smoke", kAhead);
  const std::uint32_t givenUpHandle = givenUp->getResourceHandle();
  givenUp->release();
  EXPECT_EQ(once->getFlags() & CParticleSystemEffect::FLAG_NO_RESTART, CParticleSystemEffect::FLAG_NO_RESTART);
  // Told apart by creation, not by address: the allocator may hand a freed one's back.
  const int loadedBefore = g_stubLoads;  // the lists' definitions and "single"
  const std::uint64_t sparkBefore = liveStub(spark)->serial, singleBefore = liveStub(single)->serial;

  AssertCapture asserts;
  objects->resetResourceManagers();
  EXPECT_NE(pTheEffectManager, nullptr);
  // A new effect manager, which loads every definition again.
  EXPECT_EQ(g_stubLoads, 2 * loadedBefore);
  EXPECT_NE(getProjData()->getVBManager(), nullptr);
  // The lists are read again and "single" is added again from its file.
  EXPECT_EQ(effects->getNumRows(), 7u);
  std::uint32_t typeId = 0;
  EXPECT_TRUE(objects->getTypeIdByNameInManager(ID, "single", &typeId));
  EXPECT_TRUE(objects->getTypeIdByNameInManager(ID, "blankeffect", &typeId));
  ASSERT_TRUE(spark->isAlive());
  EXPECT_NE(liveStub(spark)->serial, sparkBefore);
  EXPECT_TRUE(same(spark->getLiveEffect()->GetPosition(), Vector3(5, 6, 7)));
  ASSERT_TRUE(single->isAlive());
  EXPECT_NE(liveStub(single)->serial, singleBefore);
  EXPECT_TRUE(same(single->getLiveEffect()->GetPosition(), Vector3(8, 9, 10)));
  EXPECT_STREQ(single->getDefinition()->name, "single");
  EXPECT_FALSE(once->isAlive());
  EXPECT_EQ(once->getLiveEffect(), nullptr);
  EXPECT_FALSE(idle->isAlive());
  // The given-up object's effect ended with the old manager, and the object with it.
  EXPECT_EQ(acquire(givenUpHandle), nullptr);
  EXPECT_EQ(liveEffects(), 2u);
  EXPECT_EQ(effects->getNumLive(), 4u);
  // Precaching "missing" fails again on the reload: nothing else is reported.
  EXPECT_EQ(reports(asserts), 1u);
}

TEST_F(EffectObjectsTest, FreezeStopsUpdatesAndHideStopsDrawing) {
  make();
  CParticleSystemEffect* spark = started("spark", kAhead);
  auto* stub = static_cast<StubEffect*>(spark->getLiveEffect());
  getProjData()->freezeEffects = true;
  effects->update(objects);
  EXPECT_EQ(stub->updates, 0);
  getProjData()->freezeEffects = false;
  effects->update(objects);
  EXPECT_EQ(stub->updates, 1);

  effects->render(objects, 0.25f);
  EXPECT_EQ(stub->lastRenderArgument, 0.25f);
  getProjData()->hideEffects = true;
  const std::size_t drawn = stub->passes.size();
  effects->render(objects, 0.5f);
  EXPECT_EQ(stub->passes.size(), drawn);
  // The first frame shown again draws where the last step left the effects.
  getProjData()->hideEffects = false;
  effects->render(objects, 0.75f);
  EXPECT_EQ(stub->lastRenderArgument, 0.0f);
  EXPECT_EQ(effects->getLastStepFraction(), 0.0f);
  effects->render(objects, 0.75f);
  EXPECT_EQ(stub->lastRenderArgument, 0.75f);
}

// The level's managers as LoadLevel registers them (the ones not built yet as stand-ins of
// their ids): each initialised once, the factory's cached ids found, an object of every
// built manager made and given back, and the whole set deleted cleanly.
TEST_F(EffectObjectsTest, TheLevelsManagersInLoadLevelOrder) {
  objects = new CGameObjectManager;
  auto* factory = new CSampleObjectResourceManager;
  auto* physics = new CPhysicsObjectResourceManager;
  auto* models = new CModelObjectResourceManager;
  effects = new CEffectObjectResourceManager;
  auto* blocks = new CBlockFileResourceManager;
  CResourceManager* inOrder[] = {factory,
                                 physics,
                                 new CCollisionObjectResourceManager,
                                 new CTestResourceManager(0x02000000, 4, false),  // animals
                                 new CTestResourceManager(0x03000000, 4, false),  // herds
                                 models,
                                 new CTestResourceManager(0x04000000, 4, false),  // components
                                 new CCameraManager,
                                 effects,
                                 new CScriptObjectResourceManager,
                                 blocks};
  for (CResourceManager* m : inOrder) ASSERT_TRUE(objects->registerResourceManager(m));
  collisionFiniteRayTypeId = physicsNoneTypeId = 0;
  objects->initialiseResourceManagers();
  EXPECT_EQ(collisionFiniteRayTypeId, 0x81000003u);
  EXPECT_EQ(physicsNoneTypeId, 0x82000000u);

  dir.writeFile("data/weapons.txt", "Weapon\n{\n  name cannon\n}\n");
  std::uint32_t handles[3] = {};
  ASSERT_TRUE(objects->instantiateByTypeId(0x82000000, physicsNoneTypeId, &handles[0]));
  ASSERT_TRUE(objects->instantiateByName(0x07000000, "data\\weapons.txt", &handles[1]));
  handles[2] = instantiate("smoke");
  ASSERT_NE(started("spark", kAhead), nullptr);
  for (std::uint32_t handle : handles) EXPECT_TRUE(objects->releaseResource(handle)) << std::hex << handle;
  EXPECT_EQ(physics->getNumLive(), 0u);
  EXPECT_EQ(effects->getNumLive(), 1u);  // the spark goes with its manager
  EXPECT_EQ(blocks->getNumLoaded(), 1u);
}

}  // namespace effect_objects_test
