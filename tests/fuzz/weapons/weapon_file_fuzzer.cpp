// Arbitrary bytes as a weapons file, read through the block-file manager by createAIWeapon
// and createWeapon. Each input is a new file name (the manager keeps what it loaded); after
// the weapons are freed every weapon pool is as full as before.
#include "FuzzScratch.h"
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/BlockFileResourceManager.h"
#include "GameObjects/GameEffect.h"
#include "support/TestResourceManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponsCreator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

std::uint32_t freeSlots() {
  return WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree() +
         WeaponSystemMemoryManager::MediumManagedMemory->getNumFree() +
         WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
}

// A blank particle effect: starting it does nothing, which is all the reader needs.
CResource* makeEffect(std::uint32_t) { return new CParticleSystemEffect; }

// A fresh object manager: the block-file manager keeps every file it loaded (256 at most) and
// the effect manager every effect name, so both are replaced before they fill up.
CGameObjectManager* newLevel(CGameObjectManager* old) {
  if (old) {
    stopWeaponSystem();
    old->releaseAllObjects();
    delete old;
  }
  auto* objects = new CGameObjectManager;
  objects->registerResourceManager(new CPhysicsObjectResourceManager);
  objects->registerResourceManager(new CBlockFileResourceManager);
  // Effects named by the file become plain particle effects of any name.
  auto* effects = new CTestResourceManager(0x05000000, 64, true);
  effects->setRuntimeFactory(makeEffect);
  objects->registerResourceManager(effects);
  objects->initialiseResourceManagers();
  check(startWeaponSystem());
  return objects;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CGameObjectManager* objects = nullptr;
  static int serial = 0;
  if (!objects) {
    fuzz_support::enterScratchFolder();
    // The reader reports malformed input through assertions and goes on.
    setAssertionsFatal(false);
    initListElementPool();
  }
  if (serial++ % 50 == 0) objects = newLevel(objects);
  const std::string name = "fuzz" + std::to_string(serial) + ".txt";
  if (!fuzz_support::writeInput(name.c_str(), data, size)) return 0;
  const std::uint32_t before = freeSlots();
  if (Weapon* w = createAIWeapon(name.c_str(), 2, 0)) {
    w->~Weapon();
    freeWeapon(w);
  }
  if (WeaponDesc* d = createWeapon(name.c_str(), 1, 0, 0)) {
    createPlayerWeapon(name.c_str(), d, 3);
    d->~WeaponDesc();
    freeWeaponDesc(d);
  }
  check(freeSlots() == before);
  std::remove(name.c_str());  // the manager keeps its own copy
  return 0;
}
