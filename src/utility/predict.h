#pragma once
// Aim prediction: the launch velocity of a projectile of a given speed that
// meets a target moving at constant velocity, along a straight line or under
// a constant acceleration along z.
#include "utility/vectormath.h"

constexpr int MAX_BALLISTIC_SOLUTIONS = 4;

// Straight flight: from + V t = to + v t with |V| = s. True with the launch
// velocity and the smallest positive flight time; false (outputs untouched)
// when no positive time exists.
bool predictLaunchVelocity(const Vector3& from, const Vector3& to, const Vector3& v, float s,
                           Vector3* pLaunchVelocity, float* pTimeToImpact);

// Flight under gravity g along z: from + V t + (g t^2 / 2) z = to + v t with
// |V| = s. Every positive flight time becomes a solution (at most four); the
// quickest and slowest indices point at the smallest and largest times. The
// count is written in every case; true when it is above 0.
bool predictBallisticSolutions(const Vector3& from, const Vector3& to, const Vector3& v, float s, float gravity,
                               int* pNumSolutions, Vector3* pSolutionVelocity, float* pSolutionTime,
                               int* pQuickestSolution, int* pSlowestSolution);

// The names the weapons' aiming code knows them by.
inline bool predictLinearIntercept(const Vector3& from, const Vector3& to, const Vector3& v, float s,
                                   Vector3* pLaunchVelocity, float* pTimeToImpact) {
  return predictLaunchVelocity(from, to, v, s, pLaunchVelocity, pTimeToImpact);
}
inline bool predictBallisticIntercept(const Vector3& from, const Vector3& to, const Vector3& v, float s,
                                      float gravity, int* pNumSolutions, Vector3* pSolutionVelocity,
                                      float* pSolutionTime, int* pQuickestSolution, int* pSlowestSolution) {
  return predictBallisticSolutions(from, to, v, s, gravity, pNumSolutions, pSolutionVelocity, pSolutionTime,
                                   pQuickestSolution, pSlowestSolution);
}
