// Stand-in project data (see the header).
#include "global/ProjectDataStandIn.h"

#include "Effects/CVBManager.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "GameManagement/GameObjectManager.h"
#include "network/NetworkSession.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "weapons/Weapon.h"

#include <cmath>
#include <cstdio>

#include <cstring>

#include <memory>
#include <new>

namespace {
std::unique_ptr<CGlobal> g_projData;
std::uint32_t g_hudResets = 0;
void clearDrawnDebugText();
}

namespace {

// The node manager as the object manager sees it.
class NodeManagerLink final : public CNodeManagerLink {
 public:
  explicit NodeManagerLink(net::NodeManager* node) : m_node(node) {}
  bool registerObject(CNetworkObject* object, std::int32_t objectId, std::int32_t spawnerId) override {
    return m_node->registerObject(object, objectId, spawnerId);
  }
  void removeObject(CNetworkObject* object) override { m_node->removeObject(object); }

 private:
  net::NodeManager* m_node;
};

[[noreturn]] void stopWith(const char* line) {
  debugPrintf(0xFFFF, "%s", line);
  fatalStop(line);
}

}  // namespace

void CGameLogic::startWeapons() { startWeaponSystem(); }

CGameLogic::~CGameLogic() { stopWeaponSystem(); }

CGlobal::~CGlobal() {
  delete m_pWorldMgr;
  delete m_pLevelObjectManager;
  if (m_pNetwork) {
    m_pNetwork->shutdown();
    delete m_pNetwork;
  }
  delete m_pNetworkLink;
  delete m_gameLogic.gameInfo;
  delete pVBManager;
}

CWorldMgr* CGlobal::getWorldMgr() {
  if (!m_pWorldMgr) m_pWorldMgr = new CWorldMgr;
  return m_pWorldMgr;
}

CTreeInterface* CGlobal::getTree() {
  if (m_pWorldMgr && m_pWorldMgr->d_pTree) return m_pWorldMgr->getTree();
  return m_pTree;
}

CWorldMgr* CGlobal::createWorldMgr() {
  deleteWorldMgr();
  m_pWorldMgr = new CWorldMgr;
  return m_pWorldMgr;
}

void CGlobal::deleteWorldMgr() {
  if (!m_pWorldMgr) return;
  // A level still loaded (a test or tool that stopped halfway) is unloaded first.
  if (m_pWorldMgr->d_levelLoaded) m_pWorldMgr->unloadLevel();
  // The game logic's part of the shut-down: its object manager and the animation manager.
  if (m_pLevelObjectManager) {
    if (m_gameLogic.theObjectManager == m_pLevelObjectManager) m_gameLogic.theObjectManager = nullptr;
    delete m_pLevelObjectManager;
    m_pLevelObjectManager = nullptr;
  }
  m_pWorldMgr->deleteAnimMgr();
  m_pWorldMgr->releaseAnimalMgrAndAIMap();
  delete m_pWorldMgr;
  m_pWorldMgr = nullptr;
}

CGameObjectManager* CGlobal::createLevelObjectManager() {
  ASSERT(!m_pLevelObjectManager);
  if (!m_pLevelObjectManager) m_pLevelObjectManager = new CGameObjectManager;
  m_gameLogic.theObjectManager = m_pLevelObjectManager;
  return m_pLevelObjectManager;
}

CWorldMgr* getWorldMgr() { return getProjData()->getWorldMgr(); }

void resetWorldMgr() {
  if (!g_projData || !g_projData->peekWorldMgr()) return;
  g_projData->deleteWorldMgr();
}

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
  if (!g_projData) {
    g_projData = std::make_unique<CGlobal>();
    g_projData->getGameLogic()->startWeapons();
  }
  return g_projData.get();
}

void resetProjData() {
  resetWorldMgr();
  g_projData.reset();
  g_hudResets = 0;
  clearDrawnDebugText();
  g_suppressRender = false;
}

bool g_suppressRender = false;

void HudResetAll() { ++g_hudResets; }
std::uint32_t hudResets() { return g_hudResets; }

void CGlobal::setNetworkSettings(bool startUp, const char* sessionName) {
  m_networkStartUp = startUp;
  std::strncpy(m_sessionName, sessionName ? sessionName : "DefaultSession", sizeof(m_sessionName) - 1);
  m_sessionName[sizeof(m_sessionName) - 1] = '\0';
}

void CGlobal::startNetwork() {
  if (!m_networkStartUp || m_pNetwork) return;
  m_pNetwork = new net::NetworkSession(m_sessionName);
  if (!m_pNetwork->Init()) stopWith("\ncan't connect");
  if (!m_pNetwork->createNodeManager()) stopWith("\nno response from server");
  m_pNetworkLink = new NodeManagerLink(m_pNetwork->nodeManager());
  setNetwork(true, m_pNetwork->isServer(), m_pNetworkLink);
}

