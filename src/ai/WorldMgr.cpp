// The world manager's life, step and level-wide state (see WorldMgr.h); the loads, the
// restart and the unload are in WorldMgrLoad.cpp.
#include "ai/WorldMgr.h"
#include "ai/AnimMgr.h"
#include "ai/AnimalMgr.h"
#include "ai/Animal.h"
#include "ai/Events.h"
#include "ai/LevelKeys.h"

#include "Fenwold/landscape/Tree.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"

std::int32_t g_brainLimit = 0;
std::int32_t g_enemyReturnFire = 0;

CWorldMgr::CWorldMgr() : d_pIniMgr(new CIniManager) {
  ASSERT(d_pIniMgr);
  // File names cut short would name other files: a level string too long keeps its default.
  d_pIniMgr->setKeepOverlongStrings(true);
  g_brainLimit = 0;
  // A new world starts without enemies; its units count themselves in as they are made.
  CAnimal::s_numEnemies = 0;
  g_enemyReturnFire = 0;
}

CWorldMgr::~CWorldMgr() {
  ASSERT_TEXT(!d_pTree, "!d_pTree");
  ASSERT_TEXT(!d_pAIMap, "!d_pAIMap");
  ASSERT_TEXT(!d_pAnimalMgr, "!d_pAnimalMgr");
  ASSERT_TEXT(!d_pAnimMgr, "!d_pAnimMgr");
  d_firstFrameObjects.clear();
  delete d_pIniMgr;
  d_pathMgr.release();
  // A world dropped without its unload (tools and tests) still gives back what it owns.
  delete d_pVisMgr;
  delete d_pAmbientMgr;
  delete d_pAnimalMgr;
  delete d_pAnimMgr;
}

void CWorldMgr::registerLevelItems() {
  ASSERT(d_pIniMgr);
  if (!d_pIniMgr) return;
  LevelKeys keys(d_pIniMgr, "LEVEL");
  keys.text("name", d_levelName);
  keys.text("rsmfilehi", d_rsmFileHi);
  keys.text("fezfilehi", d_fezFileHi);
  keys.text("rsmfile", d_rsmFile);
  keys.text("fezfile", d_fezFile);
  keys.text("aimapdirectory", d_aiMapDirectory);
  keys.integer("tilelength", &d_tileLength);
  keys.integer("brainlimit", &g_brainLimit);
  keys.integer("enemyreturnfire", &g_enemyReturnFire);
}

std::int32_t CWorldMgr::getNumEnemies() const { return CAnimal::s_numEnemies; }
void CWorldMgr::setNumEnemies(std::int32_t count) { CAnimal::s_numEnemies = count; }

CAnimalMgr* CWorldMgr::getAnimalMgr() {
  ASSERT(d_pAnimalMgr);
  return d_pAnimalMgr;
}

CTreeInterface* CWorldMgr::getTree() {
  if (d_pTree) return d_pTree.get();
  // Between levels, tools and tests hand the project data a landscape of their own.
  CTreeInterface* tree = getProjData()->getTree();
  ASSERT(tree);
  return tree;
}

void CWorldMgr::deleteAnimMgr() {
  delete d_pAnimMgr;
  d_pAnimMgr = nullptr;
}

void CWorldMgr::update() {
  if (d_warnings.checkGameOver(getProjData()->getTime())) {
    d_levelOver = true;
    d_levelFailed = true;
  }
  d_sun.update(getProjData()->getTime());
  if (d_pAnimMgr) d_pAnimMgr->update();
  if (d_pAnimalMgr) d_pAnimalMgr->update();
  // On the second update every object of the script exists and has run once.
  if (d_updateCount == 1) sendFirstFrameEvents();
  ++d_updateCount;
}

void CWorldMgr::sendFirstFrameEvents() {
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

void CWorldMgr::addFirstFrameObject(CGameObject* object) {
  ASSERT(object);
  if (object) d_firstFrameObjects.push_back(object->getResourceHandle());
}

bool CWorldMgr::setBonus(std::uint32_t bonusId, bool won) {
  ASSERT_TEXT(bonusId < MAX_BONUSES, "bonusId<MAX_BONUSES");
  if (bonusId >= MAX_BONUSES) return false;
  d_bonuses[bonusId] = won;
  return true;
}

void CWorldMgr::showLoading(const char* text) {
  d_loadingTexts.emplace_back(text);
  MatCore::UpdateLoadingScreen(text, true);
}

void CWorldMgr::lightModelInstanceHook(CModelInst* pModelInst) {
  ASSERT(pModelInst);
  CWorldMgr* world = getWorldMgr();
  if (!pModelInst || !world) return;
  const CModel* model = pModelInst->GetModel();
  const auto radius = static_cast<std::int32_t>(model ? model->radius : 0.0f);
  const Vector3 position = pModelInst->transform.translation;
  // A first lighting takes its value at once; later ones ease towards it.
  const bool snap = !pModelInst->sunlightSet;
  pModelInst->sunlight =
      world->d_sun.computeInstanceSunlight(world->getAIMap(), position, radius, pModelInst->sunlight, snap);
  pModelInst->sunlightSet = true;
  pModelInst->sunlightPosition = position;
}

void CWorldMgr::sunLightHook(CModelInst*) {
  if (CWorldMgr* world = getWorldMgr()) world->d_sun.restoreSunLight();
}
