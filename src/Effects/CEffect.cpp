/*
 * Holds the default behaviour of a live effect: stored placement, a clamped fade factor and the
 * link between a source and its handler. SetEventHandler sets both ends of that link, SendEvent
 * pushes point sets along it into the handler's SetFollowPoints, and the destructor clears both
 * ends.
 */
#include "Effects/CEffect.h"

#include "Effects/CEffectManager.h"
#include "utility/Assert.h"

CEffect::CEffect(CEffectManager* manager, EffectData* data, void*, const Vector3* position,
                 const Matrix3x3* orientation)
    : manager(manager), position(*position), orientation(*orientation), data(data) {}

CEffect::~CEffect() {
  if (eventHandler) {
    // A trail following this effect's points starts to end.
    eventHandler->SetFollowPoints(0, nullptr);
    // Otherwise the handler's own destructor would later call SetEventHandler on a deleted source.
    eventHandler->SetEventSource(nullptr);
  }
  // Null makes SetEventHandler only clear the source's pointer, so the call does not come back to
  // this half-destroyed object.
  if (eventSource) eventSource->SetEventHandler(nullptr);
}

void CEffect::SetOffset(const Vector3* p, const Matrix3x3* M) {
  offsetPosition = *p;
  offsetOrientation = *M;
}

void CEffect::GetOffset(Vector3* p, Matrix3x3* M) {
  *p = offsetPosition;
  *M = offsetOrientation;
}

bool CEffect::GetBoundingSphere(Vector3*, float*) { return false; }

void CEffect::SetFadeFactor(float f) {
  // NaN fails both tests and would pass through; it counts as faded out.
  if (f > 1.0f) {
    fadeFactor = 1.0f;
  } else if (f >= 0.0f) {
    fadeFactor = f;
  } else {
    fadeFactor = 0.0f;
  }
}

void CEffect::Kill() { manager->DestroyEffect(this); }

void CEffect::SetFollowPoints(std::int32_t count, Vector3* points) {
  followCount = count;
  // Only the pointer is kept: the caller's array must stay valid for as long as the points are
  // followed.
  followPoints = points;
}

void CEffect::SetEventHandler(CEffect* effect) {
  eventHandler = effect;
  if (effect) effect->SetEventSource(this);
}

void CEffect::PauseEmitter() {
  assertFailedMsg("Attempt to pause emitter on invalid effect type", "false", __FILE__, __LINE__);
}

void CEffect::UnpauseEmitter() {
  assertFailedMsg("Attempt to unpause emitter on invalid effect type", "false", __FILE__, __LINE__);
}

bool CEffect::IsEmitterPaused() {
  assertFailedMsg("Attempt to check pause state on invalid effect type", "false", __FILE__, __LINE__);
  return false;
}

void CEffect::SendEvent(std::int32_t count, Vector3* points) {
  if (eventHandler) eventHandler->SetFollowPoints(count, points);
}
