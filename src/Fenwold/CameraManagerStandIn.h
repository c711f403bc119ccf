#pragma once
// ===========================================================================================
// STAND-IN camera manager of the player machine and cameras, until they exist: a resource
// manager of id 0x06 whose cameras are plain game objects of the six camera types. The
// real camera manager replaces this file.
// ===========================================================================================
#include "GameObjects/GameObjectServicesStandIn.h"

#include <cstdint>

constexpr std::uint32_t CAMERA_OBJECT_RESOURCE_MANAGER_ID = 0x06;
constexpr std::uint32_t PATH_CAMERA = 1;
constexpr std::uint32_t MECH_CAMERA = 2;
constexpr std::uint32_t TWEENING_CAMERA = 4;
constexpr std::uint32_t SCRIPT_CAMERA = 5;
constexpr std::uint32_t GAME_CAMERA = 6;

class CCameraManager : public CStandInResourceManager {
 public:
  // Lists one definition per camera kind (type ids 0x06000001 to 0x06000006).
  CCameraManager();
  ~CCameraManager() override;
};

// The one camera manager; set while it exists.
extern CCameraManager* m_pCameraManager;
