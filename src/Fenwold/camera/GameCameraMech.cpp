// The machine-following state's step: the placement for the machine's move mode, the blend
// into a new one, smoothing, the pull-in when something blocks the view, the repair of
// non-finite values, the zoom tween and the view handed to the scene.
#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/CameraStates.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/GameCameraPlacements.h"
#include "Fenwold/camera/MechCameraState.h"
#include "D3DCore8/D3DCore.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionSphere.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

namespace {
// Share of the way to the new look target taken in a step: a jump of 100 units leaves the smoothed
// target 0.1 behind.
constexpr float TARGET_SMOOTH_KEEP = 0.999f;
// Applied per step, whatever the frame time: with the anchor at 0 and a steady placement at 10 the
// camera comes to 9, a step later to 9.9.
constexpr float POSITION_SMOOTHING = 0.9f;
// Serves twice in updatePullInRate: it scales the gain and loss of pull-in speed, and it damps
// that speed while the probe is blocked.
constexpr float PULL_IN_RATE_SCALE = 0.2f;
constexpr std::int32_t HIT_HOLD_MS = 150;
constexpr float PROBE_EXTRA_LENGTH = 100.0f;
constexpr float PROBE_LENGTH_SCALE = 1.1f;
constexpr float ZOOM_RESTART_EPSILON = 1e-6f;
constexpr std::int32_t AUTOMATIC_ASPECT = 6;

// Hands the result back as well, so that callers can leave before casting to CMechCameraState.
bool isMechState(CCameraState* pState) {
  const bool ok = pState && pState->GetType() == CCameraState::CAMSTATE_MECH;
  ASSERT_TEXT(ok, "pState->GetType() == CCameraState::CAMSTATE_MECH");
  return ok;
}

bool finite(const Vector3& v) { return isValidFloat(v.x) && isValidFloat(v.y) && isValidFloat(v.z); }

// A frame whose first row is the axis.
Matrix3x3 frameAlong(const Vector3& axis) {
  // World up crossed with the axis, which keeps the side row horizontal. A vertical axis gives a
  // zero vector that can't be normalised, so the Y axis, perpendicular to it, stands in.
  Vector3 side(-axis.y, axis.x, 0.0f);
  if (side.lengthSquared() < 1e-12f) side = Vector3(0.0f, 1.0f, 0.0f);
  side.normalise();
  Matrix3x3 m;
  m.setRow(0, axis);
  m.setRow(1, side);
  m.setRow(2, axis.cross(side));
  return m;
}

// The placement of the mode being left (the record's mode).
void placeOldMode(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  switch (c.record.mode) {
    case CMechCameraState::MODE_START_SPIN:
      placeStartSpinCamera(c, T, out);
      break;
    case CMechCameraState::MODE_WALKER:
      placeWalkModeCamera(c, T, out);
      break;
    case CMechCameraState::MODE_TO_PLANE:
      placePlaneCamera(c, T, true, out);
      break;
    case CMechCameraState::MODE_TO_WALKER:
      // Run for what it changes in the record, such as transformBlend and upVector:
      // placeRestCamera fills P, M and L again right after.
      blendTransformCamera(c, T, out);
      placeRestCamera(c, T, out);
      break;
    case CMechCameraState::MODE_PLANE:
      // Replays the recorded sub-placement, because the machine's actuation may already belong to
      // the new mode.
      placePlaneSubPlacement(c, T, out);
      break;
    default:
      // Only a repair during the death camera restarts a blend from here: the death
      // camera's own placement makes the blend a no-op.
      placeDeathCamera(c, T, out);
      break;
  }
}

// The placement that is being blended toward. `reached`: the blend ends this step.
void placeNewMode(TPlacementContext& c, Vector3& T, bool reached, TCameraPlacement& out) {
  CMechCameraState& r = c.record;
  // The start spin outranks dying, and dying outranks the move mode, as in placeSteady. The mode
  // is written here just when the blend ends, since placeOldMode must go on finding the mode being
  // left.
  if (r.startSpin) {
    placeStartSpinCamera(c, T, out);
    if (reached) r.mode = CMechCameraState::MODE_START_SPIN;
    return;
  }
  if (r.dying) {
    placeDeathCamera(c, T, out);
    if (reached) r.mode = CMechCameraState::MODE_DEATH;
    return;
  }
  switch (c.machine.moveMode) {
    case CMechCameraState::MODE_WALKER:
      placeWalkModeCamera(c, T, out);
      if (reached) r.mode = CMechCameraState::MODE_WALKER;
      break;
    case CMechCameraState::MODE_TO_PLANE:
      // Holds through the whole blend, as the mode changes at its end: transformBlend stays 0 and
      // transformUp is taken anew until then.
      if (r.mode != CMechCameraState::MODE_TO_PLANE) {
        r.zoomTarget = cameraSetup().planemodenearplaneh;
        r.zoomActive = true;
        r.transformBlend = 0.0f;
        r.transformUp = r.upVector;
      }
      placePlaneCamera(c, T, true, out);
      if (reached) {
        r.mode = CMechCameraState::MODE_TO_PLANE;
        // With the follow placement recorded, an aim held on the return to walking restarts the
        // free-aim blend at 0.
        r.walkPlacement = CMechCameraState::WALK_FOLLOW;
      }
      break;
    case CMechCameraState::MODE_TO_WALKER:
      placeRestCamera(c, T, out);
      if (reached) {
        r.mode = CMechCameraState::MODE_TO_WALKER;
        r.walkPlacement = CMechCameraState::WALK_FOLLOW;
      }
      break;
    case CMechCameraState::MODE_PLANE:
    default:
      placePlaneCamera(c, T, false, out);
      if (reached) {
        r.mode = CMechCameraState::MODE_PLANE;
        r.walkPlacement = CMechCameraState::WALK_FOLLOW;
      }
      break;
  }
}

// No change in progress: the placement of the current move mode.
void placeSteady(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  CMechCameraState& r = c.record;
  if (r.startSpin) {
    placeStartSpinCamera(c, T, out);
    r.mode = CMechCameraState::MODE_START_SPIN;
  } else if (r.dying) {
    placeDeathCamera(c, T, out);
    r.mode = CMechCameraState::MODE_DEATH;
  } else {
    switch (c.machine.moveMode) {
      case CMechCameraState::MODE_WALKER:
        placeWalkModeCamera(c, T, out);
        r.mode = CMechCameraState::MODE_WALKER;
        break;
      case CMechCameraState::MODE_TO_PLANE:
        placePlaneCamera(c, T, true, out);
        r.mode = CMechCameraState::MODE_TO_PLANE;
        r.walkPlacement = CMechCameraState::WALK_FOLLOW;
        break;
      case CMechCameraState::MODE_TO_WALKER:
        // True when the mode is entered without a blend, as from a mode of -1, for which place
        // starts none.
        if (r.mode != CMechCameraState::MODE_TO_WALKER) {
          r.zoomTarget = getProjData()->nearplaneH;
          r.zoomActive = true;
          r.transformUp = r.upVector;
          r.transformBlend = 0.0f;
        }
        placeRestCamera(c, T, out);
        r.mode = CMechCameraState::MODE_TO_WALKER;
        r.walkPlacement = CMechCameraState::WALK_FOLLOW;
        break;
      case CMechCameraState::MODE_PLANE:
      default:
        placePlaneCamera(c, T, false, out);
        r.mode = CMechCameraState::MODE_PLANE;
        r.walkPlacement = CMechCameraState::WALK_FOLLOW;
        break;
    }
  }
}

// The occluders the camera met this step: the sphere touching one sets collided (and ends
// the walk), the probe touching one while pulled in sets occluded.
void testOccluders(CGameCamera& camera, CMechCameraHandler& handler, float pullIn) {
  Vector3 point, normal;
  for (LListElement* e = camera.m_occluders.pHead; e; e = e->next) {
    auto* object = static_cast<CGameObject*>(e->pData);
    ASSERT(object);
    if (!object || !object->d_pCollisionObject) continue;
    // Only objects that take part in collisions block the view (with that flag set, the
    // record always has a flag set, whether or not the object tests while standing still).
    if (!object->getCollisionFlags()->d_collidable) continue;
    if (camera.m_pCollisionSphere->intersect(object->d_pCollisionObject, &point, &normal, nullptr)) {
      handler.collided = true;
      // One touch settles the step: updatePullInRate looks at collided first, so further objects
      // couldn't change the outcome.
      break;
    }
    if (pullIn > 0.0f && camera.m_pProbeCylinder->intersect(object->d_pCollisionObject, &point, &normal, nullptr))
      handler.occluded = true;
  }
}

void updatePullInRate(CMechCameraState& r, const CMechCameraHandler& handler, std::uint32_t dtMs) {
  const TCameraSetup& s = cameraSetup();
  const float dt = static_cast<float>(dtMs);
  // The cases are ranked: contact, running hold, blocked probe, free view. Contact can also come
  // from a placement's ground check, not just from testOccluders.
  if (handler.collided) {
    // Outward speed is dropped before the inward gain is added. With a collisiontweenspeedin of
    // 0.001 and 20 ms, a rate of -0.03 becomes 0.004.
    r.pullInRate = std::max(r.pullInRate, 0.0f) + dt * s.collisiontweenspeedin * PULL_IN_RATE_SCALE;
    r.holdTimer = HIT_HOLD_MS;
  } else if (r.holdTimer > 0) {
    // The rate stays unchanged while the hold runs, but is still added to pullIn below. At 20 ms a
    // step, 150 ms run out after eight steps.
    r.holdTimer = std::max(0, r.holdTimer - static_cast<std::int32_t>(dtMs));
  } else if (handler.occluded) {
    // Damps once per hold: 0.02 falls to 0.004, and the timer set again below keeps it there.
    r.pullInRate *= PULL_IN_RATE_SCALE;
    r.holdTimer = HIT_HOLD_MS;
  } else {
    r.pullInRate -= dt * s.collisiontweenspeedout * PULL_IN_RATE_SCALE;
  }
  // pullIn is the share of the way from P to L. The rate is added once a step without the frame
  // time, which is already in the rate's own changes.
  r.pullIn += r.pullInRate;
  // Clearing the rate at either end leaves no stored speed to work off before the camera can turn
  // round.
  if (r.pullIn > 1.0f) {
    r.pullIn = 1.0f;
    r.pullInRate = 0.0f;
  }
  if (r.pullIn < 0.0f) {
    r.pullIn = 0.0f;
    r.pullInRate = 0.0f;
  }
}

void updateZoomTween(CMechCameraState& r, std::uint32_t dtMs) {
  // zoomCurrent is the target the running tween was started for, not the present height. A new
  // target restarts the tween from the height reached so far, so the view doesn't jump.
  if (std::fabs(r.zoomTarget - r.zoomCurrent) > ZOOM_RESTART_EPSILON) {
    r.zoomBlend = 0.0f;
    r.zoomStart = r.nearPlaneHeight;
    r.zoomActive = true;
  }
  if (!r.zoomActive) return;
  // Placements set zoomActive again even for an unchanged target; a finished tween is switched off
  // here with the height untouched.
  if (r.zoomBlend >= 1.0f) {
    r.zoomBlend = 1.0f;
    r.zoomActive = false;
    return;
  }
  const float delta = r.zoomTarget - r.zoomStart;
  // A taller near plane widens the view and has its own rate. Going from 1.0 to 0.5 with the blend
  // at 0.4 gives 1.0 - 0.5 * 0.4 = 0.8.
  const float rate = delta > 0.0f ? r.zoomRateOut : cameraSetup().freeaimtweenspeedin;
  r.zoomBlend = std::min(1.0f, r.zoomBlend + static_cast<float>(dtMs) * rate);
  r.zoomChanged = true;
  r.zoomCurrent = r.zoomTarget;
  r.nearPlaneHeight = r.zoomStart + delta * r.zoomBlend;
}
}  // namespace

