// STAND-IN: see the header.
#include "Fenwold/ShadowGroundStandIn.h"

#include "ai/WorldServicesStandIn.h"

float shadowGroundHeight(const Vector3* point, Vector3* normal) {
  // Written before the map check, so a level without a height map still hands back a unit normal.
  if (normal) *normal = Vector3(0.0f, 0.0f, 1.0f);
  const CAIMap* map = getWorldMgr()->getAIMap();
  if (map == nullptr) return -1.0f;
  return map->getGroundHeight(point->x, point->y, normal);
}
