// The player machine's weapon set: pickups with their radio messages, and the death weapons.
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"

#include "Fenwold/hud/ComsManager.h"
#include "Fenwold/hud/HudManager.h"
#include "Fenwold/vadad/MechData.h"
#include "R3Adudez/SceneCore.h"
#include "global/MultiplayerInfo.h"
#include "global/ProjectData.h"
#include "weapons/WeaponDesc.h"

#include <algorithm>
#include <cstdio>

namespace {

// A machine's death shot goes 100 units ahead of its base point.
constexpr float DEATH_AIM_DISTANCE = 100.0f;

// The floor of 1 keeps the divisions by screen size below from dividing by zero while the screen
// reports no size.
float screenWidth() { return static_cast<float>(std::max<std::uint32_t>(1, GetScreenWidth())); }
float screenHeight() { return static_cast<float>(std::max<std::uint32_t>(1, GetScreenHeight())); }

// An empty Language falls back to the coms sample folder, so the sample path has a folder name
// from one of the two settings.
const char* language() { return getProjData()->Language[0] ? getProjData()->Language : getProjData()->comsSampleFolder; }

}  // namespace

// A secondary the machine does not carry counts as full. Otherwise a machine without one could
// never report itself full.
bool CVadadWeaponSet::areWeaponsFull() const {
  auto full = [](const WeaponDesc* w) { return !w || w->isAmmoFull(); };
  return mechList.isAmmoFullForAll() && planeList.isAmmoFullForAll() && full(mechSecondary) && full(planeSecondary);
}

// x and y are fractions of the whole screen, while the wrap width is in pixels: a 1280 pixel wide
// screen wraps the text at 360.
void CVadadWeaponSet::queuePickupMessage(std::int32_t textId, const char* sample, float x, float y) const {
  ComsRequest r;
  r.type = ComsRequest::TYPE_VITAL;
  r.scriptWavId = 0;
  r.textId = textId;
  r.callback = nullptr;
  r.callbackArgument = reinterpret_cast<std::uintptr_t>(this);
  r.interrupt = 0;
  r.samplePath = sample;
  r.x = x;
  r.y = y;
  r.centred = 0;
  r.wrapWidth = static_cast<std::int32_t>(screenWidth() * 0.28125f);
  r.largeText = 0;
  RequestMessage(&r);
}

// The list's answer decides the message: addWeapon returning true means a new weapon, while false
// with a valid index means one already carried was refilled. With icon id 7 the text id is 17 for
// a new weapon and 57 for a refill.
void CVadadWeaponSet::givePickupWeapon(bool isPlaneWeapon, const TPickupType& pickup) {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  CVadadWeaponList& list = isPlaneWeapon ? planeList : mechList;
  std::int32_t index = -1;
  const bool added = list.addWeapon(pickup.weaponName, creationFor(pose), &index);
  // A full list (or a weapon that cannot be made) leaves the list as it was, and says nothing.
  WeaponDesc* weapon = index >= 0 && index < list.count ? list.weapons[index] : nullptr;
  if (!weapon) return;
  // This comes before the test for a voice sample, so a weapon without one still reaches the
  // machine and only its message is skipped.
  publishCurrentWeapons();
  if (!weapon->weaponNameWav[0]) return;
  char sample[256];
  std::snprintf(sample, sizeof(sample), "data\\coms\\samples\\%s\\%s", language(), weapon->weaponNameWav);
  const ViewportInfo v = HudGetViewport(static_cast<std::uint32_t>(pose.player));
  // The message sits a fifth of the way into the player's own viewport. For a left half 640 pixels
  // wide on a 1280 pixel screen that is 128 / 1280 = 0.1.
  const float x = (static_cast<float>(v.InnerX) + 0.2f * static_cast<float>(v.InnerWidth)) / screenWidth();
  const float y = (static_cast<float>(v.InnerY) + 0.2f * static_cast<float>(v.InnerHeight)) / screenHeight();
  queuePickupMessage(weapon->uniqueWeaponIconID + (added ? TEXT_NEW_WEAPON : TEXT_REFILLED_WEAPON), sample, x, y);
}

void CVadadWeaponSet::addWeaponAmmo(float fraction) {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  mechList.addAmmoToAll(fraction);
  if (mechSecondary) mechSecondary->addAmmo(fraction);
  if (planeSecondary) planeSecondary->addAmmo(fraction);
  planeList.addAmmoToAll(fraction);
  char sample[256];
  std::snprintf(sample, sizeof(sample), "data\\coms\\samples\\%s\\AmmoIncreased.wav", language());
  const ViewportInfo v = HudGetViewport(static_cast<std::uint32_t>(pose.player));
  const float x = static_cast<float>(v.SafeAreaX) / screenWidth();
  const float y = (static_cast<float>(v.InnerY) + 0.2f * static_cast<float>(v.InnerHeight)) / screenHeight();
  queuePickupMessage(TEXT_AMMO_INCREASED, sample, x, y);
}

// In move modes 0 and 1 the fall weapon is chosen once the base point is more than one collision
// cylinder above the ground. At 10 units per meter and a height of 2, that means more than 20
// units. Standing on an object also picks the fall weapon. Without mech data the height is 0, so
// any gap above the ground is enough. The result may be null.
WeaponDesc* CVadadWeaponSet::chooseDeathWeapon(const TVadadWeaponPose& pose) const {
  if (pose.moveMode != 0 && pose.moveMode != 1) return planeDeathWeapon;
  const float height = pose.mechData ? pose.mechData->WorldUnitsPerMeter * pose.mechData->WalkingCollisionCylinderHeight : 0.0f;
  const bool falling = pose.basePoint().z > pose.groundHeight + height || pose.standingOnObject;
  return falling ? fallDeathWeapon : walkDeathWeapon;
}

void CVadadWeaponSet::fireDeathWeapon() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  WeaponDesc* weapon = chooseDeathWeapon(pose);
  // A machine without that death weapon dies without its shot.
  if (!weapon) return;
  const Vector3 base = pose.basePoint();
  const Vector3 target = base + pose.front * DEATH_AIM_DISTANCE;
  // Every element fires once, from the same base point at the same target, so a weapon with
  // several elements spends them all in one call.
  for (std::int32_t i = 0; i < weapon->getNumElements(); ++i) weapon->triggerElement(base, target, pose.roll, 0.0f, i);
}

void CVadadWeaponSet::updateDeathWeapons() {
  TVadadWeaponPose pose;
  machine->readPose(&pose);
  const Vector3 base = pose.basePoint();
  // All three are updated, not just the one chosenDeathWeapon would pick now, so a shot already
  // fired keeps running if the machine's state changes afterwards. Each weapon gets a target built
  // afresh.
  for (WeaponDesc* weapon : {planeDeathWeapon, walkDeathWeapon, fallDeathWeapon}) {
    if (!weapon) continue;
    Vector3 target = base + pose.front * DEATH_AIM_DISTANCE;
    weapon->aimAndUpdate(base, target, pose.roll, 0.0f, pose.frameTimeMs, pose.radar);
  }
}
