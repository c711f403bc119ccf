#pragma once
// The god camera: a debug state every game camera has beside the machine camera. Detached it
// flies freely, steered by the raw pad of the camera's player (sticks to move and turn,
// buttons to climb, sink, dash and creep); attached it rides with the machine at the offset
// and relative orientation it had when the player captured them with button 6. With the
// in-game frame's free-flight switch off a detached god camera stands still.
//
//   camera->switchToGodCam();   // a debug key: enters it where the camera stands
#include "Fenwold/camera/CameraStates.h"
#include "utility/vectormath.h"

class CGodCameraState : public CCameraState {
 public:
  std::int32_t GetType() const override { return CAMSTATE_GOD; }
  float yaw = 0.0f;    // radians, kept strictly inside one turn either way
  float pitch = 0.0f;  // radians, likewise
  Vector3 position{1000.0f, 1000.0f, 1000.0f};
  Matrix3x3 orientation;
  Vector3 attachOffset;          // in the machine's frame
  Matrix3x3 relativeOrientation; // to the machine's
  bool attached = false;
};

class CGodCameraHandler : public CCameraStateHandler {
 public:
  CGodCameraHandler() : CCameraStateHandler(nullptr) {}
  std::int32_t GetType() const override { return CCameraState::CAMSTATE_GOD; }
  void update(CCameraState* pState, CGameCamera* camera) override;
  void applyView(CCameraState* pState, CGameCamera* camera) override;
  void enter(CCameraState* pState, CGameCamera* camera) override;
};

// The god camera's shared handler and one camera's record of it.
CCameraStateHandler* createGodCameraHandler();
CCameraState* createGodCameraState();
