#pragma once
// ===========================================================================================
// The plane's side of the player machine's collision gathering: the contacts the collision
// system reports during a logic step, the collision dummies of the plane model, and the
// response the flying step asks for (slide along what was hit, bounce out of a wedge, or a
// push off the ground when a dummy went below it).
//
//   plane.beginGathering();               // start of the step
//   plane.addCollision(handle, normal, flag);   // from the machine's collision handler
//   if (plane.respond(particle, pos, vel, &n, rot, false, &p, &recovering, &flagged)) ...
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class CPhysicsParticle;
class CPhysicsObject;
class CPhysicsImmovable;

constexpr std::int32_t MAX_COLLISION_OFFSETS = 9;

class CVadadPlaneCollision {
 public:
  static constexpr std::int32_t MAX_NUM_SIMULTANEOUS_COLLISIONS = 200;

  CVadadPlaneCollision();
  ~CVadadPlaneCollision();
  CVadadPlaneCollision(const CVadadPlaneCollision&) = delete;
  CVadadPlaneCollision& operator=(const CVadadPlaneCollision&) = delete;

  // A dummy offset in model space; the tenth is reported and refused.
  bool addOffset(const Vector3& offset);
  void beginGathering() { NumCollisions = 0; }
  void clearCommitted() { NumCommitted = 0; }
  // The 201st contact of a step is reported and refused.
  bool addCollision(std::uint32_t handle, const Vector3& normal, std::uint8_t flag);

  // Mean of the committed normals that face up (z >= 0.5; zero when none); false without contacts.
  bool walkableNormal(Vector3* out) const;
  bool meanNormal(Vector3* out) const;
  // The first dummy below the landscape gives its point and the ground normal there.
  bool offsetsBelowGround(const Vector3& position, const Matrix3x3& orientation, Vector3* outNormal,
                          Vector3* outPoint) const;
  // The immovable partner's contact response on body with this velocity and normal.
  void applyImpact(CPhysicsParticle* body, const Vector3& velocity, const Vector3& normal);
  bool respond(CPhysicsParticle* body, const Vector3& position, const Vector3& velocity, Vector3* outNormal,
               const Matrix3x3& orientation, bool checkWalkable, Vector3* outPoint, bool* outRecovering,
               bool* outFlagged);

  std::int32_t getNumOffsets() const { return NumOffsets; }
  const Vector3& getOffset(std::int32_t i) const { return offsets[i]; }
  std::int32_t getNumCollisions() const { return NumCollisions; }
  std::int32_t getNumCommitted() const { return NumCommitted; }

  std::uint32_t physicsHandle = 0;
  std::uint32_t proxyHandle = 0;
  std::uint32_t rayHandle = 0;
  Vector3 rayStart{0.0f, 0.0f, 0.0f};
  Vector3 rayEnd{0.0f, 0.0f, 1.0f};

 private:
  CPhysicsObject* acquirePhysics();

  std::int32_t NumOffsets = 0;
  Vector3 offsets[MAX_COLLISION_OFFSETS];
  std::int32_t NumCollisions = 0;
  std::int32_t NumCommitted = 0;
  std::uint32_t handles[MAX_NUM_SIMULTANEOUS_COLLISIONS] = {};
  Vector3 normals[MAX_NUM_SIMULTANEOUS_COLLISIONS];
  std::uint8_t flags[MAX_NUM_SIMULTANEOUS_COLLISIONS] = {};
  // Answers for the ground without an object manager (tools and tests).
  CPhysicsImmovable* localGround = nullptr;
};
