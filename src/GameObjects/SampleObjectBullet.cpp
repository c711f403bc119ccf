// The sample bullet: five seconds of straight flight along a finite ray.
#include "GameObjects/SampleObjects.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AnimalTypes.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "network/NetMessage.h"

#include <algorithm>
#include <new>

namespace {

// Fires, moves, stops and replicates one projectile. Creation attaches a model, a finite ray and a
// physics object, and the ray reads the position and direction straight from the bullet's fields.
// Each step, update sets the step's length and stretches the ray over it, contacts are tested
// along that ray, and animate then moves the position to its end. A copy on another node is
// attached first, then filled from the create message and moved ahead by the time already flown.
// The enabled flag ends the bullet's activity at once, while deletion is only queued.
constexpr std::uint32_t TREE_CLUMP = 0x01000003;
constexpr std::uint32_t ANIMAL_STEG = 0x02000000;
constexpr float SAMPLE_OBJECT_BULLET_HALF_PI = 1.5707964f;

// What stops a bullet: tree clumps, the two infantry kinds and the player machine.
bool stopsBullets(const CGameObject* other) {
  const std::uint32_t type = const_cast<CGameObject*>(other)->GetType();
  return type == TREE_CLUMP || type == ANIMAL_STEG || type == ANIMAL_BLOKE_ISC || type == ANIMAL_VADAD;
}

}  // namespace

// The size goes in with the constructor because the factory hands over a raw block and the object
// is built in place inside it.
bool CSampleObjectBullet::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CSampleObjectBullet),
      [](void* block, std::uint32_t) -> CGameObject* { return new (block) CSampleObjectBullet; });
}

// A false return can leave earlier attachments in place; the destructor gives them back. The life
// and base speed set here are also what readCreateMessage counts on.
bool CSampleObjectBullet::attachAll() {
  d_baseSpeed = BASE_SPEED;
  d_stepLength = 0.0f;
  d_life = LIFE_MS;
  if (!attachModelByTypeId(bulletModelTypeId)) return false;
  if (!attachCollisionByTypeId(collisionFiniteRayTypeId)) return false;
  if (auto* ray = dynamic_cast<CCollisionRay*>(d_pCollisionObject)) {
    // The ray keeps addresses of this object's fields, so moving the bullet moves the ray without
    // further calls.
    ray->position = &d_position;
    ray->direction = &d_direction;
    ray->length = 1.0f;
  }
  return attachPhysicsByTypeId(physicsNoneTypeId);
}

void CSampleObjectBullet::aim() {
  // The quarter turn taken off the pitch belongs to the model's axes, and row 2 of the result is
  // the flight direction. Change the angles only together with a call to this method.
  eulerZYXToMatrix(-d_yaw, -d_pitch - SAMPLE_OBJECT_BULLET_HALF_PI, d_roll, d_orientation);
  d_direction = d_orientation.getRow(2);
}

bool CSampleObjectBullet::initialise(std::uint32_t creator, std::va_list* args) {
  d_creatorValue = creator;
  if (!attachAll()) return false;
  d_enabled = true;
  // The arguments are all pointers, floats included, and must be taken in exactly this order.
  const Vector3* position = va_arg(*args, const Vector3*);
  const float* speed = va_arg(*args, const float*);
  const float* yaw = va_arg(*args, const float*);
  const float* pitch = va_arg(*args, const float*);
  const float* roll = va_arg(*args, const float*);
  d_position = *position;
  d_speed = *speed;
  d_yaw = *yaw;
  d_pitch = *pitch;
  d_roll = *roll;
  aim();
  return true;
}

void CSampleObjectBullet::initialiseForNetwork() { attachAll(); }

void CSampleObjectBullet::update(std::uint32_t) {
  if (!d_enabled) return;
  const std::uint32_t t = stepLengthMs();
  d_life -= static_cast<std::int32_t>(t);
  // With 16 ms steps, 312 of them leave 8 ms of life and the 313th ends the flight without setting
  // a new step length.
  if (d_life > 0) {
    // A fired speed of 1000 units per second and a 16 ms step give 16 * (1 + 5) = 96 units.
    d_stepLength = static_cast<float>(t) * (d_speed * 0.001f + d_baseSpeed);
    if (auto* ray = dynamic_cast<CCollisionRay*>(d_pCollisionObject)) ray->length = d_stepLength;
    return;
  }
  // The server's deletion reaches a client's copy through the network.
  if (!isNetworkClient() && theObjectManager) theObjectManager->queueDelete(this);
  d_enabled = false;
}

