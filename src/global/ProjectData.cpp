// The project data (see the header).
#include "global/ProjectData.h"

#include "Audio/AudioManager.h"
#include "Audio/AudioResourceManager.h"
#include "Effects/CVBManager.h"
#include "GameManagement/GameObjectManager.h"
#include "FEGameLink/FEGameLink.h"
#include "ai/WorldMgr.h"
#include "global/ProjectMaths.h"
#include "Fenwold/flow/GameLogic.h"
#include "global/DebugText.h"
#include "global/NodeManagerLink.h"
#include "network/NetworkSession.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"
#include "utility/Log.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"
#include "utility/iniManager.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

std::unique_ptr<CGlobal> g_projData;
}  // namespace

bool g_suppressRender = false;

namespace {

constexpr float LISTENER_DISTANCE_FACTOR = 0.05701254f;
constexpr float LISTENER_DOPPLER_FACTOR = 1.0f;
constexpr std::uint32_t ALL_DEBUG_CATEGORIES = 0xFFFF;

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

// A network failure ends the game: the line goes to the debug output and, with a non-zero
// exit code, to stderr, so that a script running the game sees the failure.
[[noreturn]] void stopWith(const char* line) {
  debugPrintf(ALL_DEBUG_CATEGORIES, "%s", line);
  fatalStop(line);
}

}  // namespace

CGlobal::CGlobal() {
  for (int i = 0; i < 4; ++i) {
    controllerPlayer[i] = NO_CONTROLLER;
    playerController[i] = NO_CONTROLLER;
  }
  m3Ident.setIdentity();
}

CGlobal::~CGlobal() {
  // Whatever a test or tool left of a level goes in the unload's order.
  deleteWorldMgr();
  // Shut-down deletes the link; one made on first use (tests, tools) goes with the data.
  delete FELink;
  FELink = nullptr;
  if (pNetwork) {
    pNetwork->shutdown();
    delete pNetwork;
    pNetwork = nullptr;
  }
  delete m_pNetworkLink;
  m_pNetworkLink = nullptr;
  delete pVBManager;
  pVBManager = nullptr;
  destroyGameLogic();
  delete m_pIniManager;
  m_pIniManager = nullptr;
  m_inputFrames.clear();
  destroyAudioManager();
}

// ---------------------------------------------------------------- per-level objects

CNetworkObjectFactory* CGlobal::getGameObjectRegistry() {
  CGameObjectManager* manager = getObjectManager();
  return manager ? static_cast<CNetworkObjectFactory*>(manager) : nullptr;
}

CNodeManagerLink* CGlobal::getNetworkNode() {
  CNodeManagerLink* pNetwork = m_networkOn ? m_pNode : nullptr;
  ASSERT(pNetwork);
  return pNetwork;
}

CGameObjectManager* CGlobal::getObjectManager() {
  CGameLogic* logic = getGameLogic();
  ASSERT_TEXT(logic, "getGameLogic()");
  return logic ? logic->theObjectManager : nullptr;
}

CGameLogic* CGlobal::getGameLogic() {
  if (!m_pGameLogic && m_madeOnFirstUse) {
    // Tests and tools bring their own objects until they ask for the level's object manager.
    m_pGameLogic = new CGameLogic(nullptr, CGameLogic::WITHOUT_OBJECT_MANAGER);
    m_pGameLogic->startWeapons();
  }
  return m_pGameLogic;
}

CWorldMgr* CGlobal::getWorldMgr() {
  if (!m_pWorldMgr && m_madeOnFirstUse) m_pWorldMgr = new CWorldMgr;
  return m_pWorldMgr;
}

void CGlobal::startNetwork() {
  gameTime = 0;
  setDebugFileName("debug.txt");
  if (StartUp && !pNetwork) {
    pNetwork = new net::NetworkSession(SessionName);
    if (!pNetwork->Init()) stopWith("\ncan't connect");
    if (!pNetwork->createNodeManager()) stopWith("\nno response from server");
    m_pNetworkLink = new NodeManagerLink(pNetwork->nodeManager());
    setNetwork(true, pNetwork->isServer(), m_pNetworkLink);
  }
  if (!m_pGameLogic) {
    m_pGameLogic = new CGameLogic;  // with the level's object manager
    m_pGameLogic->startWeapons();
  } else if (!m_pGameLogic->theObjectManager) {
    // One made on first use before the load (tests, tools) has none of its own yet.
    m_pGameLogic->createObjectManager();
  }
  if (!m_pWorldMgr) m_pWorldMgr = new CWorldMgr;
}

void CGlobal::syncNetworkTime() {
  if (!pNetwork || pNetwork->isServer()) return;
  if (!pNetwork->clientHello()) stopWith("\n!!!!!!!!!!!!!! no response from server !!!!!!!!!!!!!!");
  if (!pNetwork->synchroniseTime()) stopWith("\n!!!!!!!!!!!!! COULDN'T SYNCH TIME TO SERVER !!!!!!!!!!!!!");
}

