/*
 * Runs a weapon as a fixed array of element slots, where an empty slot is null and gets skipped.
 * Firing takes two steps: a trigger call stores the launch position and angle, passes the target
 * to the element's targeting and presses its trigger; a later update advances the timers, reads
 * the target back and calls fire. Launch position and angle are shared by the elements, so the
 * latest trigger call sets them for the whole weapon. The set-up calls copy values into the
 * elements present at that moment, so the slots must be filled first.
 */
#include "weapons/Weapon.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "utility/Assert.h"
#include "weapons/ElementController.h"
#include "weapons/ElementTargeting.h"
#include "weapons/ShotRecord.h"
#include "weapons/WeaponMemory.h"
#include "weapons/MuzzleDummy.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr std::uint32_t MODEL_OBJECT_MANAGER = 0x83000000;
}  // namespace

// The name array has no initialiser in the class, so it is terminated here to read as an empty
// string until setName succeeds.
Weapon::Weapon() { name[0] = '\0'; }

Weapon::~Weapon() {
  // Has to precede the releases, because stopEffects walks the same slots and calls into the
  // elements.
  stopEffects();
  for (WeaponElementDef*& element : elements) {
    if (element) element->release();
    element = nullptr;
  }
  // gunModel was obtained through this handle, so the pointer is dropped together with it.
  if (gunModelHandle && theObjectManager) theObjectManager->releaseResource(gunModelHandle);
  gunModelHandle = 0;
  gunModel = nullptr;
}

void* allocateWeapon(std::size_t size) { return WeaponSystemMemoryManager::allocate(weapon_memory::WEAPON, size); }

// Gives back raw memory of exactly sizeof(Weapon) and runs no destructor itself, so the weapon
// must be destroyed before this call.
bool freeWeapon(Weapon* weapon) {
  WeaponSystemMemoryManager::free(weapon_memory::WEAPON, sizeof(Weapon), weapon);
  return true;
}

bool Weapon::setName(const char* text) {
  if (!text) assertFailed("name", __FILE__, __LINE__);
  // The null test comes first so that strlen is not reached with null if the assertion returns.
  // Thirty characters and the terminator take 31 of the 32 bytes of name.
  if (!text || std::strlen(text) > MAX_NAME_LENGTH) return false;
  std::strcpy(name, text);
  return true;
}

// Instantiates the model by name, then resolves the handle to a pointer. The members are written
// after both steps succeed, so a failure leaves the weapon's current model as it was.
bool Weapon::setGunModel(const char* modelName) {
  if (!theObjectManager || !modelName) return false;
  std::uint32_t handle = 0;
  if (!theObjectManager->instantiateByName(MODEL_OBJECT_MANAGER, modelName, &handle)) return false;
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) {
    // The handle is not stored in the weapon yet, so the destructor would not release it; it has
    // to go back here.
    theObjectManager->releaseResource(handle);
    return false;
  }
  gunModelHandle = handle;
  gunModel = static_cast<CModelInst*>(resource);
  if (CModel* model = gunModel->GetModel()) {
    Vector3 muzzle;
    // The search fills a local, so muzzleOffset keeps its value when the dummy is missing. That
    // case is reported, but the model stays set and the call still returns true.
    if (!findMuzzleDummy(model->GetRootLodModel(0), &muzzle)) {
      char message[160];
      std::snprintf(message, sizeof message, "Gun model %s doesn't have muzzle dummy object", modelName);
      assertFailedMsg(message, "muzz !=NULL", __FILE__, __LINE__);
    } else {
      muzzleOffset = muzzle;
    }
  }
  return true;
}

// The handle is stored before it is resolved, so it is kept even if no object is found; the
// elements then keep their previous team. The team is a copy taken now, and a later change of the
// object's team needs another call.
void Weapon::setOwner(std::uint32_t ownerHandle) {
  owner = ownerHandle;
  CResource* resource = nullptr;
  std::uint32_t handle = ownerHandle;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &resource) || !resource) return;
  auto* object = dynamic_cast<CGameObject*>(resource);
  if (!object) return;
  for (WeaponElementDef* element : elements)
    if (element) element->ownerTeam = object->d_team;
}

void Weapon::setElementsPhysicsHandle() {
  for (WeaponElementDef* element : elements)
    if (element) element->ownerPhysicsHandle = weaponSystemPhysicsHandle();
}

// Registers the recoil callback and the value passed with it in each element; the weapon's owner
// handle is not touched.
void Weapon::setElementsOwner(RecoilCallback callback, std::uint32_t value) {
  for (WeaponElementDef* element : elements)
    if (element) element->setRecoilCallback(callback, value);
}

