// WeaponDesc target acquisition: every 300 ms (offset by the weapon's stagger) the radar list
// is filtered into candidates inside the detection wedge around the line of aim, sorted by
// distance from the machine; every frame each candidate is tested against the line toward the
// aim point (the object itself, then the terrain, then the height above ground), and the
// farthest one that passes is the target.
#include "weapons/WeaponDesc.h"

#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"
#include "global/WorldObjectBuffer.h"
#include "utility/Assert.h"
#include "weapons/ElementTargeting.h"
#include "weapons/TargetObjects.h"

#include <cmath>

using target_objects::acquire;

namespace {
constexpr std::uint32_t WEAPON_ELEMENT_TYPE = 0x01000004;
constexpr std::uint32_t MELEE_WEAPON_TYPE = 0x01000005;
constexpr std::uint32_t WRECK_TYPE = 0x01000009;
// The line test's limits, and the height the ground is looked for from.
constexpr float RAY_OVERSHOOT = 1.01f;
constexpr float MIN_RAY_LENGTH = 1.0f;
constexpr float MAX_RAY_LENGTH = 50000.0f;
constexpr float GROUND_PROBE_HEIGHT = 20000.0f;

Vector3 aimPointOf(WeaponElementDef* element) {
  Vector3 point;
  if (ElementTargeting* targeting = element->getTargeting()) targeting->getTargetPosition(point);
  return point;
}

// The fraction is cut off, so 1500.9 becomes 1500. Without targeting the range is 0, and
// confirmCandidate then rejects every distance.
std::int32_t maxRangeOf(WeaponElementDef* element) {
  ElementTargeting* targeting = element->getTargeting();
  return targeting ? static_cast<std::int32_t>(targeting->getMaxRange()) : 0;
}

float groundHeightUnder(const Vector3& point) {
  const Vector3 probe(point.x, point.y, GROUND_PROBE_HEIGHT);
  Vector3 normal;
  CTreeInterface* tree = getWorldMgr()->getTree();
  // The tree's result is relative to the probe, so the probe height is added back: an offset of
  // -19400 means ground at 600. Without a tree the ground counts as 0.
  return tree ? tree->getGroundOffset(&probe, &normal) + GROUND_PROBE_HEIGHT : 0.0f;
}
}  // namespace

bool WeaponDesc::isInDetectionCone(const Vector3& p, const Vector3& o, const Vector3& d, float r) const {
  // The wedge's own frame: x along d, y level and sideways, z up within d's vertical plane.
  // Its angles come straight from d, so the frame never depends on a yaw sign convention.
  const float heading = std::atan2(d.y, d.x);
  // Only the angles of d are used, so it need not be a unit vector.
  const float elevation = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
  const float ce = std::cos(elevation), se = std::sin(elevation), cy = std::cos(heading), sy = std::sin(heading);
  const Vector3 v = p - o;
  const Vector3 local(v.dot(Vector3(ce * cy, ce * sy, se)), v.dot(Vector3(-sy, cy, 0.0f)),
                      v.dot(Vector3(-se * cy, -se * sy, ce)));
  // Judged by the centre alone: an object centred behind the origin is out even if its sphere
  // reaches forward.
  if (local.x < 0.0f) return false;
  const float sh = std::sin(objectDetectionHorizontalFOV), ch = std::cos(objectDetectionHorizontalFOV);
  // The field of view is applied to each side, so the default 0.698 (40 degrees) opens 80 in
  // total. At local x = 100, y = 90 the first sum is about 64.3 - 68.9 = -4.7: outside as a point,
  // inside with r = 5.
  if (sh * local.x - ch * local.y + r < 0.0f || sh * local.x + ch * local.y + r < 0.0f) return false;
  const float sv = std::sin(objectDetectionVerticalFOV), cv = std::cos(objectDetectionVerticalFOV);
  return !(sv * local.x - cv * local.z + r < 0.0f || sv * local.x + cv * local.z + r < 0.0f);
}

void WeaponDesc::considerCandidate(WeaponElementDef* element, std::uint32_t handle, std::uint32_t key,
                                   std::int32_t maxRange) {
  CGameObject* object = acquire(handle);
  if (!object || !object->d_enabled) return;
  const std::uint32_t type = object->GetType();
  if (type == WEAPON_ELEMENT_TYPE || type == MELEE_WEAPON_TYPE || type == WRECK_TYPE) return;
  const Vector3 toAim = aimPointOf(element) - launchPosition;
  const Vector3 dir = toAim * fastInvSqrt(toAim.lengthSquared());
  const Vector3 centre = target_objects::centreOf(object);
  // Range is measured to the centre; the radius counts only in the wedge test.
  if ((centre - launchPosition).length() > static_cast<float>(maxRange)) return;
  if (isInDetectionCone(centre, launchPosition, dir, target_objects::radiusOf(object)))
    candidates.insertSorted(handle, key);
}

