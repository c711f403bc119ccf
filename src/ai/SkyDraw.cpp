// The sky's two passes of each rendered view (see LevelEnvironment.h).
#include "ai/LevelEnvironment.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"

#include "D3DCore8/D3DCore.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "utility/Assert.h"

#include <cmath>

namespace {

// Far enough for the dome and the sky objects around any eye.
constexpr float SKY_FAR_CLIP = 800000.0f;
// The aspect setting that lets the viewport's own shape decide.
constexpr std::int32_t AUTOMATIC_ASPECT = 6;

// The sky's projection: the picture's aspect (the setting's, or the viewport's shape when
// automatic) over the view's near-plane height, out to the sky's far clip. Without it a
// view whose projection another viewport or screen left behind would stretch the dome.
void setSkyProjection() {
  const CGlobal* proj = getProjData();
  const float aspect = proj->aspectCode == AUTOMATIC_ASPECT
                           ? GetViewportAspect(static_cast<std::uint32_t>(proj->displayType), D3DCore.LastViewPort.Width,
                                               D3DCore.LastViewPort.Height)
                           : GetAspectRatioValue(static_cast<std::uint32_t>(proj->aspectCode));
  // No view set up yet (nothing drawn before): only the far clip is the sky's.
  if (Scene.nearZ <= 0.0f || Scene.viewHeight <= 0.0f || !(aspect > 0.0f)) return SetFarPlane(SKY_FAR_CLIP);
  SetProjection(Scene.nearZ, SKY_FAR_CLIP, aspect * Scene.viewHeight, Scene.viewHeight);
}

CVisMgr* visMgr() {
  CWorldMgr* world = getWorldMgr();
  return world ? world->d_pVisMgr : nullptr;
}

void fogOff() {
  if (CVisMgr* vis = visMgr()) vis->fogOff();
}

// A layer at the eye's x and y, at height z, turned by its rate.
void drawLayer(CModelInst* inst, const Vector3& eye, float z, float rpm) {
  if (!inst) return;
  inst->transform = TCascadedNode{};
  inst->transform.translation.set(eye.x, eye.y, z);
  if (rpm != 0.0f) inst->transform.rotation.setRotationZ(CSky::turnAngle(getProjData()->getTime(), rpm));
  inst->Render();
}

}  // namespace

float CSky::turnAngle(std::uint32_t gameTimeMs, float rpm) {
  // One turn of 2 pi per minute at rpm 1; the time is folded first so large game times keep
  // their precision.
  const double turns = std::fmod(static_cast<double>(gameTimeMs) * static_cast<double>(rpm) / 60000.0, 1.0);
  return static_cast<float>(turns * 2.0 * M_PI);
}

Vector3 CSky::eye() {
  CGameLogic* logic = getProjData()->getGameLogic();
  ASSERT_TEXT(logic->currentPlayer != 0xffff, "currentPlayer != 0xffff");
  if (logic->currentPlayer >= CGameLogic::MAX_PLAYERS) return Vector3(0.0f, 0.0f, 0.0f);
  return logic->players[logic->currentPlayer].viewPosition();
}

Vector3 CSky::placeSkyObject(const TSkyObject& object, const Vector3& eye, const Vector3& own) const {
  if (object.zlinked) return eye;
  Vector3 at = own;
  if (object.cameralinked) {
    at.x = eye.x;
    at.y = eye.y;
  } else if (object.landlinked) {
    at.z = d_groundLevel;
  }
  return at;
}

void CSky::drawSkyObjects(const Vector3& eyePos, std::int32_t afterclouds) {
  const bool rimShown = getProjData()->farRimSky != 0;
  bool fogged = false;
  for (std::uint32_t i = 0; i < MAX_SKY_OBJECTS; ++i) {
    TSkyObject& o = d_skyObjects[i];
    if (!o.model.pModelInst || (o.afterclouds != 0) != (afterclouds != 0)) continue;
    if (static_cast<std::int32_t>(i) == d_farRimIndex && !rimShown) continue;
    CModelInst* inst = o.model.pModelInst;
    inst->transform.translation = placeSkyObject(o, eyePos, inst->transform.translation);
    const bool wantFog = o.foggable != 0;
    if (wantFog != fogged) {
      if (CVisMgr* vis = visMgr()) wantFog ? vis->applyFog() : vis->fogOff();
      fogged = wantFog;
    }
    inst->Render();
  }
  fogOff();
}

void CSky::drawSkyDome() {
  fogOff();
  const Vector3 at = eye();
  setSkyProjection();
  drawLayer(d_dome.pModelInst, at, 0.0f, d_domeRPM);
  drawSkyObjects(at, 0);
  SetFarPlane(getProjData()->farDistance);
}

void CSky::drawSkyLayers(bool onlyBelowClouds) {
  if (CVisMgr* vis = visMgr()) vis->applyCloudFog();
  const Vector3 at = eye();
  setSkyProjection();
  if (d_rim.pModelInst) {
    d_rim.pModelInst->transform.translation.set(at.x, at.y, d_cloudHeight);
    d_rim.pModelInst->Render();
  }
  fogOff();
  if (!onlyBelowClouds || at.z < d_cloudHeight) drawLayer(d_cloud.pModelInst, at, d_cloudHeight, d_cloudRPM);
  drawSkyObjects(at, 1);
  if (CVisMgr* vis = visMgr()) vis->applyCloudFog();
  SetFarPlane(getProjData()->farDistance);
}
