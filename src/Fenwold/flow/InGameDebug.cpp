// The in-game frame's debug tools.
#include "Fenwold/flow/InGameDebug.h"

#include "D3DCore8/D3DCore.h"
#include "GameManagement/GameObjectManager.h"
#include "Fenwold/landscape/Tree.h"
#include "GameManagement/TreeInterface.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionRay.h"
#include "GameObjects/GameObjectBase.h"
#include "R3Adudez/SceneCore.h"
#include "ai/AIMap.h"
#include "ai/AnimalMgr.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/InputDevices.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::uint32_t COLLISION_MANAGER = 0x81000000;
constexpr float PICK_RAY_LENGTH = 10000.0f;
constexpr float PICK_START_DISTANCE = 999999.0f;

// The unit the brain-debug display shows.
struct PickedUnit {
  bool picked = false;
  std::uint32_t handle = 0;
} g_picked;
constexpr const char* ASPECT_TEXTS[6] = {"Aspect:  1.33:1", "Aspect:  1.66:1", "Aspect:  1.77:1",
                                         "Aspect:  1.85:1", "Aspect:  2.00:1", "Aspect:  2.35:1"};

CGameObjectManager* objectManager() { return getProjData()->getGameLogic()->theObjectManager; }

CCollisionObjectResourceManager* collisionManager() {
  CGameObjectManager* objects = objectManager();
  return objects ? dynamic_cast<CCollisionObjectResourceManager*>(objects->getResourceManager(COLLISION_MANAGER))
                 : nullptr;
}

// The player's machine handle (0: none) and the object behind it (null when it has gone).
std::uint32_t machineHandle(std::uint32_t player) {
  return player < CGameLogic::MAX_PLAYERS ? getProjData()->getGameLogic()->players[player].vadadHandle : 0;
}

// The game object behind a handle; null when it has gone or is not a game object.
CGameObject* acquireObject(std::uint32_t handle) {
  CGameObjectManager* objects = objectManager();
  CResource* resource = nullptr;
  if (handle == 0 || !objects || !objects->acquireResource(handle, &resource)) return nullptr;
  return dynamic_cast<CGameObject*>(resource);
}

void print(const char* text, int x, int y) { D3DCore.PrintText(text, x, y); }

}  // namespace

void logCollisionObjectCount() {
  CCollisionObjectResourceManager* collision = collisionManager();
  char text[80];
  std::snprintf(text, sizeof text, "Num Allocated collision objects = %u",
                collision ? collision->getNumCollisionObjects() : 0u);
  assertFailedMsg(text, "0", __FILE__, __LINE__);
}

void drawCollisionDebug() {
  if (!getProjData()->ShowCollisionSpheres) return;
  if (CCollisionObjectResourceManager* collision = collisionManager()) collision->renderDebug();
}

void drawPlayerDebugText(std::uint32_t player, std::uint32_t monitorType, std::uint32_t aspectIndex) {
  CGlobal* proj = getProjData();
  CWorldMgr* world = proj->peekWorldMgr();
  CTreeInterface* tree = world ? world->getTree() : nullptr;
  char text[96];
  std::snprintf(text, sizeof text, "land display lists %u", tree ? tree->getNumLeavesDrawn() : 0u);
  print(text, 10, 90);
  Vector3 at;
  const std::uint32_t handle = machineHandle(player);
  CGameObject* pVadadResource = acquireObject(handle);
  if (handle) ASSERT(pVadadResource);
  if (pVadadResource && pVadadResource->GetCurrentPosition(at)) {
    // The landscape's own height, the AI map's and the depth of shadow over it there.
    const Vector3 probe(at.x, at.y, at.z);
    const float real = tree ? tree->getGroundHeight(&probe, 0, nullptr) : 0.0f;
    CAIMap* map = world ? world->getAIMap() : nullptr;
    const bool onMap = map && at.x >= 0.0f && at.y >= 0.0f;
    const float coarse = onMap ? map->getGroundHeight(at.x, at.y, nullptr) : 0.0f;
    const std::uint32_t shadow =
        onMap ? map->getShadowDepthAtPos(static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y)) : 0u;
    std::snprintf(text, sizeof text, "real height %i, shadow %i, accurate %i", static_cast<int>(real),
                  static_cast<int>(coarse), static_cast<int>(shadow));
    print(text, 100, 190);
  }
  const int H = static_cast<int>(D3DCore.GetScreenHeight());
  print(monitorType == 0 ? "Monitor:    4:3" : "Monitor:   16:9", 4, H - 24);
  if (aspectIndex < 6) print(ASPECT_TEXTS[aspectIndex], 4, H - 16);
  CGameObjectManager* objects = objectManager();
  std::snprintf(text, sizeof text, "active objects : %u",
                objects && objects->activeObjects ? objects->activeObjects->getNumItems() : 0u);
  print(text, 10, 410);
  // The brains are the animal manager's; until it counts them none are active.
  print("active brains : 0", 10, 420);
}

