/*
 * Solves for the launch velocity that makes a projectile of speed s meet a moving target. Both
 * solvers take the target's offset D from the launch point, square the meeting condition so that
 * the unknown direction drops out, and hand the resulting polynomial in the flight time to
 * PolyMaths. Positive roots are then put back into the motion equation to get the velocities.
 * Nothing is kept between calls.
 */
#include "utility/predict.h"

#include "utility/Assert.h"
#include "utility/PolyMaths.h"

namespace {

constexpr float EPSILON = 1e-8f;

}  // namespace

bool predictLaunchVelocity(const Vector3& from, const Vector3& to, const Vector3& v, float s,
                           Vector3* pLaunchVelocity, float* pTimeToImpact) {
  ASSERT(pLaunchVelocity);
  ASSERT(pTimeToImpact);
  if (!pLaunchVelocity || !pTimeToImpact) return false;

  // from + V t = to + v t with |V| = s: a quadratic in the flight time t.
  const Vector3 D = to - from;
  int numSolutions = 0;
  float solutions[2];
  // Coefficients run from t^2 down to the constant. For a resting target 10 away and s = 5 they
  // are -25, 0 and 100, so t is 2 or -2; the positive root gives a launch velocity of D / 2, whose
  // length is 5.
  solveQuadratic(static_cast<double>(v.dot(v)) - static_cast<double>(s) * s, 2.0 * D.dot(v), D.dot(D),
                 &numSolutions, solutions);
  ASSERT(numSolutions <= 2);

  bool found = false;
  float t = 0.0f;
  for (int i = 0; i < numSolutions && i < 2; ++i) {
    if (solutions[i] > 0.0f && (!found || solutions[i] < t)) {
      t = solutions[i];
      found = true;
    }
  }
  if (!found) return false;

  *pLaunchVelocity = D * (1.0f / t) + v;
  *pTimeToImpact = t;
  return true;
}

bool predictBallisticSolutions(const Vector3& from, const Vector3& to, const Vector3& v, float s, float gravity,
                               int* pNumSolutions, Vector3* pSolutionVelocity, float* pSolutionTime,
                               int* pQuickestSolution, int* pSlowestSolution) {
  // Near zero gravity the t^4 coefficient g * g / 4 vanishes and the equation is no longer a
  // quartic.
  ASSERT((gravity > EPSILON) || (gravity < -EPSILON));
  ASSERT(pNumSolutions);
  ASSERT(pSolutionVelocity);
  ASSERT(pSolutionTime);
  ASSERT(pQuickestSolution);
  ASSERT(pSlowestSolution);
  if (!pNumSolutions || !pSolutionVelocity || !pSolutionTime || !pQuickestSolution || !pSlowestSolution) {
    if (pNumSolutions) *pNumSolutions = 0;
    return false;
  }

  // from + V t + (g t^2 / 2) z = to + v t with |V| = s: a quartic in t.
  const Vector3 D = to - from;
  const double g = gravity;
  int numSolutions = 0;
  float roots[MAX_BALLISTIC_SOLUTIONS];
  solveQuartic(g * g / 4.0, -g * v.z, static_cast<double>(v.dot(v)) - g * D.z - static_cast<double>(s) * s,
               2.0 * D.dot(v), D.dot(D), &numSolutions, roots);
  ASSERT(numSolutions <= 4);
  if (numSolutions > MAX_BALLISTIC_SOLUTIONS) numSolutions = MAX_BALLISTIC_SOLUTIONS;

  int kept = 0;
  if (numSolutions > 0) {
    *pQuickestSolution = 0;
    *pSlowestSolution = 0;
  }
  for (int i = 0; i < numSolutions; ++i) {
    const float t = roots[i];
    if (!(t > 0.0f)) continue;
    // The entry is stored before the comparisons below, so with kept = 0 both indices already
    // point at a written time. On equal times the earlier entry keeps its place.
    pSolutionTime[kept] = t;
    pSolutionVelocity[kept].set(D.x / t + v.x, D.y / t + v.y, D.z / t + v.z - 0.5f * gravity * t);
    if (t < pSolutionTime[*pQuickestSolution]) *pQuickestSolution = kept;
    if (t > pSolutionTime[*pSlowestSolution]) *pSlowestSolution = kept;
    ++kept;
  }

  *pNumSolutions = kept;
  return kept > 0;
}
