// The auto-aim tracker's target choice and pitch moves.
#include "Fenwold/vadad/weapons/AutoAimTracker.h"

#include "Fenwold/kinematics/Orientation.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIMap.h"
#include "ai/Component.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "global/WorldObjectBuffer.h"
#include "weapons/WeaponDesc.h"

#include <cmath>

namespace {

// The two constants are reciprocals, so distance times scale runs from 1 at the edge of the band
// down to 0 at the target. Change them together, or the speed will jump at the edge.
constexpr float kPitchSlowBand = 0.0628318f;  // 2 pi / 100
constexpr float kPitchSlowScale = 15.915494f;  // 100 / (2 pi)
constexpr std::int32_t kMaxRootSteps = 100;

// Null stands for a missing manager, a failed lookup and a resource that is not a game object
// alike, so callers need one check.
CGameObject* acquireObject(std::uint32_t handle) {
  CResource* r = nullptr;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &r) || !r) return nullptr;
  return dynamic_cast<CGameObject*>(r);
}

float lengthOf(const Vector3& d) {
  const float sq = d.lengthSquared();
  return sq == 0.0f ? 0.0f : fastSqrt(sq);
}

// The root of a component's compound: parent links followed a bounded number of times, so a
// looped hierarchy cannot hang the step.
const CComponentNode* rootOf(const CComponentNode* node) {
  // A chain of more than 100 links yields the node reached by then, not the true root.
  for (std::int32_t i = 0; i < kMaxRootSteps && node->d_pParent; ++i) node = node->d_pParent;
  return node;
}

// Teams 1 and 2 and those above 6 are refused.
bool isTargetTeam(std::int32_t team) { return team == 0 || (team >= 3 && team <= 6); }

}  // namespace

// Until setSettings has run, maxDistance is still 0, so an object at any distance falls outside
// the band.
CAutoAimTracker::CAutoAimTracker(std::int32_t /*unused*/) { reset(); }

// Also puts defaultRange and prioritiseLowTargets back, which come from setSettings, so the
// settings must be applied again after a reset. Distances, thresholds, delays and speed are left
// as they are.
void CAutoAimTracker::reset() {
  aimPoint = Vector3(0.0f, 0.0f, -20000.0f);
  restPitch = 0.0f;
  defaultRange = 10000.0f;
  pitch = 0.0f;
  moving = 0;
  ontoTimer = offTimer = 0;
  targetRange = range = startRange = 10000.0f;
  lastSelectTime = getProjData() ? getProjData()->getGameTime() : 0;
  hasTarget = 0;
  prioritiseLowTargets = 0;
}

void CAutoAimTracker::setSettings(const TAutoAim& a, float machineDefaultRange) {
  maxDistance = a.maxDistance;
  minDistance = a.minDistance;
  // Thresholds are angles in radians. Their sines and cosines are worked out once here because
  // scoreTarget needs them for each candidate.
  horizontalThreshold = a.horizontalThreshold;
  horizontalSine = std::sin(a.horizontalThreshold);
  horizontalCosine = std::cos(a.horizontalThreshold);
  verticalThreshold = a.verticalThreshold;
  verticalSine = std::sin(a.verticalThreshold);
  verticalCosine = std::cos(a.verticalThreshold);
  moveOntoTargetDelay = a.moveOntoTargetDelay;
  moveOffTargetDelay = a.moveOffTargetDelay;
  defaultRange = machineDefaultRange;
  pitchSpeed = a.pitchSpeed;
  prioritiseLowTargets = a.prioritiseLowLevelTargets ? 1 : 0;
}

void CAutoAimTracker::setHeading(float yaw, float /*unused*/) { heading.setRotationZ(yaw); }

void CAutoAimTracker::selectTarget(float yaw) { setHeading(yaw); }

