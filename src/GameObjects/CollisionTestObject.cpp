// The collision test object.
#include "GameObjects/CollisionTestObject.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/InteractionSolver.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/PhysicsObject.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cmath>
#include <new>

namespace {

constexpr const char* MODEL_FILE = "data\\dumb_test_object.rsm";
constexpr std::uint32_t MODEL_MANAGER = 0x83000000;
constexpr float HALF_PI = 1.5707964f;

void releaseHandle(std::uint32_t handle) {
  if (theObjectManager) theObjectManager->releaseResource(handle);
}

// A fresh handle's resource of the wanted type; the handle is released when it cannot be had.
CResource* acquireFresh(bool made, std::uint32_t handle, std::uint32_t resourceType) {
  // When nothing was made the handle means nothing, so it must not be released. A true value also
  // implies that the object manager exists, which is why it is used below without a check.
  if (!made) return nullptr;
  CResource* resource = nullptr;
  if (!theObjectManager->acquireResource(handle, &resource) || !resource ||
      resource->getResourceType() != resourceType) {
    releaseHandle(handle);
    return nullptr;
  }
  return resource;
}

// Milliseconds per logic step, used to convert between per-step and per-second values. Without an
// object manager the project's frame time stands in.
std::uint32_t stepLengthMs() {
  return theObjectManager ? theObjectManager->getStepLength() : getProjData()->getFrameTime();
}

// q0 x q1 (Hamilton), scalar last.
Quaternion multiply(const Quaternion& a, const Quaternion& b) {
  // The order of the factors matters. With b = (0, 0, 0, 1) each sum reduces to a's own component,
  // so an object with that angular step keeps its rotation.
  return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

}  // namespace

// The factory is told the size and given a function that constructs the object in a block it
// supplies, so the size and the class named in the lambda must stay in step.
bool CCollisionTestObject::registerWithFactory() {
  return CSampleObjectResourceManager::setConstructor(
      TYPE_ID, sizeof(CCollisionTestObject),
      [](void* block, std::uint32_t) -> CGameObject* { return new (block) CCollisionTestObject; });
}

CCollisionTestObject::~CCollisionTestObject() {
  if (d_pPhysicsObject) releaseHandle(d_pPhysicsObject->getResourceHandle());
  if (d_pCollisionObject) releaseHandle(d_pCollisionObject->getResourceHandle());
  if (d_pModelInst) releaseHandle(d_pModelInst->getResourceHandle());
  // Cleared because the base class destructors run after this body and should find no pointer to a
  // released object.
  d_pPhysicsObject = nullptr;
  d_pCollisionObject = nullptr;
  d_pModelInst = nullptr;
}

// Returns false only when a shape was asked for and could not be provided. An unlisted value such
// as 7 succeeds with no shape, so the other methods must cope with a null collision object.
bool CCollisionTestObject::attachCollision(std::int32_t collisionType) {
  const char* name = nullptr;
  switch (collisionType) {
    case SPHERE: name = "CollisionSphere"; break;
    case CYLINDER: name = "CollisionCylinder"; break;
    case CONVEX_HULL:
      // A hull needs planes this object has no source for: refused before anything is made.
      ASSERTMSG(collisionType != CONVEX_HULL, "CollisionTest cannot take a convex hull (collision_type 2)");
      return false;
    default: return true;  // no collision object: the object touches nothing
  }
  std::uint32_t handle = 0;
  const bool made = theObjectManager && theObjectManager->instantiateAnyByName(name, &handle);
  d_pCollisionObject =
      static_cast<CCollisionObject*>(acquireFresh(made, handle, CResource::RESOURCETYPE_COLLISIONOBJECT));
  if (!d_pCollisionObject) return false;
  if (auto* sphere = dynamic_cast<CCollisionSphere*>(d_pCollisionObject)) {
    // The shape keeps pointers to this object's own position and orientation, so it follows later
    // moves without being told. It must therefore not be used once this object is gone.
    sphere->position = &d_position;
    sphere->orientation = &d_orientation;
    sphere->radius = SHAPE_SIZE;
  } else if (auto* cylinder = dynamic_cast<CCollisionCylinder*>(d_pCollisionObject)) {
    cylinder->position = &d_position;
    cylinder->offset = Vector3(0.0f, 0.0f, 0.0f);
    cylinder->orientation = &d_orientation;
    // A fixed quarter turn of the cylinder relative to the object, kept apart from d_orientation,
    // which changes as the object spins.
    cylinder->localOrientation.setRotationY(HALF_PI);
    cylinder->radius = SHAPE_SIZE;
    cylinder->height = SHAPE_SIZE;
  }
  return true;
}

// Each part is required, and the first failure ends the read. Parts already attached stay in their
// fields, where the destructor finds and releases them.
bool CCollisionTestObject::readParameters(CBlock* block, std::uint32_t owner) {
  d_health = START_ENERGY;
  d_maxEnergy = START_ENERGY;
  if (!CGameObject::readParameters(block, owner)) return false;
  if (!block->parseVector("position", &d_position)) return false;
  std::int32_t collisionType = 0;
  if (!block->parseInt("collision_type", &collisionType)) return false;
  if (!attachCollision(collisionType)) return false;

  std::uint32_t handle = 0;
  bool made = theObjectManager && theObjectManager->instantiateAnyByName("PhysicsNone", &handle);
  d_pPhysicsObject = static_cast<CPhysicsObject*>(acquireFresh(made, handle, CResource::RESOURCETYPE_PHYSICSOBJECT));
  if (!d_pPhysicsObject) return false;

  // The manager needs no second check: without it the physics object above could not have been
  // made.
  made = theObjectManager->instantiateByName(MODEL_MANAGER, MODEL_FILE, &handle);
  d_pModelInst = static_cast<CModelInst*>(acquireFresh(made, handle, CResource::RESOURCETYPE_MODEL));
  if (!d_pModelInst) return false;
  if (CModel* model = d_pModelInst->GetModel()) model->flags |= CModel::UNBOUNDED;
  d_orientation.setIdentity();
  return true;
}

// Damping comes first, then either gravity or the bounce. In free fall the two balance at 600
// units per step, where the 1 % loss equals the 6 gained. At z = 120 over ground at 0 the base is
// at 70, so a vertical velocity of -10 becomes -9.9 and then -15.9.
void CCollisionTestObject::update(std::uint32_t) {
  d_velocity *= DAMPING;
  float ground = 0.0f;
  // Off the map (or without one) the ground is flat at 0.
  Vector3 normal(0.0f, 0.0f, 1.0f);
  const CAIMap* map = getWorldMgr()->getAIMap();
  if (!map || !map->getHeightIfInside(d_position.x, d_position.y, &ground, &normal)) {
    // Set again because the failed lookup was given pointers to both values and may have written
    // to them.
    ground = 0.0f;
    normal = Vector3(0.0f, 0.0f, 1.0f);
  }
  const float base = d_position.z - CLEARANCE;
  if (base > ground) {
    d_velocity.z -= GRAVITY;
    return;
  }
  // Mirrors the velocity in the ground plane, which needs a unit normal: (3, 0, -8) on flat ground
  // becomes (3, 0, 8). Only a falling object is turned, so one already rising out of the ground is
  // not sent back down.
  if (base < ground && d_velocity.z < 0.0f) d_velocity -= normal * (2.0f * d_velocity.dot(normal));
}

bool CCollisionTestObject::animate(std::uint32_t) {
  d_position += d_velocity;
  return false;
}

void CCollisionTestObject::spin(const Vector3& normal, const Vector3& r) {
  const Vector3 axis = normal.cross(r);
  const float length = axis.length();
  // Written this way round so that a NaN length is refused along with zero, before the division
  // below.
  if (!(length > 0.0f)) return;
  // A quaternion holds half the angle it turns by, hence the 0.5. With a length of 2 and a 50 ms
  // step, angle is 0.05 and the object turns 0.1 radians per step, or 2 per second.
  const float angle = length * static_cast<float>(stepLengthMs()) / 1000.0f * 0.5f;
  const float s = std::sin(angle) / length;
  d_angularStep = Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle));
}

