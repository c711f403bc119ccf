#pragma once
// The few 4x4 matrix operations the device wrapper's transforms need, over the device's
// own matrix record. Row-major, row vectors (v' = v * M), translation in row 3.
//
// STAND-IN: the shared maths (Matrix4x4, matrixRotationY, matrixRotateX, ...) is being
// built apart; once it is part of the tree these forward to it (the layouts agree).
#include "platform/d3d8/D3D8Types.h"

namespace coremath {

D3DMATRIX identity();
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b);  // a * b
D3DMATRIX rotationX(float angle);  // +y toward +z
D3DMATRIX rotationY(float angle);  // +z toward +x
void rotateX(D3DMATRIX& m, float angle);  // m = m * rotationX(angle)
void rotateY(D3DMATRIX& m, float angle);
// Inverse of a rotation (with scale) and translation.
D3DMATRIX inverseAffine(const D3DMATRIX& m);

}  // namespace coremath
