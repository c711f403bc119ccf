// The routines every camera placement shares: ground and water clearance, the aim tilt, the
// look rule, orientation blends and the machine's history items.
#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/GameCameraPlacements.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"

namespace {
// The placements call these helpers to correct a camera position in place, to build or blend
// orientations, and to read the machine's history. Distances and heights come from the shared
// camera setup, and no state is kept here between calls.
constexpr float STEEP_NORMAL_Z = 0.7071f;
constexpr float SLOPE_PUSH_SCALE = 1.4142271f;
constexpr float WATER_CLEARANCE = 50.0f;
}  // namespace

// Samples the ground under P and at heightcheckrange on either side along d. True means a steep
// slope pushed P away, or P is clear but ground beside it is too high; a plain lift returns false.
bool cameraGroundCheck(Vector3& P, const Vector3& d) {
  const TCameraSetup& s = cameraSetup();
  const float a = s.heightcheckrange * d.x;
  const float b = s.heightcheckrange * d.y;
  Vector3 n(0.0f, 0.0f, 1.0f), unused;
  const float h0 = cameraGroundHeight(P.x, P.y, &n);
  const float h1 = cameraGroundHeight(P.x - a, P.y - b, &unused);
  const float h2 = cameraGroundHeight(P.x + a, P.y + b, &unused);
  const float floor = P.z - s.heightaboveland;
  if (h0 > floor) {
    // With a clearance of 50, P.z = 120 and ground at 80, the limit is 70, so P.z becomes 130.
    P.z = h0 + s.heightaboveland;
    if (n.z < STEEP_NORMAL_Z) {
      // The push grows from 0 at the steepness limit to the full heightaboveland on a vertical
      // face, since the scale is 1 / 0.7071.
      const float k = (STEEP_NORMAL_Z - n.z) * SLOPE_PUSH_SCALE * s.heightaboveland;
      P += n * k;
      return true;
    }
    return false;
  }
  // The side samples are only reported; P is not moved for them.
  return h1 > floor || h2 > floor;
}

// Only the first water object touched counts. With the surface at 100, a P.z of 130 is raised to
// 150, and without water P is unchanged.
void clampAboveWater(Vector3& P, const CGameCamera& camera) {
  const LListElement* first = camera.m_waterObjects.pHead;
  auto* water = first ? static_cast<CGameObject*>(first->pData) : nullptr;
  if (!water) return;
  Vector3 surface;
  water->GetCurrentPosition(surface);
  if (P.z - WATER_CLEARANCE < surface.z) P.z = surface.z + WATER_CLEARANCE;
}

bool applyAimAdjust(bool freeAim, Vector3& P, const Vector3& T, const Vector3& front, bool applyHeight) {
  const TCameraSetup& s = cameraSetup();
  const float downHeight = freeAim ? s.freeaimdownzadjust : s.mechaimdownzadjust;
  const float downDistance = freeAim ? s.freeaimdowndistadjust : s.mechaimdowndistadjust;
  const float upHeight = freeAim ? s.freeaimupzadjust : s.mechaimupzadjust;
  const float upDistance = freeAim ? s.freeaimupdistadjust : s.mechaimupdistadjust;
  const Vector3 look = T - P;
  // Sine of the view's pitch, negative when the target is below the camera. At -0.5, a height
  // setting of 40 lifts P by 20 and a distance setting of 60 moves it back by 30.
  const float sine = look.z * fastInvSqrt(look.lengthSquared());
  if (sine < 0.0f) {
    if (applyHeight) P.z -= sine * downHeight;
    P -= front * (-sine * downDistance);
  } else {
    if (applyHeight) P.z += sine * upHeight;
    P += front * (sine * upDistance);
  }
  return true;
}

Matrix3x3 cameraLookRule(const Vector3& eye, const Vector3& look) {
  Vector3 f = look - eye;
  f.normalise();
  // Level and at right angles to the view, so the camera never rolls. The look point must not be
  // straight above or below the eye, where this vector has no length.
  Vector3 side(-f.y, f.x, 0.0f);
  side.normalise();
  Vector3 up = f.cross(side);
  up.normalise();
  Matrix3x3 M;
  M.setRow(0, f);
  M.setRow(1, side);
  M.setRow(2, up);
  return M;
}

// Blends through quaternions because mixing the matrix entries directly would not keep the rows
// perpendicular and of unit length.
Matrix3x3 blendOrientation(const Matrix3x3& from, const Matrix3x3& to, float b) {
  Quaternion qa, qb, q;
  matrixToQuaternion(from, qa);
  matrixToQuaternion(to, qb);
  quaternionSlerp(qa, qb, b, q);
  q.normalise();
  Matrix3x3 M;
  quaternionToMatrix(q, M);
  return M;
}

// Needs at least one item in the history. animate pushes before it calls place, so during a
// placement this is the latest position read.
Vector3 newestMachinePosition(const CGameCamera& camera) {
  Vector3 p;
  const bool found = camera.m_mechPositionBuffer.getTailItem(p);
  ASSERT_TEXT(found, "pCamObj->m_mechPositionBuffer.getTailItem( mechPos )");
  return p;
}

// The front item lags behind the machine by the length of the history, so a placement built on it
// trails the movement.
Vector3 oldestMachinePosition(const CGameCamera& camera) {
  Vector3 p;
  const bool found = camera.m_mechPositionBuffer.getFrontItem(p);
  ASSERT_TEXT(found, "pCamObj->m_mechPositionBuffer.getFrontItem( mechPos )");
  return p;
}

Matrix3x3 newestMachineOrientation(const CGameCamera& camera) {
  Matrix3x3 m;
  const bool found = camera.m_mechOrientationBuffer.getTailItem(m);
  ASSERT_TEXT(found, "pCamObj->m_mechOrientationBuffer.getTailItem( mechOrient )");
  return m;
}

Matrix3x3 oldestMachineOrientation(const CGameCamera& camera) {
  Matrix3x3 m;
  const bool found = camera.m_mechOrientationBuffer.getFrontItem(m);
  ASSERT_TEXT(found, "pCamObj->m_mechOrientationBuffer.getFrontItem( mechOrient )");
  return m;
}
