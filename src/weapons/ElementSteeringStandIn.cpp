// STAND-IN for the targeting kinds' steering (set direction, locked game objects, heat
// seeking), which come with their own files: every element keeps its own direction, never
// reports a hit on its target and no shot homes on anything; a beam's nearest object is what
// a test set (none by default). Deleted when the targeting behaviour lands; ElementSteering.h
// stays its interface.
#include "weapons/ElementSteering.h"

#include "weapons/ElementDrawData.h"
#include "weapons/ElementSteeringStandIn.h"

#include <limits>

namespace {
struct TRayHit {
  bool found = false;
  float distance = std::numeric_limits<float>::max();
  std::uint32_t handle = 0;
};
TRayHit s_rayHit;
}  // namespace

void steering_standin::setNearestRayHit(bool found, float distance, std::uint32_t handle) {
  s_rayHit = {found, distance, handle};
}

void steering_standin::reset() { s_rayHit = TRayHit{}; }

void getSteeringDirection(ElementTargeting*, ElementDrawData* d, Vector3& out) { out = d->direction; }

void getSteeringDirectionRolled(ElementTargeting*, ElementDrawData* d, float, Vector3& out) { out = d->direction; }

void updateSteeringTarget(ElementTargeting*, ElementDrawData*) {}

bool hasSteeringHitTarget(ElementTargeting*, ElementDrawData*) { return false; }

bool findNearestRayHit(ElementTargeting*, CCollisionObject*, float* outDistance, std::uint32_t* outHandle, float) {
  if (!s_rayHit.found) return false;
  *outDistance = s_rayHit.distance;
  *outHandle = s_rayHit.handle;
  return true;
}

std::uint32_t nextAimedAtObject(ElementTargeting*) { return 0; }
