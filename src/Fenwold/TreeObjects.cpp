// The landscape's answers to the object manager and the game: ground height through the
// AI height map, the ray test, and the object lists. The object filing and the
// neighbourhood walks come with the object lists' own module; until then nothing is filed
// here and the walks find nothing.
#include "Fenwold/Tree.h"
#include "ai/WorldServicesStandIn.h"

float CTree::getGroundHeight(const Vector3* point, std::uint32_t /*unused*/, Vector3* normal) {
  CAIMap* map = getWorldMgr()->getAIMap();
  if (!map) return -1.0f;
  return map->getGroundHeight(point->x, point->y, normal);
}

float CTree::getGroundOffset(const Vector3* point, Vector3* normal) {
  return getGroundHeight(point, 0, normal) - point->z;
}

bool CTree::rayIntersect(const Vector3*, const Vector3*, float*, Vector3*, Vector3*) {
  // The landscape files this program writes have no collision meshes to hit.
  return false;
}

bool CTree::findLeafForObject(CGameObjectManager*, CGameObject*, std::uint16_t, std::uint16_t*) { return false; }
bool CTree::addStaticObject(CGameObjectManager*, CGameObject*) { return false; }
void CTree::removeStaticObject(CGameObjectManager*, CGameObject*) {}
void CTree::removeDynamicObject(CGameObjectManager*, CGameObject*) {}
bool CTree::updateDynamicObject(CGameObjectManager*, CGameObject*) { return false; }
bool CTree::addStaticObjectToRoot(CGameObjectManager*, CGameObject*) { return false; }
bool CTree::addDynamicObjectToRoot(CGameObjectManager*, CGameObject*) { return false; }
bool CTree::collectObjectsTouching(CCollisionObject*, float, LList*) { return false; }
void CTree::forEachObjectNear(CGameObjectManager*, CGameObject*, float, ObjectNearCallback, void*) {}
void CTree::forEachObjectNearObject(CGameObjectManager*, CGameObject*, float, CSenses*) {}
