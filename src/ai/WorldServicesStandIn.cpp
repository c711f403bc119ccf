// Stand-in for the AI and world-management subsystem (see the header).
#include "ai/WorldServicesStandIn.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/Events.h"
#include "utility/blockFile.h"

#include "Fenwold/LandValidate.h"
#include "global/ProjectDataStandIn.h"
#include "R3Adudez/Model.h"
#include "platform/win32/PathMap.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/collision.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<CWorldMgr> g_worldMgr;

}  // namespace

void CWorldMgr::reportKill(CGameObject* victim, CGameObject* killer) { m_kills.push_back({victim, killer}); }

void CWorldMgr::update() {
  if (m_frameCount == 1) {
    for (std::uint32_t handle : d_firstFrameObjects) {
      CResource* resource = nullptr;
      std::uint32_t h = handle;
      // An object gone since it queued itself starts nothing.
      if (!theObjectManager || !theObjectManager->acquireResource(h, &resource)) continue;
      if (resource->getResourceType() != CResource::RESOURCETYPE_GAMEOBJECT) continue;
      if (CEvents* events = static_cast<CGameObject*>(resource)->getMssgHandler())
        events->triggerEvent(CEvents::ON_FINISHED);
    }
  }
  ++m_frameCount;
}

void CWorldMgr::addFirstFrameObject(CGameObject* object) {
  ASSERT(object);
  if (object) d_firstFrameObjects.push_back(object->getResourceHandle());
}

bool CWorldMgr::setBonus(std::uint32_t bonusId, bool won) {
  ASSERT(bonusId<MAX_BONUSES);
  if (bonusId >= MAX_BONUSES) return false;
  d_bonuses[bonusId] = won;
  return true;
}

void CWorldMgr::restartLevel() {
  m_frameCount = 0;
  for (bool& bonus : d_bonuses) bonus = false;
  d_damageEnabled = true;
  d_levelOver = d_lost = false;
  d_firstFrameObjects.clear();
}

CWorldMgr* getWorldMgr() {
  if (!g_worldMgr) g_worldMgr = std::make_unique<CWorldMgr>();
  return g_worldMgr.get();
}

void resetWorldMgr() { g_worldMgr.reset(); }

CTreeInterface* CWorldMgr::getTree() { return getProjData()->getTree(); }

std::uint32_t CComponent::rootHandle() const {
  const CComponent* current = this;
  for (int steps = 0; steps < 100 && current->d_pParent; ++steps) current = current->d_pParent;
  return current->d_componentHandle;
}

// --- the animal manager's ammunition drop ---

bool CAnimalMgr::spawnAmmoPickup(CGameObject* owner) {
  if (!owner || !theObjectManager) return false;
  Vector3 position;
  owner->GetCurrentPosition(position);
  Matrix3x3 orientation;
  std::uint32_t handle = 0;
  if (!theObjectManager->createObjectOfTypeWithHandle(&handle, PICKUP_TYPE_ID, owner->getResourceHandle(), &position,
                                                      &orientation, static_cast<std::int32_t>(owner->d_team)))
    return false;
  CResource* resource = nullptr;
  if (theObjectManager->acquireResource(handle, &resource) && resource)
    theObjectManager->renameObject(static_cast<CGameObject*>(resource), "sp-ammo pickup");
  return true;
}