void CCollisionTestObject::onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList*) {
  if (!other) return;
  const std::uint32_t type = other->GetType();
  if (type == TYPE_ID) {
    spin(normal, point - d_position);
    return;
  }
  if (type == ANIMAL_VADAD) return;
  // The push and the lever have the opposite signs in onContact. For opposite normals the two
  // methods agree, since n x r equals (-n) x (-r).
  d_velocity -= normal * PUSH;
}

void CCollisionTestObject::onContact(CGameObject* other) {
  // Without a shape on either side there is nothing to test.
  if (!other || !d_pCollisionObject || !other->d_pCollisionObject) return;
  const std::uint32_t type = other->GetType();
  if (type == ANIMAL_VADAD) return;
  Vector3 point, normal;
  if (type == TYPE_ID) {
    Vector3 direction(0.0f, 0.0f, 0.0f);
    float speed = 0.0f;
    other->GetCurrentDirection(direction);
    other->GetCurrentSpeed(speed);
    // The other object reports units per second, while d_velocity counts units per step, so its
    // speed is converted before both go into the swept test. At 400 units per second and a 50 ms
    // step it moves 20 units.
    const Vector3 otherMotion = direction * (speed * static_cast<float>(stepLengthMs()) / 1000.0f);
    float time = 0.0f;
    if (!d_pCollisionObject->intersectTemporal(other->d_pCollisionObject, &d_velocity, &otherMotion, &point, &normal,
                                               &time, nullptr))
      return;
    solveObjectInteraction(this, other, point, normal, time);
    spin(normal, d_position - point);
    return;
  }
  // Other types get a test of where the shapes stand now, without motion, and the push is repeated
  // on each call that finds them touching.
  if (d_pCollisionObject->intersect(other->d_pCollisionObject, &point, &normal, nullptr)) d_velocity += normal * PUSH;
}

