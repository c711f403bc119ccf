// The player machine's weapon set: construction, the weapons' loading and reloading, and the
// callbacks the weapons call back into the machine through.
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include "FEGameLink/FEGameLink.h"
#include "Fenwold/vadad/MechData.h"
#include "Fenwold/vadad/weapons/MeleeWeapon.h"
#include "Fenwold/vadad/weapons/TwinWeaponAim.h"
#include "GameManagement/GameObjectManager.h"
#include "ai/WorldMgr.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/Log.h"
#include "utility/SimpleList.h"
#include "utility/blockFile.h"
#include "weapons/WeaponDesc.h"
#include "weapons/WeaponElementDef.h"

#include <algorithm>
#include <vector>

namespace {

// The live weapon sets, so that a weapon's callback (which carries only the machine's
// handle) finds the one it belongs to.
std::vector<CVadadWeaponSet*>& liveWeaponSets() {
  // A function-local static is built on first use, so a weapon set constructed during program
  // start-up still finds a usable list.
  static std::vector<CVadadWeaponSet*> sets;
  return sets;
}

// The handle is read from the machine's pose on each call and not stored, so a search matches
// whatever handle the machine has now.
std::uint32_t machineHandle(CVadadWeaponSet* set) {
  TVadadWeaponPose pose;
  set->machine->readPose(&pose);
  return pose.handle;
}

// Fire callback of the walker's weapons: the recoil's time and kind go to the motion object.
void mechFireCallback(RecoilRecord* record) {
  // A handle that matches no live set, such as one whose set is already destroyed, drops the
  // recoil silently.
  if (CVadadWeaponSet* set = findWeaponSetByMachine(record->userValue))
    set->machine->storeRecoil(record->RecoilTime, record->RecoilAnimType);
}

// Callback of the walker's secondary: its flaps close after their countdown.
void mechSecondaryCallback(RecoilRecord* record) {
  if (CVadadWeaponSet* set = findWeaponSetByMachine(record->userValue)) set->machine->closeSecondaryWeaponLater();
}

// The weapons file's value of a key of a block, or "" when absent.
std::string fileValue(const CBlock* block, const char* key) {
  // A null block counts as a missing key, so callers can pass the result of a block search without
  // testing it. The returned string is a copy and does not depend on the block list.
  if (!block) return {};
  char text[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (!block->parseString(key, text, sizeof(text))) return {};
  return text;
}

// The ammunition of a secondary: the mission's allowance in a single-player game, else the
// level's override; 0 leaves the weapon's own.
std::int32_t secondaryAmmunition(bool plane) {
  // Missing multiplayer rules count as single-player. Allowance 0 belongs to the jet and 1 to the
  // walker. An allowance of 0 or less falls through to the level: allowance 0 with a level value
  // of 6 gives 6.
  const CMultiplayerInfo* rules = getMultiplayerInfo();
  if (!rules || rules->gameType == 0) {
    const std::int32_t allowance = feLink().MissileAllowance[plane ? 0 : 1];
    if (allowance > 0) return allowance;
  }
  const CWorldMgr* world = getWorldMgr();
  if (!world) return 0;
  return plane ? world->d_planeSecondaryWeaponAmmo : world->d_mechSecondaryWeaponAmmo;
}

// Must follow the weapon's creation, as it changes the magazine of an existing weapon. Zero or
// negative counts leave the magazine alone.
void applySecondaryAmmunition(WeaponDesc* weapon, bool plane) {
  const std::int32_t shots = secondaryAmmunition(plane);
  if (weapon && shots > 0) weapon->setShotsPerMagazine(shots);
}

// What one touch of the blade takes: the impact damage its weapon file gives the hand
// weapon's first element, per logic step as an uncharged shot of that element deals it.
// 0 without a hand weapon.
std::int32_t bladeDamage(const CVadadWeaponList& list) {
  // The index is checked against the count because a list without a hand weapon may hold no valid
  // one. The damage loses its fraction: 12.9 becomes 12.
  if (list.meleeIndex < 0 || list.meleeIndex >= list.count) return 0;
  const WeaponDesc* weapon = list.weapons[list.meleeIndex];
  const WeaponElementDef* element = weapon ? weapon->getElement(0) : nullptr;
  return element ? static_cast<std::int32_t>(element->damage.ImpactDamage) : 0;
}

}  // namespace

// Walks all live sets and returns the first match, or null. The sets stay owned by their creators.
CVadadWeaponSet* findWeaponSetByMachine(std::uint32_t handle) {
  for (CVadadWeaponSet* set : liveWeaponSets())
    if (machineHandle(set) == handle) return set;
  return nullptr;
}

// With no machine given, the set creates and owns one for the brain. A machine passed in is only
// borrowed and must outlive the set, since nearly every method reads the pose through it.
CVadadWeaponSet::CVadadWeaponSet(CVadadBrain* brain, CVadadWeaponMachine* machine) : brain(brain) {
  if (!machine) {
    ownedMachine = std::make_unique<CVadadBrainWeaponMachine>(brain);
    machine = ownedMachine.get();
  }
  this->machine = machine;
  liveWeaponSets().push_back(this);
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  // A failed creation resets the handle to 0, the value acquireMeleeObject treats as no object.
  // Without an object manager the handle keeps its initial 0.
  if (theObjectManager && !theObjectManager->createObjectOfTypeWithHandle(&meleeObject, MeleeWeapon::TYPE_ID, pose.handle))
    meleeObject = 0;
}

// The set leaves the live list before its weapons are destroyed, so a callback arriving during
// their destruction cannot find a set that is half gone.
CVadadWeaponSet::~CVadadWeaponSet() {
  auto& sets = liveWeaponSets();
  sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
  destroyWeapons();
}

// Covers the weapons held through plain pointers; the primary lists and the Grisk meter are
// members and end with the set. Each pointer is cleared so that a repeated call does not free it
// twice.
void CVadadWeaponSet::destroyWeapons() {
  delete twinWeapon;
  twinWeapon = nullptr;
  for (WeaponDesc** w : {&planeSecondary, &mechSecondary, &planeDeathWeapon, &walkDeathWeapon, &fallDeathWeapon,
                         &jetContactWeapon, &jetGSOContactWeapon}) {
    destroyVadadWeapon(*w);
    *w = nullptr;
  }
}

// Returns true only with a non-null result. A missing manager, a zero handle, a failed lookup and
// an object of another type all return false with null in the output.
bool CVadadWeaponSet::acquireMeleeObject(std::uint32_t handle, MeleeWeapon** out) const {
  *out = nullptr;
  CResource* resource = nullptr;
  if (!theObjectManager || !handle || !theObjectManager->acquireResource(handle, &resource) || !resource) return false;
  *out = dynamic_cast<MeleeWeapon*>(resource);
  return *out != nullptr;
}

// A zero handle is an ordinary case and answers false quietly; a handle that no longer leads to a
// melee weapon is asserted.
bool CVadadWeaponSet::isHandWeaponInThirdBlow() const {
  if (!meleeObject) return false;
  MeleeWeapon* melee = nullptr;
  if (!acquireMeleeObject(meleeObject, &melee)) {
    ASSERT_TEXT(false, "ret");
    return false;
  }
  return melee->sequencer.state == CMeleeAttackSequencer::THIRD_BLOW;
}

// Starts from the set's creation template, so replaced create and refill functions carry through
// to every weapon. The scale is a whole number: 39.37 units per meter becomes 39. Clamping at 0
// comes before the cast because converting a negative float to unsigned is undefined. Without mech
// data the scale is 1.
TWeaponCreation CVadadWeaponSet::creationFor(const TVadadWeaponPose& pose) const {
  TWeaponCreation args = creation;
  const float unitsPerMeter = pose.mechData ? pose.mechData->WorldUnitsPerMeter : 1.0f;
  args.scale = static_cast<std::uint32_t>(std::max(0.0f, unitsPerMeter));
  args.owner = pose.handle;
  args.gamePadId = pose.player;
  return args;
}

void CVadadWeaponSet::publishCurrentWeapons() {
  machine->currentWeaponsChanged(mechList.currentWeapon(), planeList.currentWeapon());
}

// The primary lists are loaded first because later steps read them: the twin pair, the auto-aim
// settings and the blade's damage all come from the walker's list. The secondaries, contact
// weapons and death weapons follow from the weapons file.
void CVadadWeaponSet::loadWeapons() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  const TWeaponCreation args = creationFor(pose);
  const char* weaponsFile = pose.mechData ? pose.mechData->WeaponsFile : "";
  CGlobal* project = getProjData();
  const bool building = project->packMode == 2;

