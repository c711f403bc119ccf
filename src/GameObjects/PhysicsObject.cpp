// Physics objects: integration and contact responses.
#include "GameObjects/PhysicsObject.h"

#include "utility/Assert.h"

#include <bit>
#include <cmath>

namespace {
Vector3 s_globalGravity{0.0f, 0.0f, 0.0f};
// Below this the surface is taken to be parallel to gravity: nothing to correct.
constexpr float GRAVITY_NORMAL_EPSILON = 0.000001f;
// Normal speeds (units per second) at or beyond which a contact is a hit, within which a rest.
constexpr float HIT_SPEED = 1.0f;
}  // namespace

const float CPhysicsObject::VELOCITY_DAMPING = std::bit_cast<float>(0x3F7FFFFEu);

const Vector3& getGlobalGravity() { return s_globalGravity; }
void setGlobalGravity(const Vector3& gravity) { s_globalGravity = gravity; }

void CPhysicsObject::bounceOffStatic(CPhysicsObject* moving, const CPhysicsObject* still, const Vector3& n) {
  const float vn = moving->velocity.dot(n);
  const Vector3 normalPart = n * vn;
  const Vector3 tangential = moving->velocity - normalPart;
  const float a = moving->tangentialFactor * still->tangentialFactor;
  const float b = moving->bounceFactor * still->bounceFactor;
  moving->velocity = tangential * a - normalPart * b;
}

void CPhysicsParticle::integrateVelocity(std::uint32_t dtMs) {
  acceleration = force * inverseMass;
  velocity += acceleration * (0.001f * static_cast<float>(dtMs));
  velocity = velocity * VELOCITY_DAMPING;
  force = Vector3{0.0f, 0.0f, 0.0f};
}

void CPhysicsParticle::integratePosition(std::uint32_t dtMs) {
  if (position) *position += velocity * (0.001f * static_cast<float>(dtMs));
  gravityApplied = 0;
}

void CPhysicsParticle::respondToContact(CPhysicsObject* other, const Vector3*, const Vector3& n) {
  if (!other) return;
  switch (other->getPhysicsType()) {
    case PHYSICS_RIGIDBODY: ASSERT_TEXT(false, "otherObject->getPhysicsType() != PHYSICS_RIGIDBODY"); return;
    case PHYSICS_IMMOVABLE: {
      const float vn = velocity.dot(n);
      if (vn < -HIT_SPEED) {
        bounceOffStatic(this, other, n);
      } else if (vn > -HIT_SPEED && vn < HIT_SPEED && gravityApplied) {
        // Resting: take out the part of gravity that pushes into the surface.
        const Vector3& g = s_globalGravity;
        const float gn = g.dot(n);
        if (std::fabs(gn) <= GRAVITY_NORMAL_EPSILON) return;
        velocity -= n * gn;
        if (gn < 0.0f) velocity += g - n * gn;
      }
      return;
    }
    case PHYSICS_PARTICLE: {
      if (!(velocity.dot(n) < 0.0f || other->velocity.dot(n) < 0.0f)) return;
      const Vector3 d = other->velocity - velocity;
      const Vector3 dn = n * d.dot(n);
      const Vector3 dt = d - dn;
      const float a = tangentialFactor * other->tangentialFactor;
      const float b = bounceFactor * other->bounceFactor;
      // The two mass-weighted shares add up to one, so the exchange is taken whole: two
      // massless particles must not divide by a zero mass sum.
      const Vector3 exchange = dt * a + dn * (2.0f * b - a);
      velocity += exchange;
      other->velocity -= exchange;
      return;
    }
    default: return;
  }
}

void CPhysicsImmovable::respondToContact(CPhysicsObject* other, const Vector3*, const Vector3& n) {
  if (!other) return;
  switch (other->getPhysicsType()) {
    case PHYSICS_RIGIDBODY: ASSERT_TEXT(false, "otherObject->getPhysicsType() != PHYSICS_RIGIDBODY"); return;
    case PHYSICS_PARTICLE:
      // Slow contacts are the particle's own response to make: this side never moves.
      if (other->velocity.dot(n) < -HIT_SPEED) bounceOffStatic(other, this, n);
      return;
    default: return;
  }
}
