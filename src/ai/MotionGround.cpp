// Ground heights for the motion controllers.
#include "ai/AIMap.h"
#include "ai/Motion.h"
#include "ai/WorldMgr.h"

bool motionGroundHeight(float x, float y, float* height, Vector3* normal) {
  // A level without an AI height map: the body keeps its height and tilt.
  const CAIMap* map = getWorldMgr()->getAIMap();
  if (!map) return false;
  Vector3 n;
  const float h = map->getGroundHeight(x, y, &n);
  if (height) *height = h;
  if (normal) *normal = n;
  return true;
}
