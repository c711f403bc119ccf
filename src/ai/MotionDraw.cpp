// Drawing a body's own model instance (vehicles and fliers): fade-in and highlight.
#include "ai/Motion.h"
#include "ai/VisMgr.h"
#include "ai/WorldMgr.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

// The instance must not be null: it is used unchecked, and renderOwnModel tests it first.
std::int32_t drawBodyModel(CObjAnimInstance& body, CModelInst* instance) {
  const std::uint32_t now = getProjData()->getTime();
  if (body.d_fadeInStart != 0) {
    // The unsigned difference stays right when the millisecond clock wraps.
    const std::uint32_t t = now - body.d_fadeInStart;
    if (t > 2000) {
      // Zero means no fade is running, so later draws leave alpha alone.
      body.d_fadeInStart = 0;
      instance->alpha = 255;
    } else {
      // The fade is linear over 2000 ms: at t = 1000 alpha is 127, at 2000 it is 255.
      instance->alpha = static_cast<std::uint8_t>(static_cast<float>(t) * 0.0005f * 255.0f);
    }
  }
  // A highlight asked for within two frames of the last one waits: it would not show.
  CObjAnimInstance::TStatus& status = body.d_status;
  // Signed 64-bit, so that frame - 2 goes negative in the first frames and does not wrap.
  const std::int64_t frame = getWorldMgr()->getFrameCount();
  bool highlighted = false;
  if (status.highlightRequest && static_cast<std::int64_t>(status.highlightFrame) < frame - 2) {
    // The request is used up only here; after a highlight on frame 100 a new one waits until frame
    // 103.
    status.highlightRequest = 0;
    ::MatCore.EnableHighlight(true);
    status.highlightFrame = static_cast<std::uint32_t>(frame);
    highlighted = true;
  }
  const std::int32_t result = instance->Render();
  // Switched off again at once, or whatever is drawn next would be highlighted too.
  if (highlighted) ::MatCore.EnableHighlight(false);
  return result;
}

// Without a model the outputs keep their old values. The radius follows scale.x alone, so it fits
// a uniform scale only.
void readDrawnBounds(CModelInst* instance, Vector3* centre, float* radius) {
  const CModel* model = instance->GetModel();
  if (!model) return;
  const TCascadedNode& t = instance->transform;
  *centre = t.rotation.transformRowVector(model->centre * t.scale.x) + t.translation;
  *radius = model->radius * t.scale.x;
}

void renderOwnModel(CObjAnimInstance& body, CModelInst* instance, const Vector3& position,
                    const Matrix3x3& rotation, const Vector3& scale) {
  ASSERT_TEXT(instance, "d_pModelInst");
  if (!instance) {
    body.d_status.drawn = 0;
    return;
  }
  instance->transform.translation = position;
  instance->transform.rotation = rotation;
  instance->transform.scale = scale;
  CModel* model = instance->GetModel();
  if (CVisMgr* vis = getWorldMgr()->d_pVisMgr; vis && model)
    vis->setModelDistances(model, body.d_physical.fadeDistance, body.d_physical.drawDistance);
  // The result -2 clears the drawn flag, but the bounds below are refreshed either way.
  body.d_status.drawn = drawBodyModel(body, instance) != -2;
  readDrawnBounds(instance, &body.d_physical.boundsCentre, &body.d_physical.boundsRadius);
}

bool ownModelBoundingSphere(CModelInst* instance, Vector3* centre, float* radius) {
  ASSERT_TEXT(instance, "d_pModelInst");
  const CModel* model = instance ? instance->GetModel() : nullptr;
  if (!model) return false;
  if (centre) *centre = model->centre;
  if (radius) *radius = model->radius;
  return true;
}
