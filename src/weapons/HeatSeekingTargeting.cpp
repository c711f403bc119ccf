// Heat-seeking targeting: a fired element without a target looks around itself each step for
// the nearest warm object of another team and homes on its collision centre.
#include "weapons/ElementTargeting.h"

#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/WorldMgr.h"
#include "weapons/ElementDrawData.h"
#include "weapons/TargetObjects.h"

#include <limits>

using target_objects::acquire;

namespace {
// Kinds a heat seeker never locks on to: fired elements, water, melee weapons and cameras.
bool isColdKind(std::uint32_t type) {
  return type == 0x01000004 || type == 0x01000007 || type == 0x01000005 || type == 0x06000006;
}

struct TSearch {
  HeatSeekingTargeting* targeting;
  std::uint32_t ownerHandle;
  std::int32_t ownerTeam;
  Vector3 from;
};

bool nearObject(std::uint32_t handle, std::int32_t, Vector3, void* context) {
  auto* s = static_cast<TSearch*>(context);
  if (handle != s->ownerHandle) s->targeting->considerCandidate(handle, s->ownerTeam, s->from);
  return true;
}
}  // namespace

void HeatSeekingTargeting::considerCandidate(std::uint32_t handle, std::int32_t ownerTeam, const Vector3& from) {
  CGameObject* object = acquire(handle);
  if (!object || !object->d_enabled || isColdKind(object->GetType())) return;
  if (object->d_team == ownerTeam || object->d_heatSignature == 0) return;
  Vector3 position;
  object->GetCurrentPosition(position);
  const float distance = (position - from).length();
  if (distance < bestDistance) {
    bestDistance = distance;
    currentTarget = handle;
  }
}

void HeatSeekingTargeting::updateTarget(ElementDrawData* d) {
  if (d->elementAge < d->switchOnTime) {
    currentTarget = d->targetHandle;
    return;
  }
  if (d->targetHandle) {
    currentTarget = d->targetHandle;
  } else if (CGameObject* self = acquire(d->selfHandle)) {
    bestDistance = std::numeric_limits<float>::max();
    currentTarget = 0;
    CGameObject* owner = acquire(self->d_ownerHandle);
    TSearch search{this, self->d_ownerHandle, owner ? owner->d_team : 2, d->position};
    if (CTreeInterface* tree = getWorldMgr()->getTree())
      tree->forEachObjectNear(theObjectManager, self, heatSeekRadius, nearObject, &search);
  }
  if (CGameObject* target = acquire(currentTarget)) {
    d->targetPoint = target_objects::centreOf(target);
    d->targetHandle = currentTarget;
  } else {
    d->targetPoint = Vector3();
    d->targetHandle = 0;
  }
}

void HeatSeekingTargeting::getDirection(Vector3& out, ElementDrawData* d) {
  out = d->direction;
  if (d->elementAge < d->switchOnTime) return;
  CGameObject* target = acquire(d->targetHandle);
  if (!target) {
    d->targetHandle = 0;
    return;
  }
  Vector3 position;
  target->GetCurrentPosition(position);
  if ((position - d->position).length() < loseRadius && target->GetType() == PLAYER_MACHINE_TYPE &&
      !target->isTrackable()) {
    d->switchOnTime = d->expiryTime;
    d->targetHandle = 0;
    return;
  }
  const Vector3 toTarget = d->targetPoint - d->position;
  out = toTarget * fastInvSqrt(toTarget.lengthSquared());
}

// A beam has no roll of its own to steer by: it follows the same heat as a projectile would,
// rather than a fixed world axis.
void HeatSeekingTargeting::getDirectionRolled(Vector3& out, ElementDrawData* d, float) { getDirection(out, d); }
