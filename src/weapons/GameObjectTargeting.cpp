// Lock-on targeting: the aimed-at objects a player weapon gathers (several from its target
// list, or one held in the sights), the round robin that hands them to successive shots, and
// the homing and hit test of the fired elements.
#include "weapons/ElementTargeting.h"

#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementTrigger.h"
#include "weapons/TargetObjects.h"
#include "weapons/TargetObjectsBuffer.h"

using target_objects::acquire;

namespace {
// Teams a lock-on weapon may lock on to.
bool isLockableTeam(std::int32_t team) { return team == 0 || team == 3 || team == 4 || team == 5 || team == 6; }
}  // namespace

void GameObjectTargeting::acquireTargets(const Vector3& position, std::uint32_t frameTimeMs, std::uint32_t candidate,
                                         std::int32_t buttonPhase, TargetObjectsBuffer* buffer) {
  setTargetPosition(position);
  targetBuffer = buffer;
  if (singleLock)
    acquireSingle(frameTimeMs, candidate, buttonPhase);
  else
    acquireMultiple(frameTimeMs, buttonPhase);
}

void GameObjectTargeting::forgetAimedAtObjects() {
  for (std::uint32_t& h : aimedAtObjects) h = 0;
  numAimedAt = 0;
}

void GameObjectTargeting::acquireMultiple(std::uint32_t frameTimeMs, std::int32_t buttonPhase) {
  const bool counting = buttonPhase == ElementTrigger::HELD || buttonPhase == ElementTrigger::JUST_RELEASED;
  if (!counting && timeToDetect != 0) {
    // Idle or just pressed: detection starts again, the last locks stay for the shots.
    detectTimer = 0;
    return;
  }
  detectTimer += frameTimeMs;
  if (!targetBuffer || targetBuffer->count == 0 || (timeToDetect != 0 && detectTimer < timeToDetect)) {
    forgetAimedAtObjects();
    return;
  }
  std::int32_t selected = 0;
  for (std::int32_t i = 0; i < targetBuffer->count && selected < numberOfTargets && selected < MAX_AIMED_AT_OBJECTS;
       ++i) {
    const TTargetObjectEntry& entry = targetBuffer->entries[i];
    if (!entry.valid) continue;
    CGameObject* object = acquire(entry.handle);
    if (!object || !object->isTargetable() || !object->getShowEnergyBar()) continue;
    if (!(maxTargetSize > target_objects::radiusOf(object)) || !isLockableTeam(object->d_team)) continue;
    aimedAtObjects[selected++] = entry.handle;
  }
  for (std::int32_t i = selected; i < MAX_AIMED_AT_OBJECTS; ++i) aimedAtObjects[i] = 0;
  numAimedAt = selected;
}

void GameObjectTargeting::acquireSingle(std::uint32_t frameTimeMs, std::uint32_t candidate, std::int32_t buttonPhase) {
  if (aimedAtObjects[0]) return;  // a lock holds until it is cleared
  const bool aiming = candidate != 0 && buttonPhase == ElementTrigger::HELD;
  if (aiming) detectTimer += frameTimeMs;
  if (lockCandidate == 0) lockCandidate = candidate;
  if (aiming) {
    CGameObject* object = acquire(lockCandidate);
    const float radius = object ? target_objects::radiusOf(object) : 100000.0f;
    if (detectTimer > timeToDetect && maxTargetSize > radius) {
      aimedAtObjects[0] = lockCandidate;
      numAimedAt = 1;
    }
    if (candidate == lockCandidate || lockCandidate == 0) return;
  }
  // No aim, no hold, or the aim moved on to another object: the lock starts again.
  lockCandidate = 0;
  detectTimer = 0;
}

std::uint32_t GameObjectTargeting::getAimedAtObject(std::int32_t i) {
  if (i < 0 || i >= MAX_AIMED_AT_OBJECTS) {
    ASSERT_TEXT(false, "i < MAX_AIMED_AT_OBJECTS");
    return 0;
  }
  return aimedAtObjects[i];
}

