// The controllers' motion steps: the speed law and steering of LINEAR, the ground following of
// TERRAIN and the bouncing physics particle of PARTICLE. Positions and directions live in the
// element's draw data; the ground is the level's AI height map.
#include "weapons/ElementController.h"
#include "Fenwold/kinematics/Orientation.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/PhysicsObject.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementSteering.h"

#include <cmath>

namespace {

// Looked up on each call and not kept. The result can be null, and the motion steps test it before
// asking about the ground.
CAIMap* aiMap() { return getWorldMgr()->getAIMap(); }

// The frame time is in milliseconds: 50 gives 0.05, so a speed of 400 units per second moves an
// element 20 units in one step.
float stepSeconds() { return static_cast<float>(getProjData()->getFrameTime()) / 1000.0f; }

// Whole units: distances are counted in integers.
std::uint32_t wholeUnits(float length) { return length > 0.0f ? static_cast<std::uint32_t>(length) : 0u; }

// A zero vector comes back as it is, since it has no direction to scale to length one. Callers can
// therefore get a zero result and must not count on unit length.
Vector3 unit(Vector3 v) {
  if (v.lengthSquared() == 0.0f) return v;
  return v.normalise();
}

// Pitch and yaw of the flight direction, kept for the model.
void aimModel(ElementDrawData* d) {
  // The cast is unchecked, so only elements made with ProjectileDrawData may come here; pitch and
  // yaw lie beyond the end of a plain ElementDrawData.
  auto* p = static_cast<ProjectileDrawData*>(d);
  computeYawPitchBetweenPoints(d->position, d->position + d->direction * 100.0f, &p->pitch, &p->yaw);
}

// Turns a handle into an object of the wanted type. A zero handle, no object manager, a failed
// lookup and an object of another type all give null, so callers need only one test.
template <typename T>
T* acquireAs(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!handle || !theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<T*>(r);
}

}  // namespace

// --- every kind ---

Vector3 ElementController::move(ElementDrawData*, std::uint32_t) { return Vector3(); }

void ElementController::getImpactDirection(Vector3& out, ElementDrawData* d) {
  out = kind == Controller_INSTANT ? Vector3() : d->direction;
}

std::uint32_t ElementController::nextAimedAtObject() { return ::nextAimedAtObject(targeting); }

// --- LINEAR ---

float LinearController::speedAt(ElementDrawData* d, std::uint32_t age) const {
  // Uses the launcher speed stored with the element, not the controller's launchSpeed, which
  // changes at every trigger and is shared by all shots in flight.
  const float launcher = static_cast<ProjectileDrawData*>(d)->launchSpeed;
  // With initSpeed 100, launcher 20 and acceleration 50, an age of 2000 ms gives 100 + 20 + 100 =
  // 220; a maxSpeed of 200 then caps it to 200.
  const float speed = initSpeed + launcher + acceleration * static_cast<float>(age) / 1000.0f;
  return speed > maxSpeed ? maxSpeed : speed;
}

// Closes a fixed share of the gap per step: at 30, one thirtieth. The blend is not scaled back to
// unit length, so a sharp turn shortens the direction and slows the element with it. A targeting
// that writes d->direction itself leaves no gap, and the turn is immediate.
void LinearController::steer(ElementDrawData* d) {
  Vector3 desired;
  getSteeringDirection(targeting, d, desired);
  d->direction += (desired - d->direction) / redirectMultiplier;
}

Vector3 LinearController::move(ElementDrawData* d, std::uint32_t age) {
  // Set by the shortened last step below. From then on the element stays put and its count is held
  // one past the range.
  if (d->distanceLimitReached) {
    d->distanceTravelled = d->expiryDistance + 1;
    return d->position;
  }
  if (d->groundContact) return d->position;
  steer(d);
  aimModel(d);
  d->speed = speedAt(d, age);
  const Vector3 previous = d->previousPosition;
  const Vector3 next = d->position + d->direction * (d->speed * stepSeconds());
  const std::uint32_t step = wholeUnits((next - previous).length());
  const bool setDirection = targeting && targeting->kind == ElementTargeting::Targeting_SETDIRECTION;
  if (d->distanceTravelled + step <= d->expiryDistance || !setDirection) {
    d->distanceTravelled += step;
    return next;
  }
  // Already at the range, so there is nothing left to cut. This also keeps the unsigned
  // subtraction below from wrapping.
  if (d->distanceTravelled >= d->expiryDistance) return next;
  // A set-direction shot ends exactly at its range: the last step is cut short.
  const float share = static_cast<float>(d->expiryDistance - d->distanceTravelled) / static_cast<float>(step);
  // With a range of 100, 95 travelled and a step of 20, the share is 5 / 20 = 0.25, so the element
  // stops a quarter of the way along the step.
  const Vector3 shortened = previous + (next - previous) * share;
  d->distanceTravelled += wholeUnits((shortened - previous).length());
  d->distanceLimitReached = true;
  return shortened;
}

