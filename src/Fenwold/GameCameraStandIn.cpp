// STAND-IN: see GameCameraStandIn.h.
#include "Fenwold/GameCameraStandIn.h"

#include "Fenwold/CameraSetup.h"
#include "Fenwold/CameraStates.h"
#include "Fenwold/GameCamera.h"
#include "Fenwold/MechCameraState.h"

#include <new>

// The spin flag, the hold on control and the zoom-out rate are set first, so placeRestCamera
// already sees them in the shared context.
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

// Look point and position are the same here, so only out.M carries the view direction; T stays
// unchanged.
void placeDeathCamera(TPlacementContext& c, Vector3& /*T*/, TCameraPlacement& out) {
  out.P = c.camera.m_position;
  out.M = c.camera.m_orientation;
  out.L = out.P;
  c.record.frozen = true;
}
