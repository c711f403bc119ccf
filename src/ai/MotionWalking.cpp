// The walking controllers (kinds 0 to 2): requests, the per-step move and the ground fit.
#include "ai/Motion.h"
#include "MatCore8/HWBaseObject.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "utility/Assert.h"

#include <cmath>

namespace {

// Pi times 1/180: 90 degrees become about 1.5708 radians.
constexpr float kMotionWalkingDegreesToRadians = 3.1415927f * 0.0055555557f;

std::uint32_t now() { return getProjData()->getTime(); }

}  // namespace

// --- requests shared by kinds 0 to 2 ---

bool CWalkingMotion::setMove(std::uint8_t directionFlags, float speed) {
  // One refused bit rejects the whole request and leaves the earlier one in force: 0x05 fails
  // because of 0x04, although its forward bit is valid.
  if (directionFlags & MOVE_REFUSED_BITS) return false;
  d_physical.demandedSpeed = speed;
  // With neither direction bit the vector stays zero: the speed is recorded but moves nothing.
  // Forward wins when both bits are set.
  d_physical.moveDirection = Vector3(0.0f, 0.0f, 0.0f);
  if (directionFlags & MOVE_FORWARD) {
    d_physical.moveDirection.x = 1.0f;
  } else if (directionFlags & MOVE_BACKWARD) {
    d_physical.moveDirection.x = -1.0f;
  }
  // Kind 0 answers false here, so its requests never reach the animation.
  if (animatesRequests() && d_pAnimInstance) {
    d_pAnimInstance->setMoveDistance(speed);
    d_pAnimInstance->setTurnAngle(0.0f);
  }
  return true;
}

bool CWalkingMotion::setTurnRates(float yaw, float pitch, float roll) {
  // Walkers turn about the vertical only; a request with pitch or roll is refused before anything
  // is changed.
  if (pitch != 0.0f || roll != 0.0f) return false;
  d_physical.yawRate = yaw;
  d_physical.pitchRate = 0.0f;
  d_physical.rollRate = 0.0f;
  // Turning on the spot: the animation plays its turn at the rate asked.
  if (animatesRequests() && d_pAnimInstance && d_physical.demandedSpeed == 0.0f)
    d_pAnimInstance->setTurnAngle(std::fabs(yaw));
  return true;
}

// The current speed is cleared too, so kinds 1 and 2 do not build on the old one when they start
// again. The move direction stays, but a speed of 0 cancels it.
bool CWalkingMotion::stop() {
  d_physical.demandedSpeed = 0.0f;
  d_physical.currentSpeed = 0.0f;
  d_physical.yawRate = d_physical.pitchRate = d_physical.rollRate = 0.0f;
  if (animatesRequests() && d_pAnimInstance) {
    d_pAnimInstance->setMoveDistance(0.0f);
    d_pAnimInstance->setTurnAngle(0.0f);
  }
  return true;
}

void CWalkingMotion::render() {
  // A result of -2 means nothing was drawn.
  d_status.drawn = d_pAnimInstance && d_pAnimInstance->renderInstance(nullptr) != -2;
}

void* CWalkingMotion::getVisual() { return d_pAnimInstance ? d_pAnimInstance->d_pMyGroup : nullptr; }

// Call it once per step: a second call would find next to no time gone. The unsigned difference
// survives a wrap of the clock.
std::uint32_t CWalkingMotion::takeElapsed() {
  const std::uint32_t t = now();
  const std::uint32_t dt = t - d_physical.lastUpdateTime;
  d_physical.lastUpdateTime = t;
  return dt;
}

Matrix3x3 CWalkingMotion::turned(const Matrix3x3& orientation, float angleDegrees) {
  const float r = angleDegrees * kMotionWalkingDegreesToRadians;
  const float c = std::cos(r), s = std::sin(r);
  Matrix3x3 turn;
  turn.set(c, -s, 0.0f, s, c, 0.0f, 0.0f, 0.0f, 1.0f);
  return turn.multiply(orientation);
}

// Needs a unit n that is not parallel to the current forward, or the cross product has no
// direction. For n (0,0,1) and forward (1,0,0), side is (0,1,0) and forward comes back unchanged.
// The row order keeps the axes right-handed.
void CWalkingMotion::rebuildOnNormal(const Vector3& n) {
  Vector3 side = n.cross(d_physical.forward);
  side.normalise();
  Vector3 forward = side.cross(n);
  forward.normalise();
  d_physical.orientation.setRow(0, forward);
  d_physical.orientation.setRow(1, side);
  d_physical.orientation.setRow(2, n);
  d_physical.forward = forward;
}

float CWalkingMotion::staticHeight() const {
  // Without a group the offset is 0 and the body's position lies on the ground itself.
  if (!d_pAnimInstance || !d_pAnimInstance->d_pMyGroup) return 0.0f;
  // Only the height: the position is the body's height above its ground point, and a
  // sideways part added every step would walk the body off by itself.
  return d_pAnimInstance->d_pMyGroup->d_staticPhysical.getPosition(0).z;
}