void WeaponDesc::refreshCandidates(WeaponElementDef* element, const CWorldObjectBuffer* radar, bool checkOcclusion,
                                   std::int32_t maxTargets, std::int32_t team) {
  targetTooHigh = false;
  // Restarting at the offset cancels the offset in acquireTarget's threshold, so it delays just
  // the first refresh. With an offset of 150 that one comes once the timer passes 450; later ones
  // count from 150 to 450 again, which is 300 ms.
  acquisitionTimer = staggerOffset;
  candidates.clear();
  const std::int32_t maxRange = maxRangeOf(element);
  // This is where a target is dropped: confirmCandidate sets the handle but does not clear it, so
  // a confirmed target lasts at least until the next refresh.
  element->targetHandle = 0;
  element->targetDistance = 65535.0f;
  rayStart = launchPosition;
  if (radar) {
    TWorldObjectEntry entry;
    for (std::int32_t j = 0; j < radar->getCount(); ++j)
      if (radar->getEntry(j, &entry))
        considerCandidate(element, entry.handle, static_cast<std::uint32_t>(entry.squaredDistance), maxRange);
  }
  candidates.sort();
  if (checkOcclusion && ray) candidates.flagOccluded(team, ray, maxTargets);
}

void WeaponDesc::confirmCandidate(WeaponElementDef* element, std::uint32_t handle, std::int32_t maxRange) {
  CGameObject* object = acquire(handle);
  if (!object) {
    ASSERT_TEXT(false, "pResource");
    return;
  }
  if (object->hasOwner()) return;
  Vector3 aim = aimPointOf(element);
  const float radius = target_objects::radiusOf(object);
  // Team 0 objects pass without an energy bar, other teams need one, and team 2 is refused below
  // in either case.
  if (object->d_team != 0 && !object->getShowEnergyBar()) return;
  if (object->d_team == 2) return;
  ElementTargeting* targeting = element->getTargeting();
  // In wide cursor mode an object smaller than the targeting's size limit is tested toward its own
  // centre, so the aim point need not lie on it.
  if (wideCursorMode && targeting && targeting->getMaxTargetSize() > radius) aim = target_objects::centreOf(object);
  const Vector3 d = aim - launchPosition;
  const float distance = d.length();
  // The negated comparisons also reject a NaN distance.
  if (!(distance > 0.0f) || !(distance < static_cast<float>(maxRange))) return;
  const Vector3 n = d * fastInvSqrt(d.lengthSquared());
  // The ray runs one percent past the aim point, 1010 for a distance of 1000, so that a surface
  // right at that point is still reached.
  const float length = distance * RAY_OVERSHOOT;
  if (length < MIN_RAY_LENGTH || length > MAX_RAY_LENGTH) return;
  if (!ray || !object->d_pCollisionObject) return;
  rayStart = launchPosition;
  rayDirection = n;
  ray->length = length;
  Vector3 point, normal;
  if (!object->d_pCollisionObject->intersect(ray, &point, &normal, nullptr)) return;
  if (CAIMap* map = getWorldMgr()->getAIMap()) {
    std::int32_t cut = 0;
    if (map->intersectRay(launchPosition, n, static_cast<std::int32_t>(length), &point, &normal, &cut)) return;
  }
  // The height is taken above the ground below the aim point. With the default limit of 15000, an
  // aim point at 16000 over ground at 500 is 15500 up, so the flag is raised instead of the target
  // being set.
  if (aim.z - groundHeightUnder(aim) <= maxTargetHeight)
    element->targetHandle = handle;
  else
    targetTooHigh = true;
}

// The timer belongs to the weapon, not to the element, so calls for two elements in one frame
// advance it twice. A missing element returns before the timer moves.
std::uint32_t WeaponDesc::acquireTarget(std::int32_t i, std::uint32_t frameTimeMs, const CWorldObjectBuffer* radar,
                                        bool checkOcclusion, std::int32_t maxTargets, std::int32_t team) {
  WeaponElementDef* element = (i >= 0 && i < MAX_WEAPON_ELEMENTS) ? elements[i] : nullptr;
  if (!element) return 0;
  acquisitionTimer += frameTimeMs;
  if (acquisitionTimer > acquisitionInterval + staggerOffset)
    refreshCandidates(element, radar, checkOcclusion, maxTargets, team);
  const std::int32_t maxRange = maxRangeOf(element);
  // The loop does not stop at the first success: if the first and third of three candidates pass,
  // the third one's handle remains.
  for (std::int32_t k = 0; k < candidates.count; ++k) confirmCandidate(element, candidates.entries[k].handle, maxRange);
  return element->targetHandle;
}