void CCollisionTestObject::postCollision() {
  if (d_health <= 0 && theObjectManager) theObjectManager->queueDelete(this);
}

void CCollisionTestObject::render() {
  if (!d_pModelInst) return;
  d_pModelInst->transform.rotation = d_orientation;
  d_pModelInst->transform.translation = d_position;
  d_pModelInst->transform.scale = Vector3(1.0f, 1.0f, 1.0f);
  d_pModelInst->Render();
}

bool CCollisionTestObject::GetCurrentPosition(Vector3& out) {
  out = d_position;
  return true;
}

// Below a speed of about 0.03 units per step the direction is the zero vector, which avoids
// dividing by almost nothing. The result is still true, so callers must be ready for a direction
// without unit length.
bool CCollisionTestObject::GetCurrentDirection(Vector3& out) {
  if (d_velocity.lengthSquared() > 0.001f) {
    out = d_velocity / std::sqrt(d_velocity.lengthSquared());
  } else {
    out = Vector3(0.0f, 0.0f, 0.0f);
  }
  return true;
}

// The reverse of the conversion in onContact: 20 units per step at 50 ms gives 400 per second. The
// step length is the divisor and must not be zero.
bool CCollisionTestObject::GetCurrentSpeed(float& out) {
  out = std::sqrt(d_velocity.lengthSquared()) * 1000.0f / static_cast<float>(stepLengthMs());
  return true;
}

// Hands out a pointer to the live matrix, so the holder sees later turns and must not outlive this
// object.
bool CCollisionTestObject::getOrientation(const Matrix3x3** out) {
  *out = &d_orientation;
  return true;
}

void CCollisionTestObject::addVelocity(float* change) {
  d_velocity += Vector3(change[0], change[1], change[2]);
}

void CCollisionTestObject::setVelocity(float* velocity) { d_velocity = Vector3(velocity[0], velocity[1], velocity[2]); }

void CCollisionTestObject::takeDamage(float amount, CGameObject* attacker) {
  if (!attacker || attacker->GetType() != TYPE_ID || !std::isfinite(amount)) return;
  // Halves go to the even number in the default rounding mode, so 2.5 takes 2 energy and 3.5 takes
  // 4.
  const double rounded = std::nearbyint(static_cast<double>(amount));
  const double energy = static_cast<double>(d_health) - rounded;
  // Worked out in double and clamped first, because converting a value outside the 32-bit range to
  // an integer is undefined.
  d_health = static_cast<std::int32_t>(std::fmax(std::fmin(energy, 2147483647.0), -2147483648.0));
}

void CCollisionTestObject::interactWith(CGameObject* other, const Vector3& point, const Vector3& normal,
                                        float hitTime, std::uintptr_t, bool otherFirst) {
  if (!other) return;
  Vector3 n = normal;
  // The solver's first two arguments are ordered, and the flag lets the caller keep its own order
  // whichever object receives the call.
  if (otherFirst)
    solveObjectInteraction(other, this, point, n, hitTime);
  else
    solveObjectInteraction(this, other, point, n, hitTime);
}

void CCollisionTestObject::motionStep(float dt) {
  d_position += d_velocity * dt;
  d_rotation = multiply(d_rotation, d_angularStep);
  // Unit steps keep the rotation unit; renormalising stops rounding from scaling the model.
  d_rotation.normalise();
  // Written into the existing matrix, so the collision shape that points at it turns along with
  // the model.
  quaternionToMatrix(d_rotation, d_orientation);
}
