/*
 * Derives height relative to a point from the ground height lookup.
 */
#include "GameManagement/TreeInterface.h"

#include "utility/vectormath.h"

float CTreeInterface::getHeightBelow(const Vector3* point, Vector3* normal) {
  return getGroundHeight(point, 0, normal) - point->z;
}
