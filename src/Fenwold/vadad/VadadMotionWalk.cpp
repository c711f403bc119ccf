// The walking, slope and hovering steps of the player machine's motion object.
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/kinematics/Orientation.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameObjectBase.h"
#include "GameObjects/PhysicsObject.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr float VADAD_MOTION_WALK_PI = std::numbers::pi_v<float>;
// The landscape is probed from above everything that stands on it.
constexpr float PROBE_HEIGHT = 20000.0f;
constexpr float IMPULSE_FADE = 0.88f;
constexpr float CARRIED_FADE = 0.99f;
constexpr float SLIDE_FADE = 0.98f;

float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

}  // namespace

float CVadadMotion::slideFriction(float v, float f) {
  if (v > 0.0f) {
    v = v - v * f - 10.0f * f;
    return v > 0.0f ? v : 0.0f;
  }
  if (v < 0.0f) {
    v = v - v * f + 10.0f * f;
    return v < 0.0f ? v : 0.0f;
  }
  return 0.0f;
}

namespace {
bool finite3(const Vector3& v) { return isValidFloat(v.x) && isValidFloat(v.y) && isValidFloat(v.z); }
}  // namespace

void landscapeBounds(float fixedMin, float fixedMax, float* minXY, float* maxXY) {
  *minXY = fixedMin;
  *maxXY = fixedMax;
  CWorldMgr* world = getProjData()->peekWorldMgr();
  const CAIMap* map = world ? world->getAIMap() : nullptr;
  if (!map || g_tileLength <= 0) return;
  // Fixed bounds on a smaller landscape would put the machine past its edge, where the
  // landscape's tree drops it.
  constexpr float FULL_SIZE = 76800.0f;
  const float size = static_cast<float>(static_cast<std::int64_t>(map->d_playAreaW) + map->d_rimW) *
                     static_cast<float>(g_tileLength);
  if (size <= 0.0f) return;
  *minXY = size * (fixedMin / FULL_SIZE);
  *maxXY = size * (fixedMax / FULL_SIZE);
}

void CVadadMotion::clampWalker(Vector3& p) const {
  float lo = WALKER_MIN_XY, hi = WALKER_MAX_XY;
  landscapeBounds(WALKER_MIN_XY, WALKER_MAX_XY, &lo, &hi);
  p.x = std::clamp(p.x, lo, hi);
  p.y = std::clamp(p.y, lo, hi);
  p.z = std::min(p.z, VADAD_MAX_Z);
}

namespace {
bool nearHeight(float z, float ground, const CMechData& r) {
  return z < ground + r.WalkingAboveGroundThreshold * r.WorldUnitsPerMeter;
}
}  // namespace

bool CVadadMotion::isNearGround() const {
  return nearHeight(worldPos().z - rotatedModelOffset().z, groundContact.getHeight(), record) || isHeldUp();
}

void CVadadMotion::trackHeldUp(bool lifted, std::uint32_t ms) {
  // Coming down is read at the body's centre: the base point below it moves with the model
  // offset while a transformation levels the body, and a machine sinking slowly through the
  // air under the transformation's gravity would seem to stay put there.
  const float z = worldPos().z;
  const float base = z - rotatedModelOffset().z;
  // Still coming down (or carried up, or down already): the wait starts again from here. A
  // machine that rests on something bounces on it, so only a real drop counts as coming down.
  // One far above where the wait began has climbed since (a flight, a jump): a wait begun on
  // the ground before it took off says nothing about the air it is in now.
  if (lifted || nearHeight(base, groundContact.getHeight(), record) || heldUpMs == 0 ||
      z < heldUpFrom - HELD_UP_DROP || z > heldUpFrom + HELD_UP_RISE) {
    heldUpFrom = z;
    heldUpMs = lifted ? 0 : 1;
    return;
  }
  // What holds the machine up touches it: the wait runs on the steps with contacts. A
  // machine hanging in free air at the top of its rise is held by nothing.
  if (groundContact.getNumTouched() == 0) return;
  heldUpMs = std::min(heldUpMs + ms, HELD_UP_MS);
}

