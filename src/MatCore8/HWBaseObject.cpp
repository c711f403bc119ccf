// Reference counting of the hardware objects and the world matrix of an element.
#include "MatCore8/HWBaseObject.h"

#include "D3DCore8/D3DCore.h"

// The object must come from new, and a caller must not touch it after giving up its reference.
void HWBaseObject::Release() {
  if (--RefCount == 0) delete this;
}

Matrix4x4 WorldMatrixFromTransform(const TCascadedNode& transform) {
  const float scale[3] = {transform.scale.x, transform.scale.y, transform.scale.z};
  Matrix4x4 m;
  for (int row = 0; row < 3; ++row) {
    // With scale.x 2, an identity rotation and translation.x 5, a point at local x 1 lands at 1 *
    // 2 + 5 = 7.
    for (int col = 0; col < 3; ++col) m(row, col) = transform.rotation(row, col) * scale[row];
    m(row, 3) = 0.0f;
  }
  m(3, 0) = transform.translation.x;
  m(3, 1) = transform.translation.y;
  m(3, 2) = transform.translation.z;
  m(3, 3) = 1.0f;
  return m;
}

void SetWorldMatrixFromTransform(const TCascadedNode& transform) {
  D3DCore.SetWorldMatrix(WorldMatrixFromTransform(transform));
}
