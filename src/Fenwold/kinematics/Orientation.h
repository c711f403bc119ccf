#pragma once
// COrientation: a position with three Euler angles and the basis vectors derived from
// them, the record the player machine, its aiming and the camera rigs steer with.
//
// Angles are radians; yaw turns about z from +x toward +y. The basis vectors are not kept
// in step with the angles: updateVectors refreshes them (the integrators and lookAt call
// it, the plain setters do not), so owners can set several angles for one refresh.
#include "utility/vectormath.h"

struct TCascadedNode;

class COrientation {
 public:
  COrientation() { reset(); }

  // Position 0, front and side (1, 0, 0), angles 0, rotation identity; up is left alone.
  void reset();

  void setPosition(const Vector3& position) { m_position = position; }
  Vector3 getPosition() const { return m_position; }
  Vector3 getFront() const { return m_front; }
  Vector3 getSide() const { return m_side; }
  Vector3 getUp() const { return m_up; }
  const Matrix3x3& getRotation() const { return m_rotation; }

  // Yaw and roll are stored as given; pitch is folded into [-pi, pi].
  void setYaw(float yaw) { m_yaw = yaw; }
  void setPitch(float pitch);
  void setRoll(float roll) { m_roll = roll; }
  float getYaw() const { return m_yaw; }
  float getPitch() const { return m_pitch; }
  float getRoll() const { return m_roll; }

  // Normalise the argument in place (a zero vector stays zero) and store it; setFront
  // also derives the side vector.
  void setFront(Vector3& front);
  void setUp(Vector3& up);

  // Rotation, front, side and up from the angles.
  void updateVectors();

  // Yaw and pitch so that front points from `from` to `to` (looking up gives a negative
  // pitch). Straight up or down has no heading: the previous yaw is kept.
  void lookAt(const Vector3& from, const Vector3& to);

 protected:
  void deriveSide() { m_side.set(-m_front.y, m_front.x, 0.0f); }

  Vector3 m_position;
  Vector3 m_front;
  Vector3 m_up{0.0f, 0.0f, 1.0f};
  Vector3 m_side;  // (-front.y, front.x, 0), not normalised
  float m_yaw = 0.0f;
  float m_pitch = 0.0f;
  float m_roll = 0.0f;
  Matrix3x3 m_rotation;  // from (-yaw, -pitch, roll)
};

// acos of the clamped cosine between a and b, with exact square roots.
float angleBetween(const Vector3& a, const Vector3& b);

// Pitch as lookAt gives it and the yaw of headings applied as a rotation about z by +yaw
// (forward (cos yaw, -sin yaw)), so the yaw turns the other way from lookAt's. A vertical
// line has yaw 0 before the fold.
void computeYawPitchBetweenPoints(const Vector3& from, const Vector3& to, float* pitch, float* yaw);

// A child transform placed in its parent's: rotations multiplied child first, the child's
// translation scaled by the parent's scale, turned into the parent's frame and moved by its
// translation; scales multiplied per axis. out may be child or parent.
void combineTransforms(const TCascadedNode& child, const TCascadedNode& parent, TCascadedNode* out);
