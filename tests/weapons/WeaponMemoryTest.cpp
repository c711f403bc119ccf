// The three weapon pools: sizes, routing by record type, exhaustion, release and the
// sanitizer's view of freed slots.
#include "Fenwold/flow/GameLogic.h"
#include "WeaponFixture.h"

#include "weapons/ElementDrawData.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The conditions are nested because a preprocessor without __has_feature could not parse the call,
// even behind a defined() test in the same #if.
#define WEAPON_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// Compilers that announce the sanitizer by this macro set the same flag. Should both branches
// apply, the two definitions are identical, which the preprocessor accepts.
#define WEAPON_TEST_ASAN 1
#endif
#ifdef WEAPON_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace weapon_test::weapon_memory_test {
namespace {

using testing_support::AssertCapture;

// The expected weapon slots fit 1200 plus 30 per player, with 5 more per player in mode 2: four
// players give 1200 + 120 = 1320, and 1320 + 20 = 1340 in mode 2. Mode 1 adds nothing, and the
// other two pools keep their sizes in all five cases.
TEST_F(WeaponTest, PoolSizesFollowThePlayerCountAndTheFrontEndMode) {
  struct Case {
    std::uint32_t players;
    std::int32_t mode;
    std::uint32_t slots;
  };
  for (const Case& c : {Case{1, 0, 1230}, Case{1, 2, 1235}, Case{4, 0, 1320}, Case{4, 2, 1340}, Case{4, 1, 1320}}) {
    SCOPED_TRACE(testing::Message() << c.players << " players, mode " << c.mode);
    getProjData()->getGameLogic()->numPlayers = c.players;
    feLink().mode = c.mode;
    // The pools are sized when they are made, so a new player count or mode shows up after a stop
    // and a start, not in the pools that already stand.
    stopWeaponSystem();
    ASSERT_TRUE(startWeaponSystem());
    EXPECT_EQ(WeaponSystemMemoryManager::WeaponManagedMemory->getSlotCount(), c.slots);
    EXPECT_EQ(WeaponSystemMemoryManager::MediumManagedMemory->getSlotCount(), 250u);
    EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory->getSlotCount(), 11000u);
    for (CGameMemoryManager* pool : {WeaponSystemMemoryManager::WeaponManagedMemory,
                                     WeaponSystemMemoryManager::MediumManagedMemory,
                                     WeaponSystemMemoryManager::ElementManagedMemory})
      EXPECT_TRUE(pool->hasGuards());
  }
  // The top byte of the handle names its manager. Asking first that it is not zero keeps an unset
  // handle from passing.
  EXPECT_NE(weaponSystemPhysicsHandle() & 0xFF000000u, 0u);
  EXPECT_EQ(weaponSystemPhysicsHandle() & 0xFF000000u, CPhysicsObjectResourceManager::MANAGER_ID);
}