void CGlobal::shutdownPreD3D() {
  debugPrintf(ALL_DEBUG_CATEGORIES, "\n\nglobal shut down pre d3d\n");
  if (pNetwork) {
    pNetwork->sayGoodbye();
    Sleep(1000);
  }
  // The game logic goes first: its object manager still refers to the world's objects.
  destroyGameLogic();
  destroyWorldMgr();
  if (pNetwork) {
    pNetwork->shutdown();
    delete pNetwork;
    pNetwork = nullptr;
  }
  setNetwork(false, false, nullptr);
  delete m_pNetworkLink;
  m_pNetworkLink = nullptr;
}

void CGlobal::shutdownPostD3D() {
  debugPrintf(ALL_DEBUG_CATEGORIES, "\n\nglobal shut down post d3d\n");
  delete m_pIniManager;
  m_pIniManager = nullptr;
}

void CGlobal::createIniManager() {
  if (!m_pIniManager) m_pIniManager = new CIniManager;
}

void CGlobal::destroyGameLogic() {
  if (!m_pGameLogic) return;
  delete m_pGameLogic;
  m_pGameLogic = nullptr;
}

void CGlobal::destroyWorldMgr() {
  if (!m_pWorldMgr) return;
  // A level still loaded (a test or tool that stopped halfway) is unloaded first.
  if (m_pWorldMgr->d_levelLoaded) m_pWorldMgr->unloadLevel();
  m_pWorldMgr->deleteAnimMgr();
  m_pWorldMgr->releaseAnimalMgrAndAIMap();
  delete m_pWorldMgr;
  m_pWorldMgr = nullptr;
}

CWorldMgr* CGlobal::createWorldMgr() {
  deleteWorldMgr();
  m_pWorldMgr = new CWorldMgr;
  return m_pWorldMgr;
}

void CGlobal::deleteWorldMgr() {
  if (m_pWorldMgr && m_pWorldMgr->d_levelLoaded) m_pWorldMgr->unloadLevel();
  if (m_pGameLogic) m_pGameLogic->destroyObjectManager();
  destroyWorldMgr();
}

CGameObjectManager* CGlobal::createLevelObjectManager() {
  CGameLogic* logic = getGameLogic();
  if (!logic || !logic->createObjectManager()) return nullptr;
  return logic->theObjectManager;
}

// ---------------------------------------------------------------- audio and vertex buffers

bool CGlobal::createAudioManager() {
  ASSERT(pAudioMgr == NULL);
  if (pAudioMgr) return true;
  pAudioMgr = new (std::nothrow) CAudioManager;
  ASSERT(pAudioMgr);
  if (!pAudioMgr) return false;
  m_ownsAudioMgr = true;
  if (!pAudioMgr->init()) {
    assertFailedMsg("Audio manager failed to initialise", "0", __FILE__, __LINE__);
    delete pAudioMgr;
    pAudioMgr = nullptr;
    m_ownsAudioMgr = false;
    return false;
  }
  if (CAudioResourceManager* listener = pAudioMgr->m_pResourceManager) {
    listener->setDistanceFactor(LISTENER_DISTANCE_FACTOR);
    listener->setDopplerFactor(LISTENER_DOPPLER_FACTOR);
  }
  return true;
}

void CGlobal::destroyAudioManager() {
  if (!pAudioMgr) return;
  if (m_ownsAudioMgr) {
    pAudioMgr->freeAllResources();
    delete pAudioMgr;
  }
  pAudioMgr = nullptr;
  m_ownsAudioMgr = false;
}

