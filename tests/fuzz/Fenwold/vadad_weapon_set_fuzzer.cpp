// Arbitrary bytes as the player machine's whole weapons file, loaded and reloaded by the weapon
// set (lists, secondaries, contact and death weapons, the twin pair), then a frame in every
// move mode with every request posted, the death weapons fired and a pickup given. Weapons are
// bare ones per name (names holding "fail" cannot be made); every weapon goes back to the pool
// with the weapon set.
#include "Fenwold/vadad/MechData.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "FuzzScratch.h"
#include "GameManagement/GameMemoryManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "utility/Log.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponMemory.h"
#include "weapons/WeaponsCreator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// One total over the three pools. It is read before the weapon set is built and after it is
// destroyed, and the two figures must agree.
std::uint32_t freeSlots() {
  return WeaponSystemMemoryManager::WeaponManagedMemory->getNumFree() +
         WeaponSystemMemoryManager::MediumManagedMemory->getNumFree() +
         WeaponSystemMemoryManager::ElementManagedMemory->getNumFree();
}

// A name containing "fail" gives null, as does an exhausted pool, so the loaders meet failed
// creations wherever the input's text asks for them. Otherwise the weapon is constructed in pool
// memory and carries only its name.
WeaponDesc* bareWeapon(const char* fileName, const TWeaponCreation&) {
  if (std::strstr(fileName, "fail")) return nullptr;
  void* memory = allocateWeaponDesc(sizeof(WeaponDesc));
  if (!memory) return nullptr;
  auto* weapon = new (memory) WeaponDesc;
  weapon->setName(fileName);
  return weapon;
}

// Leaves the weapon as it is and answers by name alone, so a reload can fail for names containing
// "fail".
bool refillNothing(const char* fileName, WeaponDesc* weapon, std::uint32_t) {
  return weapon && !std::strstr(fileName, "fail");
}

// A machine of fixed values that does nothing it is asked.
class QuietMachine : public CVadadWeaponMachine {
 public:
  // Copies the whole pose out, so the test steers the weapon set by changing fields of pose, such
  // as moveMode, between calls.
  void readPose(TVadadWeaponPose* out) override { *out = pose; }
  void raiseAnimationEvent(std::int32_t) override {}
  void requestMeleeAnimation(std::int32_t, bool) override {}
  void startSecondaryWeaponAction() override {}
  void storeRecoil(std::uint32_t, std::int32_t) override {}
  void closeSecondaryWeaponLater() override {}
  const char* leftHandWeaponName() override { return nullptr; }
  // Gives 1 for every sound, and soundFinished answers true for every sound, so nothing ever waits
  // for one to end.
  std::int32_t playSound(std::int32_t, const Vector3&) override { return 1; }
  bool soundFinished(std::int32_t) override { return true; }
  bool playHint(std::int32_t, const char*) override { return true; }
  bool isPickupInRange() override { return true; }
  // Hands out a reference into flags, so a value written by the caller stays for later frames.
  // Both flags start at 0 for each input, because the machine is a local of the test function.
  std::uint8_t& pickupHintGiven() override { return flags[0]; }
  std::uint8_t& secondaryHintGiven() override { return flags[1]; }
  void setAutoAimParams(const TAutoAim&) override {}
  void currentWeaponsChanged(WeaponDesc*, WeaponDesc*) override {}
  void setContactWeapons(WeaponDesc*, WeaponDesc*) override {}
  TVadadWeaponPose pose;
  std::uint8_t flags[2] = {0, 0};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The managers and pools are built on the first input and never released, so later inputs reuse
  // them and need only the free-slot comparison to show that nothing was kept.
  static CGameObjectManager* objects = nullptr;
  if (!objects) {
    fuzz_support::enterScratchFolder();
    keepLogInMemory(true);
    initListElementPool();
    objects = new CGameObjectManager;
    objects->registerResourceManager(new CPhysicsObjectResourceManager);
    objects->initialiseResourceManagers();
    check(startWeaponSystem());
    getProjData()->packMode = 2;  // the lists from the file too
  }
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("weapons.txt", data, size)) std::abort();
  static CMechData mechData;
  std::snprintf(mechData.WeaponsFile, sizeof(mechData.WeaponsFile), "%s", "weapons.txt");
  mechData.WorldUnitsPerMeter = 100.0f;
  QuietMachine machine;
  // The pose holds a pointer to mechData, which is static and so outlives the machine and the
  // weapon set.
  machine.pose.mechData = &mechData;
  machine.pose.aimPoint = Vector3(100.0f, 0.0f, 0.0f);
  const std::uint32_t before = freeSlots();
  {
    // The set is given a pointer to the machine, which is declared outside this scope and so is
    // still alive when the set is destroyed.
    CVadadWeaponSet weapons(nullptr, &machine);
    // Both hooks are put in place before loadWeapons, so that the load and the reload after it
    // work with bare weapons.
    weapons.creation.create = bareWeapon;
    weapons.creation.refill = refillNothing;
    weapons.loadWeapons();
    weapons.reloadWeaponLists();
    // One weapon set goes through all four modes, so each pass starts from what the last one left:
    // mode 1 begins with the selection and requests remaining from mode 0. Within a pass the fire
    // requests come before update, so that the same frame can act on them.
    for (std::int32_t mode : {0, 1, 2, 3}) {
      machine.pose.moveMode = mode;
      weapons.cycleWeapon();
      weapons.reselectCurrentWeapon();
      weapons.requestPrimaryFire();
      weapons.fireSecondary();
      weapons.update();
      weapons.fireDeathWeapon();
      weapons.updateDeathWeapons();
      (void)weapons.getCurrentWeaponName();
      (void)weapons.getCameraZoom();
    }
    // Sets the twin hand mode directly, whether or not the file supplied a pair, and then runs one
    // more frame with a primary request in move mode 0.
    weapons.handMode = CVadadWeaponSet::HAND_TWIN;
    machine.pose.moveMode = 0;
    weapons.requestPrimaryFire();
    weapons.update();
    TPickupType pickup;
    std::snprintf(pickup.weaponName, sizeof(pickup.weaponName), "%s", "pickup.txt");
    // The same pickup is given with each value of the flag, so the second call meets whatever the
    // first left in the set.
    weapons.givePickupWeapon(false, pickup);
    weapons.givePickupWeapon(true, pickup);
    weapons.addWeaponAmmo(0.5f);
    check(weapons.mechList.count <= CVadadWeaponList::MAX_WEAPONS);
    check(weapons.planeList.count <= CVadadWeaponList::MAX_WEAPONS);
  }
  // The weapon set was destroyed at the closing brace above, so every slot it took must be free
  // again, including those used by the pickups.
  check(freeSlots() == before);
  return 0;
}