// Writes the elements' own launch points. The weapon's launchPosition is separate and is set by
// triggerElement.
void Weapon::setElementsLaunchPosition(const Vector3& position) {
  for (WeaponElementDef* element : elements)
    if (element) element->currentLaunchPoint = position;
}

void Weapon::setTransform(const TCascadedNode& weaponTransform, const TCascadedNode& gunTransform) {
  // The waiting shots show where they will leave: at the gun's muzzle.
  TCascadedNode shots = weaponTransform;
  // muzzleOffset is in the weapon's local frame, so it is rotated before it is added. Without
  // rotation, an offset of (0, 0, 5) on a weapon at (100, 0, 0) puts the shots at (100, 0, 5).
  shots.translation += muzzleOffset.multiplyByMatrix(weaponTransform.rotation);
  for (WeaponElementDef* element : elements)
    if (element) element->placeShotModels(shots);
  // Comes after the shot models are placed, so a weapon without a gun model still positions them.
  if (!gunModel) return;
  gunModel->transform.rotation = gunTransform.rotation;
  gunModel->transform.translation = gunTransform.translation;
  gunModel->Render();
}

void Weapon::setLaunchTransform(const TCascadedNode& gunTransform) {
  if (!gunModel) return;
  launchOrientation = gunTransform.rotation;
}

// Presses the trigger but fires nothing; the shot comes from update. The weapon's angle and launch
// position change even when slot i is empty, and the result is true in that case too, so it does
// not tell whether an element was triggered.
bool Weapon::triggerElement(const Vector3& launch, const Vector3& targetPosition, float angle, float launchSpeed,
                            std::int32_t i) {
  angleValue = angle;
  launchPosition = launch;
  WeaponElementDef* element = getElement(i);
  if (element) {
    if (element->controller) element->controller->launchSpeed = launchSpeed;
    if (ElementTargeting* targeting = element->getTargeting()) targeting->setTargetPosition(targetPosition);
    element->trigger.press();
  }
  return true;
}

// The zero is stored as the weapon's angle and replaces the one from an earlier triggerElement.
bool Weapon::triggerNoAngle(const Vector3& launch, const Vector3& targetPosition, float launchSpeed, std::int32_t i) {
  return triggerElement(launch, targetPosition, 0.0f, launchSpeed, i);
}

// Resolves the target first, so that triggerElement receives the object's current position. If the
// handle is 0 or does not resolve, the caller's targetPosition is used unchanged.
bool Weapon::fireAtObject(const Vector3& launch, Vector3& targetPosition, float launchSpeed, std::int32_t i,
                          std::uint32_t targetHandle, const Matrix3x3* orientation) {
  WeaponElementDef* element = (i >= 0 && i < MAX_WEAPON_ELEMENTS) ? elements[i] : nullptr;
  CResource* resource = nullptr;
  std::uint32_t handle = targetHandle;
  if (targetHandle && theObjectManager && theObjectManager->acquireResource(handle, &resource) && resource) {
    if (auto* target = dynamic_cast<CGameObject*>(resource)) {
      if (element) element->targetHandle = targetHandle;
      target->GetCurrentPosition(targetPosition);
    }
  }
  if (element) {
    ElementTargeting* targeting = element->getTargeting();
    // The kind check is what makes the static_cast below valid; other targeting kinds get the
    // position alone.
    if (targeting && targeting->kind == ElementTargeting::Targeting_GAMEOBJECT) {
      auto* lockOn = static_cast<GameObjectTargeting*>(targeting);
      lockOn->lockCandidate = targetHandle;
      lockOn->aimedAtObjects[0] = targetHandle;
      // Counted, so the next shot homes on it (the round robin hands out counted locks only).
      lockOn->numAimedAt = targetHandle ? 1 : 0;
      // The handle was put in slot 0, so the round robin has to restart there.
      lockOn->nextAimedAt = 0;
    }
    // The matrix is copied, so the caller's need not outlive the call. With null, an orientation
    // given earlier and its flag stay as they are.
    if (orientation) {
      element->givenLaunchOrientation = *orientation;
      element->launchOrientationGiven = true;
    }
  }
  // Passing the stored angle back in leaves the weapon's angle unchanged.
  return triggerElement(launch, targetPosition, angleValue, launchSpeed, i);
}

