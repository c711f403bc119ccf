// The plane's contact gathering and collision response.
#include "Fenwold/vadad/VadadPlaneCollision.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/PhysicsObject.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cmath>

namespace {
constexpr std::uint32_t VADAD_PLANE_COLLISION_COLLISION_MANAGER = 0x81000000;
constexpr std::uint32_t VADAD_PLANE_COLLISION_PHYSICS_MANAGER = 0x82000000;
// Up-facing share of a normal that counts as floor (and its negative as ceiling).
constexpr float FLOOR_LIMIT = 0.85f;

template <typename T>
T* acquireAs(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<T*>(r);
}

// The handle is written even when the object turns out to have another type and null is returned,
// so it stays with the caller to release.
template <typename T>
T* make(std::uint32_t manager, const char* name, std::uint32_t* handle) {
  if (!theObjectManager || !theObjectManager->instantiateByName(manager, name, handle)) return nullptr;
  return acquireAs<T>(*handle);
}
}  // namespace

CVadadPlaneCollision::CVadadPlaneCollision() {
  localGround = new CPhysicsImmovable();
  localGround->tangentialFactor = 1.0f;
  localGround->bounceFactor = 1.0f;
  // From here on physicsHandle decides which ground answers: while it is zero, acquirePhysics
  // falls back on localGround.
  if (!theObjectManager) return;  // tools and tests: the local ground answers
  auto* physics = make<CPhysicsObject>(VADAD_PLANE_COLLISION_PHYSICS_MANAGER, "PhysicsImmovable", &physicsHandle);
  ASSERT_TEXT(physics, "pPhysics");
  auto* proxy = make<CCollisionObject>(VADAD_PLANE_COLLISION_COLLISION_MANAGER, "CollisionNone", &proxyHandle);
  ASSERT_TEXT(proxy, "pProxy");
  if (physics && proxy) {
    physics->collisionObject = proxy;
    physics->tangentialFactor = 1.0f;
    physics->bounceFactor = 1.0f;
    physics->gravity = Vector3{0.0f, 0.0f, 0.0f};
  }
  if (auto* ray = make<CCollisionRay>(VADAD_PLANE_COLLISION_COLLISION_MANAGER, "CollisionFiniteRay", &rayHandle)) {
    // The ray gets the addresses of this object's own members, so they must stay in place for as
    // long as the ray is used.
    ray->position = &rayStart;
    ray->direction = &rayEnd;
    ray->length = 1.0f;
  }
}

CVadadPlaneCollision::~CVadadPlaneCollision() {
  if (theObjectManager) {
    // The physics object refers to the proxy as its collision object, so it is released first and
    // the proxy last.
    for (std::uint32_t h : {physicsHandle, rayHandle, proxyHandle})
      if (h) theObjectManager->releaseResource(h);
  }
  delete localGround;
}

bool CVadadPlaneCollision::addOffset(const Vector3& offset) {
  if (NumOffsets >= MAX_COLLISION_OFFSETS) {
    assertFailedMsg("Too many collision dummies found", "this->NumOffsets < MAX_COLLISION_OFFSETS", __FILE__, __LINE__);
    return false;
  }
  // Offsets are kept in the body's own frame; offsetsBelowGround rotates them by the orientation
  // before each probe.
  offsets[NumOffsets++] = offset;
  return true;
}

bool CVadadPlaneCollision::addCollision(std::uint32_t handle, const Vector3& normal, std::uint8_t flag) {
  if (NumCollisions >= MAX_NUM_SIMULTANEOUS_COLLISIONS) {
    assertFailedMsg("Too many simultaneous collisions", "this->NumCollisions<MAX_NUM_SIMULTANEOUS_COLLISIONS",
                    __FILE__, __LINE__);
    return false;
  }
  // The three arrays run in parallel, one index for each contact. A refused contact leaves them
  // and both counters unchanged.
  handles[NumCollisions] = handle;
  normals[NumCollisions] = normal;
  flags[NumCollisions] = flag;
  ++NumCollisions;
  NumCommitted = NumCollisions;
  return true;
}

// True means only that contacts exist. When none has a z of 0.5 or more, the output is the zero
// vector. The average is not normalised: (0,0,1) and (0.6,0,0.8) give (0.3,0,0.9).
bool CVadadPlaneCollision::walkableNormal(Vector3* out) const {
  if (NumCommitted == 0) return false;
  Vector3 sum{0.0f, 0.0f, 0.0f};
  int n = 0;
  for (int i = 0; i < NumCommitted; ++i) {
    if (normals[i].z >= 0.5f) {
      sum += normals[i];
      ++n;
    }
  }
  *out = n ? sum * (1.0f / static_cast<float>(n)) : Vector3{0.0f, 0.0f, 0.0f};
  return true;
}

// The mean is not a unit vector, and opposite normals cancel: a level floor and a level ceiling
// give zero.
bool CVadadPlaneCollision::meanNormal(Vector3* out) const {
  if (NumCommitted == 0) return false;
  Vector3 sum{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < NumCommitted; ++i) sum += normals[i];
  *out = sum * (1.0f / static_cast<float>(NumCommitted));
  return true;
}

