// The plane placements of the machine-following camera: a damped spring chases a rest point
// behind and above the jet, the camera looks at the look target and keeps its own up vector,
// which eases toward the jet's up and, in the default chase, rolls with the jet's bank. The
// motion actuator's flight manoeuvres (states 10 to 14) pick variants that follow other
// history items or treat the up vector differently.
#include "Fenwold/camera/GameCameraPlacements.h"

#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/MechCameraState.h"
#include "utility/Assert.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float RAISED_EXTRA_HEIGHT = 50.0f;
constexpr float SNAP_DISTANCE_SQUARED = 1e-6f;
// Weight of the new up against the old unit vector before normalising: an up at right angles pulls
// the old one round by about 27 degrees in a step.
constexpr float UP_EASE = 0.5f;
constexpr float HALF_PI = 1.5707964f;
constexpr float TWO_OVER_PI = 0.63661975f;
// Largest difference in z between the two up vectors before the follow camera mirrors the new one.
constexpr float UP_FLIP_LIMIT = 0.8f;

Vector3 gameCameraPlaneUnit(Vector3 v) { return v.normalise(); }

Vector3 oldestPlanePosition(const CGameCamera& camera) {
  Vector3 p;
  const bool found = camera.m_planePositionBuffer.getFrontItem(p);
  ASSERT_TEXT(found, "pCamObj->m_planePositionBuffer.getFrontItem( mechPos )");
  return p;
}

Vector3 newestPlanePosition(const CGameCamera& camera) {
  Vector3 p;
  const bool found = camera.m_planePositionBuffer.getTailItem(p);
  ASSERT_TEXT(found, "pCamObj->m_planePositionBuffer.getTailItem( mechPos )");
  return p;
}

// The shared tail: out of the ground and the water, then the view toward T with up w and
// the collision point behind the camera along O's front.
void finishPlanePlacement(TPlacementContext& c, const Vector3& T, const Matrix3x3& O, const Vector3& w,
                          TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  // The ground and water corrections move P, so they must come before the view direction is taken
  // from it.
  if (cameraGroundCheck(out.P, -O.getRow(1))) c.handler.collided = true;
  clampAboveWater(out.P, c.camera);
  const Vector3 f = gameCameraPlaneUnit(T - out.P);
  // w needn't be perpendicular to the view, but mustn't be parallel to it, or no side is left. The
  // up row is then rebuilt from f and side, which makes the three rows orthogonal.
  const Vector3 side = gameCameraPlaneUnit(w.cross(f));
  const Vector3 up = gameCameraPlaneUnit(f.cross(side));
  out.M.setRow(0, f);
  out.M.setRow(1, side);
  out.M.setRow(2, up);
  // Measured from the camera's own position, unlike the walking placements, which put the
  // collision point by the machine.
  out.L = out.P - O.getRow(0) * s.planecollisiondistance + O.getRow(1) * s.planecollisionoffset +
          O.getRow(2) * s.planecollisionheight;
}

// The rotation by phi about the unit axis a, for row vectors.
Matrix3x3 rotationAbout(const Vector3& a, float phi) {
  // Row vectors multiply from the left. About (0, 0, 1) with phi at 90 degrees the first row
  // becomes (0, 1, 0), so x turns into y.
  const float c = std::cos(phi), s = std::sin(phi), k = 1.0f - c;
  Matrix3x3 r;
  r.set(k * a.x * a.x + c, k * a.x * a.y + s * a.z, k * a.x * a.z - s * a.y,  //
        k * a.x * a.y - s * a.z, k * a.y * a.y + c, k * a.y * a.z + s * a.x,  //
        k * a.x * a.z + s * a.y, k * a.y * a.z - s * a.x, k * a.z * a.z + c);
  return r;
}
}  // namespace