void CGlobal::setAudioManager(CAudioManager* audio) {
  destroyAudioManager();
  pAudioMgr = audio;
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

// ---------------------------------------------------------------- level settings and bindings

namespace {

// A text value of the level block into a fixed buffer. Missing or too long for the buffer
// (a cut path would name another folder), it is reported and the old value stays.
void readLevelText(const CBlock* level, const char* key, char* out, std::size_t capacity, const char* missing) {
  if (!level->parseStringGetSize(key)) {
    assertFailedMsg(missing, "0", __FILE__, __LINE__);
    return;
  }
  if (level->parseStringGetSize(key) >= capacity) {
    assertFailedMsg(concatStrings("level/", key, " is too long, not taken"), "0", __FILE__, __LINE__);
    return;
  }
  level->parseString(key, out, capacity);
}

}  // namespace

bool CGlobal::readLevelSettings(CBlock* pBlock) {
  ASSERT(pBlock);
  if (!pBlock) return true;
  CBlock* level = nullptr;
  if (pBlock->findSubBlock("level", &level) && level) {
    readLevelText(level, "currentlevelpath", currentlevelpath, sizeof currentlevelpath,
                  "Missing level/currentlevelpath");
    readLevelText(level, "currentworldpath", currentworldpath, sizeof currentworldpath,
                  "Missing level/currentworldpath");
    readLevelText(level, "currentmission", currentmissionext, sizeof currentmissionext,
                  "Missing level/currentmission");
    std::int32_t demoIdx = 0;
    currentDemoIdx = level->parseInt("currentdemoidx", &demoIdx) ? demoIdx : 0;
  } else {
    assertFailedMsg("Failed to find level block", "0", __FILE__, __LINE__);
  }
  PlayerWeaponsParamBlock = nullptr;
  PlayerPlaneWeaponsParamBlock = nullptr;
  CBlock* found = nullptr;
  if (pBlock->findSubBlock("PlaneWeapons", &found)) PlayerPlaneWeaponsParamBlock = found;
  found = nullptr;
  if (pBlock->findSubBlock("MechWeapons", &found)) PlayerWeaponsParamBlock = found;
  if (!PlayerPlaneWeaponsParamBlock || !PlayerWeaponsParamBlock) {
    assertFailedMsg("Failed to create PlayerWeapon paramter blocks. (try grabbing gameconfig.txt!)",
                    "getProjData().PlayerPlaneWeaponsParamBlock !=NULL && getProjData().PlayerWeaponsParamBlock!=NULL",
                    __FILE__, __LINE__);
  }
  return true;
}

CBlock* CGlobal::playerWeaponsBlock(bool plane) const {
  if (RecordedWeapons) {
    CBlock* found = nullptr;
    return RecordedWeapons->findSubBlock(plane ? "PlaneWeapons" : "MechWeapons", &found) ? found : nullptr;
  }
  CBlock* settings = FELink ? FELink->FELinkBlock : nullptr;
  if (!settings) return plane ? PlayerPlaneWeaponsParamBlock : PlayerWeaponsParamBlock;
  CBlock* found = nullptr;
  return settings->findSubBlock(plane ? "PlaneWeapons" : "MechWeapons", &found) ? found : nullptr;
}

void CGlobal::resolveKeyBindings() {
  ASSERT(FELink);
  if (!FELink) return;
  for (std::uint32_t i = 0; i < KEY_ASSIGNMENTS; ++i) {
    // A value of data\ControlConfig.txt is already an input-map code.
    const std::uint32_t fixed = FELink->ConfigBinding[i];
    resolvedBindings[i] = fixed ? fixed : keyCodeToBindingMask(FELink->Binding[i]);
  }
}

void ResolveKeyBindings() { getProjData()->resolveKeyBindings(); }

// ---------------------------------------------------------------- clocks and frames

std::uint32_t CGlobal::getFrameTime() const {
  return static_cast<std::uint32_t>(variableUpdate ? variableUpdateTime : maxFrameTime);
}

std::uint32_t CGlobal::advanceGameTime() {
  const std::uint32_t step = getFrameTime();
  gameTime += step;
  return step;
}

void CGlobal::setFrameTime(std::uint32_t ms) {
  variableUpdateTime = static_cast<std::int32_t>(ms);
  maxFrameTime = static_cast<std::int32_t>(ms);
}

void CGlobal::clearFrameQueue() {
  m_inputFrames.clear();
  ++frameQueueClears;
}

// ---------------------------------------------------------------- the landscape and names

CTreeInterface* CGlobal::getTree() {
  if (m_pWorldMgr && m_pWorldMgr->d_pTree) return m_pWorldMgr->getTree();
  return m_pTree;
}

void CGlobal::setNetworkSettings(bool startUp, const char* sessionName) {
  StartUp = startUp ? 1 : 0;
  std::snprintf(SessionName, sizeof SessionName, "%s", sessionName ? sessionName : "DefaultSession");
}

void CGlobal::setCurrentLevelPath(const char* path) {
  std::snprintf(currentlevelpath, sizeof currentlevelpath, "%s", path ? path : "");
}

void CGlobal::setCurrentMission(const char* mission) {
  std::snprintf(currentmission, sizeof currentmission, "%s", mission ? mission : "");
}

// ---------------------------------------------------------------- lifetime

CGlobal* getProjData() {
  if (!g_projData) {
    g_projData = std::make_unique<CGlobal>();
    g_projData->setMadeOnFirstUse(true);
    g_projData->createIniManager();
    g_projData->getGameLogic();  // the weapon system starts with it, as in a loaded level
  }
  return g_projData.get();
}

void createProjData() {
  ASSERT_TEXT(!g_projData, "getProjData() == NULL");
  g_projData = std::make_unique<CGlobal>();
  g_projData->createIniManager();
}

void destroyProjData() {
  if (!g_projData) return;
  g_projData->shutdownPostD3D();
  // The level's objects go while the project data is still reachable: their shut-down asks for it.
  g_projData->deleteWorldMgr();
  g_projData.reset();
}

// Collision tests ask for the world's step several times a contact: the common path, both
// made, reads them without a call.
CWorldMgr* getWorldMgr() {
  CGlobal* data = g_projData ? g_projData.get() : getProjData();
  if (CWorldMgr* world = data->peekWorldMgr()) return world;
  return data->getWorldMgr();
}

void resetWorldMgr() {
  if (!g_projData || !g_projData->peekWorldMgr()) return;
  g_projData->deleteWorldMgr();
}

void resetProjData() {
  if (g_projData) g_projData->deleteWorldMgr();
  g_projData.reset();
  resetDebugText();
  g_suppressRender = false;
}