float CVadadMotion::slopeFactor(const Vector3& n, const Vector3& d, float maxElevation) {
  const Vector3 w = n.cross(d).cross(n);
  const float theta = angleBetween(w, Vector3{0.0f, 0.0f, 1.0f});
  float f = maxElevation != 0.0f ? (theta - VADAD_MOTION_WALK_PI * 0.5f) / maxElevation : 0.0f;
  f = std::clamp(f, -1.0f, 1.0f);
  return f + 1.0f;
}

Vector3 CVadadMotion::downhillVector(const Vector3& n) {
  if (std::fabs(n.x) <= 1e-6f && std::fabs(n.y) <= 1e-6f && std::fabs(n.z - 1.0f) <= 1e-6f)
    return Vector3{0.0f, 0.0f, -1.0f};
  const Vector3 up{0.0f, 0.0f, 1.0f};
  // n x (n x up) = n (n.up) - up: the in-plane part of down.
  return n.cross(n.cross(up));
}

void CVadadMotion::walkUpdate() {
  const std::uint32_t ms = getProjData()->getFrameTime();
  const float fps = ms ? 1000.0f / static_cast<float>(ms) : 0.0f;
  const float wupm = record.WorldUnitsPerMeter;
  const std::int32_t phase = brain ? brain->transformPhase : 0;
  CBehaveBody& body = inertiaMovement;

  trackHeldUp(body.m_verticalSpeed > 0.0f, ms);
  if (groundContact.getState() == 1 || phase == 1) OISVelocity = Vector3{0.0f, 0.0f, 0.0f};
  if (isNearGround() || phase != 0) externalVelocity = Vector3{0.0f, 0.0f, 0.0f};
  // Stepping off an object it rode, the machine keeps the object's motion; touched for a step
  // or two (a unit driving into it and over it), it was never carried, and keeping that
  // motion would throw it far across the level.
  if (lastGroundState == 1 && groundContact.getState() != 1 && rideMs >= SETTLED_RIDE_MS)
    externalVelocity = groundContact.getCarriedVelocity();
  if (groundContact.getState() != 1 || groundContact.getStandOn() != rideHandle) rideMs = 0;
  rideHandle = groundContact.getStandOn();
  if (rideHandle) rideMs += ms;

  const Vector3 f = body.getFront();
  const Vector3 s = body.getSide();
  const float toBody = wupm != 0.0f ? fps / wupm : 0.0f;
  const float forward = (f.dot(OISVelocity) + f.dot(externalVelocity)) * toBody;
  const float side = (-s.dot(OISVelocity) - s.dot(externalVelocity)) * toBody;
  const float vertical = OISVelocity.z * toBody;
  externalVelocity *= CARRIED_FADE;
  body.setForwardSpeed(body.m_forwardSpeed + forward);
  body.setSideSpeed(body.m_sideSpeed + side);
  if (std::fabs(vertical) > 1.0f) body.setVerticalSpeed(vertical);
  OISVelocity *= IMPULSE_FADE;

  applySlope();

  Vector3 p = body.getPosition();
  clampWalker(p);
  body.setPosition(p);

  float groundZ = groundContact.getHeight();
  if (CTreeInterface* tree = getProjData()->getTree()) {
    const Vector3 probe{p.x, p.y, PROBE_HEIGHT};
    Vector3 n{0.0f, 0.0f, 1.0f};
    const float terrain = tree->getHeightBelow(&probe, &n) + PROBE_HEIGHT;
    groundContact.setTerrainHeight(terrain);
    groundContact.setTerrainNormal(n);
    groundZ = std::max(terrain, groundContact.getHeight());
  }

  // Riding an object: its motion carries the machine. The object's own rotation is not
  // known to the ground contact, so the machine keeps its heading rather than being turned
  // to a direction that was never measured.
  if (groundContact.getStandOn() && theObjectManager) {
    std::uint32_t handle = groundContact.getStandOn();
    CResource* r = nullptr;
    if (theObjectManager->acquireResource(handle, &r) && r) {
      if (auto* object = dynamic_cast<CGameObject*>(r)) {
        Vector3 origin;
        if (object->GetCurrentPosition(origin))
          body.setPosition(origin + groundContact.getLocalContactPoint() - rotatedModelOffset());
      }
    }
  }

  const Vector3 before = body.getPosition();
  body.step(groundZ);

  // The sides of the objects touched in the last contacts hold the step back; the machine
  // slides along them instead of walking on into the object.
  p = before + groundContact.keepOutside(body.getPosition() - before);
  clampWalker(p);
  body.setPosition(p);

  worldPos() = p + rotatedModelOffset();
  ASSERT_TEXT(finite3(worldPos()),
              "isValidFloat( this->d_physicalParam.worldPos.x) && isValidFloat( this->d_physicalParam.worldPos.y) && "
              "isValidFloat( this->d_physicalParam.worldPos.z)");

  if (hoverSound != -1 && brain && brain->sfx)
    brain->sfx->update(CVadadSfxRegistry::SFX_MECH_ENGINE, hoverSound, worldPos(),
                       body.getVelocity() * (static_cast<float>(ms) * 0.001f), 1.0f);
  lastGroundState = groundContact.getState();
}