std::uint32_t GameObjectTargeting::nextAimedAtObject() {
  if (numAimedAt <= 0) return 0;
  // A prune may have shrunk the list under the index.
  if (nextAimedAt < 0 || nextAimedAt >= numAimedAt) nextAimedAt = 0;
  ASSERT_TEXT(nextAimedAt < MAX_AIMED_AT_OBJECTS, "CurrAimedObjectID < MAX_AIMED_AT_OBJECTS");
  const std::uint32_t handle = aimedAtObjects[nextAimedAt];
  if (++nextAimedAt >= numAimedAt) nextAimedAt = 0;
  return handle;
}

void GameObjectTargeting::pruneAimedAtObjects() {
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < numAimedAt && i < MAX_AIMED_AT_OBJECTS; ++i) {
    CGameObject* object = acquire(aimedAtObjects[i]);
    if (object && object->d_team != 0) continue;
    aimedAtObjects[kept++] = aimedAtObjects[i];
  }
  for (std::int32_t i = kept; i < MAX_AIMED_AT_OBJECTS; ++i) aimedAtObjects[i] = 0;
  numAimedAt = kept;
}

void GameObjectTargeting::clearAimedAtObjects() {
  forgetAimedAtObjects();
  lockCandidate = 0;
  detectTimer = 0;
  nextAimedAt = 0;
}

float GameObjectTargeting::getLockOnRemainder() const {
  if (timeToDetect == 0) return 0.0f;
  const float r = 1.0f - static_cast<float>(detectTimer) / static_cast<float>(timeToDetect);
  return r < 0.0f ? 0.0f : r;
}

void GameObjectTargeting::getDirection(Vector3& out, ElementDrawData* d) {
  out = d->direction;
  if (d->elementAge < d->switchOnTime) return;
  CGameObject* target = acquire(d->targetHandle);
  if (!target) return;
  // Player weapons leave team 2 alone; AI weapons home on any team.
  if (targetBuffer && target->d_team == 2) return;
  const Vector3 centre = target_objects::centreOf(target);
  Vector3 toTarget = centre - d->position;
  if (toTarget.length() < loseRadius && target->GetType() == PLAYER_MACHINE_TYPE && !target->isTrackable()) {
    // A manoeuvring player machine shakes the element off for good.
    d->targetHandle = 0;
    d->switchOnTime = d->expiryTime;
    return;
  }
  out = toTarget * fastInvSqrt(toTarget.lengthSquared());
  if (followGunDirection) {
    const Vector3 flight = d->direction;
    d->direction = out;
    turnModel(d, 0.0f);
    d->direction = flight;
  }
}

namespace {
// Near enough sideways (height ignored), or passed by within the move-away radius.
bool reached(const Vector3& position, const Vector3& direction, const Vector3& target, float hitRadius,
             bool hitOnMoveAway, float moveAwayRadius) {
  const float dx = target.x - position.x;
  const float dy = target.y - position.y;
  if (fastSqrt(dx * dx + dy * dy) < hitRadius) return true;
  if (!hitOnMoveAway) return false;
  const Vector3 v = target - position;
  return v.dot(direction) < 0.0f && v.length() < moveAwayRadius;
}
}  // namespace

bool GameObjectTargeting::hasHitTarget(ElementDrawData* d) {
  CGameObject* target = acquire(d->targetHandle);
  if (!target) return false;
  return reached(d->position, d->direction, target_objects::centreOf(target), hitDetectionRadius, hitOnMoveAway,
                 moveAwayDetectionRadius);
}

// Heat seekers share the hit test; it lives here beside it.
bool HeatSeekingTargeting::hasHitTarget(ElementDrawData* d) {
  if (!acquire(d->targetHandle)) return false;
  return reached(d->position, d->direction, d->targetPoint, hitDetectionRadius, hitOnMoveAway, moveAwayDetectionRadius);
}
