#pragma once
// Placing one transform record in another. The record itself (TCascadedNode: rotation,
// translation, per-axis scale) is the render core's element transform.
#include "MatCore8/HWBaseObject.h"

// `local` placed in `parent`: rotations multiplied (local first), scales per axis, the
// translation scaled by the parent's scale, turned by its rotation and moved by its position.
void cascadeNode(const TCascadedNode& local, const TCascadedNode& parent, TCascadedNode* out);
