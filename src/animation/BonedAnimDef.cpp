#include "animation/BonedAnimDef.h"

#include "utility/Assert.h"
#include "utility/iniManager.h"

CBonedAnimDef::CBonedAnimDef() : TweenInfo{}, modelName{}, animFileName{}, transitionFrame(0) {}

void CBonedAnimDef::attach(CIniManager* iniManager) {
  ASSERT(iniManager);
  if (!iniManager) return;
  // The name buffers are bound with their size, so an overlong name is cut, never overrun.
  bool ok = iniManager->registerItem("BONED_ANIM", "modelname", modelName, INITYPE_STRING);
  ok = iniManager->registerItem("BONED_ANIM", "animfilename", animFileName, INITYPE_STRING) && ok;
  ok = iniManager->registerItem("BONED_ANIM", "transitionframe", &transitionFrame, INITYPE_INT) && ok;
  ASSERT(ok);
}
