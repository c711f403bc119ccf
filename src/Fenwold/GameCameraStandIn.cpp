// STAND-IN: see GameCameraStandIn.h.
#include "Fenwold/GameCameraStandIn.h"

#include "Fenwold/CameraSetup.h"
#include "Fenwold/CameraStates.h"
#include "Fenwold/GameCamera.h"
#include "Fenwold/MechCameraState.h"

#include <new>

namespace {
class CGodCameraState : public CCameraState {
 public:
  std::int32_t GetType() const override { return CAMSTATE_GOD; }
};

class CGodCameraHandler : public CCameraStateHandler {
 public:
  CGodCameraHandler() : CCameraStateHandler(nullptr) {}
  std::int32_t GetType() const override { return CCameraState::CAMSTATE_GOD; }
};
}  // namespace

CCameraStateHandler* createGodCameraHandler() { return new (std::nothrow) CGodCameraHandler; }
CCameraState* createGodCameraState() { return new (std::nothrow) CGodCameraState; }

void placeStartSpinCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  c.record.startSpin = false;
  c.camera.m_holdsControl = false;
  c.record.zoomRateOut = cameraSetup().freeaimtweenspeedout;
  placeRestCamera(c, T, out);
}

void placePlaneCamera(TPlacementContext& c, Vector3& T, bool /*raised*/, TCameraPlacement& out) {
  placeRestCamera(c, T, out);
}

void placePlaneSubPlacement(TPlacementContext& c, Vector3& T, TCameraPlacement& out) { placeRestCamera(c, T, out); }

void placeDeathCamera(TPlacementContext& c, Vector3& /*T*/, TCameraPlacement& out) {
  out.P = c.camera.m_position;
  out.M = c.camera.m_orientation;
  out.L = out.P;
  c.record.frozen = true;
}
