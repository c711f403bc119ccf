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

// ---------------------------------------------------------------------------
// Finite-state machine and animation-group bases.

void CAnimInstance::HoldAnimNoTween() {
  d_animParam.dState = 2;
  d_animParam.cState = 2;
  d_animParam.allowTween = 0;
}

void CAnimInstance::PlayAnimOnceNoTween(std::int32_t id) {
  PlayAnimOnce(id);
  d_animParam.allowTween = 0;
}

void CAnimInstance::PlayAnimLoopedNoTween(std::int32_t id) {
  PlayAnimLooped(id);
  d_animParam.allowTween = 0;
}

int CObjAnimInstance::logState(const CFStateData* data, const char* description) {
  if (!data || !(debugMask & DEBUG_ANIMATION)) return 0;
  const auto* p = static_cast<const CAnimParam*>(data);
  const auto address = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data));
  if (description)
    debugPrintf(DEBUG_ANIMATION,
                "\n obj add %x, lf=%.2f, cf=%.2f, dAnim=%i, cAnim=%i, dState=%i, cState=%i, type=%i, desc=%s", address,
                static_cast<double>(p->lf), static_cast<double>(p->cf), p->dAnim, p->cAnim, p->dState, p->cState,
                p->type, description);
  else
    debugPrintf(DEBUG_ANIMATION, "\n obj add %x, lf=%.2f, cf=%.2f, dAnim=%i, cAnim=%i, dState=%i, cState=%i, type=%i",
                address, static_cast<double>(p->lf), static_cast<double>(p->cf), p->dAnim, p->cAnim, p->dState,
                p->cState, p->type);
  return 0;
}

CObjAnimGroup::~CObjAnimGroup() {
  std::uint32_t numInstances = 0;
  for (CAnimInstance*& slot : d_instances) {
    if (!slot) continue;
    delete slot;
    slot = nullptr;
    ++numInstances;
  }
  ASSERT(numInstances == d_numInstances);
}

CAnimInstance** CObjAnimGroup::TakeFreeSlot() {
  if (d_numInstances >= MAX_INSTANCES) return nullptr;
  for (CAnimInstance*& slot : d_instances)
    if (!slot) return &slot;
  return nullptr;
}

void CObjAnimGroup::FillSlot(CAnimInstance** slot, CAnimInstance* instance) {
  if (!slot || !instance) return;
  *slot = instance;
  ++d_numInstances;
}

bool CObjAnimGroup::RemoveInstance(CAnimInstance* instance) {
  if (!instance) return false;
  for (CAnimInstance*& slot : d_instances) {
    if (slot != instance) continue;
    delete slot;
    slot = nullptr;
    --d_numInstances;
    return true;
  }
  return false;
}
