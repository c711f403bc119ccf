#pragma once
// A level for the animal fuzz targets: an object manager with the animal, herd and collision
// managers and a world whose animal manager the target fills.
#include "FuzzScratch.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/Herd.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

namespace animal_fuzz {

// The object manager is made once (it is large); each input gets a fresh animal manager and
// leaves no object behind.
struct Level {
  Level() {
    static CGameObjectManager* shared = [] {
      if (!pElementMem) initListElementPool();
      auto* objects = new CGameObjectManager;
      objects->registerResourceManager(new CAnimalResourceManager);
      objects->registerResourceManager(new CHerdResourceManager);
      objects->registerResourceManager(new CCollisionObjectResourceManager);
      objects->initialiseResourceManagers();
      return objects;
    }();
    manager = shared;
    getWorldMgr()->d_pAnimalMgr = animals = new CAnimalMgr;
  }
  ~Level() {
    manager->releaseAllObjects();
    getWorldMgr()->releaseAnimalMgrAndAIMap();
    CAnimal::s_numEnemies = 0;
  }
  CGameObjectManager* manager = nullptr;
  CAnimalMgr* animals = nullptr;
};

}  // namespace animal_fuzz
