// WeaponElementDef: life cycle, ammunition, timers and the firing cycle.
#include "weapons/WeaponElementDef.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "weapons/ElementController.h"
#include "weapons/ExpireEffect.h"
#include "weapons/ShotRecord.h"

#include <algorithm>

// Keeps an element's ammunition, timers and burst position, and launches its shots. updateTimers
// advances the clocks each frame; fire then asks canFire, takes ammunition through consumeShot,
// which may reload, has launchShot aim, and creates the flying object. Each call launches at most
// one shot, so a burst is spread over several calls, with burstIndex and inBurst carrying its
// state between them. endBurst returns the element to shot 0. Lifetime is by reference count, and
// the destructor gives back the parts, models and sounds.
WeaponElementDef::WeaponElementDef(Kind k) : kind(k) {}

WeaponElementDef::~WeaponElementDef() {
  delete expireEffect;
  expireEffect = nullptr;
  delete controller;
  controller = nullptr;
  stopEffects();
  for (ShotRecord*& shot : shots) {
    if (!shot) continue;
    shot->releaseModel();
    delete shot;
    shot = nullptr;
  }
  if (modelHandle && theObjectManager) theObjectManager->releaseResource(modelHandle);
  modelHandle = 0;
  flightSound.release();
  chargingSound.release();
  fullyChargedSound.release();
  lockedOnSound.release();
  contactParticles.clear();
  launchParticles.clear();
  elementParticles.clear();
}

// The count starts at 1 for the creator. After a true answer the object is gone and must not be
// touched.
bool WeaponElementDef::release() {
  if (--referenceCount > 0) return false;
  delete this;
  return true;
}

ElementTargeting* WeaponElementDef::getTargeting() const { return controller ? controller->targeting : nullptr; }

ShotRecord* WeaponElementDef::getShot(std::int32_t i) const {
  if (i >= NumberElementsPerShot) assertFailed("i <(signed )NumberElementsPerShot", __FILE__, __LINE__);
  if (i < 0 || i >= MAX_ELEMENT_PROJECTILES) return nullptr;
  return shots[i];
}

// Full means one magazine loaded and the rest spare: 4 magazines of 10 are full at shotsLeft 10
// and spareMagazines 3. In that state isRecoiling and isReloading are false whatever the timers
// say, so a fresh element need not wait.
bool WeaponElementDef::isAmmoFull() const {
  return shotsLeft == ShotsPerMagazine && spareMagazines == TotalMagazines - 1;
}

bool WeaponElementDef::isRecoiling() const { return !isAmmoFull() && recoilTimer < RecoilTime; }

bool WeaponElementDef::isReloading() const { return !isAmmoFull() && reloadTimer < ReloadTime; }

bool WeaponElementDef::canFire() {
  ShotRecord* shot = getShot(burstIndex);
  // An element read without its shot records has nothing to launch.
  if (!shot) return false;
  // Checked before shot 0 alone: consumeShot zeroes recoilTimer at every shot, so a check in
  // mid-burst would hold up the shots that follow.
  if (burstIndex == 0 && (isReloading() || isRecoiling())) return false;
  return !shot->isWaiting();
}

// Shots still in the magazine are dropped, not added to the new one. With infinite ammunition and
// 4 magazines, an empty stock is set to 5 and the decrement leaves 4. A false answer leaves
// reloadTimer and shotsLeft alone.
bool WeaponElementDef::reload(bool infiniteAmmo) {
  if (spareMagazines <= 0) {
    spareMagazines = 0;
    if (!infiniteAmmo) return false;
    spareMagazines = TotalMagazines + 1;
  }
  reloadTimer = 0;
  shotsLeft = ShotsPerMagazine;
  --spareMagazines;
  return true;
}

// The magazine changes when a shot is asked for and none is left, not when the last one is spent.
// On failure shotsLeft stays 0 and fired is not written.
bool WeaponElementDef::consumeShot(bool infiniteAmmo, std::uint8_t* fired) {
  if (--shotsLeft < 0) {
    shotsLeft = 0;
    if (!reload(infiniteAmmo)) return false;
  }
  *fired = 1;
  recoilTimer = 0;
  return true;
}

void WeaponElementDef::consumeShots(std::int32_t n) {
  std::uint8_t fired = 0;
  for (std::int32_t i = 0; i < n; ++i) consumeShot(false, &fired);
}

// The last loop holds the later timers at 0 while shot 0 is ready but not launched; otherwise
// their delays would run out before the burst began.
void WeaponElementDef::updateTimers(std::uint32_t frameTimeMs) {
  reloadTimer += frameTimeMs;
  recoilTimer += frameTimeMs;
  for (ShotRecord* shot : shots)
    if (shot) shot->timer += frameTimeMs;
  // Later shots of a burst count from the launch of shot 0.
  if (!isRecoiling() && !isReloading() && burstIndex == 0 && shots[0] && !shots[0]->isWaiting())
    for (std::int32_t i = 1; i < MAX_ELEMENT_PROJECTILES; ++i)
      if (shots[i]) shots[i]->timer = 0;
}

void WeaponElementDef::resetShotTimers() {
  for (ShotRecord* shot : shots)
    if (shot) shot->timer = 0;
}

