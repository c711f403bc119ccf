#pragma once
// ===========================================================================================
// STAND-IN resource manager that the level load registers before its own issue builds it:
// the component manager (0x04, 1024 components). It lists no kinds; the components' issue
// replaces it. The animal (0x02) and herd (0x03) managers are the real ones.
// ===========================================================================================
#include "GameObjects/GameObjectServicesStandIn.h"

class CComponentResourceManager : public CStandInResourceManager {
 public:
  CComponentResourceManager() : CStandInResourceManager(0x04000000, 1024, false) {}
};
