// Stand-in project data (see the header).
#include "global/ProjectDataStandIn.h"

#include "ai/WorldServicesStandIn.h"
#include "utility/Assert.h"

#include <memory>
#include <new>

namespace {
std::unique_ptr<CGlobal> g_projData;
}

CGlobal::~CGlobal() {
  delete m_gameLogic.gameInfo;
  delete pVBManager;
}

CWorldMgr* CGlobal::getWorldMgr() { return ::getWorldMgr(); }

CNodeManagerLink* CGlobal::getNetworkNode() {
  CNodeManagerLink* pNetwork = m_networkOn ? m_pNode : nullptr;
  ASSERT(pNetwork);
  return pNetwork;
}

bool CGlobal::createVBManager() {
  pVBManager = new (std::nothrow) CVBManager;
  return pVBManager != nullptr;
}

void CGlobal::destroyVBManager() {
  ASSERT(pVBManager);
  delete pVBManager;
  pVBManager = nullptr;
}

CGlobal* getProjData() {
  if (!g_projData) g_projData = std::make_unique<CGlobal>();
  return g_projData.get();
}

void resetProjData() { g_projData.reset(); }