void WeaponElementDef::endBurst() {
  burstIndex = 0;
  resetShotTimers();
  if (ElementTargeting* targeting = getTargeting()) targeting->clearAimedAtObjects();
}

std::int32_t WeaponElementDef::getDisplayShots(std::int32_t shots) const {
  if (shots == 0) return 0;
  const float m = ShotDisplayModifier;
  if (m < 1.0f) return static_cast<std::int32_t>(static_cast<float>(shots) * m);
  const std::uint32_t span = displayRecoilSpan();
  // No recoil span: the recoil is always over.
  float f = span ? static_cast<float>(recoilTimer) / static_cast<float>(span) : 1.0f;
  if (f > 1.0f) f = 1.0f;
  // Lets the display run down during the recoil instead of jumping: 5 shots at modifier 10 show 55
  // halfway through the recoil and 50 at its end.
  float value = static_cast<float>(shots) * m + (1.0f - f) * m;
  value = std::min(value, static_cast<float>(ShotsPerMagazine) * m);
  return static_cast<std::int32_t>(value);
}

void WeaponElementDef::setShotsPerMagazine(std::int32_t n) {
  ShotsPerMagazine = n;
  shotsLeft = n;
}

// With 4 magazines of 10, a fraction of 0.5 gives 20 shots: k = 1 spare magazine and r = 10 loose
// shots. What exceeds either cap is lost.
void WeaponElementDef::addAmmo(float fraction) {
  const auto amount =
      static_cast<std::int32_t>(static_cast<float>(TotalMagazines * ShotsPerMagazine) * fraction + 0.5f);
  // A magazine of no shots takes no magazines: everything goes to the loose shots.
  std::int32_t k = ShotsPerMagazine > 0 ? std::max(amount / ShotsPerMagazine - 1, 0) : 0;
  const std::int32_t r = amount - k * ShotsPerMagazine;
  spareMagazines = std::min(spareMagazines + k, TotalMagazines - 1);
  shotsLeft = std::min(shotsLeft + r, ShotsPerMagazine);
  // Rounds up to whole bursts: 7 shots at 3 per burst become 9.
  if (NumberElementsPerShot > 0 && shotsLeft % NumberElementsPerShot != 0)
    shotsLeft += NumberElementsPerShot - shotsLeft % NumberElementsPerShot;
}

void WeaponElementDef::setRecoilCallback(RecoilCallback callback, std::uint32_t userValue) {
  recoilCallback = callback;
  recoilRecord.userValue = userValue;
}

void WeaponElementDef::notifyRecoil() {
  recoilRecord.RecoilTime = RecoilTime;
  recoilRecord.RecoilAnimType = RecoilAnimType;
  if (recoilCallback) recoilCallback(&recoilRecord);
}

bool WeaponElementDef::fire(Vector3& launchPoint, bool infiniteAmmo, std::uint32_t owner, float angle,
                            std::uint8_t* fired) {
  if (!canFire()) {
    ShotRecord* first = shots[0];
    // The request stands while FireDelay runs out.
    if (first && first->delay > 0 && !isRecoiling() && !isReloading()) return true;
    // Between the shots of a burst the request must stand, or the rest would not be launched.
    if (!inBurst) fireRequested = false;
    return true;
  }
  // Ammunition is taken before aiming, so a shot for which prediction finds no intercept is still
  // used up.
  if (!consumeShot(infiniteAmmo, fired)) {
    fireRequested = false;
    return true;
  }
  inBurst = true;

  Vector3 targetPosition;
  if (ElementTargeting* targeting = getTargeting()) targeting->getTargetPosition(targetPosition);
  Vector3 targetVelocity;
  CResource* resource = nullptr;
  std::uint32_t handle = targetHandle;
  if (handle && theObjectManager && theObjectManager->acquireResource(handle, &resource) && resource) {
    if (auto* target = dynamic_cast<CGameObject*>(resource)) {
      Vector3 direction;
      float speed = 0.0f;
      target->GetCurrentDirection(direction);
      target->GetCurrentSpeed(speed);
      targetVelocity = direction * speed;
    }
  }

  ShotRecord* shot = shots[burstIndex];
  Vector3 direction, angles;
  float shotSpeed = controller ? controller->initSpeed : 0.0f;
  if (launchShot(shot, launchPoint, targetPosition, targetVelocity, direction, angles, angle, shotSpeed)) {
    // Recoil and launch effects belong to the burst and run at shot 0; the rumble starts with each
    // launched shot.
    if (burstIndex == 0) {
      notifyRecoil();
      startLaunchEffects(launchPoint, angles);
    }
    if (theObjectManager) {
      float launcherSpeed = controller ? controller->launchSpeed : 0.0f;
      Vector3 offset = shot->offset;
      theObjectManager->createObjectOfType(WEAPON_ELEMENT_TYPE, owner, this, &launchPoint, &direction, &angles,
                                           &offset, &launcherSpeed, &shotSpeed);
    }
    if (hasLaunchRumble) LaunchRumble.start();
  }
  // Advances even when nothing was launched, so a failed intercept cannot hold the burst at one
  // shot.
  if (++burstIndex >= NumberElementsPerShot) {
    fireRequested = false;
    endBurst();
    inBurst = false;
  }
  return true;
}