bool LinearController::checkGroundContact(ElementDrawData* d) {
  if (!groundCheck) return false;
  CAIMap* map = aiMap();
  if (!map) return false;
  // Looks back over the stretch just moved, cut to whole units: a move of 12.7 looks 12 units from
  // the previous position.
  const auto length = static_cast<std::int32_t>(wholeUnits((d->position - d->previousPosition).length()));
  Vector3 point, normal;
  std::int32_t distance = 0;
  if (!map->intersectRay(d->previousPosition, d->direction, length, &point, &normal, &distance)) return false;
  d->groundContact = true;
  // An expired element keeps the contact point it already has; only the normal is renewed.
  if (!d->expired) d->contactPoint = point;
  d->contactNormal = normal;
  return true;
}

// --- TERRAIN ---

Vector3 TerrainController::move(ElementDrawData* d, std::uint32_t age) {
  // The targeting turns the direction first; the ground following further down then blends the
  // result again, so both act in every step.
  steer(d);
  Vector3 heading(d->direction.x, d->direction.y, 0.0f);
  // Straight up or down leaves no horizontal heading, so the launch heading says where to look
  // ahead.
  if (heading.lengthSquared() == 0.0f) heading = Vector3(d->launchDirection.x, d->launchDirection.y, 0.0f);

  CAIMap* map = aiMap();
  const Vector3 sample = d->position + heading * forwardCheckDistance;
  float ground = 0.0f;
  Vector3 normal;
  // Off the map the element keeps its height.
  Vector3 target(sample.x, sample.y, d->position.z);
  if (map && map->getHeightIfInside(sample.x, sample.y, &ground, &normal)) target.z = ground + groundHeight;

  // Never dive more steeply than the descent limit.
  const Vector3 limit = d->position + unit(heading) * forwardCheckDistance -
                        Vector3(0.0f, 0.0f, forwardCheckDistance * std::tan(maxAngleOfDecent));
  const Vector3 toTarget = target - d->position;
  const Vector3 toLimit = limit - d->position;
  // A vector square to the limit line, pointing up. For toLimit (1, 0, -1) it is (1, 0, 1); a
  // target at (1, 0, -2) gives a negative dot product, lies below the line and is replaced by the
  // limit.
  const Vector3 above = toLimit.cross(Vector3(0.0f, 0.0f, 1.0f)).cross(toLimit);
  if (unit(toTarget).dot(above) < 0.0f) target = limit;

  d->direction += (unit(target - d->position) - d->direction) / redirectMultiplier;
  aimModel(d);
  d->speed = speedAt(d, age);
  const Vector3 next = d->position + d->direction * (d->speed * stepSeconds());

  // TERRAIN answers false from checkGroundContact, so its ground contact is found here, at the
  // position about to be taken.
  if (groundCheck) {
    float below = next.z;
    Vector3 groundNormal(0.0f, 0.0f, 1.0f);
    if (!map || !map->getHeightIfInside(next.x, next.y, &below, &groundNormal)) below = next.z;
    if (next.z <= below) {
      d->groundContact = true;
      // The point is put on the surface, not at the sunken position: next.z 8 over ground at 10
      // gives a contact at height 10.
      if (!d->expired) d->contactPoint = Vector3(next.x, next.y, below);
      d->contactNormal = groundNormal;
    }
  }
  d->distanceTravelled += wholeUnits((next - d->position).length());
  return next;
}

// --- PARTICLE ---

