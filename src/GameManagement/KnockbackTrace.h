#pragma once
// The QUARNEL_TRACE line of a knock-back the interaction solver gives a body, for following
// from a run's log how contacts push bodies about:
//
//   "knock-back <push|imposed> <dx> <dy> <dz> at <x y z> contact <x y z> normal <x y z>
//    moving <x y z> other <x y z> on <body> by <other body>"
//
// the change of the body's velocity (added to it, or made by imposing its new velocity), the
// body's place, the contact's point and normal as the solver was given them, the velocities of
// the body and of the other body when they met, then the two bodies' names.
#include "utility/vectormath.h"

class CGameObject;

struct KnockbackSeen {
  bool imposed = false;
  Vector3 change;
  Vector3 at;
  Vector3 point;
  Vector3 normal;
  Vector3 moving;
  Vector3 otherMoving;
};

void traceKnockback(const KnockbackSeen& seen, const CGameObject* body, const CGameObject* other);