void CGlobal::synchroniseNetwork() {
  if (!m_pNetwork || m_pNetwork->isServer()) return;
  if (!m_pNetwork->clientHello()) stopWith("\n!!!!!!!!!!!!!! no response from server !!!!!!!!!!!!!!");
  if (!m_pNetwork->synchroniseTime()) stopWith("\n!!!!!!!!!!!!! COULDN'T SYNCH TIME TO SERVER !!!!!!!!!!!!!");
}

void CGlobal::shutdownPreD3D() {
  if (!m_pNetwork) return;
  m_pNetwork->sayGoodbye();
  Sleep(1000);
  m_pNetwork->shutdown();
  delete m_pNetwork;
  m_pNetwork = nullptr;
  setNetwork(false, false, nullptr);
  delete m_pNetworkLink;
  m_pNetworkLink = nullptr;
}

void CGlobal::setCurrentLevelPath(const char* path) {
  std::snprintf(m_currentLevelPath, sizeof m_currentLevelPath, "%s", path ? path : "");
}

// --- debug text (the state machine's) ---
namespace {
std::vector<TDebugTextLine> g_debugText;
void clearDrawnDebugText() { g_debugText.clear(); }
}  // namespace

void drawDebugText(const char* text, std::int32_t x, std::int32_t y) {
  // Drawn every frame in a running game: only the latest lines are kept.
  constexpr std::size_t MAX_LINES = 256;
  if (g_debugText.size() >= MAX_LINES) g_debugText.erase(g_debugText.begin());
  g_debugText.push_back({text ? text : "", x, y});
}

const std::vector<TDebugTextLine>& drawnDebugText() { return g_debugText; }
void CGlobal::setCurrentMission(const char* mission) {
  std::snprintf(currentmission, sizeof currentmission, "%s", mission ? mission : "");
}


// --- the game logic's players and view (stand-in) ---
void CGameLogic::setupPlayers(std::int32_t players, std::int32_t gameType, const std::int32_t controllers[MAX_PLAYERS]) {
  numPlayers = static_cast<std::uint32_t>(players < 1 ? 1 : (players > MAX_PLAYERS ? MAX_PLAYERS : players));
  multiplayerGameType = gameType;
  CGlobal* proj = getProjData();
  for (int i = 0; i < MAX_PLAYERS; ++i) proj->controllerPlayer[i] = proj->playerController[i] = 0x7FFF;
  for (std::uint32_t p = 0; p < numPlayers; ++p) {
    const std::int32_t slot = controllers[p];
    if (slot < 0 || slot >= MAX_PLAYERS) continue;
    proj->playerController[p] = slot;
    proj->controllerPlayer[slot] = static_cast<std::int32_t>(p);
  }
}

void CGameLogic::applyCurrentPlayerCamera() {
  ++cameraApplications;
  if (currentPlayer >= MAX_PLAYERS) return;
  const CPlayerRecord& player = players[currentPlayer];
  // The overview camera looks from its position at its target, the world's z up.
  Vector3 forward = player.overviewTarget - player.overviewCamera;
  const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
  forward = length > 0.0f ? forward * (1.0f / length) : Vector3(1.0f, 0.0f, 0.0f);
  Vector3 left(-forward.y, forward.x, 0.0f);
  const float leftLength = std::sqrt(left.x * left.x + left.y * left.y);
  left = leftLength > 1e-6f ? left * (1.0f / leftLength) : Vector3(0.0f, 1.0f, 0.0f);
  const Vector3 up(forward.y * left.z - forward.z * left.y, forward.z * left.x - forward.x * left.z,
                   forward.x * left.y - forward.y * left.x);
  Matrix3x3 orientation;
  const float rows[9] = {forward.x, forward.y, forward.z, left.x, left.y, left.z, up.x, up.y, up.z};
  for (int i = 0; i < 9; ++i) orientation.M[i] = rows[i];
  players[currentPlayer].viewOrientation.position = player.overviewCamera;
  SetCameraPositionOrientation(player.overviewCamera, orientation);
}

// --- the real clock ---
void CGlobal::CStopwatch::start() {
  elapsed = 0;
  last = timeGetTime();
  paused = false;
}

void CGlobal::CStopwatch::resume() {
  if (!paused) return;
  last = timeGetTime();
  paused = false;
}

void CGlobal::CStopwatch::update() {
  const std::uint32_t now = timeGetTime();
  if (!paused) elapsed += now - last;
  last = now;
  paused = false;
}