  // In pack mode 2 the primaries are read from the weapons file by block name; otherwise they come
  // from blocks the project already holds. The other weapons use the file in both cases.
  if (building)
    planeList.loadWeaponsFromFile(weaponsFile, "PlaneWeapons", "PlaneWeapon", args);
  else
    planeList.loadWeaponsFromBlock(project->playerWeaponsBlock(true), "PlaneWeapon", args);
  debugPrintf(0xFFFFFFFF, "befin load mech weapons\n");
  if (building)
    mechList.loadWeaponsFromFile(weaponsFile, "MechWeapons", "MechWeapon", args);
  else
    mechList.loadWeaponsFromBlock(project->playerWeaponsBlock(false), "MechWeapon", args);
  // Set after loading, since it acts on the weapons in the list. The handle given here is what the
  // callback later uses to find this set.
  mechList.setOwnerForAll(mechFireCallback, pose.handle);
  debugPrintf(0xFFFFFFFF, "end load mech weapons\n");

  SimpleList<CBlock*> blocks;
  const bool haveFile = loadBlockFile(weaponsFile, blocks, MAX_BLOCK_NESTING) && blocks.head && blocks.head->value;
  // Loading continues after this: with no file the secondaries, contact weapons and death weapons
  // all end up null, and users of those pointers test for that.
  if (!haveFile) assertFailedMsg((std::string("Failed to load weapons file ") + weaponsFile).c_str(), "false", __FILE__, __LINE__);
  CBlock* first = haveFile ? blocks.head->value : nullptr;
  // An absent key arrives as an empty name and yields null, so leaving a weapon out of the file is
  // a valid way to have none.
  auto create = [&](const std::string& name) -> WeaponDesc* {
    return name.empty() ? nullptr : args.create(name.c_str(), args);
  };