// Chooses a target, lets trackTarget or returnToRest set the goal and the moving flag, then takes
// one step of pitch and range. The step starts from currentPitch, so the caller has to apply the
// resulting pitch and pass it back next time.
bool CAutoAimTracker::update(const Vector3& from, float yaw, float currentPitch, std::uint32_t* target,
                             std::uint32_t ms, const CWorldObjectBuffer* buffer, std::uint32_t excluded,
                             std::int32_t /*unused*/, std::int32_t reselect) {
  setHeading(yaw);
  Vector3 centre;
  lastResult = chooseTarget(from, &centre, target, buffer, reselect, excluded);
  if (lastResult == FOUND) {
    hasTarget = 1;
    targetPosition = centre;
    // Held one unit above the centre while the delay runs; trackTarget puts it on the centre once
    // the pitch starts to move.
    aimPoint = centre + Vector3(0.0f, 0.0f, 1.0f);
  } else {
    hasTarget = 0;
  }

  returning = 0;
  if (hasTarget) {
    trackTarget(from, currentPitch, ms);
  } else {
    if (returnToRest(currentPitch, ms)) return false;
    returning = 1;
  }
  // Still waiting out a delay: the answer is true, but pitch and range do not advance.
  if (!moving) return true;

  float rate = static_cast<float>(ms) * 0.001f * pitchSpeed;
  const float d = std::fabs(pitch - targetPitch);
  // Slows the approach near the goal. At 20 ms and 1 rad/s the step is 0.02 rad; with 0.0314159
  // rad left, half the band, it shrinks to 0.01.
  if (d < kPitchSlowBand) rate = rate * d * kPitchSlowScale;
  // startPitch was set to currentPitch in this same step, so this picks the direction. Both
  // branches stop at the target rather than pass it.
  if (targetPitch < startPitch) {
    const float v = currentPitch - rate;
    pitch = v <= targetPitch ? targetPitch : v;
  } else {
    const float v = currentPitch + rate;
    // The slow band can shrink the rate to almost nothing, and then adding it would never arrive,
    // so the pitch is set on the target.
    pitch = (v >= targetPitch || rate <= 1e-8f) ? targetPitch : v;
  }

  const float difference = targetRange - startRange;
  // Covers a share of the gap each step, as startRange is the last range. From 10000 to 2000 the
  // first step gives 8400; from 2000 to 10000 only 2320, so the range closes in faster than it
  // opens out.
  range = startRange + difference * (difference > 500.0f ? 0.04f : 0.2f);
  return true;
}

void CAutoAimTracker::trackTarget(const Vector3& from, float currentPitch, std::uint32_t ms) {
  offTimer = 0;
  // The comparison includes equality, so even a zero delay waits one step. With 0.5 s and 100 ms
  // steps the timer passes 0 to 500 in six waiting steps and the seventh moves. Changing from one
  // target straight to another does not wait again, since the timer is cleared only by
  // returnToRest and reset.
  if (static_cast<float>(ontoTimer) <= moveOntoTargetDelay * 1000.0f) {
    moving = 0;
    ontoTimer += ms;
    return;
  }
  startRange = range;
  targetRange = lengthOf(targetPosition - from);
  moving = 1;
  aimPoint = targetPosition;
  startPitch = currentPitch;
  float yaw = 0.0f;
  computeYawPitchBetweenPoints(from, targetPosition, &targetPitch, &yaw);
}

bool CAutoAimTracker::returnToRest(float currentPitch, std::uint32_t ms) {
  aimPoint = Vector3(0.0f, 0.0f, -10000.0f);
  ontoTimer = 0;
  if (std::fabs(currentPitch - restPitch) <= 1e-6f) {
    offTimer = 0;
    moving = 0;
    return true;
  }
  if (static_cast<float>(offTimer) <= moveOffTargetDelay * 1000.0f) {
    moving = 0;
    offTimer += ms;
    // update answers true during this wait, so the pitch handed back must be the one the caller
    // already has.
    pitch = currentPitch;
    return false;
  }
  startPitch = currentPitch;
  targetPitch = restPitch;
  targetRange = defaultRange;
  moving = 1;
  startRange = range;
  return false;
}

