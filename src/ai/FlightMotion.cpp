// The flight controller's requests and its per-step flight model.
#include "ai/FlightMotion.h"

#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "Fenwold/landscape/LandValidate.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegreesToRadians = kPi * 0.0055555557f;

float clampUnit(float v) { return std::clamp(v, -1.0f, 1.0f); }
float yawOf(const Vector3& v) { return std::atan2(-v.y, v.x); }

Quaternion quaternionOf(float roll, float pitch, float yaw) {
  Matrix3x3 m;
  eulerXYZToMatrix(roll, pitch, yaw, m);
  Quaternion q;
  matrixToQuaternion(m, q);
  return q;
}

// The orientation that flies along direction with the given spin about it.
Quaternion facing(float spin, const Vector3& direction) {
  return quaternionOf(spin, std::asin(clampUnit(direction.z)), yawOf(direction));
}

// The way along a ground of normal n that points where direction does (direction laid onto it).
Vector3 alongGround(const Vector3& direction, const Vector3& n) {
  Vector3 across = direction.cross(n);
  Vector3 u = n.cross(across.normalise());
  u.normalise();
  return u;
}

float levelSide() {
  CTreeInterface* tree = getWorldMgr()->getTree();
  const CLandValidate* valid = tree ? tree->getLandValidate() : nullptr;
  return valid ? static_cast<float>(valid->mapLength) : 0.0f;
}

}  // namespace

CFlightMotion::CFlightMotion() : CObjAnimInstance(nullptr), d_pFlightDef(new CFlightDef) {
  ASSERT_TEXT(d_pFlightDef, "d_pFlightDef");
  const float side = levelSide();
  d_areaMin = side / 12.0f;
  d_areaMax = side * 11.0f / 12.0f;
  d_wallMargin = d_areaMin * 0.9f;
  d_centreX = d_centreY = side * 0.5f;
}

CFlightMotion::~CFlightMotion() {
  if (d_pModelInst && theObjectManager) theObjectManager->releaseResource(d_modelHandle);
  d_pModelInst = nullptr;
  delete d_pFlightDef;
  d_pFlightDef = nullptr;
}

void CFlightMotion::setFlightDef(const CFlightDef& definition) {
  ASSERT_TEXT(d_pFlightDef, "d_pFlightDef");
  if (!d_pFlightDef) return;
  CFlightDef& d = *d_pFlightDef;
  d = definition;
  d.cruiseDistanceSq = d.cruisedistance * d.cruisedistance;
  d.approachDistanceSq = d.approachdistance * d.approachdistance;
  d.leaveDistanceSq = d.leavedistance * d.leavedistance;
  d.maxrollangle *= kDegreesToRadians;
  d.bankspeed *= kDegreesToRadians * 0.033333335f;
}

bool CFlightMotion::setMove(std::uint8_t, float) {
  ASSERT_TEXT(false, "0");
  return false;
}

bool CFlightMotion::steerToPoint(const Vector3& direction, float speed, const Vector3& target) {
  steer(direction, speed);
  d_targetPoint = target;
  d_targetMode = true;
  return false;
}

bool CFlightMotion::steer(const Vector3& direction, float speed) {
  Vector3 heading = direction;
  d_physical.heading = heading.normalise();
  d_physical.demandedSpeed = speed;
  d_targetMode = false;
  return false;
}

bool CFlightMotion::stop() {
  d_physical.demandedSpeed = 0.0f;
  return false;
}

void CFlightMotion::place(const Vector3& position, const Vector3&, const Vector3& scale) {
  d_physical.position = position;
  d_physical.scale = scale;
}

Vector3 CFlightMotion::aimPoint(float groundBelow, float dot) {
  const CFlightDef& def = *d_pFlightDef;
  const Vector3& p = d_physical.position;
  const Vector3& target = d_targetPoint;
  const Vector3 d = target - p;
  const float D2 = d.lengthSquared();
  const float H2 = d.x * d.x + d.y * d.y;
  Vector3 aim = target;
  if (H2 > def.cruiseDistanceSq) {
    aim.z = std::max(target.z, def.cruiseheight);
    return aim;
  }
  if (dot > 0.0f && D2 < def.approachDistanceSq) {
    d_attackRun = true;
    d_leaveTimerRunning = false;
  }
  if (!d_attackRun) return aim;
  if (!(D2 < def.leaveDistanceSq)) {
    d_attackRun = false;
    d_leaveTimerRunning = false;
    return aim;
  }
  // Pass the target: aim a run's length ahead along the current track.
  const Vector3& f = d_physical.forward;
  float ux = 1.0f, uy = 0.0f;
  if (!(f.z > 0.95f)) {
    const float inv = fastInvSqrt(f.x * f.x + f.y * f.y);
    ux = f.x * inv;
    uy = f.y * inv;
  }
  aim.x = p.x + ux * def.leavedistance;
  aim.y = p.y + uy * def.leavedistance;
  float groundAtTarget = 0.0f;
  motionGroundHeight(target.x, target.y, &groundAtTarget, nullptr);
  // A target high above the ground is passed underneath, one near it from above.
  const bool high = target.z - groundAtTarget > 600.0f && target.z - groundBelow > 600.0f;
  aim.z = high ? target.z - 300.0f : target.z + 300.0f;
  if (dot < 0.0f) {
    const std::uint32_t now = getProjData()->getTime();
    if (!d_leaveTimerRunning) {
      d_leaveTimerRunning = true;
      d_leaveDeadline = now + def.maxignoretime;
    } else if (now >= d_leaveDeadline) {
      d_attackRun = false;
      d_leaveTimerRunning = false;
    }
    aim.z = std::min(target.z + def.leaveheight, def.cruiseheight);
  }
  return aim;
}

