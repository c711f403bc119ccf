// The ground a camera keeps clear of: the world manager's AI height map.
#include "Fenwold/camera/GameCameraPlacements.h"
#include "ai/AIMap.h"
#include "ai/WorldMgr.h"

float cameraGroundHeight(float x, float y, Vector3* outNormal) {
  CWorldMgr* world = getWorldMgr();
  CAIMap* map = world ? world->getAIMap() : nullptr;
  if (!map) {
    // No map counts as off the map.
    if (outNormal) *outNormal = Vector3(0.0f, 0.0f, 1.0f);
    return -1.0f;
  }
  return map->getGroundHeight(x, y, outNormal);
}
