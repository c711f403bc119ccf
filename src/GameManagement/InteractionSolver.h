#pragma once
// What happens when two game objects touch: impact damage to each, the velocity change
// of each (a rebound added to its motion, or a velocity imposed when the rebound would
// be too fast) and what a mover does against a dead object (passes, is slowed or is
// stopped). It acts on the objects only through takeDamage, addVelocity and setVelocity;
// the only thing it remembers is which pairs touched in the last step, so that a contact
// that lasts deals its blow once (LastingContacts.h). The caller passes itself first; the
// order matters for ties.
#include "utility/vectormath.h"

class CGameObject;

// normal: replaced in place by a fallback when it is not finite. time: only validated.
void solveObjectInteraction(CGameObject* pObj1, CGameObject* pObj2, const Vector3& point, Vector3& normal,
                            float time);

// The pieces of the solution, in the order the solver runs them.
void resolveMovability(CGameObject* pObj1, CGameObject* pObj2, bool* firstMayMove, bool* secondMayMove);
// An object locked to its path: when its path's parent is (part of) the other object, that one is locked too.
void lockPathParent(CGameObject* object, CGameObject* other, bool* objectMayMove, bool* otherMayMove);
void computeResponseBothMovable(CGameObject* pObj1, CGameObject* pObj2, const Vector3& vel1, const Vector3& vel2,
                                Vector3* change1, Vector3* change2, float* energy1, float* energy2);
void computeResponseOneMovable(CGameObject* pObj1, CGameObject* pObj2, const Vector3& vel1, const Vector3& vel2,
                               Vector3* change1, Vector3* change2, float* energy1, float* energy2);
// Adds the change, or its reverse, so that it points away from the contact, less any part
// that drives the body into the contact or lifts it more than the push straight off the
// contact does. Whether the body should be knocked back at all (not when it already parts
// from the other body) is the solver's judgement, made before.
void applyKnockback(CGameObject* object, const Vector3& point, const Vector3& normal, const Vector3& change);
