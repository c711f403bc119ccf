// The flying step of the player machine's motion object: speed boost and window, ceiling,
// plane collisions with the bounce-and-recover manoeuvre, banking and the plane's bounds.
#include "Fenwold/kinematics/Orientation.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/PhysicsObject.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float VADAD_MOTION_FLY_PI = std::numbers::pi_v<float>;
constexpr float VADAD_MOTION_FLY_HALF_PI = VADAD_MOTION_FLY_PI * 0.5f;
// Share of the remaining difference the recovery direction turns by per step.
constexpr float RECOVERY_BLEND = 0.10526316f;
// Serves both as a length between unit directions and as a bank difference in radians.
constexpr float RECOVERY_DONE = 0.1f;
constexpr float LOOK_AHEAD = 1000.0f;
// Share of the remaining bank covered per call: from 0 towards 1 it gives 0.2, 0.36, 0.488.
constexpr float BANK_RATE = 0.2f;
constexpr float CEILING_DECELERATION = 220.0f;
}  // namespace

// Turns a unit direction part of the way to the target and restores its length. From (1, 0, 0)
// towards (0, 1, 0) one call gives about (0.993, 0.117, 0).
Vector3 CVadadMotion::blendRecovery(const Vector3& direction, const Vector3& target, const Vector3& fallback) {
  Vector3 dir = direction;
  // A zero vector has no direction to normalise, so the fallback stands in for it.
  dir = dir.lengthSquared() > 0.0f ? dir.normalise() : fallback;
  dir = dir + (target - dir) * RECOVERY_BLEND;
  if (dir.lengthSquared() > 0.0f) dir.normalise();
  return dir;
}

float CVadadMotion::approachSpeed(float c, float t, float d) {
  const float dt = stepSeconds();
  float r;
  if (c <= t) {
    // The rate of gain scales with the target: 20 towards 50 with an inertia of 4 and a 0.02 s
    // step gives 20.5. Zero inertia jumps straight to the target.
    r = record.FlyingAccnInertia != 0.0f ? c + 2.0f * t / record.FlyingAccnInertia * dt : t;
    r = std::min(r, t);
  } else {
    // Slowing uses the fixed rate d instead: at 220 the same step takes 60 down to 55.6. The max
    // stops it from passing below the target.
    r = std::max(c - d * dt, t);
  }
  approachedSpeed = r;
  return r;
}

void CVadadMotion::levelOffAtCeiling() {
  CBehaveBody& body = inertiaMovement;
  if (worldPos().z - rotatedModelOffset().z <= record.MaxCeiling) {
    // Restarted on each step at or below the ceiling, so every climb through it begins the ramp
    // afresh.
    levelOffRamp.restart();
    return;
  }
  // A positive pitch rate is already bringing the nose down, so it is left to act.
  if (body.m_pitchRate > 0.0f) return;
  if (body.getPitch() < 0.0f) {
    // Nose up above the ceiling: pushed down a little more every step.
    const float ramp = levelOffRamp.advance(getProjData()->getFrameTime());
    body.setPitch(body.getPitch() - ramp);
    body.m_pitchRate = 0.0f;
    body.setForwardSpeed(approachSpeed(body.m_forwardSpeed, record.FlyingBrakeSpeed, CEILING_DECELERATION));
  } else {
    const float before = body.getPitch();
    // A trial step. If the nose is still below level the old pitch returns, because flyUpdate
    // integrates the pitch itself right after this; if the step would reach or pass level, the
    // pitch is held at 0.
    body.integratePitch();
    if (body.getPitch() > 0.0f) {
      body.setPitch(before);
    } else {
      body.m_pitchRate = 0.0f;
      body.setPitch(0.0f);
    }
    body.updateVectors();
  }
}

void CVadadMotion::updateBank() {
  CBehaveBody& body = inertiaMovement;
  if (!recovering) {
    // Turning at the full FlyingYawSpeed asks for a quarter turn of bank, half that rate for an
    // eighth. During a recovery the target set by flyUpdate stays in force.
    bankTarget = bankImpulse - (record.FlyingYawSpeed != 0.0f ? body.m_yawRate / record.FlyingYawSpeed : 0.0f) * VADAD_MOTION_FLY_HALF_PI;
    if (std::fabs(body.getPitch()) > VADAD_MOTION_FLY_HALF_PI) bankTarget = -bankTarget;  // upside down the turn banks the other way
  }
  // An impulse counts for one call, and one that arrives during a recovery is dropped.
  bankImpulse = 0.0f;
  bankAngle += (bankTarget - bankAngle) * BANK_RATE;
  bankAngle = std::clamp(bankAngle, -VADAD_MOTION_FLY_HALF_PI, VADAD_MOTION_FLY_HALF_PI);
  body.setRoll(bankAngle);
}