CFlightMotion::GroundAhead CFlightMotion::groundAhead(float altitude) const {
  const CFlightDef& def = *d_pFlightDef;
  const Vector3& p = d_physical.position;
  const Vector3& forward = d_physical.forward;
  GroundAhead ahead{altitude, Vector3(0.0f, 0.0f, -1.0f)};
  // Straight up or down there is no track over the ground to read.
  if (!(forward.x * forward.x + forward.y * forward.y > 0.1f)) return ahead;
  Vector3 track(forward.x, forward.y, 0.0f);
  track.normalise();
  const float turnPerStep = def.maxturnspeed * 0.0055555557f * kPi * 0.033333335f;
  const float pitchUpDistance =
      turnPerStep > 0.0f ? d_physical.currentSpeed * 0.5f * kPi / turnPerStep : GROUND_PROBE_SPACING * GROUND_PROBES;
  const int probes =
      std::clamp(static_cast<int>(std::ceil(pitchUpDistance / GROUND_PROBE_SPACING)), 1, GROUND_PROBES);
  // The body keeps the height it has above the ground, up to the height where avoidance is
  // complete: ground that rises ahead lifts that goal with it.
  const float keep = std::clamp(altitude, 0.0f, def.mingroundavoidheight);
  for (int i = 1; i <= probes; ++i) {
    const float s = GROUND_PROBE_SPACING * static_cast<float>(i);
    float g = 0.0f;
    Vector3 n(0.0f, 0.0f, 1.0f);
    motionGroundHeight(p.x + track.x * s, p.y + track.y * s, &g, &n);
    ahead.clearance = std::min(ahead.clearance, p.z - g);
    const Vector3 slope = alongGround(track, n);
    if (slope.z > ahead.climb.z) ahead.climb = slope;
    Vector3 over = track * s;
    over.z = g + keep - p.z;
    over.normalise();
    if (over.z > ahead.climb.z) ahead.climb = over;
  }
  return ahead;
}

