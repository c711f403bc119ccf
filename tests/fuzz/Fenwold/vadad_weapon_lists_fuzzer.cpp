// Arbitrary bytes as the player machine's weapons file, read by both weapon-list loaders and
// their reloads, with a creation that makes a bare weapon per name (and fails names holding
// "fail"). Every list stays within its 20 weapons, counts what it holds, and gives every
// weapon back to the pool when cleared.
#include "Fenwold/vadad/weapons/GriskMeter.h"
#include "Fenwold/vadad/weapons/VadadWeaponList.h"
#include "FuzzScratch.h"
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponsCreator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Adds up the free slots of all three weapon pools. The sum is compared before and after an input,
// so one slot kept in any pool makes the later figure smaller.
std::uint32_t freeSlots() {
  return WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree() +
         WeaponSystemMemoryManager::MediumManagedMemory->getNumFree() +
         WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
}

// Builds the weapon in place in memory from allocateWeaponDesc, so it takes part in the pool
// count. Null is the answer both for a name containing "fail" and when no memory is left, which
// lets the file's text choose which creations fail.
WeaponDesc* bareWeapon(const char* fileName, const TWeaponCreation&) {
  if (std::strstr(fileName, "fail")) return nullptr;
  void* memory = allocateWeaponDesc(sizeof(WeaponDesc));
  if (!memory) return nullptr;
  auto* weapon = new (memory) WeaponDesc;
  weapon->setName(fileName);
  return weapon;
}

// Reports success without touching the weapon, for the same names bareWeapon accepts, and refuses
// a null weapon.
bool refillNothing(const char* fileName, WeaponDesc* weapon, std::uint32_t) {
  return weapon && !std::strstr(fileName, "fail");
}

// The count must equal the number of non-null entries, but they need not be adjacent: weapons in
// entries 0 and 2 with a count of 2 pass. For the melee and twin indices only the upper bound is
// checked.
void checkList(const CVadadWeaponList& list) {
  check(list.count >= 0 && list.count <= CVadadWeaponList::MAX_WEAPONS);
  std::int32_t held = 0;
  for (const WeaponDesc* w : list.weapons) held += w ? 1 : 0;
  check(held == list.count);
  check(list.meleeIndex < CVadadWeaponList::MAX_WEAPONS && list.twinIndex < CVadadWeaponList::MAX_WEAPONS);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Set up on the first input only and kept for the life of the process. The resource manager is
  // registered before initialiseResourceManagers, and the weapon system is started last.
  static CGameObjectManager* objects = nullptr;
  if (!objects) {
    fuzz_support::enterScratchFolder();
    initListElementPool();
    objects = new CGameObjectManager;
    objects->registerResourceManager(new CPhysicsObjectResourceManager);
    objects->initialiseResourceManagers();
    check(startWeaponSystem());
  }
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("weapons.txt", data, size)) std::abort();
  TWeaponCreation args;
  args.create = bareWeapon;
  args.refill = refillNothing;
  // The baseline is taken after the set-up and before any list exists. The lists live in the inner
  // scope, so their destructors have run by the time the figure is compared.
  const std::uint32_t before = freeSlots();
  {
    CVadadWeaponList fromFile, fromBlock;
    fromFile.loadWeaponsFromFile("weapons.txt", "MechWeapons", "MechWeapon", args);
    checkList(fromFile);
    fromFile.reloadWeaponsFromFile("weapons.txt", "MechWeapons", "MechWeapon", args);
    fromFile.selectNextWithAmmo();
    fromFile.commitSelection();
    fromFile.addAmmoToAll(0.5f);
    std::int32_t index = 0;
    // The result is not checked, since the list may already be full. checkList then tests that the
    // count still matches the contents either way.
    fromFile.addWeapon("pickup.txt", args, &index);
    checkList(fromFile);

    CBlock* raw = nullptr;
    if (loadFirstBlock("weapons.txt", &raw, MAX_BLOCK_NESTING)) {
      // Owns the block through both the load and the reload, and frees it when this branch ends.
      std::unique_ptr<CBlock> first(raw);
      fromBlock.loadWeaponsFromBlock(first.get(), "MechWeapon", args);
      checkList(fromBlock);
      // The block loader has its own limit, BLOCK_KEYS, checked on top of the general one in
      // checkList.
      check(fromBlock.count <= CVadadWeaponList::BLOCK_KEYS);
      fromBlock.reloadWeaponsFromBlock(first.get(), "MechWeapon", args);
    }
    CGriskMeter grisk;
    grisk.loadWeapons("weapons.txt", args);
    checkList(grisk.weapons);
  }
  check(freeSlots() == before);
  return 0;
}
