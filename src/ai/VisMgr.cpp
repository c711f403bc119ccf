// The level's visibility settings (see the header).
#include "ai/VisMgr.h"

#include "D3DCore8/D3DCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/iniManager.h"

#include <algorithm>

// Ties the level file's visibility keys to this object's fields and turns them into device fog,
// the scene's visible range and model fade and draw distances. The keys are bound first, the file
// is read, and applySettings then corrects the values and puts them into effect. Switching fog
// also records its state, which the distance calculation for drawing consults, while the one for
// play logic uses the settings alone. Both share one clamping routine, which also applies the
// optional distance limit.
void CVisMgr::registerItems(CIniManager* pIniMgr) {
  ASSERT(pIniMgr);
  if (!pIniMgr) return;
  const struct {
    const char* key;
    // The untyped pointer hides the field's type, so the type constant beside it must match the
    // field's declaration.
    void* variable;
    std::uint32_t type;
  } items[] = {
      {"fogenabled", &fogenabled, INITYPE_INT},
      {"fogstart", &fogstart, INITYPE_FLOAT},
      {"fogend", &fogend, INITYPE_FLOAT},
      {"fogr", &fogr, INITYPE_INT},
      {"fogg", &fogg, INITYPE_INT},
      {"fogb", &fogb, INITYPE_INT},
      {"cloudfogstart", &cloudfogstart, INITYPE_FLOAT},
      {"cloudfogend", &cloudfogend, INITYPE_FLOAT},
      {"cloudfogr", &cloudfogr, INITYPE_INT},
      {"cloudfogg", &cloudfogg, INITYPE_INT},
      {"cloudfogb", &cloudfogb, INITYPE_INT},
      {"fogcolouredsky", &fogcolouredsky, INITYPE_INT},
      {"defaultfadedistance", &defaultfadedistance, INITYPE_FLOAT},
      {"defaultdrawdistance", &defaultdrawdistance, INITYPE_FLOAT},
  };
  for (const auto& item : items) {
    const bool bound = pIniMgr->registerItem("VISIBILITY", item.key, item.variable, item.type);
    ASSERT_TEXT(bound, "0");
  }
}

void CVisMgr::validate() {
  // The fog calls cast these components to unsigned, where a negative value would become a huge
  // one; clamping here prevents that.
  for (std::int32_t* c : {&fogr, &fogg, &fogb, &cloudfogr, &cloudfogg, &cloudfogb}) *c = std::clamp(*c, 0, 255);
  if (fogstart > fogend) fogstart = fogend;
  if (cloudfogstart > cloudfogend) cloudfogstart = cloudfogend;
}

void CVisMgr::applySettings() {
  // Validation comes first so that what follows works from corrected values.
  validate();
  fogOff();
  applyVisibleRange();
}

void CVisMgr::applyFog() {
  if (!fogenabled) {
    D3DCore.EnableFog(false);
    return;
  }
  D3DCore.SetFog(fogstart, fogend, static_cast<std::uint32_t>(fogr), static_cast<std::uint32_t>(fogg),
                 static_cast<std::uint32_t>(fogb));
  // From here computeDistances may cap draw distances at the fog end, so the same request can give
  // a shorter result than with fog off.
  d_fogOn = true;
}

void CVisMgr::applyCloudFog() {
  // The land fog's switch governs the cloud fog as well; the clouds have their own range and
  // colour but no switch.
  if (!fogenabled) {
    D3DCore.EnableFog(false);
    return;
  }
  D3DCore.SetFog(cloudfogstart, cloudfogend, static_cast<std::uint32_t>(cloudfogr),
                 static_cast<std::uint32_t>(cloudfogg), static_cast<std::uint32_t>(cloudfogb));
  d_fogOn = true;
}

void CVisMgr::fogOff() {
  D3DCore.EnableFog(false);
  d_fogOn = false;
}

void CVisMgr::computeDistances(float fade, float draw, float* outFade, float* outDraw) const {
  clampDistances(fade, draw, d_fogOn, Scene.farZ, outFade, outDraw);
}

void CVisMgr::computePlayDistances(float fade, float draw, float* outFade, float* outDraw) const {
  clampDistances(fade, draw, fogenabled != 0, getProjData()->farDistance, outFade, outDraw);
}

void CVisMgr::clampDistances(float fade, float draw, bool fogOn, float farZ, float* outFade, float* outDraw) const {
  // Defaults replace negative requests before any cap, so they are capped too. With defaults of
  // 5000 and 8000, fog on to 5000 and a coloured sky, a request of -1, -1 gives draw 5000, and
  // fade, no longer below it, becomes 4999.
  if (draw < 0.0f) draw = defaultdrawdistance;
  if (fade < 0.0f) fade = defaultfadedistance;
  // A model beyond the fog end would show against a sky that is not fogged to match.
  if (fogOn && fogcolouredsky != 0) draw = std::min(draw, fogend);
  // A scene without a projection yet has no far clip to respect.
  if (farZ > 0.0f) draw = std::min(draw, farZ);
  if (d_limitOn) {
    draw = std::min(draw, d_drawLimit);
    fade = std::min(fade, d_fadeLimit);
  }
  // This comes after all the caps, since each of them can bring draw down to fade or below.
  if (fade >= draw) fade = draw - 1.0f;
  if (outFade) *outFade = fade;
  if (outDraw) *outDraw = draw;
}

void CVisMgr::setModelDistances(CModel* pModel, float fade, float draw) const {
  ASSERT(pModel);
  if (!pModel) return;
  ASSERT(pModel->GetVisibilityType() == CModel::VISIBLE_CUSTOM);
  // The pair is stored as computed now; a later change of fog or limits does not reach the model
  // until this is called again.
  computeDistances(fade, draw, &pModel->fadeNear, &pModel->fadeFar);
}

void CVisMgr::applyVisibleRange() {
  if (d_limitOn) {
    // Under a limit both ends of the range get the same distance: a default of 20000 with a limit
    // of 15000 gives 15000 twice. The fade limit plays no part here.
    const float d = std::min(defaultdrawdistance, d_drawLimit);
    SetVisibleZRange(d, d);
  } else {
    SetVisibleZRange(defaultfadedistance, defaultdrawdistance);
  }
}

void CVisMgr::setDistanceLimits(float fadeLimit, float drawLimit) {
  ASSERT(fadeLimit > 0.0f);
  ASSERT(drawLimit > 0.0f);
  ASSERT(drawLimit > fadeLimit);
  d_fadeLimit = fadeLimit;
  d_drawLimit = drawLimit;
  // With the limit off the values are just stored, and take effect when it is switched on.
  if (d_limitOn) applyVisibleRange();
}

void CVisMgr::setDistanceLimitOn(bool on) {
  d_limitOn = on;
  applyVisibleRange();
}

void CVisMgr::applyDrawDistanceSetting(std::int32_t setting) {
  switch (setting) {
    case 0:
      // The distances are set before the switch, so the limit does not come on with the previous
      // values.
      setDistanceLimits(13000.0f, 15000.0f);
      setDistanceLimitOn(true);
      break;
    case 1:
      setDistanceLimits(22000.0f, 25000.0f);
      setDistanceLimitOn(true);
      break;
    case 2:
      setDistanceLimitOn(false);
      // The stored distances stay as they were but are ignored while the limit is off.
      break;
    default:
      ASSERTMSG(false, "Invalid FELink draw distance setting");
      break;
  }
}
