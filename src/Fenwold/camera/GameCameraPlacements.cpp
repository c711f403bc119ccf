// The walking placements of the machine-following camera: walker follow, free aim, the
// blend between them, the rest placement and the transform step.
#include "Fenwold/camera/GameCameraPlacements.h"

#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/CameraStates.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/MechCameraState.h"
#include "global/ProjectData.h"

#include <algorithm>

namespace {
constexpr float WALKER_HEIGHT_CAP = 1.3f;
constexpr float LOOK_POINT_MIN_SQUARED = 0.001f;
// A full blend takes 500 ms; a 20 ms step adds 0.04.
constexpr float TRANSFORM_BLEND_RATE = 0.002f;  // per ms

// The offset is measured along the machine's own rows, with the distance counted backwards from
// its front.
Vector3 collisionOffset(const Matrix3x3& Om) {
  const TCameraSetup& s = cameraSetup();
  return Om.getRow(0) * -s.walkercollisiondistance + Om.getRow(1) * s.walkercollisionoffset +
         Om.getRow(2) * s.walkercollisionheight;
}

// Sets just the target. updateZoomTween compares it with the one in progress, so calling this
// every step doesn't restart a tween.
void startZoom(CMechCameraState& record, float target) {
  record.zoomActive = true;
  record.zoomTarget = target;
}

// Runs from nearplaneH at no zoom to zoomednearplaneh at a zoom of 1. With 1.0 and 0.4, a zoom of
// 0.5 gives 0.4 + 0.6 * 0.5 = 0.7.
float freeAimZoomTarget(const TCameraMachineView& machine) {
  const TCameraSetup& s = cameraSetup();
  return s.zoomednearplaneh + (getProjData()->nearplaneH - s.zoomednearplaneh) * (1.0f - machine.cameraZoom);
}

// The blend of two placements by b (0 from, 1 to).
void blendPlacements(const TCameraPlacement& from, const TCameraPlacement& to, float b, TCameraPlacement& out) {
  out.P = from.P + (to.P - from.P) * b;
  out.L = from.L + (to.L - from.L) * b;
  out.M = blendOrientation(from.M, to.M, b);
}

Matrix3x3 rows(const Vector3& a, const Vector3& b, const Vector3& c) {
  Matrix3x3 m;
  m.setRow(0, a);
  m.setRow(1, b);
  m.setRow(2, c);
  return m;
}
}  // namespace

void placeFreeAimCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  CMechCameraState& r = c.record;
  out.L = newestMachinePosition(c.camera);
  const bool newest = s.firstpersonfreeaim != 0;
  const Vector3 Pm = newest ? newestMachinePosition(c.camera) : oldestMachinePosition(c.camera);
  const Matrix3x3 Om = newest ? newestMachineOrientation(c.camera) : oldestMachineOrientation(c.camera);
  // The walker placement shares smoothedTarget, so entering free aim snaps it to T instead of
  // easing from a point left by another placement.
  if (r.mode != CMechCameraState::MODE_WALKER || r.walkPlacement != CMechCameraState::WALK_FREE_AIM) r.smoothedTarget = T;
  out.P = Pm - Om.getRow(0) * s.freeAimDistance + Om.getRow(1) * s.freeaimoffset + Om.getRow(2) * s.freeaimheight;
  if (cameraGroundCheck(out.P, -Om.getRow(1))) c.handler.collided = true;
  clampAboveWater(out.P, c.camera);
  applyAimAdjust(true, out.P, T, Om.getRow(0), true);
  // The coefficient is the share of the gap that remains: at 0.8 a gap of 10 shrinks to 8, and 0
  // would snap to T.
  r.smoothedTarget = T - (T - r.smoothedTarget) * s.freecamspringcoeff;
  // Looks from where the camera stands after the last step, not from the new P.
  out.M = cameraLookRule(c.camera.m_position, r.smoothedTarget);
  out.L += collisionOffset(Om);
  // Written at once, even while a mode blend runs; a walker placement later in the same step then
  // finds its own mode and keeps smoothedTarget.
  r.mode = CMechCameraState::MODE_WALKER;
  r.walkPlacement = CMechCameraState::WALK_FREE_AIM;
  startZoom(r, freeAimZoomTarget(c.machine));
}

void placeWalkerCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  CMechCameraState& r = c.record;
  const Vector3 Pm = oldestMachinePosition(c.camera);
  const Vector3 Pn = newestMachinePosition(c.camera);
  const Matrix3x3 Om = oldestMachineOrientation(c.camera);
  out.L = Pn;
  if (r.mode != CMechCameraState::MODE_WALKER) r.smoothedTarget = T;
  // The height goes along world z, so a tilting machine doesn't swing the camera up or down by it.
  const Vector3 rest = Pm - Om.getRow(0) * s.walkerrestdistance + Om.getRow(1) * s.walkerrestoffset +
                       Vector3(0.0f, 0.0f, s.walkerrestheight);
  if (!r.targetSmoothing) {
    // The first step stands at the rest point looking the machine's way.
    out.P = rest;
    out.M = Om;
    if (cameraGroundCheck(out.P, -Om.getRow(1))) c.handler.collided = true;
    // Ends the first-step case for this record and also turns on the target smoothing in place.
    r.targetSmoothing = true;
    clampAboveWater(out.P, c.camera);
    r.smoothedTarget = T;
    return;
  }
  out.P = rest;
  // The rest point hangs on the oldest position, so a falling machine would leave the camera far
  // above. With a walkerrestheight of 100 it stays within 130 of the newest position.
  const float cap = Pn.z + WALKER_HEIGHT_CAP * s.walkerrestheight;
  if (out.P.z - Pn.z > WALKER_HEIGHT_CAP * s.walkerrestheight) out.P.z = cap;
  // A target on the camera itself has no direction: look a little ahead instead.
  if (out.P.x == T.x && out.P.y == T.y && out.P.z == T.z) T = out.P + c.camera.m_orientation.getRow(0) * 2.0f;
  applyAimAdjust(false, out.P, T, Om.getRow(0), true);
  if (cameraGroundCheck(out.P, -Om.getRow(1))) c.handler.collided = true;
  clampAboveWater(out.P, c.camera);
  Vector3& S = r.smoothedTarget;
  S.x = T.x - (T.x - S.x) * s.mechcamspringcoeff;
  S.y = T.y - (T.y - S.y) * s.mechcamspringcoeff;
  // Here the coefficient is the share of the gap closed, the reverse of x and y. With both at 0.9,
  // a gap of 10 becomes 9 sideways but 1 in height.
  S.z = T.z - (T.z - S.z) * (1.0f - s.mechcamelevationspringcoeff);
  if ((S - out.P).lengthSquared() < LOOK_POINT_MIN_SQUARED)
    out.M = rows(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
  else
    out.M = cameraLookRule(out.P, S);
  r.walkPlacement = CMechCameraState::WALK_FOLLOW;
  out.L += collisionOffset(Om);
  startZoom(r, getProjData()->nearplaneH);
}

void placeWalkModeCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  CMechCameraState& r = c.record;
  const float dt = static_cast<float>(c.dt);
  // 0 is the pure walker placement and 1 pure free aim. It is kept in the record so that a blend
  // spans steps.
  float& b = r.freeAimBlend;
  if (c.machine.aimLockShown) {
    if (r.walkPlacement != CMechCameraState::WALK_FREE_AIM) {
      startZoom(r, freeAimZoomTarget(c.machine));
      b = 0.0f;
    }
    TCameraPlacement freeAim;
    placeFreeAimCamera(c, T, freeAim);
    if (b >= 1.0f) {
      out = freeAim;
    } else {
      TCameraPlacement walker;
      placeWalkerCamera(c, T, walker);
      // Blends with b before it advances, so the first step of aiming still shows the walker
      // placement. At a rate of 0.005 and 20 ms, b gains 0.1 a step.
      blendPlacements(walker, freeAim, b, out);
      b = std::min(1.0f, b + dt * s.freeaimtweenspeedin);
    }
    // placeWalkerCamera may just have recorded WALK_FOLLOW; without this the next step would take
    // the aim for a new one and put b back to 0.
    r.walkPlacement = CMechCameraState::WALK_FREE_AIM;
  } else {
    if (r.walkPlacement != CMechCameraState::WALK_FOLLOW) {
      startZoom(r, getProjData()->nearplaneH);
      // Coming from free aim, b keeps its value, so the way back starts from as far as the aim had
      // got.
      if (r.walkPlacement != CMechCameraState::WALK_FREE_AIM) b = 0.0f;
    }
    TCameraPlacement walker;
    placeWalkerCamera(c, T, walker);
    if (b <= 0.0f) {
      out = walker;
    } else {
      TCameraPlacement freeAim;
      placeFreeAimCamera(c, T, freeAim);
      blendPlacements(walker, freeAim, b, out);
      b = std::max(0.0f, b - dt * s.freeaimtweenspeedout);
    }
    // Needed because placeFreeAimCamera above records WALK_FREE_AIM while the blend runs out.
    r.walkPlacement = CMechCameraState::WALK_FOLLOW;
  }
  r.upVector = c.camera.m_orientation.getRow(2);
}

void placeRestCamera(TPlacementContext& c, Vector3& /*T*/, TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  const Vector3 Pm = oldestMachinePosition(c.camera);
  const Matrix3x3 On = newestMachineOrientation(c.camera);
  out.P = Pm - On.getRow(0) * s.walkerrestdistance + On.getRow(1) * s.walkerrestoffset +
          On.getRow(2) * s.walkerrestheight;
  out.M = On;
  // L equals P, so this placement offers no separate point to retreat to.
  out.L = out.P;
}

void blendTransformCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  // The frame G built here doesn't reach the output; its up row alone is kept, as the record's up
  // vector.
  CMechCameraState& r = c.record;
  float& t = r.transformBlend;
  const float h = cameraMachineHalfHeight(c.camera.m_pMyVadad);
  Vector3 f = oldestMachinePosition(c.camera) + Vector3(0.0f, 0.0f, h) - c.camera.m_position;
  f.normalise();
  const Vector3 s(-f.y, f.x, 0.0f);
  Matrix3x3 G;
  if (t >= 1.0f) {
    t = 1.0f;
    placeWalkModeCamera(c, T, out);
    G = rows(f, s, f.cross(s));
  } else if (t == 0.0f) {
    placePlaneCamera(c, T, false, out);
    const Vector3 F = out.M.getRow(0);
    // Saved as the fixed start of the later blends, which turn from this frame toward the view of
    // the machine as t grows.
    r.transformOrientation = rows(F, r.transformUp.cross(F), r.transformUp);
    G = r.transformOrientation;
  } else {
    TCameraPlacement plane;
    placeWalkModeCamera(c, T, out);
    placePlaneCamera(c, T, false, plane);
    G = blendOrientation(r.transformOrientation, rows(f, s, Vector3(0.0f, 0.0f, 1.0f)), t);
  }
  t += static_cast<float>(c.dt) * TRANSFORM_BLEND_RATE;
  // Comes last, as the walking and plane placements above write upVector too.
  r.upVector = G.getRow(2);
}