// Works out one rotation for the launch effects from element 0, then takes each element through
// timers, effects, trigger and fire in that order. The trigger is updated before its signal is
// read, so a press made since the last update can count in this one.
void Weapon::update(std::uint32_t frameTimeMs) {
  const bool infinite = infiniteAmmo != 0;
  Matrix3x3 m;
  // The rotation only places launch effects: a weapon without any skips its trigonometry.
  bool hasLaunchEffects = false;
  for (const WeaponElementDef* element : elements)
    if (element && element->launchParticles.TotalEffects > 0) hasLaunchEffects = true;
  // Element 0's target alone sets the rotation that the launch effects of all elements use. With
  // slot 0 empty, m keeps its default value.
  if (WeaponElementDef* first = elements[0]) {
    Vector3 target;
    if (ElementTargeting* targeting = first->getTargeting()) targeting->getTargetPosition(target);
    Vector3 d = target - launchPosition;
    // The sum of absolute components is zero only if the target lies on the launch position, where
    // there is no direction to normalise.
    if (hasLaunchEffects && std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) > 0.0f) {
      d.normalise();
      Vector3 angles;
      WeaponElementDef::directionToAngles(angles, launchPosition, d);
      eulerZYXToMatrix(angles.z, -angles.y, angleValue, m);
    }
    first->angleValue = angleValue;
  }
  for (WeaponElementDef* element : elements) {
    if (!element) continue;
    element->updateTimers(frameTimeMs);
    Vector3 target;
    if (ElementTargeting* targeting = element->getTargeting()) targeting->getTargetPosition(target);
    element->updateLaunchEffects(frameTimeMs, launchPosition, target, m);
    element->trigger.update(frameTimeMs);
    // Signal 1 starts a burst: fireRequested latches it and shot 0 becomes due at once. While the
    // flag is set this block is skipped, so a continuing signal does not restart the timer.
    if (!element->fireRequested && element->trigger.getFireSignal() == 1) {
      element->fireRequested = true;
      // An element read without shot records has none to start (and cannot fire).
      if (ShotRecord* shot = element->getShot(0)) shot->timer = 0;
    }
    // The flag keeps fire being called on later updates after the signal has dropped. A nonzero
    // signal other than 1 also gets here, but without the latch or the timer reset.
    if (element->trigger.getFireSignal() != 0 || element->fireRequested) {
      std::uint8_t fired = 0;
      // fire works on a copy, so the following elements still start from the weapon's own
      // launchPosition.
      Vector3 launch = launchPosition;
      element->fire(launch, infinite, owner, angleValue, &fired);
    }
  }
}

void Weapon::stopEffects() {
  for (WeaponElementDef* element : elements)
    if (element) element->stopEffects();
}

// Drops locks, trigger state and charging sounds. Ammunition counts are not written here.
void Weapon::resetElementStates() {
  for (WeaponElementDef* element : elements) {
    if (!element) continue;
    if (ElementTargeting* targeting = element->getTargeting()) targeting->clearAimedAtObjects();
    element->trigger.reset();
    // A handle of 0 means that no sound is playing. Both handles are zeroed below, so a second
    // reset does not stop the same sound again.
    if (element->chargingSoundHandle) element->chargingSound.stop(element->chargingSoundHandle);
    if (element->fullyChargedSoundHandle) element->fullyChargedSound.stop(element->fullyChargedSoundHandle);
    element->chargingSoundHandle = 0;
    element->fullyChargedSoundHandle = 0;
  }
}

// Null has two meanings: an index out of range, which also asserts, and an empty slot, which is
// silent. Callers must test the result.
WeaponElementDef* Weapon::getElement(std::int32_t i) const {
  if (!(i < MAX_WEAPON_ELEMENTS && i >= 0)) {
    assertFailed("i < MAX_WEAPON_ELEMENTS && i >=0", __FILE__, __LINE__);
    return nullptr;
  }
  return elements[i];
}

// Unlike getElement, this does not assert when the index is out of range.
WeaponElementDef* Weapon::getCurrentElement() const {
  return currentElement >= 0 && currentElement < MAX_WEAPON_ELEMENTS ? elements[currentElement] : nullptr;
}

// Counts filled slots, which is not an upper bound for indices: with slots 0 and 2 filled the
// result is 2, yet the last element is at index 2.
std::int32_t Weapon::getNumElements() const {
  std::int32_t n = 0;
  for (const WeaponElementDef* element : elements)
    if (element) ++n;
  return n;
}

// On false, out is left unwritten; the other getters here that return a bool and fill out behave
// the same way.
bool Weapon::getShotsLeft(std::int32_t* out) const {
  const WeaponElementDef* e = getCurrentElement();
  if (!e) return false;
  *out = e->shotsLeft;
  return true;
}

bool Weapon::getShotsLeftForDisplay(std::int32_t* out) const {
  const WeaponElementDef* e = getCurrentElement();
  if (!e) return false;
  *out = e->getDisplayShots(e->shotsLeft);
  return true;
}

bool Weapon::getShotsPerMagazine(std::int32_t* out) const {
  const WeaponElementDef* e = getCurrentElement();
  if (!e) return false;
  *out = e->ShotsPerMagazine;
  return true;
}