// --- kind 0 ---

void CGroundNormalMotion::place(const Vector3& position, const Vector3&, const Vector3& scale) {
  // The angles are ignored: the facing comes from the orientation already in the record, and
  // rebuildOnNormal below starts from this forward.
  d_physical.forward = d_physical.orientation.getRow(0);
  d_physical.position = position;
  // The present up row stands in when there is no height map, so the tilt is kept.
  Vector3 n = d_physical.orientation.getRow(2);
  // The offset lifts the body above the ground point; with no ground the height is kept.
  if (motionGroundHeight(position.x, position.y, &d_physical.position.z, &n)) d_physical.position.z += staticHeight();
  rebuildOnNormal(n);
  d_physical.yawRate = d_physical.pitchRate = d_physical.rollRate = 0.0f;
  d_physical.moveDirection = Vector3(0.0f, 0.0f, 0.0f);
  d_physical.demandedSpeed = d_physical.currentSpeed = 0.0f;
  // Starts the clock here, or the first step would count all the time before the placing.
  d_physical.lastUpdateTime = now();
  d_physical.scale = scale;
}

bool CGroundNormalMotion::update() {
  // Taken even when the body stands, so that idle time does not become one long leap when it moves
  // again.
  const float dt = static_cast<float>(takeElapsed());
  TPhysicalRecord& p = d_physical;
  if (p.moveDirection.x != 0.0f || p.yawRate != 0.0f) {
    // Only forward is turned here; rebuildOnNormal makes the full orientation from it. 50 ms at 30
    // degrees a second turn it by 1.5 degrees.
    if (p.yawRate != 0.0f) p.forward = turned(p.orientation, dt * p.yawRate * 0.001f).getRow(0);
    // No smoothing for this kind: the demanded speed holds at once. At 120 units a second a 50 ms
    // step covers 6 units.
    p.currentSpeed = p.demandedSpeed;
    // Along the move direction only: a body told to stand (direction 0) turns in place.
    p.position += p.forward * (p.currentSpeed * dt * 0.001f * p.moveDirection.x);
    Vector3 n = p.orientation.getRow(2);
    if (motionGroundHeight(p.position.x, p.position.y, &p.position.z, &n)) p.position.z += staticHeight();
    // Comes after the move, so the tilt matches the ground at the new place.
    rebuildOnNormal(n);
  }
  // The animation runs on while the body stands.
  if (d_pAnimInstance) d_pAnimInstance->animate();
  return true;
}

// --- kinds 1 and 2 ---

void CUprightMotion::place(const Vector3& position, const Vector3&, const Vector3& scale) {
  // The orientation itself is left as it is: this kind takes the ground's height but not its
  // slope.
  d_physical.forward = d_physical.orientation.getRow(0);
  d_physical.position = position;
  if (motionGroundHeight(position.x, position.y, &d_physical.position.z, nullptr)) d_physical.position.z += staticHeight();
  d_physical.yawRate = d_physical.pitchRate = d_physical.rollRate = 0.0f;
  d_physical.moveDirection = Vector3(0.0f, 0.0f, 0.0f);
  d_physical.demandedSpeed = d_physical.currentSpeed = 0.0f;
  d_physical.lastUpdateTime = now();
  d_physical.scale = scale;
}

void CUprightMotion::followGround() {
  // Passing null for the normal keeps the body upright; without a height map the height stays too.
  motionGroundHeight(d_physical.position.x, d_physical.position.y, &d_physical.position.z, nullptr);
}

bool CUprightMotion::update() {
  if (!d_pAnimInstance) return true;
  TPhysicalRecord& p = d_physical;
  // Read before the tests below, so time spent waiting is not added to the next move.
  const float dt = static_cast<float>(takeElapsed());
  // A reference: the advance values written below are in place when animate runs at the end of the
  // step.
  CAnimationParam& anim = d_pAnimInstance->getAnimationParam();
  anim.advance = 1;

  // A body moves only while its animation carries it.
  float angle = 0.0f, distance = 0.0f;
  CObjAnimGroup* group = d_pAnimInstance->d_pMyGroup;
  // The angle and distance only decide whether the body may move; how far it goes comes from the
  // request. An animation with neither, or with no motion data, holds the body still.
  const bool carries = group && group->getAnimMotion(anim.currentAnimId, &angle, &distance) &&
                       (angle != 0.0f || distance != 0.0f);
  const bool asked = p.demandedSpeed != 0.0f || p.currentSpeed != 0.0f || p.yawRate != 0.0f;
  if (carries && asked) {
    if (p.yawRate != 0.0f) {
      p.orientation = turned(p.orientation, dt * p.yawRate * 0.001f);
      p.forward = p.orientation.getRow(0);
      // Stands only for a turn on the spot: a demanded speed sets advance again below.
      anim.advance = p.yawRate <= 0.0f;
    }
    if (p.demandedSpeed != 0.0f) {
      // Each step closes a tenth of the gap: from 0 towards 120 the speed runs 12, 22.8, 32.52.
      // The share is per step, whatever the elapsed time.
      p.currentSpeed += (p.demandedSpeed - p.currentSpeed) * 0.1f;
      // Along the move direction only: setMove with no direction keeps the body standing.
      p.position += p.forward * (p.currentSpeed * dt * 0.001f * p.moveDirection.x);
      // Must follow the move, since it looks up the ground under the new position. The call is
      // virtual: kind 1 does its four-point fit here.
      followGround();
      anim.advance = p.demandedSpeed > 0.0f;
    }
  }
  d_pAnimInstance->animate();
  return true;
}