void planeCameraSpring(TPlacementContext& c, bool raised, const Vector3& A, const Vector3& F, Vector3& P) {
  const TCameraSetup& s = cameraSetup();
  CMechCameraState& r = c.record;
  Vector3 R = A - F * s.planerestdistance + Vector3(0.0f, 0.0f, s.planerestheight);
  if (raised) R.z += RAISED_EXTRA_HEIGHT;
  // The spring pulls from the last step's anchor, not from the pulled-in camera position, except
  // after a mode blend's step, when place sets the anchor to the camera before smoothing.
  const Vector3 d = R - r.pullInAnchor;
  if (d.lengthSquared() <= SNAP_DISTANCE_SQUARED) {
    P = R;
    return;
  }
  const float length = d.length();
  // Unit vector times length is d itself, so the pull grows with the distance; the frame time
  // plays no part. With dampening 0.5 and coefficient 0.1, a camera at rest 100 away gets a
  // velocity of 10. Smoothing in place moves the anchor by 9, so the next velocity is 5 + 9.1 =
  // 14.1.
  r.planeSpringVelocity = r.planeSpringVelocity * s.planecameradampening + gameCameraPlaneUnit(d) * (length * s.planespringcoeff);
  P = r.pullInAnchor + r.planeSpringVelocity;
}

float planeBankAngle(const Matrix3x3& O) {
  // The sign is turned when the jet is upside down, so the angle stays between -pi/2 and pi/2. In
  // upright flight a side row with z at 0.5 gives acos(0.5) - pi/2, about -0.52 or -30 degrees.
  float x = O.getRow(2).z > 0.0f ? O.getRow(1).z : -O.getRow(1).z;
  // The side row of a re-orthonormalised body is only nearly unit: keep acos defined.
  x = std::clamp(x, -1.0f, 1.0f);
  return std::acos(x) - HALF_PI;
}

void placePlaneTargetCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  const Matrix3x3 O = newestMachineOrientation(c.camera);
  // Newest orientation with the oldest position: the rest point turns at once but trails in place.
  // The record's up vector is used as it stands, with no easing toward the jet.
  planeCameraSpring(c, false, oldestPlanePosition(c.camera), O.getRow(0), out.P);
  finishPlanePlacement(c, T, O, c.record.upVector, out);
}

void placePlaneLookAtCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  const Matrix3x3 O = newestMachineOrientation(c.camera);
  planeCameraSpring(c, false, newestPlanePosition(c.camera), O.getRow(0), out.P);
  // Written back to the record, so the easing goes on from step to step.
  c.record.upVector = gameCameraPlaneUnit(c.record.upVector + O.getRow(2) * UP_EASE);
  finishPlanePlacement(c, T, O, c.record.upVector, out);
}

void placePlaneLagLookAtCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  // Position and orientation both come from the oldest history items, so the rest point lags in
  // turning as well as in place.
  const Matrix3x3 O = oldestMachineOrientation(c.camera);
  planeCameraSpring(c, false, oldestPlanePosition(c.camera), O.getRow(0), out.P);
  c.record.upVector = gameCameraPlaneUnit(c.record.upVector + O.getRow(2) * UP_EASE);
  finishPlanePlacement(c, T, O, c.record.upVector, out);
}

void placePlaneUpLockedCamera(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  const Matrix3x3 O = newestMachineOrientation(c.camera);
  planeCameraSpring(c, false, oldestPlanePosition(c.camera), O.getRow(0), out.P);
  // Taken over without easing, so the view rolls together with the jet.
  c.record.upVector = O.getRow(2);
  finishPlanePlacement(c, T, O, c.record.upVector, out);
}

void placePlaneFollowCamera(TPlacementContext& c, Vector3& T, bool raised, TCameraPlacement& out) {
  const TCameraSetup& s = cameraSetup();
  Vector3& u = c.record.upVector;
  const Matrix3x3 O = oldestMachineOrientation(c.camera);
  // Follows the newest model position but the front of the oldest orientation, so the camera
  // swings round late in a turn.
  planeCameraSpring(c, raised, newestMachinePosition(c.camera), O.getRow(0), out.P);
  // With banking off this stays the goal, and the up vector eases back to vertical.
  Vector3 X(0.0f, 0.0f, 1.0f);
  if (s.planecamerabanking != 0) {
    // An up vector pointing away from the jet's is turned over first, so that the easing below
    // doesn't have to pull it through the opposite direction.
    if (newestMachineOrientation(c.camera).getRow(2).dot(u) < 0.0f) u = -u;
    const float bank = planeBankAngle(O);
    // Scales a bank of pi/2 to planecameramaxroll. At a bank of -0.52 and a maximum of 0.5 the
    // roll is about 0.17.
    const float roll = -bank * TWO_OVER_PI * s.planecameramaxroll;
    const Vector3 a = O.getRow(0);
    // The first turn about the front takes the bank out, the second tilts the frame back to the
    // same side by the smaller roll.
    const Matrix3x3 N = O.multiply(rotationAbout(a, bank)).multiply(rotationAbout(a, roll));
    X = gameCameraPlaneUnit(N.getRow(2));
    // Keeps the goal on the up vector's side of the horizon when the two lie far apart: with u.z
    // at 0.9 and X.z at -0.2 they differ by 1.1, so X.z becomes 0.2.
    if (std::fabs(u.z - X.z) > UP_FLIP_LIMIT) X.z = -X.z;
  }
  u = gameCameraPlaneUnit(u + X * UP_EASE);
  finishPlanePlacement(c, T, O, u, out);
}

