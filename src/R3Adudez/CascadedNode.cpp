#include "R3Adudez/CascadedNode.h"

void TCascadedNode::toWorldMatrix(Matrix4x4* out) const {
  const float s[3] = {scale.x, scale.y, scale.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) (*out)(r, c) = rotation(r, c) * s[r];
    (*out)(r, 3) = 0.0f;
  }
  (*out)(3, 0) = translation.x;
  (*out)(3, 1) = translation.y;
  (*out)(3, 2) = translation.z;
  (*out)(3, 3) = 1.0f;
}

void cascadeNode(const TCascadedNode& local, const TCascadedNode& parent, TCascadedNode* out) {
  // out may alias neither input's fields before they are read: compute into a temporary.
  TCascadedNode result;
  result.rotation = local.rotation.multiply(parent.rotation);
  result.scale = Vector3(local.scale.x * parent.scale.x, local.scale.y * parent.scale.y, local.scale.z * parent.scale.z);
  const Vector3 scaled(local.translation.x * parent.scale.x, local.translation.y * parent.scale.y,
                       local.translation.z * parent.scale.z);
  result.translation = parent.rotation.transformRowVector(scaled) + parent.translation;
  *out = result;
}