CMechCameraState::CMechCameraState() {
  const TCameraSetup& s = cameraSetup();
  const float nearplaneH = getProjData()->nearplaneH;
  nearPlaneHeight = s.startfov;
  zoomStart = s.startfov;
  zoomCurrent = nearplaneH;
  zoomTarget = nearplaneH;
  zoomRateOut = s.startfovtweenspeedout;
  // The two factors make pi / 180: a setup angle of 90 degrees becomes 1.5708 radians.
  spinAngle = s.startspinangle * 3.1415927f * 0.0055555557f;
}

// The record's mode is kept and modeBlend goes to 0, so the next step blends again from that mode.
// The anchor must be reset along with the position, because the next step's smoothing and plane
// spring start from it.
void resetCameraAfterFault(CMechCameraState& r, CGameCamera& camera) {
  camera.m_position = newestMachinePosition(camera);
  camera.m_orientation.setIdentity();
  r.upVector = Vector3(0.0f, 0.0f, 1.0f);
  r.smoothedTarget = Vector3();
  r.pullInAnchor = camera.m_position;
  r.freeAimBlend = 0.0f;
  r.transformBlend = 0.0f;
  r.pullIn = 0.0f;
  r.transformUp = Vector3(0.0f, 0.0f, 1.0f);
  r.transformOrientation.setIdentity();
  r.modeBlend = 0.0f;
  r.previousTarget = Vector3();
  r.spinAngle = 0.0f;
  r.planeSpringVelocity = Vector3();
}

