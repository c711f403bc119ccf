/*
 * Combines a child's transform with its parent's to give the child's place in the space around the
 * parent.
 */
#include "R3Adudez/CascadedNode.h"

void cascadeNode(const TCascadedNode& local, const TCascadedNode& parent, TCascadedNode* out) {
  // Into a temporary first: out may be one of the inputs.
  TCascadedNode result;
  result.rotation = local.rotation.multiply(parent.rotation);
  result.scale = Vector3(local.scale.x * parent.scale.x, local.scale.y * parent.scale.y, local.scale.z * parent.scale.z);
  // Scaling must come before the rotation: under parent scale (2, 1, 1) an offset of (1, 0, 0)
  // becomes (2, 0, 0) and is then turned.
  const Vector3 scaled(local.translation.x * parent.scale.x, local.translation.y * parent.scale.y,
                       local.translation.z * parent.scale.z);
  result.translation = parent.rotation.transformRowVector(scaled) + parent.translation;
  *out = result;
}