bool dropWreckAtPlayer(std::uint32_t player) {
  CGameObject* pResource = acquireObject(machineHandle(player));
  ASSERT(pResource);
  Vector3 at;
  if (!pResource || !pResource->GetCurrentPosition(at)) return false;
  CWreckMgr* wrecks = CWreckMgr::Instance();
  std::uint32_t typeId = 0;
  if (!wrecks || !wrecks->precacheWreck(DEBUG_WRECK_MODEL, &typeId)) return false;
  // Forced: a debug drop goes where the machine stands, whatever is near it.
  Matrix3x3 upright;
  return wrecks->spawnWreck(at, upright, typeId, nullptr, WRECK_FORCED, -1.0f, -1.0f, 0);
}

namespace {

// The pick ray's length: 10000, or less where the landscape ends sooner, since the leaves
// take only a ray that lies inside them.
float reachInsideLandscape(CTreeInterface* tree, const Vector3& start, const Vector3& direction) {
  const CLeaf* root = tree->getLeaves();
  float reach = PICK_RAY_LENGTH;
  if (!root) return reach;
  const float L = tree->getTileLength();
  const float lo[2] = {root->x * L, root->y * L};
  const float hi[2] = {(root->x + root->size) * L, (root->y + root->size) * L};
  const float from[2] = {start.x, start.y}, along[2] = {direction.x, direction.y};
  for (int axis = 0; axis < 2; ++axis) {
    if (along[axis] > 0.0f) reach = std::min(reach, (hi[axis] - from[axis]) / along[axis]);
    if (along[axis] < 0.0f) reach = std::min(reach, (lo[axis] - from[axis]) / along[axis]);
  }
  // Just inside the edge, so the end point is not on it.
  return std::max(0.0f, reach - 1.0f);
}

// The object nearest the camera among those the view's ray meets in the landscape's leaves.
CGameObject* pickAlongView() {
  CWorldMgr* world = getProjData()->peekWorldMgr();
  CTreeInterface* tree = world ? world->getTree() : nullptr;
  if (!tree || !collisionManager()) return nullptr;
  Vector3 start = GetCameraPosition();
  // The scene keeps world-to-camera; the camera's forward axis is its first column.
  const Matrix4x4& view = GetCameraMatrix();
  Vector3 direction(view(0, 0), view(1, 0), view(2, 0));
  direction.normalise();
  CCollisionRay* ray = new CCollisionRay(&start, &direction, reachInsideLandscape(tree, start, direction));
  if (!ray) return nullptr;
  LList met;
  tree->collectObjectsTouching(ray, 0.0f, &met);
  delete ray;
  CGameObject* nearest = nullptr;
  float best = PICK_START_DISTANCE;
  for (LListElement* e = met.pHead; e; e = e->next) {
    auto* object = static_cast<CGameObject*>(e->pData);
    Vector3 at;
    if (!object || !object->GetCurrentPosition(at)) continue;
    const float distance = (at - start).length();
    if (distance < best) {
      best = distance;
      nearest = object;
    }
  }
  return nearest;
}

}  // namespace

void brainDebugPass(bool* keyOn) {
  if (*keyOn) {
    if (CGameObject* unit = pickAlongView()) {
      g_picked.picked = true;
      g_picked.handle = unit->getResourceHandle();
    }
  }
  if (!g_picked.picked) return;
  CGameObject* unit = acquireObject(g_picked.handle);
  if (!unit) {
    g_picked = PickedUnit{};
    return;
  }
  CWorldMgr* world = getProjData()->peekWorldMgr();
  if (!world || !world->d_pAnimalMgr) return;
  bool isAnimal = false;
  if (world->d_pAnimalMgr->drawDebug(100, 320, unit, &isAnimal) == 0) *keyOn = false;
}

std::uint32_t brainDebugPickedHandle() { return g_picked.picked ? g_picked.handle : 0; }

void resetBrainDebug() { g_picked = PickedUnit{}; }

void disableMouse() {
  mouseUnacquire();
  mouseDisabled = true;
}