  debugPrintf(0xFFFFFFFF, "befin load plane secondary\n");
  // The old weapon is destroyed before its pointer is overwritten, so loading again does not leak
  // it. The same pattern repeats for the weapons below.
  destroyVadadWeapon(planeSecondary);
  planeSecondary = haveFile ? create(fileValue(findWeaponsFileBlock(blocks, "PlaneWeapons"), "PlaneSecondaryWeapon")) : nullptr;
  applySecondaryAmmunition(planeSecondary, true);

  debugPrintf(0xFFFFFFFF, "befin load mech secondary\n");
  destroyVadadWeapon(mechSecondary);
  mechSecondary = haveFile ? create(fileValue(findWeaponsFileBlock(blocks, "MechWeapons"), "MechSecondaryWeapon")) : nullptr;
  if (mechSecondary) mechSecondary->setElementsOwner(mechSecondaryCallback, pose.handle);
  applySecondaryAmmunition(mechSecondary, false);

  destroyVadadWeapon(jetContactWeapon);
  destroyVadadWeapon(jetGSOContactWeapon);
  // These two keys are read from the file's first block, not from a block found by name, so the
  // order of blocks in the file matters.
  jetContactWeapon = create(fileValue(first, "VadadJetContactWeapon"));
  jetGSOContactWeapon = create(fileValue(first, "VadadJetGSOContactWeapon"));
  // The machine must receive the new pointers, because the ones it was given by an earlier load
  // have just been destroyed.
  machine->setContactWeapons(jetContactWeapon, jetGSOContactWeapon);

  CBlock* death = haveFile ? findWeaponsFileBlock(blocks, "MechDeathWeapons") : nullptr;
  // Each pair joins the address of a member with its key, so the loop replaces the member itself.
  // A missing death block gives three null weapons.
  for (auto [slot, key] : {std::pair{&planeDeathWeapon, "PlaneDeathWeapon"}, std::pair{&walkDeathWeapon, "WalkDeathWeapon"},
                           std::pair{&fallDeathWeapon, "FallDeathWeapon"}}) {
    destroyVadadWeapon(*slot);
    *slot = create(fileValue(death, key));
  }

  debugPrintf(0xFFFFFFFF, "befin load left hand weapons\n");
  debugPrintf(0xFFFFFFFF, "begin load twin weapons\n");
  delete twinWeapon;
  twinWeapon = nullptr;
  // An empty list has no twin pair to build.
  if (WeaponDesc* any = mechList.weapons[0]; any && mechList.count > 0 && pose.mechData) {
    // Each half falls back to the first weapon. With no partner and a twinIndex of -1, both halves
    // are weapon 0, so the aim object exists even for a list without twins.
    WeaponDesc* firstOfPair = mechList.twinPartner ? mechList.twinPartner : any;
    WeaponDesc* second = mechList.twinIndex >= 0 && mechList.weapons[mechList.twinIndex] ? mechList.weapons[mechList.twinIndex] : any;
    twinWeapon = new CTwinWeaponAim(firstOfPair, second, firstOfPair->autoAim, *pose.mechData, pose.radar);
  }