std::uint32_t CAutoAimTracker::chooseTarget(const Vector3& from, Vector3* outCentre, std::uint32_t* target,
                                            const CWorldObjectBuffer* buffer, std::int32_t reselect,
                                            std::uint32_t excluded) {
  // The lowest score wins, and starting at maxDistance admits whatever scoreTarget lets through
  // below that limit.
  float bestScore = maxDistance;
  float lowestZ = 15000.0f;
  std::uint32_t result = NONE;
  if (!buffer) return result;

  // A held target that still lives keeps the aim unless the caller asks for a free choice.
  bool keepHeld = false;
  // An empty handle, or a held object that is gone or has no health, falls back to a free choice.
  // A living one that fails the filters below gives NONE, not a substitute, and its handle stays
  // with the caller.
  if (reselect != 1) {
    CGameObject* held = *target ? acquireObject(*target) : nullptr;
    keepHeld = held && held->d_health > 0;
  }
  CAIMap* map = getWorldMgr() ? getWorldMgr()->getAIMap() : nullptr;

  for (std::int32_t i = 0; i < buffer->getCount(); ++i) {
    TWorldObjectEntry entry;
    if (!buffer->getEntry(i, &entry)) continue;
    CGameObject* object = acquireObject(entry.handle);
    if (!object) continue;
    if (!isTargetTeam(object->d_team)) continue;
    if (object->hasOwner() || !object->canBeTargeted()) continue;
    if (!isSeparateFromExcluded(excluded, object)) continue;
    CCollisionObject* shape = object->d_pCollisionObject;
    Vector3 centre;
    if (!shape || !shape->getCentre(&centre)) continue;
    float radius = 0.0f;
    if (!shape->getBoundingRadius(&radius)) radius = 0.0f;

    const float score = scoreTarget(centre, from, radius);
    if (score <= 0.0f) continue;

    if (keepHeld) {
      if (entry.handle == *target) {
        *outCentre = centre;
        result = FOUND;
      }
      continue;
    }

    const Vector3 d = centre - from;
    // A positive score means the object lies ahead, so d has length and the inverse root is
    // defined.
    const Vector3 dir = d * fastInvSqrt(d.lengthSquared());
    const float distance = lengthOf(d);
    bool blocked = false;
    // Without a sight test this stays beyond the object, so nothing is hidden.
    float sightDistance = distance + 10.0f;
    if (doLineOfSight && map) {
      Vector3 hit;
      std::int32_t hitDistance = -1;
      blocked = map->intersectLineCoarse(from, dir, static_cast<std::int32_t>(distance), &hit, &hitDistance);
      // A hit distance left at -1 becomes 4294967295 here and hides nothing. Otherwise an object
      // at 300 is dropped for a blocking hit at 250 and kept for one at 310.
      sightDistance = static_cast<float>(static_cast<std::uint32_t>(hitDistance));
    }
    if (distance >= sightDistance && blocked) continue;

    if (prioritiseLowTargets) {
      // In this mode the score only filters; the lowest centre wins, and one at 15000 or higher is
      // not taken.
      if (centre.z >= lowestZ) continue;
      lowestZ = centre.z;
    } else {
      if (score >= bestScore) continue;
      bestScore = score;
    }
    *outCentre = centre;
    *target = entry.handle;
    result = FOUND;
  }
  return result;
}

float CAutoAimTracker::scoreTarget(const Vector3& centre, const Vector3& from, float r) const {
  const Vector3 d = centre - from;
  const float dist = lengthOf(d);
  if (dist < minDistance || dist > maxDistance) return -1.0f;
  const Vector3 local = heading.transformRowVector(d);
  const float lx = local.x, ly = local.y, lz = local.z;
  // The radius widens the cone. With a threshold of 30 degrees, an object 100 ahead and 60 aside
  // gives 50 - 51.96, which is refused, but a radius of 5 lifts it to 3.04 and lets it in.
  if (lx * horizontalSine - ly * horizontalCosine + r < 0.0f || lx * horizontalSine + ly * horizontalCosine + r < 0.0f)
    return -1.0f;
  if (lx * verticalSine - lz * verticalCosine + r < 0.0f || lx * verticalSine + lz * verticalCosine + r < 0.0f)
    return -1.0f;
  // Can be zero or negative when a large radius lets in an object beside or behind the origin;
  // chooseTarget drops those.
  return lx;
}

// Whatever cannot be shown to share a compound counts as separate, including an excluded handle
// that no longer resolves.
bool CAutoAimTracker::isSeparateFromExcluded(std::uint32_t excluded, CGameObject* candidate) {
  if (excluded == 0) return true;
  CGameObject* other = acquireObject(excluded);
  if (!other) return true;
  if (!CComponent::isComponent(other->GetType()) || !CComponent::isComponent(candidate->GetType())) return true;
  const auto* a = dynamic_cast<const CComponentNode*>(other);
  const auto* b = dynamic_cast<const CComponentNode*>(candidate);
  if (!a || !b) return true;
  return rootOf(a) != rootOf(b);
}