bool CVadadMotion::testPlaneCollision(CPhysicsParticle* p, const Vector3& position, bool testOnly) {
  impactDamage = 0.0f;
  Vector3 normal{0.0f, 0.0f, 1.0f}, point = position;
  bool recoveringOut = false, flagged = false;
  const Vector3 velocity = p ? p->velocity : Vector3{0.0f, 0.0f, 0.0f};
  // A count above 0 marks the contact as one with objects, which selects the impact point and the
  // damage below.
  const std::int32_t committed = collisionSet.getNumCommitted();
  const bool hit = collisionSet.respond(p, position, velocity, &normal, inertiaMovement.getRotation(), false, &point,
                                        &recoveringOut, &flagged);
  lastImpactNormal = normal;
  lastImpactPoint = committed > 0 ? position : point;
  lastImpactOnObjects = committed > 0;
  // A test-only call still clears the damage and overwrites the last impact's normal, point and
  // kind.
  if (hit && !testOnly) {
    // Contacts from the gathering are objects; a dummy under the landscape is the ground.
    impactDamage = committed > 0 ? record.FlyingObjectImpactDamagePerLogicUpdate : record.FlyingImpactDamagePerLogicUpdate;
  }
  return hit;
}

void CVadadMotion::gatherCollisions(std::int32_t kind, std::uint32_t handle, const Vector3& point, const Vector3& normal,
                                    std::int32_t type, const Vector3& velocity, float time, std::uint8_t flag) {
  // As a plane, contacts of every kind go to the collision set; in other modes only kind 1 is
  // kept, for the ground contact.
  if (moveMode == MOVE_PLANE) collisionSet.addCollision(handle, normal, flag);
  else if (kind == 1) groundContact.addCollision(handle, point, normal, type, velocity, time);
}

