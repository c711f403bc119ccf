// The sample laser: an instant beam that tells the nearest object of its first collision pass.
#include "GameObjects/SampleObjects.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionDebugView.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "global/ProjectData.h"
#include "network/NetMessage.h"

#include <limits>
#include <new>

namespace {

// Collects the hits of one collision pass, keeps the closest and reports it once. Hits arrive
// through onContact, which runs the ray test itself, or through onCollision, and both feed
// considerHit. postCollision then tells the chosen object and closes the beam to further hits. The
// beam stays drawn until update has used up its life, since drawing does not depend on the enabled
// flag.
constexpr int RED = 0;  // debug-line colour index of opaque red

}  // namespace

bool CSampleObjectLaser::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CSampleObjectLaser),
      [](void* block, std::uint32_t) -> CGameObject* { return new (block) CSampleObjectLaser; });
}

void CSampleObjectLaser::reset() {
  d_life = LIFE_MS;
  d_hitFound = false;
  d_resolved = false;
  d_pHitObject = nullptr;
  // With infinity as the nearest distance, the first finite hit is accepted.
  d_nearestSquared = std::numeric_limits<float>::infinity();
}

// The ray reads the start and direction through pointers, so both may be filled in after this
// call, as initialise and readCreateMessage do.
bool CSampleObjectLaser::attachAll() {
  reset();
  if (!attachCollisionByName("CollisionFiniteRay")) return false;
  if (auto* ray = dynamic_cast<CCollisionRay*>(d_pCollisionObject)) {
    ray->position = &d_start;
    ray->direction = &d_direction;
    ray->length = LENGTH;
  }
  return attachPhysicsByName("PhysicsNone");
}

bool CSampleObjectLaser::initialise(std::uint32_t creator, std::va_list* args) {
  d_creatorValue = creator;
  if (!attachAll()) return false;
  d_enabled = true;
  d_start = *va_arg(*args, const Vector3*);
  d_direction = *va_arg(*args, const Vector3*);
  // Objects behind the ground are out of reach: the ground's hit starts as the nearest one.
  if (CTreeInterface* tree = getProjData()->getTree()) {
    // The ground query takes the whole reach as one vector, so the direction should have unit
    // length for it to match the ray's LENGTH.
    const Vector3 reach = d_direction * LENGTH;
    float t = 0.0f;
    Vector3 hit, normal;
    // Only the distance is stored, not a found hit, so a beam that meets nothing but ground tells
    // no object.
    if (tree->rayIntersect(&d_start, &reach, &t, &hit, &normal)) d_nearestSquared = (hit - d_start).lengthSquared();
  }
  return true;
}

void CSampleObjectLaser::initialiseForNetwork() { attachAll(); }

void CSampleObjectLaser::considerHit(CGameObject* other, const Vector3& point, const Vector3& normal) {
  if (d_resolved || !d_enabled || !other) return;
  const float squared = (point - d_start).lengthSquared();
  // Ground at 300 units stores 90000; an object at 200 (40000) then wins, and one at 250 (62500)
  // is turned away. Equal distances keep the earlier hit, and the negated test also rejects a
  // distance that is not a number.
  if (!(squared < d_nearestSquared)) return;
  d_nearestSquared = squared;
  d_pHitObject = other;
  d_hitPoint = point;
  d_hitNormal = normal;
  d_hitFound = true;
}

void CSampleObjectLaser::onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList*) {
  considerHit(other, point, normal);
}

void CSampleObjectLaser::onContact(CGameObject* other) {
  if (d_resolved || !d_enabled || !other || !d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 point, normal;
  if (d_pCollisionObject->intersect(other->d_pCollisionObject, &point, &normal, nullptr))
    considerHit(other, point, normal);
}

void CSampleObjectLaser::postCollision() {
  if (d_enabled && d_hitFound && !d_resolved && d_pHitObject) {
    // The target object receives the laser as the other party and checks its type.
    d_pHitObject->onCollision(this, d_hitPoint, d_hitNormal, nullptr);
    d_enabled = false;
  }
  // Set even when nothing was hit, so an object that enters the beam later is not told.
  d_resolved = true;
}

void CSampleObjectLaser::update(std::uint32_t) {
  // The life runs on after a hit has disabled the beam; with 16 ms steps the 32nd brings 500 below
  // zero.
  d_life -= static_cast<float>(stepLengthMs());
  if (d_life > 0.0f) return;
  if (!isNetworkClient() && theObjectManager) theObjectManager->queueDelete(this);
  d_enabled = false;
  d_hitFound = false;
}

void CSampleObjectLaser::render() { renderDebugLine(d_start, d_direction, RED, DRAWN_LENGTH); }

bool CSampleObjectLaser::GetCurrentPosition(Vector3& out) {
  out = d_start;
  return true;
}

bool CSampleObjectLaser::writeCreateMessage(std::uint8_t* message, std::uint32_t size) {
  if (!writeCreateHeader(message, size, CREATE_MESSAGE_SIZE)) return false;
  std::uint8_t* at = message + CREATE_HEADER_SIZE;
  // Six floats after the 19-byte header give the 43 bytes of the message; readCreateMessage takes
  // them in the same order.
  for (float value : {d_start.x, d_start.y, d_start.z, d_direction.x, d_direction.y, d_direction.z}) {
    writeF32(at, value);
    at += 4;
  }
  return true;
}

bool CSampleObjectLaser::readCreateMessage(const std::uint8_t* message, std::uint32_t size) {
  if (!readCreateHeader(message, size, CREATE_MESSAGE_SIZE)) return false;
  const std::uint8_t* at = message + CREATE_HEADER_SIZE;
  d_start = Vector3(readF32(at), readF32(at + 4), readF32(at + 8));
  d_direction = Vector3(readF32(at + 12), readF32(at + 16), readF32(at + 20));
  return true;
}
