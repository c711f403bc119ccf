#pragma once
// The transform record of model elements, model instances and animation nodes.
// Its world matrix is the rotation with row i scaled by scale i, translated by the
// fourth row: scale applies first, in local space.
#include "utility/vectormath.h"

struct Matrix4x4;

struct TCascadedNode {
  Matrix3x3 rotation;  // row-major, row vectors
  Vector3 translation{0.0f, 0.0f, 0.0f};
  Vector3 scale{1.0f, 1.0f, 1.0f};

  // Identity rotation, zero translation, unit scale.
  void setIdentity() { *this = TCascadedNode(); }
  void toWorldMatrix(Matrix4x4* out) const;
};

// `local` placed in `parent`: rotations multiplied (local first), scales per axis, the
// translation scaled by the parent's scale, turned by its rotation and moved by its position.
void cascadeNode(const TCascadedNode& local, const TCascadedNode& parent, TCascadedNode* out);
