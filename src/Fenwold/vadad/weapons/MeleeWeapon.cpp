// The player machine's melee weapon object.
#include "Fenwold/vadad/weapons/MeleeWeapon.h"

#include "Fenwold/kinematics/Orientation.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/SampleObjectResourceManager.h"

#include <cmath>
#include <new>

namespace {

// Keeps a collision cylinder stretched between hand and tip and passes its hits on to the objects
// touched. initialise obtains the cylinder from the object manager and ties it to this object's
// base and orientation, update rewrites those each frame, and onContact tests the result.
constexpr std::uint32_t COLLISION_MANAGER = 0x81000000;
// The health a fresh weapon reports; it never takes damage.
constexpr std::int32_t INITIAL_HEALTH = 100;

}  // namespace

MeleeWeapon::MeleeWeapon() { d_typeId = TYPE_ID; }

MeleeWeapon::~MeleeWeapon() {
  // The handle is set only once the cylinder was fully acquired, so nothing is released twice
  // after a failed initialise.
  if (cylinderHandle && theObjectManager) theObjectManager->releaseResource(cylinderHandle);
  cylinderHandle = 0;
  cylinder = nullptr;
}

bool MeleeWeapon::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(MeleeWeapon), [](void* block, std::uint32_t) -> CGameObject* { return new (block) MeleeWeapon; });
}

bool MeleeWeapon::initialise(std::uint32_t ownerHandle, std::va_list* args) {
  CGameObject::initialise(ownerHandle, args);
  owner = ownerHandle;
  std::uint32_t handle = 0;
  CResource* resource = nullptr;
  if (theObjectManager && theObjectManager->instantiateByName(COLLISION_MANAGER, "CollisionCylinder", &handle)) {
    if (theObjectManager->acquireResource(handle, &resource) && (cylinder = dynamic_cast<CCollisionCylinder*>(resource))) {
      cylinderHandle = handle;
      // The cylinder points into this object, so update moves it just by writing base and
      // orientation; only the height must be handed over.
      cylinder->position = &base;
      cylinder->orientation = &orientation;
      cylinder->offset = cylinderOffset;
      cylinder->localOrientation = cylinderOrientation;
      cylinder->radius = CYLINDER_RADIUS;
      cylinder->height = CYLINDER_LENGTH;
    } else {
      // cylinderHandle stays 0 on this path, so the destructor would not give the resource back.
      theObjectManager->releaseResource(handle);
    }
  }
  d_health = INITIAL_HEALTH;
  return true;
}

void MeleeWeapon::update(std::int32_t elapsedMs, const Vector3& hand, const Vector3& tip, bool held) {
  base = hand;
  const Vector3 span = tip - hand;
  length = span.length();
  // A tip on the hand has no direction: the weapon keeps pointing where it did.
  if (length > 0.0f) direction = span * (1.0f / length);
  float pitch = 0.0f, yaw = 0.0f;
  // Aims at a point 100 along direction instead of at the tip, so the angles exist even when hand
  // and tip coincide.
  computeYawPitchBetweenPoints(base, base + direction * 100.0f, &pitch, &yaw);
  eulerZYXToMatrix(yaw, -pitch, 0.0f, orientation);
  if (cylinder) cylinder->height = length;
  sequencer.advance(elapsedMs, held);
}

void MeleeWeapon::onContact(CGameObject* other) {
  if (!other || other->getResourceHandle() == owner) return;
  if (!cylinder || !other->d_pCollisionObject) return;
  Vector3 point, normal;
  if (cylinder->intersect(other->d_pCollisionObject, &point, &normal, nullptr))
    other->onCollision(this, point, normal, nullptr);
}
