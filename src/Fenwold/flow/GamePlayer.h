#pragma once
// CGamePlayer: one player's record in the game logic: its machine, its input map (fed once
// per logic step), its free camera rig with the runner of the rig's modes, its team and its
// score. The HUD, the multiplayer rules and the player machine read these fields directly.
#include "Fenwold/camera/CameraRig.h"
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/StateChain.h"
#include "utility/vectormath.h"

#include <cstdint>

class CGameCamera;  // the player's game camera, made by the camera issues

struct CGamePlayer {
  static constexpr std::uint32_t TEAM_CODE_0 = 3;
  static constexpr std::uint32_t TEAM_CODE_1 = 4;

  // No machine, and the rig's modes started with the chase mode current.
  void init();
  // Where this player's view is placed from: the rig body's position.
  Vector3 viewPosition() const { return cameraRig.m_body.getPosition(); }

  std::uint32_t vadadHandle = 0;  // the player's machine; 0: none
  // The heading of the spawn point the machine was last made at (radians about z).
  float spawnHeading = 0.0f;
  CInputMap inputMap;
  CCameraRig cameraRig;
  CStateChainRunner modeRunner;
  std::uint32_t teamCode = TEAM_CODE_0;
  std::int32_t score = 0;
  std::uint32_t deaths = 0;
  std::uint8_t deathRegistered = 0;
  CGameCamera* gameCamera = nullptr;

  // Fallback view while the player has no machine to follow (the player machine and its
  // game camera replace it): the camera stands at overviewCamera looking at overviewTarget.
  Vector3 overviewCamera{0.0f, 0.0f, 0.0f};
  Vector3 overviewTarget{1.0f, 0.0f, 0.0f};
};