namespace weapons {

// The direction recorded at the contact, because move has by then replaced d->direction with the
// one after the bounce.
void ParticleController::getImpactDirection(Vector3& out, ElementDrawData* d) { out = d->contactDirection; }

Vector3 ParticleController::move(ElementDrawData* d, std::uint32_t) {
  auto* particle = acquireAs<CPhysicsObject>(d->physicsHandle);
  if (!particle) return d->position;
  const Vector3 start = d->position;
  const std::uint32_t stepMs = getProjData()->getFrameTime();

  if (targeting && (targeting->kind == ElementTargeting::Targeting_GAMEOBJECT ||
                    targeting->kind == ElementTargeting::Targeting_HEATSEEKING)) {
    const Vector3 v = particle->velocity;
    const float speed = v.length();
    if (speed > 0.0f) {
      Vector3 desired;
      getSteeringDirection(targeting, d, desired);
      const Vector3 u = v / speed;
      // Only the heading is blended; multiplying by the old speed keeps homing from speeding the
      // body up or slowing it down.
      particle->setVelocity(unit(u + (desired - u) / redirectMultiplier) * speed);
    }
  }

  auto* ground = acquireAs<CPhysicsObject>(d->groundBodyHandle);
  ASSERT_TEXT(ground, "pGroundBody");
  // Gravity comes before the velocity is read, so the look ahead follows the path this step will
  // take.
  if (applyGravity) particle->applyGravity();

  Vector3 v = particle->velocity;
  // A body at rest has no heading, so the ray gets the X axis as a stand-by direction.
  const Vector3 n = std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z) == 0.0f ? Vector3(1.0f, 0.0f, 0.0f) : unit(v);
  const float step = v.length() * static_cast<float>(stepMs) / 1000.0f;
  float radius = 0.0f;
  if (!d->collisionObject || !d->collisionObject->getBoundingRadius(&radius)) radius = 0.0f;

  bool contact = false;
  Vector3 contactNormal;
  Vector3 hitPoint = d->contactPoint;
  // A hit already recorded for this step takes precedence: the ground is not looked at, and the
  // stored contact direction serves as the normal.
  if (d->hitThisStep) {
    contact = true;
    contactNormal = d->contactDirection;
  } else if (CAIMap* map = aiMap()) {
    Vector3 point, normal;
    std::int32_t distance = 0;
    // One unit past the step's whole units: the ground the step crosses lies within the
    // look's reach even for a shot without a radius to spare.
    const auto length = static_cast<std::int32_t>(wholeUnits(2.0f * radius + step)) + 1;
    if (map->intersectRay(d->position, n, length, &point, &normal, &distance)) {
      d->groundContact = true;
      if (!d->expired) d->contactPoint = point;
      d->contactDirection = n;
      d->contactNormal = normal;
      contactNormal = normal;
      hitPoint = point;
      contact = true;
    }
  }
  if (contact) {
    // Walls turn the shot only sideways; nearly flat ground bounces it as it is.
    if (forceDeflectionsToXYPlane && contactNormal.z < 0.98f) {
      // Below 0.98 means a slope of more than about 11 degrees. A normal of (0.6, 0, 0.8) becomes
      // (1, 0, 0).
      contactNormal.z = 0.0f;
      contactNormal = unit(contactNormal);
    }
    particle->respondToContact(ground, &hitPoint, contactNormal);
  }

  // Read again because the contact response may have changed it.
  v = particle->velocity;
  float speed = 0.0f;
  if (v.lengthSquared() == 0.0f) {
    d->randomSpin = false;
  } else {
    speed = v.length();
    // At 10 or slower the body is not moved on. Below 80 the spin ends and the model keeps its
    // last angles.
    if (speed > 10.0f) particle->integratePosition(stepMs);
    if (speed < 80.0f)
      d->randomSpin = false;
    else
      aimModel(d);
  }
  // Units per step here, where LINEAR and TERRAIN store units per second.
  d->speed = speed * static_cast<float>(stepMs) / 1000.0f;
  d->distanceTravelled += wholeUnits((d->position - start).length());
  d->direction = v.lengthSquared() == 0.0f ? d->launchDirection : unit(v);
  return d->position;
}

}  // namespace weapons