TEST_F(WeaponTest, EveryRecordTypeGoesToItsPoolAndUnknownTypesToTheElementPool) {
  CGameMemoryManager* weapon = WeaponSystemMemoryManager::WeaponManagedMemory;
  CGameMemoryManager* medium = WeaponSystemMemoryManager::MediumManagedMemory;
  CGameMemoryManager* element = WeaponSystemMemoryManager::ElementManagedMemory;
  std::vector<std::pair<std::uint32_t, CGameMemoryManager*>> routes;
  for (std::uint32_t type = 0; type <= 18; ++type) {
    CGameMemoryManager* want = element;
    if (type == 3 || type == 4 || type == 6) want = weapon;
    if (type == 0 || type == 1) want = medium;
    routes.emplace_back(type, want);
  }
  // 99 lies outside the run of types above and stands for an unknown one, which must still get a
  // block instead of null.
  routes.emplace_back(99, element);
  for (const auto& [type, pool] : routes) {
    SCOPED_TRACE(type);
    const std::uint32_t freeBefore = pool->getNumFree();
    void* block = WeaponSystemMemoryManager::allocate(type, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(pool->ownsBlock(block));
    EXPECT_EQ(pool->getNumFree(), freeBefore - 1);
    // A block comes filled with the pool's pattern, not zeroed.
    EXPECT_EQ(*static_cast<unsigned char*>(block), CGameMemoryManager::FILL_ALLOCATED);
    // The block goes back under the type it was taken with; the count returning to its old value
    // shows that the free reached the same pool.
    WeaponSystemMemoryManager::free(type, 16, block);
    EXPECT_EQ(pool->getNumFree(), freeBefore);
  }
}

TEST_F(WeaponTest, The251stElementInFlightGetsNoDrawDataWhileThe250Stand) {
  Element_PROJECTILE* element = makeElement();
  std::vector<ElementDrawData*> inFlight;
  AssertCapture asserts;
  for (int i = 0; i < 250; ++i) {
    ElementDrawData* d = nullptr;
    ASSERT_TRUE(element->createDrawData(&d)) << i;
    inFlight.push_back(d);
  }
  EXPECT_EQ(asserts.count(), 0u);
  // The pointer starts as a non-null value so that the null check below proves createDrawData
  // wrote the null itself when it failed.
  ElementDrawData* extra = reinterpret_cast<ElementDrawData*>(1);
  EXPECT_FALSE(element->createDrawData(&extra));
  EXPECT_EQ(extra, nullptr);
  EXPECT_TRUE(asserts.sawMessage("Failed to Validate MediumManagedMemory"));
  EXPECT_TRUE(asserts.sawExpression("WeaponSystemMemoryManager::MediumManagedMemory->validateMemory()"));
  // The 250 are untouched (their guard words are intact: no guard report).
  EXPECT_FALSE(asserts.sawExpression("*(unsigned int*)pCurrent == GUARD_BYTES_START"));
  // The draw data goes back by hand, with the type and size of ProjectileDrawData, although the
  // list holds pointers to its base.
  for (ElementDrawData* d : inFlight) WeaponSystemMemoryManager::free(weapon_memory::PROJECTILE_DRAW_DATA, sizeof(ProjectileDrawData), d);
  element->release();
}

TEST_F(WeaponTest, ReleasingThePoolsTwiceDoesNothingTheSecondTime) {
  WeaponSystemMemoryManager::releasePools();
  EXPECT_EQ(WeaponSystemMemoryManager::WeaponManagedMemory, nullptr);
  EXPECT_EQ(WeaponSystemMemoryManager::MediumManagedMemory, nullptr);
  EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory, nullptr);
  // The second release meets pool pointers that are already null. Allocating afterwards must
  // return null too, both through the manager and through allocateWeapon.
  WeaponSystemMemoryManager::releasePools();
  EXPECT_EQ(WeaponSystemMemoryManager::allocate(weapon_memory::WEAPON, sizeof(Weapon)), nullptr);
  EXPECT_EQ(allocateWeapon(sizeof(Weapon)), nullptr);
}

TEST_F(WeaponTest, APoolThatCannotBeMadeLeavesNoPoolsBehind) {
  // With made at 0 the first pool fails; with 2 the third fails after two have succeeded, and
  // those two must be given up again so that all three pointers end as null.
  for (int made = 0; made < 3; ++made) {
    SCOPED_TRACE(made);
    stopWeaponSystem();
    weapon_memory::failPoolAfter(made);
    EXPECT_FALSE(startWeaponSystem());
    EXPECT_EQ(WeaponSystemMemoryManager::WeaponManagedMemory, nullptr);
    EXPECT_EQ(WeaponSystemMemoryManager::MediumManagedMemory, nullptr);
    EXPECT_EQ(WeaponSystemMemoryManager::ElementManagedMemory, nullptr);
  }
  EXPECT_TRUE(startWeaponSystem());  // the next start makes all three
}

TEST_F(WeaponTest, WithoutAnObjectManagerTheSystemDoesNotStart) {
  stopWeaponSystem();
  CGameObjectManager* keep = theObjectManager;
  theObjectManager = nullptr;
  EXPECT_FALSE(startWeaponSystem());
  EXPECT_EQ(weaponSystemPhysicsHandle(), 0u);
  // The checks above are EXPECT, not ASSERT, so a failure does not return early and the global
  // pointer is put back in either case.
  theObjectManager = keep;
}

#ifdef WEAPON_TEST_ASAN
TEST_F(WeaponTest, AFreedRecordIsPoisonedSoAUseAfterItsFreeIsCaught) {
  auto* shot = new ShotRecord;
  ASSERT_NE(shot, nullptr);
  EXPECT_FALSE(__asan_address_is_poisoned(shot));
  delete shot;
  EXPECT_TRUE(__asan_address_is_poisoned(shot));
  // The write happens in the child process of the death test, so this process goes on. The
  // volatile access keeps the compiler from dropping a store whose result nobody reads.
  EXPECT_DEATH({ static_cast<volatile ShotRecord*>(shot)->timer = 5; }, "use-after-poison");
  // Taken again, the slot is usable.
  auto* again = new ShotRecord;
  EXPECT_FALSE(__asan_address_is_poisoned(again));
  delete again;
}
#endif

}  // namespace
}  // namespace weapon_test::weapon_memory_test