bool CVadadPlaneCollision::offsetsBelowGround(const Vector3& position, const Matrix3x3& orientation,
                                              Vector3* outNormal, Vector3* outPoint) const {
  CTreeInterface* tree = getProjData()->getTree();
  if (!tree) return false;
  // The first offset below the ground in the order of adding wins, not the deepest. One exactly at
  // ground height does not count, and without a hit the outputs keep their old values.
  for (int i = 0; i < NumOffsets; ++i) {
    const Vector3 p = position + orientation.transformRowVector(offsets[i]);
    Vector3 n{0.0f, 0.0f, 1.0f};
    const float ground = tree->getGroundHeight(&p, 0, &n);
    if (p.z < ground) {
      *outNormal = n;
      *outPoint = p;
      return true;
    }
  }
  return false;
}

CPhysicsObject* CVadadPlaneCollision::acquirePhysics() {
  if (!physicsHandle) return localGround;
  // A handle that no longer resolves gives null, not the local ground, so callers must test the
  // result.
  auto* physics = acquireAs<CPhysicsObject>(physicsHandle);
  ASSERT_TEXT(physics, "pPhysics");
  return physics;
}

void CVadadPlaneCollision::applyImpact(CPhysicsParticle* body, const Vector3& velocity, const Vector3& normal) {
  CPhysicsObject* ground = acquirePhysics();
  if (!ground || !body) return;
  // Set before the response so that it works on the caller's velocity, not on what the body held.
  // Without a ground object the body is left as it was.
  body->velocity = velocity;
  ground->respondToContact(body, nullptr, normal);
}

// Tries the walkable contacts first if asked, then the offsets against the landscape, then the
// gathered contacts. outFlagged is only ever set to true here, so the caller must clear it
// beforehand.
bool CVadadPlaneCollision::respond(CPhysicsParticle* body, const Vector3& position, const Vector3& velocity,
                                   Vector3* outNormal, const Matrix3x3& orientation, bool checkWalkable,
                                   Vector3* outPoint, bool* outRecovering, bool* outFlagged) {
  *outRecovering = false;
  if (checkWalkable && walkableNormal(outNormal)) {
    applyImpact(body, velocity, *outNormal);
    return true;
  }
  const bool hit = offsetsBelowGround(position, orientation, outNormal, outPoint);
  if (hit) applyImpact(body, velocity, *outNormal);
  // Without contacts the landscape alone decides the answer.
  if (NumCommitted == 0) return hit;

  Vector3 c{0.0f, 0.0f, 0.0f};
  int found = -1;
  const Vector3 up{0.0f, 0.0f, 1.0f};
  for (int i = 0; i < NumCommitted; ++i) {
    // The cross product with up is a level direction along the surface, and nearly zero for a
    // level floor or ceiling. The first contact that gives a usable direction is taken.
    c = normals[i].cross(up);
    if (flags[i]) *outFlagged = true;
    if (c.lengthSquared() > 1e-6f) {
      found = i;
      break;
    }
  }
  if (found >= 0) {
    // Turned to go with the motion. For normal (1,0,0) and velocity (3,4,0), c is (0,-1,0) and its
    // dot product is -4, so it becomes (0,1,0) and the slide below is (0,5,0), at full speed.
    if (c.dot(velocity) <= 0.0f) c = c * -1.0f;
    bool ceiling = normals[found].z < -FLOOR_LIMIT;
    bool floor = normals[found].z > FLOOR_LIMIT;
    for (int i = 0; i < NumCommitted && !(ceiling && floor); ++i) {
      ceiling = ceiling || normals[i].z < -FLOOR_LIMIT;
      floor = floor || normals[i].z > FLOOR_LIMIT;
    }
    c.normalise();
    const Vector3 slide = c * velocity.length();
    bool acceptable = true;
    // The direction must not lead into any contact's surface. The small tolerance absorbs
    // rounding, as c is perpendicular to the normal it came from.
    for (int i = 0; i < NumCommitted; ++i)
      if (c.dot(normals[i]) < -1e-6f) acceptable = false;
    if (!acceptable && ceiling && floor) {
      // Wedged between a floor and a ceiling: bounce back the way it came.
      if (body) body->velocity = Vector3{velocity.x * -0.8f, velocity.y * -0.7f, velocity.z * -0.9f};
      return true;
    }
    if (!acceptable) {
      // No way along the surface is free, so the whole speed is turned straight up. The mean
      // normal below then acts on that velocity.
      if (body) body->velocity = Vector3{0.0f, 0.0f, velocity.length()};
    } else if (hit) {
      if (body) body->velocity = slide;
      return true;
    }
  }
  Vector3 mean;
  meanNormal(&mean);
  *outNormal = mean;
  if (body) {
    const float scale = body->bounceFactor;
    // The body's own bounce factor is set aside for this one response and must be put back
    // afterwards.
    body->bounceFactor = 1.0f;
    // Takes the body's present velocity, not the parameter, because the landscape impact or the
    // upward turn above may already have changed it.
    applyImpact(body, body->velocity, mean);
    body->bounceFactor = scale;
  }
  *outRecovering = true;
  return true;
}
