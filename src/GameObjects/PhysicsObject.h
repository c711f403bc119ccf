#pragma once
// Physics objects (resources of manager 0x82): the velocity record a game object keeps beside
// its collision object, advanced by the owner each step and answering contacts with other
// physics objects. Four kinds: none (inert), particle (a point mass), immovable (a static
// partner such as the world) and rigid body (takes forces, otherwise inert).
//
// A new object has only its handle: the owner sets the collision object, the position pointer,
// both factors, the gravity copy and, for a particle, its mass before use.
#include "GameManagement/Resource.h"
#include "utility/vectormath.h"

#include <cstdint>

class CCollisionObject;

// The world's gravity ([Physics] GravityX/Y/Z at start-up); zero until set. Contacts use this,
// not an object's own copy.
const Vector3& getGlobalGravity();
void setGlobalGravity(const Vector3& gravity);

class CPhysicsObject : public CResource {
 public:
  static constexpr std::uint32_t PHYSICS_NONE = 0x82000000;
  static constexpr std::uint32_t PHYSICS_PARTICLE = 0x82000001;
  static constexpr std::uint32_t PHYSICS_IMMOVABLE = 0x82000002;
  static constexpr std::uint32_t PHYSICS_RIGIDBODY = 0x82000003;
  // Just below 1.0 (bit pattern 0x3F7FFFFE): the damping of every velocity integration.
  static const float VELOCITY_DAMPING;

  std::uint32_t getResourceType() const override { return RESOURCETYPE_PHYSICSOBJECT; }

  virtual void addForce(const Vector3&) {}
  void applyGravity() {
    velocity += gravity;
    gravityApplied = 1;
  }
  void clearGravityApplied() { gravityApplied = 0; }
  virtual void addVelocity(const Vector3&) {}
  virtual void integrateVelocity(std::uint32_t) {}
  virtual void scaleVelocity(float) {}
  virtual void respondToContact(CPhysicsObject*, const Vector3*, const Vector3&) {}
  virtual void integratePosition(std::uint32_t) {}
  virtual std::uint32_t getPhysicsType() const = 0;
  void setVelocity(const Vector3& v) { velocity = v; }
  void clearForces() {
    velocity = Vector3{0.0f, 0.0f, 0.0f};
    force = Vector3{0.0f, 0.0f, 0.0f};
  }

  CCollisionObject* collisionObject = nullptr;
  Vector3* position = nullptr;
  float tangentialFactor = 0.0f;
  float bounceFactor = 0.0f;
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Vector3 force{0.0f, 0.0f, 0.0f};
  Vector3 acceleration{0.0f, 0.0f, 0.0f};
  std::uint8_t gravityApplied = 0;
  Vector3 gravity{0.0f, 0.0f, 0.0f};

 protected:
  // A particle's velocity after a fast hit on a static surface: tangential part kept by the
  // product of both tangential factors, normal part reversed by the product of both bounces.
  static void bounceOffStatic(CPhysicsObject* moving, const CPhysicsObject* still, const Vector3& n);
};

class CPhysicsNone : public CPhysicsObject {
 public:
  const char* getTypeName() const override { return "PhysicsNone"; }
  std::uint32_t getPhysicsType() const override { return PHYSICS_NONE; }
};

class CPhysicsParticle : public CPhysicsObject {
 public:
  const char* getTypeName() const override { return "PhysicsParticle"; }
  std::uint32_t getPhysicsType() const override { return PHYSICS_PARTICLE; }
  void addForce(const Vector3& v) override { force += v; }
  void addVelocity(const Vector3& v) override { velocity += v; }
  void integrateVelocity(std::uint32_t dtMs) override;
  void scaleVelocity(float s) override { velocity = velocity * s; }
  void respondToContact(CPhysicsObject* other, const Vector3* point, const Vector3& normal) override;
  void integratePosition(std::uint32_t dtMs) override;

  float mass = 0.0f;
  float inverseMass = 0.0f;
};

class CPhysicsImmovable : public CPhysicsObject {
 public:
  const char* getTypeName() const override { return "PhysicsImmovable"; }
  std::uint32_t getPhysicsType() const override { return PHYSICS_IMMOVABLE; }
  void respondToContact(CPhysicsObject* other, const Vector3* point, const Vector3& normal) override;
};

class CPhysicsRigidBody : public CPhysicsObject {
 public:
  const char* getTypeName() const override { return "PhysicsRigidBody"; }
  std::uint32_t getPhysicsType() const override { return PHYSICS_RIGIDBODY; }
  void addForce(const Vector3& v) override { force += v; }
};