void CVadadMotion::flyUpdate() {
  CBehaveBody& body = inertiaMovement;
  CPhysicsParticle* P = physicsParticle;
  const std::uint32_t ms = getProjData()->getFrameTime();
  const float dt = static_cast<float>(ms) * 0.001f;
  const float wupm = record.WorldUnitsPerMeter;

  OISVelocity = externalVelocity = Vector3{0.0f, 0.0f, 0.0f};
  levelOffAtCeiling();
  body.integrateYaw();
  body.integratePitch();
  body.integrateRoll();
  // Read after the three integrations, so the velocity follows this step's attitude.
  const Vector3 f = body.getFront();
  const Vector3 s = body.getSide();

  // Kept so that a step that hits a speed limit can be undone; otherwise a long dive at top speed
  // would pile up boost that a later climb had to wear off first.
  const float b0 = speedBoost;
  // Applied per call without the frame time: a front z of -0.5 with a PlaneGravity of 0.4 adds
  // 0.2.
  speedBoost -= f.z * record.PlaneGravity;  // diving adds speed, climbing takes it away
  if (recovering) {
    body.setSideSpeed(0.0f);
    body.setForwardSpeed(body.m_forwardSpeed * record.CrashingPlaneVelocityModifier);
  }
  float speed = body.m_forwardSpeed + speedBoost;
  if (speed > record.FlyingMaxVelocity) {
    speed = record.FlyingMaxVelocity;
    speedBoost = b0;
  } else if (speed < record.FlyingMinVelocity) {
    speed = record.FlyingMinVelocity;
    speedBoost = b0;
  }
  const Vector3 u = (f * speed - s * body.m_sideSpeed) * wupm;
  // Set before the collision test, which reads the particle's velocity.
  if (P) P->setVelocity(u);

  if (testPlaneCollision(P, worldPos())) {
    if (brain) {
      // The contact's speed in metres per second, as the top speed is given.
      brain->playCollisionSound(f * speed - s * body.m_sideSpeed, lastImpactPoint);
      if (lastImpactOnObjects) brain->fireJetStaticContactWeapon(lastImpactPoint);
      else brain->fireJetContactWeapon(lastImpactPoint);
    }
    recoveryDirection = brain ? brain->bounceDirection(lastImpactNormal, u) : lastImpactNormal;
    recovering = 1;
    onTerrain = 0;
    // Taken after the collision response, so the target is the way the particle is heading now.
    Vector3 v = P ? P->velocity : u;
    recoveryTarget = v.lengthSquared() > 0.0f ? v.normalise() : f;
    float pitch = 0.0f, yaw = 0.0f;
    const Vector3 from = worldPos() - rotatedModelOffset();
    computeYawPitchBetweenPoints(from, from + recoveryTarget * LOOK_AHEAD, &pitch, &yaw);
    // The horizontal perpendicular of the bounce measures how far the target lies to its side. A
    // share of 0.1 asks for about 0.63 radians of bank, and 0.25 or more for the full quarter
    // turn.
    Vector3 c{recoveryDirection.y, -recoveryDirection.x, 0.0f};
    if (c.lengthSquared() > 0.0f) c.normalise();
    bankTarget = std::clamp(c.dot(recoveryTarget) * 2.0f * VADAD_MOTION_FLY_PI, -VADAD_MOTION_FLY_HALF_PI, VADAD_MOTION_FLY_HALF_PI);
  }

  if (!recovering) {
    // Puts the commanded velocity back, whatever the collision test did to it.
    if (P) P->setVelocity(u);
    impactDamage = 0.0f;
    onTerrain = 1;
  } else {
    speedBoost = 0.0f;
    recoveryDirection = blendRecovery(recoveryDirection, recoveryTarget, f);
    float pitch = 0.0f, yaw = 0.0f;
    const Vector3 from = worldPos() - rotatedModelOffset();
    computeYawPitchBetweenPoints(from, from + recoveryDirection * LOOK_AHEAD, &pitch, &yaw);
    // Upside down, the same direction needs yaw turned by pi and pitch mirrored, which keeps the
    // body inverted instead of flipping it. Yaw 0.2 and pitch 0.1 become -0.2 and 0.1 upright, but
    // about 2.94 and 3.04 inverted.
    if (std::fabs(body.getPitch()) <= VADAD_MOTION_FLY_HALF_PI) {
      body.setYaw(-yaw);
      body.setPitch(pitch);
    } else {
      body.setYaw(VADAD_MOTION_FLY_PI - yaw);
      body.setPitch(VADAD_MOTION_FLY_PI - pitch);
    }
    body.updateVectors();
    const Vector3 gap = recoveryDirection - recoveryTarget;
    // Either condition is enough, so reaching the bank ends the recovery even if the direction has
    // not come round yet.
    if (gap.length() <= RECOVERY_DONE || std::fabs(body.getRoll() - bankTarget) <= RECOVERY_DONE) {
      recovering = 0;
      // updateBank carries on from the present roll, without a jump.
      bankAngle = body.getRoll();
    }
  }

  if (P) {
    P->integrateVelocity(ms);
    // The ground factor scales the velocity before the position moves, so it already tells in this
    // step.
    Vector3 v = P->velocity * groundTypes.getFactor(2);
    if (groundTypes.getGroundType() == 1) body.m_inputs[CBehaveBody::INPUT_FORWARD].clearLevel();
    P->setVelocity(v);
    P->integratePosition(ms);
  }

  // A reference: the limits below write straight into the machine's position, after the particle
  // has moved.
  Vector3& w = worldPos();
  float lo = PLANE_MIN_XY, hi = PLANE_MAX_XY;
  landscapeBounds(PLANE_MIN_XY, PLANE_MAX_XY, &lo, &hi);
  w.x = std::clamp(w.x, lo, hi);
  w.y = std::clamp(w.y, lo, hi);
  w.z = std::min(w.z, VADAD_MAX_Z);

  if (CTreeInterface* tree = getProjData()->getTree()) {
    const Vector3 below = w - rotatedModelOffset();
    Vector3 n{0.0f, 0.0f, 1.0f};
    groundContact.setTerrainHeight(tree->getGroundHeight(&below, 0, &n));
    // Has to follow setTerrainHeight, so that the floor is the ground under this step's position.
    if (w.z < groundContact.getHeight()) w.z = groundContact.getHeight();
    groundContact.setTerrainNormal(n);
  }

  if (jetSound != -1 && brain && brain->sfx && P) {
    // The velocity is in world units per second; with 10 units to the metre, top speed gives 1.5
    // and half of it 0.75.
    const float level = record.FlyingMaxVelocity != 0.0f ? P->velocity.length() / (record.FlyingMaxVelocity * 10.0f) * 1.5f
                                                         : 0.0f;
    brain->sfx->update(CVadadSfxRegistry::SFX_JET_BURN, jetSound, w, P->velocity * dt, level);
  }
}
