#pragma once
// ===========================================================================================
// STAND-IN resource managers that the level load registers before their own issues build
// them: the animal manager (0x02, 512 animals), the herd manager (0x03) and the component
// manager (0x04, 1024 components). Each lists no kinds; the AI units' issues replace them.
// ===========================================================================================
#include "GameObjects/GameObjectServicesStandIn.h"

class CAnimalResourceManager : public CStandInResourceManager {
 public:
  CAnimalResourceManager() : CStandInResourceManager(0x02000000, 512, false) {}
};

class CHerdResourceManager : public CStandInResourceManager {
 public:
  CHerdResourceManager() : CStandInResourceManager(0x03000000, 64, false) {}
};

class CComponentResourceManager : public CStandInResourceManager {
 public:
  CComponentResourceManager() : CStandInResourceManager(0x04000000, 1024, false) {}
};
