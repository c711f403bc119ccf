// The player machine brain's radio lines and machine sounds: the training levels' hints, the
// auto-aim announcement, the collision and low-health sounds with their rumble, and the jet's
// contact weapons.
#include "Fenwold/vadad/VadadBrain.h"

#include "Fenwold/vadad/VadadHints.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/weapons/VadadWeaponSet.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/Component.h"
#include "ai/GenericStaticObject.h"
#include "global/ProjectData.h"
#include "weapons/WeaponDesc.h"

#include <cstdint>

namespace {

// Where the machine's own sounds start: its object's position, the origin without one.
Vector3 machinePosition(CVadadBrain& brain) {
  Vector3 at{0.0f, 0.0f, 0.0f};
  if (CGameObject* body = brain.getOurGameObject()) body->GetCurrentPosition(at);
  return at;
}

std::uint32_t hudPlayer(const CVadadBrain& brain) {
  return brain.d_playerIndex < 0 ? 0u : static_cast<std::uint32_t>(brain.d_playerIndex);
}

// The contact weapons fire from the machine's base, not from its model's centre.
Vector3 basePoint(const CVadadMotion& motion) { return motion.worldPos() - motion.rotatedModelOffset(); }

float launchSpeed(const CVadadMotion& motion) {
  return motion.inertiaMovement.m_forwardSpeed * motion.record.WorldUnitsPerMeter;
}

void fireContactWeapon(CVadadBrain& brain, WeaponDesc* weapon, const Vector3& point) {
  brain.contactWeaponTarget = point;
  // The weapon file need not name both contact weapons.
  if (!weapon || !brain.motion) return;
  weapon->triggerNoAngle(basePoint(*brain.motion), brain.contactWeaponTarget, launchSpeed(*brain.motion), 0);
}

}  // namespace

// A machine the computer drives has no pilot to talk to: its lines would show on player 1's
// screen.
bool CVadadBrain::playHint(std::int32_t textId, const char* sampleName) {
  if (pMechAIBrain) return false;
  return queueVadadHint(textId, sampleName, hudPlayer(*this));
}

void CVadadBrain::announceAutoAim(bool textOnly) {
  if (pMechAIBrain) return;
  queueAutoAimAnnouncement(d_autoAimEnabled != 0, textOnly, hudPlayer(*this), reinterpret_cast<std::uintptr_t>(this));
}

bool CVadadBrain::isReEnergiserReady() const {
  if (d_reEnergiserHandle == 0 || !theObjectManager) return false;
  std::uint32_t handle = d_reEnergiserHandle;
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource) return false;
  auto* object = dynamic_cast<CGameObject*>(resource);
  if (!object || !CComponent::isComponent(object->GetType())) return false;
  auto* station = dynamic_cast<CGenericStaticObject*>(object);
  // Ready while nobody has drawn on its charge.
  return station && station->regenerationLeft == station->getRegenerate();
}

void CVadadBrain::startLowHealthSound() {
  if (sfx) machineSounds.startLowHealthSound(*sfx, machinePosition(*this));
}

void CVadadBrain::playCollisionSound(const Vector3& velocity, const Vector3& position) {
  const float top = motion ? motion->record.FlyingMaxVelocity : 0.0f;
  const std::int32_t kind = CVadadMachineSounds::collisionKind(moveMode, velocity.length(), top);
  playCollisionRumbleAndSound(velocity, position, kind);
}

void CVadadBrain::playCollisionRumbleAndSound(const Vector3& /*velocity*/, const Vector3& position,
                                              std::int32_t kind) {
  lastImpactSound = kind;
  if (!sfx) return;
  machineSounds.playCollision(*sfx, &rumbles[JET_COLLISION_SMALL], &rumbles[JET_COLLISION_LARGE], position, kind);
}

// Read from the weapon set each time: it remakes them when it reloads its file.
void CVadadBrain::fireJetContactWeapon(const Vector3& point) {
  fireContactWeapon(*this, d_pWeaponSet ? d_pWeaponSet->jetContactWeapon : nullptr, point);
}

void CVadadBrain::fireJetStaticContactWeapon(const Vector3& point) {
  fireContactWeapon(*this, d_pWeaponSet ? d_pWeaponSet->jetGSOContactWeapon : nullptr, point);
}

void CVadadBrain::updateContactWeapons() {
  if (!motion || !d_pWeaponSet) return;
  const Vector3 from = basePoint(*motion);
  const std::uint32_t stepMs = getProjData()->getFrameTime();
  for (WeaponDesc* weapon : {d_pWeaponSet->jetContactWeapon, d_pWeaponSet->jetGSOContactWeapon}) {
    if (!weapon) continue;
    Vector3 target = contactWeaponTarget;
    weapon->aimAndUpdate(from, target, 0.0f, launchSpeed(*motion), stepMs, worldObjects);
  }
}
