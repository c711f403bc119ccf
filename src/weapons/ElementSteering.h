#pragma once
// What a fired element asks of its definition's targeting while it flies: the direction it
// should take, the per-step target update and hit test, the nearest object on a beam, and the
// object a new shot homes on. Every call takes the definition's targeting, which may be null
// (an element read without a targeting block flies straight).
#include "utility/vectormath.h"

#include <cstdint>

class CCollisionObject;
class ElementTargeting;
struct ElementDrawData;

// The direction the element wants; the targeting may also turn its orientation.
void getSteeringDirection(ElementTargeting* targeting, ElementDrawData* d, Vector3& out);
// The same for a beam that follows the gun, rolled by the element's angle value.
void getSteeringDirectionRolled(ElementTargeting* targeting, ElementDrawData* d, float roll, Vector3& out);
// Once per step, before the hit test: heat seekers pick their target here.
void updateSteeringTarget(ElementTargeting* targeting, ElementDrawData* d);
// True when the element reached the object it homes on in this step.
bool hasSteeringHitTarget(ElementTargeting* targeting, ElementDrawData* d);
// The nearest object of the weapon's target list that a finite ray of the given length meets,
// measured from the ray's start: false when the targeting keeps no list; otherwise true with
// the distance (the largest float when nothing was met) and the object's handle (0 then).
bool findNearestRayHit(ElementTargeting* targeting, CCollisionObject* ray, float* outDistance,
                       std::uint32_t* outHandle, float length);
// The locked object the next launched element homes on; 0 for none.
std::uint32_t nextAimedAtObject(ElementTargeting* targeting);