bool CMechCameraHandler::place(CCameraState* pState, CGameCamera* camera) {
  if (!camera->m_pMyVadad) return false;
  // Cleared before the placements run, since their ground checks may set collided, which
  // updatePullInRate reads further down.
  collided = false;
  occluded = false;
  if (!isMechState(pState)) return false;
  TCameraMachineView machine;
  if (!readCameraMachine(camera->m_pMyVadad, machine)) return false;
  auto& r = *static_cast<CMechCameraState*>(pState);
  const std::uint32_t dt = getProjData()->getFrameTime();
  const TCameraSetup& s = cameraSetup();
  TPlacementContext c{r, *camera, *this, machine, dt};

  Vector3 T = r.previousTarget;
  const bool hasTarget = camera->m_targetPositionBuffer.getTailItem(T);
  ASSERT_TEXT(hasTarget, "pCamObj->m_targetPositionBuffer.getTailItem( targetPos )");
  if (r.targetSmoothing) T = r.previousTarget + (T - r.previousTarget) * TARGET_SMOOTH_KEEP;
  r.previousTarget = T;
  if (machine.actuation == CAMERA_MACHINE_DEATH_STATE) r.dying = true;

  // A change of move mode during a blend doesn't restart it; placeNewMode goes on toward whichever
  // mode the machine has now. A frozen record starts no further blend.
  if (r.modeBlend == 1.0f) {
    const std::int32_t wanted = r.startSpin ? CMechCameraState::MODE_START_SPIN : machine.moveMode;
    if (wanted != r.mode && r.mode != -1 && !r.frozen) r.modeBlend = 0.0f;
  }

  TCameraPlacement out;
  if (r.modeBlend < 1.0f) {
    r.modeBlend += static_cast<float>(dt) * s.modeBlendRate;
    if (r.modeBlend > 1.0f) {
      r.modeBlend = 1.0f;
      if (machine.actuation == CAMERA_MACHINE_DEATH_STATE) r.frozen = true;
    }
    const bool reached = r.modeBlend >= 1.0f;
    TCameraPlacement a, b;
    // The old mode must go first: placeNewMode can write the mode that placeOldMode switches on.
    placeOldMode(c, T, a);
    placeNewMode(c, T, reached, b);
    const float blend = r.modeBlend;
    out.P = a.P + (b.P - a.P) * blend;
    out.L = a.L + (b.L - a.L) * blend;
    out.M = blendOrientation(a.M, b.M, blend);
    // During a blend the smoothing below starts from where the camera stands, pull-in included,
    // and not from the last placement.
    r.pullInAnchor = camera->m_position;
  } else {
    placeSteady(c, T, out);
  }

  Vector3 P = out.P;
  const Vector3 L = out.L;
  if (!r.frozen) P = r.pullInAnchor + (P - r.pullInAnchor) * POSITION_SMOOTHING;

  const float f = r.pullIn;
  const Vector3 D = L - P;
  const Vector3 Q = P + D * f;
  // Lies a little further toward L than the pulled-in point Q, by a share that grows with the
  // frame time.
  camera->m_probeOrigin = P + D * (f + static_cast<float>(dt) * s.collisiontweenspeedout);
  // Stored before the pull-in is applied, so that an obstacle doesn't drag the next steady step's
  // smoothing toward L.
  r.pullInAnchor = P;
  camera->m_probeDirection = P - L;
  camera->m_probeDirection.normalise();
  if (CCollisionCylinder* probe = camera->m_pProbeCylinder) {
    camera->m_probeFrame = getProjData()->m3Ident;
    probe->localOrientation = frameAlong(camera->m_probeDirection);
    probe->radius = CGameCamera::PROBE_RADIUS;
    probe->height = ((Q - camera->m_probeOrigin).length() + PROBE_EXTRA_LENGTH) * PROBE_LENGTH_SCALE;
    probe->frameStamp = 0xFFFFFFFF;
  }
  if (camera->m_pCollisionSphere) camera->m_pCollisionSphere->frameStamp = 0xFFFFFFFF;

  testOccluders(*camera, *this, f);
  updatePullInRate(r, *this, dt);

  // Uses the pull-in just updated, while the tests above ran with the last step's value. At 0.25
  // the camera stands three quarters of the way from L to P.
  camera->m_position = r.pullIn <= 0.0f ? P : L + (P - L) * (1.0f - r.pullIn);
  if (camera->m_pCollisionSphere) camera->m_pCollisionSphere->frameStamp = 0xFFFFFFFF;

  // A bad machine transform costs a blend, not the camera.
  if (!finite(camera->m_position)) resetCameraAfterFault(r, *camera);
  for (int row = 0; row < 3; ++row)
    if (!finite(camera->m_orientation.getRow(row))) resetCameraAfterFault(r, *camera);
  camera->m_orientation = out.M;

  // Comes after the placements, as they choose zoomTarget.
  updateZoomTween(r, dt);
  camera->m_waterObjects.removeAllListElements();
  camera->m_occluders.removeAllListElements();
  return true;
}

void CMechCameraHandler::applyView(CCameraState* pState, CGameCamera* camera) {
  if (!isMechState(pState)) return;
  const auto& r = *static_cast<CMechCameraState*>(pState);
  SetCameraPositionOrientation(camera->m_position, camera->m_orientation);
  // The projection is left alone until a tween step has changed the near plane height.
  if (!r.zoomChanged) return;
  const CGlobal* proj = getProjData();
  const float aspect = proj->aspectCode == AUTOMATIC_ASPECT
                           ? GetViewportAspect(static_cast<std::uint32_t>(proj->displayType), D3DCore.LastViewPort.Width,
                                               D3DCore.LastViewPort.Height)
                           : GetAspectRatioValue(static_cast<std::uint32_t>(proj->aspectCode));
  SetProjection(proj->nearZ, proj->farZ, aspect * r.nearPlaneHeight, r.nearPlaneHeight);
}

void CMechCameraHandler::exit(CCameraState* pState, CGameCamera*) { isMechState(pState); }
void CMechCameraHandler::enter(CCameraState* pState, CGameCamera*) { isMechState(pState); }
