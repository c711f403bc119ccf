#include "Fenwold/vadad/VadadCursorAim.h"

#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/MechCameraState.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/PictureShape.h"
#include "global/ProjectData.h"

#include <cmath>

namespace {
// The height of the near plane the camera films with: its zoom once the machine-following
// state has zoomed (its view then sets the projection), the settings' otherwise.
float nearPlaneHeight(const CGameCamera& camera, const CGlobal& proj) {
  const CCameraState* state = camera.m_pCameraStates && camera.m_currentCamera < camera.m_numCameraStates
                                  ? camera.m_pCameraStates[camera.m_currentCamera].pState
                                  : nullptr;
  if (state && state->GetType() == CCameraState::CAMSTATE_MECH) {
    const auto& mech = *static_cast<const CMechCameraState*>(state);
    if (mech.zoomChanged && mech.nearPlaneHeight > 0.0f && std::isfinite(mech.nearPlaneHeight))
      return mech.nearPlaneHeight;
  }
  return proj.nearplaneH;
}
}  // namespace

bool cursorAimRay(const CGameCamera* camera, float cursorX, float cursorY, Vector3* start, Vector3* direction) {
  CGlobal* proj = getProjData();
  if (!camera || !proj) return false;
  const float height = nearPlaneHeight(*camera, *proj);
  const float nearZ = proj->nearZ;
  if (!(height > 0.0f) || !(nearZ > 0.0f)) return false;
  // The orientation's rows: view direction, left, up. The cursor's right is the camera's
  // -left and its down the camera's -up.
  const Vector3 forward = camera->m_orientation.getRow(0);
  const Vector3 left = camera->m_orientation.getRow(1);
  const Vector3 up = camera->m_orientation.getRow(2);
  const CGameLogic* logic = proj->getGameLogic();
  const std::uint32_t players = logic && logic->numPlayers > 0 ? logic->numPlayers : 1;
  const float halfWidth = 0.5f * inGameFramePictureAspect(players) * height;
  const float halfHeight = 0.5f * height;
  const Vector3 through = forward * nearZ - left * (cursorX * halfWidth) - up * (cursorY * halfHeight);
  const float length = std::sqrt(through.lengthSquared());
  if (!(length > 0.0f) || !std::isfinite(length)) return false;
  *start = camera->m_position;
  *direction = through * (1.0f / length);
  return true;
}