void CVadadMotion::applySlope() {
  CBehaveBody& body = inertiaMovement;
  Vector3& modifier = body.m_axisDamping;
  if (groundContact.getState() == 1) {
    if (onTerrain && brain) brain->playCollisionSound(inertiaMovement.getVelocity(), worldPos());
    onTerrain = 0;
    if (brain && brain->moveMode == MOVE_TO_WALKER) stopFlag = 1;
    modifier.x = modifier.y = 0.0f;
    body.m_drift.x = body.m_drift.y = 0.0f;
    Vector3 m = body.getSide() * body.m_sideSpeed + body.getFront() * body.m_forwardSpeed;
    m.z = body.m_verticalSpeed;
    if (m.length() > 1e-6f) m.normalise();
    if (brakeRequest) {
      stopFlag = 1;
      return;
    }
    Vector3 n, along;
    if (groundContact.surfaceTest(m, &n, &along)) {
      const float speed = std::sqrt(body.m_forwardSpeed * body.m_forwardSpeed + body.m_sideSpeed * body.m_sideSpeed);
      body.setForwardSpeed(along.dot(body.getFront()) * speed);
      body.setSideSpeed(along.dot(body.getSide()) * speed);
      modifier.x = modifier.y = 1.0f - 0.9f * std::fabs(m.dot(n));
    }
    ASSERT_TEXT(isValidFloat(modifier.x), "isValidFloat( this->inertiaMovement.GravityVelocityModifier.x)");
    ASSERT_TEXT(isValidFloat(modifier.y), "isValidFloat( this->inertiaMovement.GravityVelocityModifier.y)");
    ASSERT_TEXT(isValidFloat(modifier.z), "isValidFloat( this->inertiaMovement.GravityVelocityModifier.z)");
    return;
  }

  onTerrain = 1;
  if (!isNearGround()) {
    resetGravityModifier();
    return;
  }
  const Vector3 n = groundContact.getNormal();
  const Vector3 front = body.getFront();
  const Vector3 side = body.getSide();
  float fwdFactor = 1.0f, strafeFactor = 1.0f;
  if (std::fabs(body.m_forwardSpeed) > 1e-6f) {
    Vector3 d = front * body.m_forwardSpeed;
    fwdFactor = slopeFactor(n, d.normalise(), record.WalkingMaxForwardElevation);
  }
  if (std::fabs(body.m_sideSpeed) > 1e-6f) {
    Vector3 d = side * -body.m_sideSpeed;
    strafeFactor = slopeFactor(n, d.normalise(), record.WalkingMaxStrafeElevation);
  }
  modifier = applyGroundFactor(Vector3{fwdFactor, strafeFactor, 1.0f}, MOVE_WALKER);
  ASSERT_TEXT(isValidFloat(modifier.x), "isValidFloat( this->inertiaMovement.GravityVelocityModifier.x)");
  ASSERT_TEXT(isValidFloat(modifier.y), "isValidFloat( this->inertiaMovement.GravityVelocityModifier.y)");
  ASSERT_TEXT(isValidFloat(modifier.z), "isValidFloat( this->inertiaMovement.GravityVelocityModifier.z)");

  downhill = downhillVector(n);
  Vector3& slide = body.m_auxiliary;
  slide = slide * SLIDE_FADE + downhill * record.WorldUnitsPerMeter;
  const float a = slide.dot(front);
  const float b = -slide.dot(side);
  const float z2 = slide.z * slide.z;
  float a1 = signOf(a) * std::sqrt(a * a + z2);
  float b1 = signOf(b) * std::sqrt(b * b + z2);
  slide.z = 0.0f;
  a1 = slideFriction(a1, record.TemporaryWalkingSurfaceFrictionFwd);
  b1 = slideFriction(b1, record.TemporaryWalkingSurfaceFrictionStrafe);
  if (slide.length() < 1.0f) {
    // A slide too small to keep stops whole: components folded from the downhill z must
    // not keep a body on level ground creeping.
    slide = Vector3{0.0f, 0.0f, 0.0f};
    a1 = b1 = 0.0f;
  }
  body.m_drift.x = a1;
  body.m_drift.y = b1;
  body.m_drift.z = record.Gravity;
}

