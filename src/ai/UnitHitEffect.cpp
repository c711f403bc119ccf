/*
 * Turns a shot's direction into an orientation and asks the wreck manager for an effect with it.
 * startHitEffect filters out the "no effect" id before any work, then relies on upOntoDirection
 * for the matrix.
 */
#include "ai/UnitHitEffect.h"

#include "ai/WreckMgr.h"

#include <cmath>

namespace {
constexpr float kShortestAxis = 1e-06f;  // sum of the axis' absolute components
}

Matrix3x3 upOntoDirection(const Vector3& direction) {
  const Vector3 up(0.0f, 0.0f, 1.0f);
  Vector3 axis = up.cross(direction);
  Matrix3x3 m;
  if (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z) < kShortestAxis) return m;
  axis.normalise();
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN. For
  // direction (1, 0, 0) the axis is (0, 1, 0), the angle 90 degrees, and row 2 becomes (1, 0, 0).
  const float cosine = std::fmax(-1.0f, std::fmin(1.0f, up.dot(direction)));
  const float angle = std::acos(cosine);
  const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  const float x = axis.x, y = axis.y, z = axis.z;
  // Rows are the images of the axes (row vectors times the matrix): up's image is row 2.
  m.set(t * x * x + c, t * x * y + s * z, t * x * z - s * y,
        t * x * y - s * z, t * y * y + c, t * y * z + s * x,
        t * x * z + s * y, t * y * z - s * x, t * z * z + c);
  return m;
}

bool startHitEffect(std::int32_t effectTypeId, const Vector3& position, const Vector3& direction) {
  if (effectTypeId == -1) return false;
  const Matrix3x3 orientation = upOntoDirection(direction);
  return CWreckMgr::Instance()->spawnDamageEffect(static_cast<std::uint32_t>(effectTypeId), position, &orientation,
                                                  0.0f);
}
