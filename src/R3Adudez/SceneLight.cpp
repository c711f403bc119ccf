/*
 * Keeps one scene light in step with its slot in the render core's light table. SetDesc stores and
 * writes the values, while ApplyToDevice separately makes the slot's on/off state follow enabled.
 */
#include "R3Adudez/SceneLight.h"

#include "MatCore8/MatCore.h"
#include "utility/Assert.h"

CSceneLight::~CSceneLight() {
  if (pPrev) pPrev->pNext = pNext;
  if (pNext) pNext->pPrev = pPrev;
  pPrev = pNext = nullptr;
}

void CSceneLight::SetDesc(const CLight& d) {
  desc = d;
  brightness = (d.Colour[0] + d.Colour[1] + d.Colour[2] + d.AmbientColour[0] + d.AmbientColour[1] +
                d.AmbientColour[2]) /
               6.0f;
  rangeSquared = d.Range * d.Range;
  hardwareDesc = d;
  MatCore.Lights.Set(hardwareIndex, hardwareDesc);
}

void CSceneLight::GetDesc(CLight* pDesc) const {
  ASSERT(pDesc);
  if (pDesc) *pDesc = desc;
}

void CSceneLight::ApplyToDevice() {
  const bool on = MatCore.Lights.IsEnabled(hardwareIndex);
  if (enabled) {
    // Only a light that takes part in selection may be enabled.
    ASSERT(IsActive());
    // The state is compared first, so an unchanged light causes no Enable call.
    if (!on) MatCore.Lights.Enable(hardwareIndex, true);
  } else if (on) {
    MatCore.Lights.Enable(hardwareIndex, false);
  }
}