Vector3 CVadadMotion::getJetThrust() {
  Vector3 t;
  jetBody.getThrust(&t);
  if (jetBody.m_grounded) t.z = 0.0f;
  return t;
}

void CVadadMotion::hoverUpdate() {
  CPhysicsParticle* P = physicsParticle;
  if (!P) return;
  const std::uint32_t ms = getProjData()->getFrameTime();
  const float fps = ms ? 1000.0f / static_cast<float>(ms) : 0.0f;
  const float wupm = record.WorldUnitsPerMeter;
  const bool onObject = groundContact.getState() == 1;
  CBehaveBody& body = inertiaMovement;
  // The jet body turns once a step: its thrust is taken once and serves both uses.
  const Vector3 jetThrust = getJetThrust();
  trackHeldUp(jetBody.m_burning || jetThrust.z > 0.0f || P->velocity.z > 0.0f, ms);

  P->scaleVelocity(record.HoveringDampening);
  if (onObject) OISVelocity -= groundContact.getCarriedVelocity();
  Vector3 v = P->velocity + velocityChange * fps;
  P->setVelocity(v);
  OISVelocity = velocityChange = Vector3{0.0f, 0.0f, 0.0f};

  Vector3 n{0.0f, 0.0f, 1.0f};
  if (onObject && v.length() > 0.0f) {
    Vector3 along;
    if (groundContact.surfaceTest(v, &n, &along)) {
      const float horizontal = std::sqrt(v.x * v.x + v.y * v.y);
      v = along.normalise() * horizontal;
      P->setVelocity(v);
    }
  }

  Vector3 sideForce = body.getSide() * (body.m_sideSpeed * wupm * -0.1f);
  Vector3 thrust = jetThrust;
  if (onObject) {
    // Pushing into the object's surface does nothing: only the vertical part is kept.
    if (sideForce.dot(n) < 0.0f) sideForce.x = sideForce.y = 0.0f;
    if (thrust.dot(n) < 0.0f) thrust.x = thrust.y = 0.0f;
  }
  P->addForce(sideForce);
  P->addForce(thrust);

  const float limit = record.HoveringJetMaxSpeed * wupm;
  Vector3 capped = v;
  if (capped.z < 0.0f) capped.z = 0.0f;
  if (capped.length() > limit) {
    P->setVelocity(capped.normalise() * limit);
  }

  const float height = worldPos().z - rotatedModelOffset().z;
  const float ceiling = record.HoveringMaxCeiling * wupm;
  if (height > ceiling && P->velocity.z > 0.0f) {
    const float k = std::clamp(1.0f - (height - ceiling) / (wupm * 100.0f), 0.0f, 1.0f);
    P->velocity.z *= k;
  }

  if (!jetBody.m_burning) {
    P->addForce(Vector3{0.0f, 0.0f, record.HoveringGravity * wupm * -0.1f});
    const float fall = record.HoveringGravityMaxSpeed * wupm;
    if (P->velocity.z < -fall) P->velocity.z = -fall;
  }

  P->integrateVelocity(ms);
  P->scaleVelocity(groundTypes.getFactor(1));
  P->integratePosition(ms);
  // The walker's body goes along with the hovering machine, so that the walking steps that
  // follow the hover (the landing, the transformation) go on from where it is and as it
  // moves: left where the hover began, the body put the machine back there at touchdown.
  body.setPosition(worldPos() - rotatedModelOffset());
  if (wupm != 0.0f) body.setVerticalSpeed(P->velocity.z / wupm);

  // The land under the machine where it has drifted to: the hover ends, and the landing
  // touches down, near it (isNearGround). Left at the height of where the machine last
  // walked or flew, a hover that drifted over higher ground would rest on the land and
  // never count as down.
  if (CTreeInterface* tree = getProjData()->getTree()) {
    const Vector3 at = worldPos();
    const Vector3 probe{at.x, at.y, PROBE_HEIGHT};
    Vector3 n{0.0f, 0.0f, 1.0f};
    groundContact.setTerrainHeight(tree->getHeightBelow(&probe, &n) + PROBE_HEIGHT);
    groundContact.setTerrainNormal(n);
  }
}

