#include "TopView.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/Screenshot.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/GodCamera.h"
#include "Fenwold/flow/GameLogic.h"
#include "Fenwold/flow/GameStartup.h"
#include "Fenwold/flow/InGameFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "R3Adudez/SceneCore.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"

#include <cmath>

namespace valley_watch {

namespace {

// The god camera's orientation: the view's rows.
Matrix3x3 orientationOf(const TopView& view) {
  Matrix3x3 m;
  m.setRow(0, view.forward());
  m.setRow(1, view.left());
  m.setRow(2, view.up());
  return m;
}

// Near and far planes of the picture: everything lies well below the eye, so a deep near
// plane keeps the depth buffer's precision on the ground and the units on it.
constexpr float NEAR_Z = 200.0f;
constexpr float FAR_Z = 40000.0f;
// The land fog pushed beyond the picture: from up here the whole valley lies in the fog
// a player at the ground sees only at the horizon.
constexpr float NO_FOG = 100000.0f;

// Everything the picture pass changes and gives back, in reverse order of taking.
class PicturePassSettings {
 public:
  PicturePassSettings(CGameCamera& camera, const TopView& view) : camera_(camera) {
    savedCamera_ = camera.m_currentCamera;
    camera.switchToGodCam();
    TCameraStateEntry* entry = camera.currentEntry();
    if (entry && entry->pState && entry->pState->GetType() == CCameraState::CAMSTATE_GOD) {
      god_ = static_cast<CGodCameraState*>(entry->pState);
      savedPosition_ = god_->position;
      savedOrientation_ = god_->orientation;
      god_->position = view.eye();
      god_->orientation = orientationOf(view);
    }
    savedViewport_ = mainViewport;
    mainViewport.nearZ = NEAR_Z;
    mainViewport.farZ = FAR_Z;
    mainViewport.nearPlaneHeight = 2.0f * view.halfHeight * NEAR_Z;
    mainViewport.orthographic = false;
    if (CWorldMgr* world = getProjData()->peekWorldMgr(); world && world->d_pVisMgr) {
      vis_ = world->d_pVisMgr;
      savedFogStart_ = vis_->fogstart;
      savedFogEnd_ = vis_->fogend;
      vis_->fogstart = NO_FOG;
      vis_->fogend = NO_FOG;
    }
    // Models far below the eye drawn whole, not faded by their distance.
    SetEverythingInView(true);
    HudToggleDrawSwitch();
    savedTextMode_ = D3DCore.TextMode;
    D3DCore.SetTextMode(2);
    savedFreeze_ = D3DCore.FreezeAnimTime;
    D3DCore.FreezeAnimTime = 1;
  }
  ~PicturePassSettings() {
    D3DCore.FreezeAnimTime = savedFreeze_;
    D3DCore.SetTextMode(savedTextMode_);
    HudToggleDrawSwitch();
    SetEverythingInView(false);
    if (vis_) {
      vis_->fogstart = savedFogStart_;
      vis_->fogend = savedFogEnd_;
    }
    mainViewport = savedViewport_;
    if (god_) {
      god_->position = savedPosition_;
      god_->orientation = savedOrientation_;
    }
    camera_.m_currentCamera = savedCamera_;
  }
  PicturePassSettings(const PicturePassSettings&) = delete;
  PicturePassSettings& operator=(const PicturePassSettings&) = delete;

  bool hasGodCamera() const { return god_ != nullptr; }

 private:
  CGameCamera& camera_;
  std::uint32_t savedCamera_ = CGameCamera::NO_STATE;
  CGodCameraState* god_ = nullptr;
  Vector3 savedPosition_;
  Matrix3x3 savedOrientation_;
  TViewportSetup savedViewport_{};
  CVisMgr* vis_ = nullptr;
  float savedFogStart_ = 0.0f, savedFogEnd_ = 0.0f;
  std::uint32_t savedTextMode_ = 0;
  std::uint8_t savedFreeze_ = 0;
};

}  // namespace

Vector3 TopView::eye() const {
  return Vector3(centreX, centreY - (eyeZ - groundZ) * std::tan(tilt), eyeZ);
}
Vector3 TopView::forward() const { return Vector3(0.0f, std::sin(tilt), -std::cos(tilt)); }
Vector3 TopView::left() const { return Vector3(-1.0f, 0.0f, 0.0f); }
Vector3 TopView::up() const { return Vector3(0.0f, std::cos(tilt), std::sin(tilt)); }

bool pictureSpot(const TopView& view, const Vector3& point, int width, int height, float* x, float* y) {
  const Vector3 d = point - view.eye();
  const float depth = d.dot(view.forward());
  if (depth <= 0.0f || width <= 0 || height <= 0) return false;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float across = -d.dot(view.left()) / (depth * view.halfHeight * aspect);  // -1 left .. 1 right
  const float up = d.dot(view.up()) / (depth * view.halfHeight);                   // -1 bottom .. 1 top
  *x = 0.5f * static_cast<float>(width) * (1.0f + across);
  *y = 0.5f * static_cast<float>(height) * (1.0f - up);
  return true;
}

std::string takeTopView(const TopView& view, std::string* why) {
  CGlobal* proj = getProjData();
  CGameCamera* camera = proj->getGameLogic()->players[0].gameCamera;
  if (!camera) {
    *why = "player 0 has no game camera";
    return "";
  }
  char name[64];
  nextScreenshotName(name, sizeof name);
  const InGameFrameState& frame = inGameFrameState();
  const std::uint32_t steps = frame.stepsRun, shots = frame.screenshots;
  {
    PicturePassSettings settings(*camera, view);
    if (!settings.hasGodCamera()) {
      *why = "player 0's game camera has no god camera";
      return "";
    }
    proj->dumpDemoAnim = 1;
    InGameFrame();
    proj->dumpDemoAnim = 0;
  }
  if (frame.stepsRun != steps) {
    *why = "the picture's pass ran a logic step";
    return "";
  }
  if (frame.screenshots != shots + 1) {
    *why = "the picture's pass wrote no screenshot";
    return "";
  }
  return name;
}

}  // namespace valley_watch
