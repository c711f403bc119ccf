#include "Fenwold/kinematics/Orientation.h"

#include "MatCore8/HWBaseObject.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kOrientationTwoPi = 6.2831855f;
constexpr float kOrientationHalfPi = 1.5707964f;

// The heading angle from +x of the horizontal part of d, unfolded (0 to pi); 0 when d is
// vertical.
float horizontalAngle(const Vector3& d) {
  Vector3 h(d.x, d.y, 0.0f);
  if (h.lengthSquared() == 0.0f) return 0.0f;
  return angleBetween(Vector3(1.0f, 0.0f, 0.0f), h);
}
}  // namespace

void COrientation::reset() {
  m_position.set(0.0f, 0.0f, 0.0f);
  m_front.set(1.0f, 0.0f, 0.0f);
  m_side.set(1.0f, 0.0f, 0.0f);
  m_yaw = 0.0f;
  m_pitch = 0.0f;
  m_roll = 0.0f;
  m_rotation.setIdentity();
}

void COrientation::setPitch(float pitch) {
  // The fold is in double, as the limits are floats widened.
  double p = pitch;
  if (std::fabs(p) > static_cast<double>(kOrientationTwoPi)) p = std::fmod(p, static_cast<double>(kOrientationTwoPi));
  if (p > static_cast<double>(kPi)) p -= static_cast<double>(kOrientationTwoPi);
  if (p < -static_cast<double>(kPi)) p += static_cast<double>(kOrientationTwoPi);
  m_pitch = static_cast<float>(p);
}

void COrientation::setFront(Vector3& front) {
  if (front.lengthSquared() != 0.0f) front.normalise();
  m_front = front;
  deriveSide();
}

void COrientation::setUp(Vector3& up) {
  if (up.lengthSquared() != 0.0f) up.normalise();
  m_up = up;
}

void COrientation::updateVectors() {
  eulerZYXToMatrix(-m_yaw, -m_pitch, m_roll, m_rotation);
  Vector3 front = m_rotation.getRow(0);
  setFront(front);
  // The up vector comes from the angles not negated; it is not the stored rotation's third
  // row and is square to front only at level pitch (or pitch +-pi/2, or cos yaw 0).
  Matrix3x3 upRotation;
  eulerZYXToMatrix(m_yaw, m_pitch, m_roll, upRotation);
  Vector3 up = upRotation.getRow(2);
  setUp(up);
}

void COrientation::lookAt(const Vector3& from, const Vector3& to) {
  const Vector3 d = to - from;
  if (d.x != 0.0f || d.y != 0.0f) {
    float yaw = horizontalAngle(d);
    if (to.y < from.y) yaw = kOrientationTwoPi - yaw;
    setYaw(yaw);
  }
  if (d.lengthSquared() != 0.0f) {
    Vector3 n = d;
    n.normalise();
    setPitch(angleBetween(Vector3(0.0f, 0.0f, 1.0f), n) - kOrientationHalfPi);
  }
  updateVectors();
}

float angleBetween(const Vector3& a, const Vector3& b) {
  const float lengths = std::sqrt(a.lengthSquared()) * std::sqrt(b.lengthSquared());
  // A zero vector has no direction; a right angle keeps NaN out of the callers' angles.
  if (lengths == 0.0f) return kOrientationHalfPi;
  const float cosine = std::clamp(a.dot(b) / lengths, -1.0f, 1.0f);
  return std::acos(cosine);
}

void computeYawPitchBetweenPoints(const Vector3& from, const Vector3& to, float* pitch, float* yaw) {
  const Vector3 d = to - from;
  const float horizontalSquared = d.x * d.x + d.y * d.y;
  float a = 0.0f;
  if (horizontalSquared != 0.0f && fastSqrt(horizontalSquared) != 0.0f) a = horizontalAngle(d);
  *yaw = to.y > from.y ? kOrientationTwoPi - a : a;
  Vector3 n = d;
  if (n.lengthSquared() != 0.0f) n.normalise();
  *pitch = angleBetween(Vector3(0.0f, 0.0f, 1.0f), n) - kOrientationHalfPi;
}

void combineTransforms(const TCascadedNode& child, const TCascadedNode& parent, TCascadedNode* out) {
  TCascadedNode result;
  result.rotation = child.rotation.multiply(parent.rotation);
  const Vector3 scaled(child.translation.x * parent.scale.x, child.translation.y * parent.scale.y,
                       child.translation.z * parent.scale.z);
  result.translation = parent.rotation.transformRowVector(scaled) + parent.translation;
  result.scale = Vector3(child.scale.x * parent.scale.x, child.scale.y * parent.scale.y, child.scale.z * parent.scale.z);
  *out = result;
}
