// Stand-in project data (see the header).
#include "global/ProjectDataStandIn.h"

#include "Effects/CVBManager.h"
#include "ai/WorldServicesStandIn.h"
#include "network/NetworkSession.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "weapons/Weapon.h"

#include <cstdio>

#include <cstring>

#include <memory>
#include <new>

namespace {
std::unique_ptr<CGlobal> g_projData;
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
  if (m_pNetwork) {
    m_pNetwork->shutdown();
    delete m_pNetwork;
  }
  delete m_pNetworkLink;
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
  if (!g_projData) {
    g_projData = std::make_unique<CGlobal>();
    g_projData->getGameLogic()->startWeapons();
  }
  return g_projData.get();
}

void resetProjData() {
  g_projData.reset();
  clearDrawnDebugText();
  g_suppressRender = false;
}

bool g_suppressRender = false;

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

// --- multiplayer rules: the pickups ---
#include "GameManagement/GameObjectManager.h"
#include "utility/blockFile.h"

#include <string>

namespace {
std::unique_ptr<CMultiplayerInfo> g_multiplayerInfo;
}  // namespace

CMultiplayerInfo* getMultiplayerInfo() {
  if (!g_multiplayerInfo) g_multiplayerInfo = std::make_unique<CMultiplayerInfo>();
  return g_multiplayerInfo.get();
}

void resetMultiplayerInfo() { g_multiplayerInfo.reset(); }

bool CMultiplayerInfo::addPickupType(const char* modelFile, const char* animFile, const char* weaponName) {
  if (d_numPickupTypes >= MAX_PICKUP_TYPES || !modelFile) return false;
  TPickupType& type = d_pickupData[d_numPickupTypes];
  type = TPickupType{};
  std::snprintf(type.modelName, sizeof type.modelName, "%s", modelFile);
  std::snprintf(type.animName, sizeof type.animName, "%s", animFile ? animFile : "");
  std::snprintf(type.weaponName, sizeof type.weaponName, "%s", weaponName ? weaponName : "");
  constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;
  if (!theObjectManager ||
      (!theObjectManager->getTypeIdByNameInManager(MODEL_MANAGER_ID, modelFile, &type.modelTypeId) &&
       !theObjectManager->addDefinitionToManager(MODEL_MANAGER_ID, modelFile, &type.modelTypeId))) {
    assertFailedMsg((std::string("Failed to create resource type for pickup model ") + modelFile).c_str(), "0",
                    __FILE__, __LINE__);
    return false;
  }
  ++d_numPickupTypes;
  return true;
}

const TPickupType& CMultiplayerInfo::getPickupType(std::uint32_t type) const {
  ASSERT_TEXT(type < d_numPickupTypes, "type < d_numPickupTypes");
  return d_pickupData[type < d_numPickupTypes ? type : 0];
}

void CMultiplayerInfo::GivePickupToPlayer(std::uint32_t player, std::uint32_t type) {
  d_gifts.push_back({player, type});
}

bool CMultiplayerInfo::LoadPickupPoints(CBlock* pPickupPointsBlock) {
  ASSERT_TEXT(pPickupPointsBlock, "pPickupPointsBlock");
  if (!pPickupPointsBlock) return false;
  if (d_numPickupTypes == 0) return true;
  const Matrix3x3 identity;
  std::uint32_t type = 0;
  // Every child block is a point, whether the block was read from a script or built.
  for (auto* node = pPickupPointsBlock->getChildren().head; node; node = node->next) {
    if (!node->value || node->value->getType() != PARAMETER_BLOCK) continue;
    auto* pUnitBlock = static_cast<CBlock*>(node->value);
    Vector3 position;
    if (!pUnitBlock->parseVector("Position", &position)) return false;
    Matrix3x3 orientation = identity;
    std::uint32_t handle = 0;
    if (!theObjectManager ||
        !theObjectManager->createObjectOfTypeWithHandle(&handle, PICKUP_TYPE_ID, 0, type, &position, &orientation)) {
      assertFailedMsg("Failed to spawn pickup", "0", __FILE__, __LINE__);
      return false;
    }
    type = (type + 1) % d_numPickupTypes;
  }
  return true;
}