bool Weapon::getShotsPerMagazineForDisplay(std::int32_t* out) const {
  const WeaponElementDef* e = getCurrentElement();
  if (!e) return false;
  *out = e->getDisplayShots(e->ShotsPerMagazine);
  return true;
}

bool Weapon::getTotalMagazines(std::int32_t* out) const {
  const WeaponElementDef* e = getCurrentElement();
  if (!e) return false;
  *out = e->TotalMagazines;
  return true;
}

bool Weapon::getSpareMagazines(std::int32_t* out) const {
  const WeaponElementDef* e = getCurrentElement();
  if (!e) return false;
  *out = e->spareMagazines;
  return true;
}

bool Weapon::getAccuracy(float* out) const {
  const WeaponElementDef* e = getCurrentElement();
  if (!e) return false;
  *out = e->Accuracy;
  return true;
}

// Without a current element the answer is false, the same as for one that still has room.
bool Weapon::isAmmoFull() const {
  const WeaponElementDef* e = getCurrentElement();
  return e && e->isAmmoFull();
}

bool Weapon::getElementShotsLeft(std::int32_t* out, std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  if (!e) return false;
  *out = e->shotsLeft;
  return true;
}

bool Weapon::getElementSpareMagazines(std::int32_t* out, std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  if (!e) return false;
  *out = e->spareMagazines;
  return true;
}

bool Weapon::getElementRecoilTime(std::uint32_t* out, std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  if (!e) return false;
  *out = e->RecoilTime;
  return true;
}

bool Weapon::getElementReloadTime(std::uint32_t* out, std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  if (!e) return false;
  *out = e->ReloadTime;
  return true;
}

bool Weapon::elementChecksLineOfSight(std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  return e && e->AICheckLineOfSight;
}

// The return value says whether the element exists; whether it can fire is in out. Both have to be
// checked.
bool Weapon::canElementFire(bool* out, std::int32_t i) const {
  WeaponElementDef* e = getElement(i);
  if (!e) return false;
  *out = e->canFire();
  return true;
}

bool Weapon::isElementRecoiling(std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  return e && e->isRecoiling();
}

bool Weapon::isElementReloading(std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  return e && e->isReloading();
}

// An element without targeting has no range and gives false, just like an empty slot.
bool Weapon::getElementMaxRange(float* out, std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  ElementTargeting* targeting = e ? e->getTargeting() : nullptr;
  if (!targeting) return false;
  *out = targeting->getMaxRange();
  return true;
}

bool Weapon::getElementMinRange(float* out, std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  ElementTargeting* targeting = e ? e->getTargeting() : nullptr;
  if (!targeting) return false;
  *out = targeting->getMinRange();
  return true;
}

bool Weapon::getElementCharge(float* out, std::int32_t i) const {
  const WeaponElementDef* e = getElement(i);
  if (!e) return false;
  *out = e->trigger.getChargeRemainder();
  return true;
}

// Measures element 0's charge between its own minimum charge time and the maximum of the last
// filled slot. With slots 0 to 2 filled, the limits are the minimum of 0 and the maximum of 2.
bool Weapon::getChargeFraction(float* out) const {
  if (!chargingMultiElement) return false;
  const WeaponElementDef* first = elements[0];
  const WeaponElementDef* last = nullptr;
  // Each filled slot replaces the one before, so the highest filled index remains.
  for (const WeaponElementDef* element : elements)
    if (element) last = element;
  if (!first || !last) return false;
  *out = first->trigger.getChargeFractionBetween(static_cast<float>(last->trigger.MaxLockOnChargeTime),
                                                 static_cast<float>(first->trigger.MinLockOnChargeTime));
  return true;
}

void Weapon::addAmmo(float fraction) {
  for (WeaponElementDef* element : elements)
    if (element) element->addAmmo(fraction);
}

void Weapon::setShotsPerMagazine(std::int32_t count) {
  for (WeaponElementDef* element : elements)
    if (element) element->setShotsPerMagazine(count);
}

void Weapon::setAccuracy(float accuracy) {
  // Written as a negated range so that a NaN, which fails both comparisons, asserts as well.
  if (!(accuracy >= 0 && accuracy <= 1.0f)) assertFailed("acc >=0 && acc <=1.0f", __FILE__, __LINE__);
  for (WeaponElementDef* element : elements)
    if (element) element->Accuracy = accuracy;
}

bool Weapon::setElementAccuracy(float accuracy, std::int32_t i) {
  if (!(accuracy >= 0 && accuracy <= 1.0f)) assertFailed("acc >=0 && acc <=1.0f", __FILE__, __LINE__);
  WeaponElementDef* e = getElement(i);
  if (!e) return false;
  e->Accuracy = accuracy;
  return true;
}