// --- kind 1 ---

CFourPointMotion::CFourPointMotion(CAnimInstance* animInstance)
    : CUprightMotion(animInstance), d_alternate(crt::rand() % 2 != 0) {}

void CFourPointMotion::place(const Vector3& position, const Vector3&, const Vector3& scale) {
  for (std::uint32_t& w : d_spare) w = 0;
  d_physical.forward = d_physical.orientation.getRow(0);
  d_physical.position = position;
  CObjAnimGroup* group = d_pAnimInstance ? d_pAnimInstance->d_pMyGroup : nullptr;
  Vector3 sum;
  for (std::uint32_t i = 0; i < 4; ++i) {
    // The contact points are in body space and must be filled before restOnGround uses them.
    d_contactPoints[i] = group ? group->d_staticPhysical.getPosition(i) : Vector3();
    sum += d_contactPoints[i];
  }
  d_contactCentre = sum * 0.25f;
  restOnGround();
  d_physical.yawRate = d_physical.pitchRate = d_physical.rollRate = 0.0f;
  d_physical.moveDirection = Vector3(0.0f, 0.0f, 0.0f);
  d_physical.demandedSpeed = d_physical.currentSpeed = 0.0f;
  d_physical.lastUpdateTime = getProjData()->getTime();
  d_physical.scale = scale;
}

void CFourPointMotion::followGround() {
  // A standing body keeps its last fit, and the alternation does not advance.
  if (d_physical.demandedSpeed == 0.0f) return;
  // Every second moving step: the fit is the dearest part of the step.
  const bool wasSet = d_alternate;
  d_alternate = !d_alternate;
  // The flag starts at random, so bodies made together do not all fit on the same step.
  if (wasSet) restOnGround();
}

// Carries the four contact points into the world, drops each to the ground, then reads position
// and axes back from them. The old axes are copied first, as the points are built from them.
void CFourPointMotion::restOnGround() {
  TPhysicalRecord& p = d_physical;
  const Vector3 forward = p.orientation.getRow(0), side = p.orientation.getRow(1), up = p.orientation.getRow(2);
  Vector3 w[4];
  for (int i = 0; i < 4; ++i) {
    const Vector3& c = d_contactPoints[i];
    w[i] = p.position + forward * c.x + side * c.y + up * c.z;
    // Only the height is replaced; without a height map the point stays where the body's tilt puts
    // it.
    motionGroundHeight(w[i].x, w[i].y, &w[i].z, nullptr);
  }
  p.position = (w[0] + w[1] + w[2] + w[3]) * 0.25f;
  // Points 0 and 1 are the front pair, 2 and 3 the rear. With the pairs 4 apart and the front 2
  // higher, forward is (4,0,2), normalised to about (0.89,0,0.45).
  Vector3 f = (w[0] + w[1]) * 0.5f - (w[2] + w[3]) * 0.5f;
  f.normalise();
  Vector3 s = (w[0] + w[3]) * 0.5f - (w[1] + w[2]) * 0.5f;
  s.normalise();
  // Four ground points seldom lie in one plane, so f and s need not be at right angles. Up is made
  // square to both, and the side row is then rebuilt from up and forward.
  Vector3 u = f.cross(s);
  u.normalise();
  p.orientation.setRow(0, f);
  p.orientation.setRow(1, u.cross(f));
  p.orientation.setRow(2, u);
  p.forward = f;
}

void CFourPointMotion::render() {
  if (!d_pAnimInstance) {
    d_status.drawn = 0;
    return;
  }
  const TPhysicalRecord& p = d_physical;
  TCascadedNode t;
  t.rotation = p.orientation;
  const Vector3& c = d_contactCentre;
  // The contact centre is a body-space offset, so it is turned along the body's axes before being
  // added.
  t.translation =
      p.position + p.orientation.getRow(0) * c.x + p.orientation.getRow(1) * c.y + p.orientation.getRow(2) * c.z;
  t.scale = p.scale;
  d_status.drawn = d_pAnimInstance->renderInstance(&t) != -2;
}