bool CFlightMotion::update() {
  const CFlightDef& def = *d_pFlightDef;
  TPhysicalRecord& body = d_physical;
  Vector3& p = body.position;
  Vector3& forward = body.forward;
  const float T = def.maxturnspeed * 0.0055555557f * kPi;
  if (body.demandedSpeed == 0.0f) return true;

  // Without an AI height map there is no ground to keep clear of.
  float g = 0.0f;
  Vector3 N(0.0f, 0.0f, 1.0f);
  const bool haveGround = motionGroundHeight(p.x, p.y, &g, &N);

  // Flight area: beyond the hard wall the body is put back on it, facing inwards.
  if (p.x < d_areaMin || p.x > d_areaMax || p.y < d_areaMin || p.y > d_areaMax) {
    Vector3 toCentre(d_centreX - p.x, d_centreY - p.y, 0.0f);
    const float low = d_areaMin - d_wallMargin, high = d_areaMax + d_wallMargin;
    if (p.x < low) {
      p.x = low;
      forward.x = -forward.x;
    } else if (p.x > high) {
      p.x = high;
      forward.x = -forward.x;
    }
    if (p.y < low) {
      p.y = low;
      forward.y = -forward.y;
    } else if (p.y > high) {
      p.y = high;
      forward.y = -forward.y;
    }
    body.heading = toCentre.normalise();
    d_targetMode = false;
  }
  if (d_ceilingEnabled && p.z > def.flightCeiling) {
    Vector3 h(forward.x, forward.y, 0.0f);
    h.normalise();
    h.z = -0.5f;
    body.heading = h.normalise();
    d_targetMode = false;
  }

  const float dot = forward.dot(body.heading);
  Vector3 D = body.heading;
  if (d_targetMode) {
    D = aimPoint(g, dot) - p;
    D.normalise();
  }

  const float R = def.rotationfactor * body.currentSpeed + d_spinAngle;
  const Quaternion Qd = facing(R, D);

  float a = haveGround ? p.z - g : def.maxgroundavoidheight + 1.0f;
  bool lifted = false;
  if (a < 0.0f) {
    p.z = g + 10.0f;
    a = 0.0f;
    body.groundContact = 1;
    lifted = true;
  } else {
    body.groundContact = 0;
  }

  // Ground avoidance: low down, or with the ground ahead rising towards the body, it climbs
  // at least along the slope. The wanted heading may point anywhere (back at a target the body
  // has just passed, to the centre from beyond the flight area), so the ground is also read
  // where the body is going: along its track, as far as it flies while pitching up a quarter
  // turn.
  const GroundAhead ahead = haveGround ? groundAhead(a) : GroundAhead{a, Vector3(0.0f, 0.0f, -1.0f)};
  Quaternion Qa = Qd;
  if (!(ahead.clearance > def.maxgroundavoidheight)) {
    const Vector3& h = body.heading;
    Vector3 u(1.0f, 0.0f, 0.0f);
    if (h.x * h.x + h.y * h.y > 0.1f) {
      u = alongGround(h, N);
      Vector3 flat(h.x, h.y, 0.0f);
      flat.normalise();
      Vector3 N2 = N;
      motionGroundHeight(p.x + flat.x * 300.0f, p.y + flat.y * 300.0f, nullptr, &N2);
      const Vector3 u2 = alongGround(forward, N2);
      if (u2.z > u.z) u = u2;
    }
    if (ahead.climb.z > u.z) u = ahead.climb;
    if (!(D.z > u.z)) {
      const Quaternion Qg = facing(R, u);
      const float span = def.maxgroundavoidheight - def.mingroundavoidheight;
      const float t = std::clamp((ahead.clearance - def.mingroundavoidheight) / span, 0.0f, 1.0f);
      quaternionSlerp(Qg, Qd, t, Qa);
    }
  }

  // Turn limit.
  Quaternion Qc = Qa;
  float k = -1.0f;
  if (!lifted) {
    Matrix3x3 goal;
    quaternionToMatrix(Qa, goal);
    Vector3 Fa = goal.getRow(0);
    Fa.normalise();
    k = clampUnit(Fa.dot(forward));
    float w = std::acos(k);
    if (w > kPi) w = 2.0f * kPi - w;
    const float f = w == 0.0f ? 1.0f : std::clamp(T * 0.033333335f / std::fabs(w), 0.0f, 1.0f);
    const Quaternion Qb = facing(d_spinAngle, forward);
    quaternionSlerp(Qb, Qa, f, Qc);
  }
  d_spinAngle = R;
  quaternionToMatrix(Qc, d_flightOrientation);

  // Banking. Without a turn limit the goal would divide by zero: no banking then.
  const float s = d_flightOrientation.getRow(1).dot(forward);
  if (def.maxrollangle > 1e-8f && T > 0.0f && (std::fabs(s) > 1e-8f || std::fabs(d_bankAngle) > 1e-8f)) {
    float goal = (def.maxrollangle / T) * (std::acos(clampUnit(s)) - 1.5707964f) * -30.0f;
    goal = std::clamp(goal, -def.maxrollangle, def.maxrollangle);
    const float step = def.bankspeed;
    if (goal > d_bankAngle && goal - d_bankAngle > 4.0f * step) {
      d_bankAngle = std::min(d_bankAngle + step, goal);
    } else if (goal <= d_bankAngle && d_bankAngle - goal > 4.0f * step) {
      d_bankAngle = std::max(d_bankAngle - step, goal);
    }
    const float c = std::cos(d_bankAngle), sn = std::sin(d_bankAngle);
    Matrix3x3 roll;
    roll.set(1.0f, 0.0f, 0.0f, 0.0f, c, sn, 0.0f, -sn, c);
    d_flightOrientation = roll.multiply(d_flightOrientation);
  }

  body.orientation = d_flightOrientation;
  forward = d_flightOrientation.getRow(0);
  forward.normalise();

  float& speed = body.currentSpeed;
  if (k > 0.0f) {
    // The rise stops at the ceiling: one step of acceleration must not carry it past.
    speed = speed < def.maxspeed ? std::min(speed + def.acceleration, def.maxspeed) : speed - def.deceleration;
  } else if (speed > def.minspeed) {
    speed -= def.deceleration;
  }
  p += forward * speed;
  return true;
}

void CFlightMotion::render() { renderOwnModel(*this, d_pModelInst, d_physical.position, d_flightOrientation, Vector3(1.0f, 1.0f, 1.0f)); }

bool CFlightMotion::getBoundingSphere(std::int32_t, std::int32_t, Vector3* centre, float* radius) {
  return ownModelBoundingSphere(d_pModelInst, centre, radius);
}

void* CFlightMotion::getVisual() { return d_pModelInst ? d_pModelInst->GetModel() : nullptr; }
