// Stand-in for the AI and world-management subsystem (see the header).
#include "ai/WorldServicesStandIn.h"
#include "utility/blockFile.h"

#include "Fenwold/LandValidate.h"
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

CWorldMgr* getWorldMgr() {
  if (!g_worldMgr) g_worldMgr = std::make_unique<CWorldMgr>();
  return g_worldMgr.get();
}

void resetWorldMgr() { g_worldMgr.reset(); }

namespace {
std::unique_ptr<CWreckMgr> g_wreckMgr;
}

CWreckMgr* CWreckMgr::Instance() {
  if (!g_wreckMgr) g_wreckMgr = std::make_unique<CWreckMgr>();
  return g_wreckMgr.get();
}

void CWreckMgr::reset() { g_wreckMgr.reset(); }

CWreckMgr::~CWreckMgr() { delete m_wrecks; }

CBlock* CWreckMgr::save() { return m_wrecks ? static_cast<CBlock*>(m_wrecks->clone()) : nullptr; }

void CWreckMgr::load(CBlock* block) {
  ++m_loads;
  setWrecks(block ? static_cast<CBlock*>(block->clone()) : nullptr);
}

void CWreckMgr::setWrecks(CBlock* block) {
  delete m_wrecks;
  m_wrecks = block;
}

CPath* CPathMgr::getPath(std::int32_t idx) {
  const bool inRange = idx >= 0 && static_cast<std::size_t>(idx) < m_paths.size();
  ASSERT_TEXT(inRange, "d_numPaths>idx && d_pPaths");
  return inRange ? &m_paths[static_cast<std::size_t>(idx)] : nullptr;
}

std::int32_t CPathMgr::addPath(const CPath& path) {
  m_paths.push_back(path);
  return static_cast<std::int32_t>(m_paths.size() - 1);
}

std::uint32_t CComponent::rootHandle() const {
  const CComponent* current = this;
  for (int steps = 0; steps < 100 && current->d_pParent; ++steps) current = current->d_pParent;
  return current->d_componentHandle;
}