bool CSampleObjectBullet::animate(std::uint32_t) {
  if (!d_enabled) return false;
  d_position += d_direction * d_stepLength;
  // Clearing the length keeps a second animate without an update between from moving the bullet
  // twice.
  d_stepLength = 0.0f;
  return true;
}

void CSampleObjectBullet::onContact(CGameObject* other) {
  if (isNetworkClient() || !d_enabled || !other) return;
  if (!d_pCollisionObject || !other->d_pCollisionObject) return;
  Vector3 point, normal;
  if (!d_pCollisionObject->intersect(other->d_pCollisionObject, &point, &normal, nullptr)) return;
  // A target is not in this list, so the bullet flies on through it and the target reacts in its
  // own onContact.
  if (!stopsBullets(other)) return;
  // The other object is told while the bullet still exists, as it may ask for the bullet's type.
  other->onCollision(this, point, normal, nullptr);
  if (theObjectManager) theObjectManager->queueDelete(this);
  d_enabled = false;
}

// This is the path where the other side reports the hit. It does not report back, which keeps two
// objects from calling each other in turn.
void CSampleObjectBullet::onCollision(CGameObject* other, const Vector3&, const Vector3&, LList*) {
  if (isNetworkClient() || !d_enabled || !other || !stopsBullets(other)) return;
  if (theObjectManager) theObjectManager->queueDelete(this);
  d_enabled = false;
}

void CSampleObjectBullet::render() {
  if (!d_enabled || !d_pModelInst) return;
  d_pModelInst->transform.rotation = d_orientation;
  d_pModelInst->transform.translation = d_position;
  d_pModelInst->Render();
}

bool CSampleObjectBullet::GetCurrentPosition(Vector3& out) {
  out = d_position;
  return true;
}

bool CSampleObjectBullet::writeCreateMessage(std::uint8_t* message, std::uint32_t size) {
  if (!writeCreateHeader(message, size, CREATE_MESSAGE_SIZE)) return false;
  std::uint8_t* at = message + CREATE_HEADER_SIZE;
  // Seven floats and the creator value make 32 bytes, 51 with the header. The order must match
  // readCreateMessage.
  for (float value : {d_position.x, d_position.y, d_position.z, d_yaw, d_pitch, d_roll, d_speed}) {
    writeF32(at, value);
    at += 4;
  }
  net::putU32(at, d_creatorValue);
  return true;
}

bool CSampleObjectBullet::readCreateMessage(const std::uint8_t* message, std::uint32_t size) {
  if (!readCreateHeader(message, size, CREATE_MESSAGE_SIZE)) return false;
  const std::uint8_t* at = message + CREATE_HEADER_SIZE;
  d_position = Vector3(readF32(at), readF32(at + 4), readF32(at + 8));
  d_yaw = readF32(at + 12);
  d_pitch = readF32(at + 16);
  d_roll = readF32(at + 20);
  d_speed = readF32(at + 24);
  d_creatorValue = net::getU32(at + 28);
  aim();
  // A message from a sender ahead of this node's clock must not move the bullet backwards
  // (nor, read as unsigned, billions of units forwards): only time that passed here counts.
  const std::uint32_t sent = net::getU32(message + net::OFF_CLOCK);
  // If the message was sent at 1010 and the clock here reads 1000, the difference is -10 and
  // counts as 0.
  const auto elapsed = static_cast<std::int32_t>(getProjData()->getTime() - sent);
  const std::int32_t dt = std::max(elapsed, 0);
  // For 100 ms at a fired speed of 1000 this gives 100 + 500 = 600 units.
  const float distance = static_cast<float>(dt) * d_speed * 0.001f + static_cast<float>(dt) * d_baseSpeed;
  d_position += d_direction * distance;
  d_stepLength = distance;
  // The remaining life is not sent, so the flown time is taken off here: 100 ms leaves 4900.
  d_life -= dt;
  return true;
}