void CVadadMotion::enterHover() {
  CPhysicsParticle* P = physicsParticle;
  const float wupm = record.WorldUnitsPerMeter;
  CBehaveBody& body = inertiaMovement;
  if (P) {
    P->clearForces();
    const Vector3 f = body.getFront();
    P->setVelocity(Vector3{f.x * body.m_forwardSpeed * wupm, f.y * body.m_forwardSpeed * wupm,
                           body.m_verticalSpeed * wupm});
  }
  if (record.HoveringJetFuelReplenishTime != 0.0f) jetBody.m_fuel.m_rate = 1000.0f / record.HoveringJetFuelReplenishTime;
  jetBody.m_fuel.m_lastTime = getProjData()->getTime();
  auto inertia = [](CSmoothedInput& in, float rise, float fall) {
    in.m_riseTime = rise;
    in.m_fallTime = fall;
  };
  inertia(body.m_inputs[CBehaveBody::INPUT_YAW], record.HoveringTurnAccnInertia, record.HoveringTurnDccnInertia);
  inertia(jetBody.m_body.m_inputs[CBehaveBody::INPUT_YAW], record.HoveringTurnAccnInertia,
          record.HoveringTurnDccnInertia);
  inertia(jetBody.m_body.m_inputs[CBehaveBody::INPUT_PITCH], record.HoveringJetTurnAccnInertia,
          record.HoveringJetTurnDccnInertia);
  body.m_inputs[CBehaveBody::INPUT_YAW].clearLevel();
  jetBody.m_body.setPitch(-VADAD_MOTION_WALK_PI * 0.5f);
  jetBody.m_body.setRoll(0.0f);
  jetBody.m_body.setYaw(body.getYaw());
  jetBody.m_body.m_inputs[CBehaveBody::INPUT_YAW].clearLevel();
  velocityChange = Vector3{0.0f, 0.0f, 0.0f};
  heldUpMs = 0;
}
