// The game camera's ray through a screen point, from the camera's own state: the logic asks
// for it every step (the mouse's aim), and a step whose pass is not drawn must aim the same.
#include "Fenwold/camera/CameraStates.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/MechCameraState.h"
#include "D3DCore8/D3DCore.h"
#include "R3Adudez/SceneCore.h"

void CGameCamera::screenRay(float sx, float sy, Vector3* start, Vector3* end) {
  // The picture's shape is the display's and stays put between passes; its height is the
  // camera's zoom once the machine-following state has zoomed (its applyView then sets it).
  float height = Scene.viewHeight;
  const float aspect = Scene.viewHeight > 0.0f ? Scene.viewWidth / Scene.viewHeight : 0.0f;
  TCameraStateEntry* entry = currentEntry();
  if (entry && entry->pState && entry->pState->GetType() == CCameraState::CAMSTATE_MECH) {
    const auto& mech = *static_cast<const CMechCameraState*>(entry->pState);
    if (mech.zoomChanged) height = mech.nearPlaneHeight;
  }
  const float width = aspect * height;
  const float screenWidth = static_cast<float>(D3DCore.GetScreenWidth());
  const float screenHeight = static_cast<float>(D3DCore.GetScreenHeight());
  const float h = screenWidth > 0.0f ? (0.5f - sx / screenWidth) * width : 0.0f;
  const float v = screenHeight > 0.0f ? (0.5f - sy / screenHeight) * height : 0.0f;
  // Rows of the camera's turn: forward, left, up.
  const Vector3 forward = m_orientation.getRow(0), left = m_orientation.getRow(1), up = m_orientation.getRow(2);
  const float toFar = Scene.nearZ > 0.0f ? Scene.farZ / Scene.nearZ : 1.0f;
  *start = m_position;
  *end = m_position + forward * Scene.farZ + left * (h * toFar) + up * (v * toFar);
}