void placePlaneSubPlacement(TPlacementContext& c, Vector3& T, TCameraPlacement& out) {
  switch (c.record.planeSubPlacement) {
    case CMechCameraState::PLANE_TARGET:
      placePlaneTargetCamera(c, T, out);
      break;
    case CMechCameraState::PLANE_LOOK_AT:
      placePlaneLookAtCamera(c, T, out);
      break;
    case CMechCameraState::PLANE_LAG_LOOK_AT:
      placePlaneLagLookAtCamera(c, T, out);
      break;
    case CMechCameraState::PLANE_UP_LOCKED:
      placePlaneUpLockedCamera(c, T, out);
      break;
    default:
      // PLANE_FOLLOW lands here too, so a replayed follow placement uses the raised rest point.
      placePlaneFollowCamera(c, T, true, out);
      break;
  }
}

void placePlaneCamera(TPlacementContext& c, Vector3& T, bool raised, TCameraPlacement& out) {
  CMechCameraState& r = c.record;
  Vector3 item;
  Matrix3x3 orientation;
  // The items fetched here are just checked for being there; each placement reads the history it
  // needs for itself.
  const bool oldest = c.camera.m_planePositionBuffer.getFrontItem(item);
  ASSERT_TEXT(oldest, "pCamObj->m_planePositionBuffer.getFrontItem( mechPos )");
  const bool newest = c.camera.m_planePositionBuffer.getTailItem(item);
  ASSERT_TEXT(newest, "pCamObj->m_planePositionBuffer.getTailItem( mechPos )");
  const bool turned = c.camera.m_mechOrientationBuffer.getTailItem(orientation);
  ASSERT_TEXT(turned, "pCamObj->m_mechOrientationBuffer.getTailItem( mechOrient )");
  // Until the blend into the jet has finished the spring starts afresh every step.
  if (r.mode != CMechCameraState::MODE_PLANE) {
    r.zoomActive = true;
    r.zoomTarget = cameraSetup().planemodenearplaneh;
    // Applies during the whole move to plane mode as well, whose mode isn't MODE_PLANE: each step
    // starts without momentum and with a vertical up vector.
    r.planeSpringVelocity = Vector3();
    r.upVector = Vector3(0.0f, 0.0f, 1.0f);
  }
  switch (c.machine.actuation) {
    case 10:
    case 11:
      placePlaneTargetCamera(c, T, out);
      // Recorded for placePlaneSubPlacement, which repeats the choice while blending out of plane
      // mode, when the actuator may be in another state.
      r.planeSubPlacement = CMechCameraState::PLANE_TARGET;
      break;
    case 12:
      placePlaneLookAtCamera(c, T, out);
      r.planeSubPlacement = CMechCameraState::PLANE_LOOK_AT;
      break;
    case 13:
      placePlaneLagLookAtCamera(c, T, out);
      r.planeSubPlacement = CMechCameraState::PLANE_LAG_LOOK_AT;
      break;
    case 14:
      placePlaneUpLockedCamera(c, T, out);
      r.planeSubPlacement = CMechCameraState::PLANE_UP_LOCKED;
      break;
    default:
      // The raised rest point counts in this case alone; the manoeuvre placements pass false to
      // the spring.
      placePlaneFollowCamera(c, T, raised, out);
      r.planeSubPlacement = CMechCameraState::PLANE_FOLLOW;
      break;
  }
}
