#pragma once
// A level for the animal fuzz targets: an object manager with the animal, herd and collision
// managers and a world whose animal manager the target fills.
#include "FuzzScratch.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/Herd.h"
#include "ai/WorldMgr.h"
#include "global/ProjectDataStandIn.h"
#include "utility/LList.h"

namespace animal_fuzz {

struct Level {
  Level() {
    if (!pElementMem) initListElementPool();
    manager = new CGameObjectManager;
    manager->registerResourceManager(new CAnimalResourceManager);
    manager->registerResourceManager(new CHerdResourceManager);
    manager->registerResourceManager(new CCollisionObjectResourceManager);
    manager->initialiseResourceManagers();
    getWorldMgr()->d_pAnimalMgr = animals = new CAnimalMgr;
  }
  ~Level() {
    manager->releaseAllObjects();
    getWorldMgr()->releaseAnimalMgrAndAIMap();
    delete manager;
    resetProjData();
    resetWorldMgr();
  }
  CGameObjectManager* manager = nullptr;
  CAnimalMgr* animals = nullptr;
};

}  // namespace animal_fuzz