  if (mechSecondary) mechSecondary->setAccuracy(1.0f);
  if (WeaponDesc* current = mechList.currentWeapon()) {
    current->setElementAccuracy(1.0f, 0);
    current->setElementAccuracy(1.0f, 1);
    machine->setAutoAimParams(current->autoAim);
  }
  publishCurrentWeapons();

  debugPrintf(0xFFFFFFFF, "setup weapon positions\n");
  machine->placeWeaponMounts();
  MeleeWeapon* melee = nullptr;
  if (!acquireMeleeObject(meleeObject, &melee)) {
    ASSERT_TEXT(false, "ret");
  } else {
    if (pose.mechData) melee->setTimings(*pose.mechData);
    // Follows the loading of the walker's list, from which the damage is read. It does not need
    // mech data, unlike the timings.
    melee->damage = bladeDamage(mechList);
  }
  debugPrintf(0xFFFFFFFF, "end load weapons\n");
  // Freed last because the first and death pointers lead into these blocks.
  blocks.deleteAllItems();
}

// The old effects are released before new settings and weapons are read, and the state is updated
// last, when both are in place.
void CVadadWeaponSet::loadGriskMeter() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  const char* weaponsFile = pose.mechData ? pose.mechData->WeaponsFile : "";
  // The state effects start where the machine stands.
  griskMeter.effectPosition = pose.position;
  griskMeter.effectOrientation = pose.rotation;
  griskMeter.release();
  griskMeter.readSettings(weaponsFile);
  griskMeter.loadWeapons(weaponsFile, creationFor(pose));
  griskMeter.updateState();
}

void CVadadWeaponSet::reloadWeaponLists() {
  // The first application of the mech data at spawn comes before the weapons are loaded.
  if (mechList.count == 0 || !mechList.weapons[0]) return;
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  const TWeaponCreation args = creationFor(pose);
  const char* weaponsFile = pose.mechData ? pose.mechData->WeaponsFile : "";
  CGlobal* project = getProjData();
  mechList.reloadWeaponsFromBlock(project->playerWeaponsBlock(false), "MechWeapon", args);
  griskMeter.reloadWeapons(weaponsFile, args);
  if (twinWeapon && pose.mechData) {
    // A temporary is built from the same weapons and buffer just to work out the new limits and
    // rates. Copying only those five values keeps the existing object, its address and the rest of
    // its state.
    CTwinWeaponAim refreshed(twinWeapon->firstWeapon, twinWeapon->secondWeapon, twinWeapon->firstWeapon->autoAim,
                             *pose.mechData, twinWeapon->buffer);
    twinWeapon->maximumYaw = refreshed.maximumYaw;
    twinWeapon->holdOnPressMs = refreshed.holdOnPressMs;
    twinWeapon->holdOnReleaseMs = refreshed.holdOnReleaseMs;
    twinWeapon->expandYawRate = refreshed.expandYawRate;
    twinWeapon->retractYawRate = refreshed.retractYawRate;
  }
  MeleeWeapon* melee = nullptr;
  if (!acquireMeleeObject(meleeObject, &melee)) {
    ASSERT_TEXT(false, "ret");
  } else {
    if (pose.mechData) melee->setTimings(*pose.mechData);
    // Taken again after the walker's list was reloaded, so the blade follows a changed weapon
    // file.
    melee->damage = bladeDamage(mechList);
  }
  planeList.reloadWeaponsFromBlock(project->playerWeaponsBlock(true), "PlaneWeapon", args);

  SimpleList<CBlock*> blocks;
  // A file that fails to load is passed over without an assert, and the secondaries keep their
  // present values.
  if (loadBlockFile(weaponsFile, blocks, MAX_BLOCK_NESTING)) {
    const std::string plane = fileValue(findWeaponsFileBlock(blocks, "PlaneWeapons"), "PlaneSecondaryWeapon");
    // Refills the existing weapon in place, so its pointer stays valid. A secondary that was not
    // created at loading is not created here, even if the file now names one.
    if (planeSecondary && !plane.empty()) args.refill(plane.c_str(), planeSecondary, args.scale);
    const std::string mech = fileValue(findWeaponsFileBlock(blocks, "MechWeapons"), "MechSecondaryWeapon");
    if (mechSecondary && !mech.empty()) args.refill(mech.c_str(), mechSecondary, args.scale);
  }
  blocks.deleteAllItems();
}
