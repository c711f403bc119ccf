// A body's flip-animation instance: the requests, the per-step update through its state
// machine and the tinted drawing.
#include "ai/FlipAnim.h"

#include "MatCore8/MatCore.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstdio>
#include <cstring>

CFlipAnimInstance::CFlipAnimInstance(CFlipAnimGroup* group) {
  d_pMyGroup = group;
  d_animationParam.lastUpdateTime = getProjData()->getTime();
  d_stateMgr.d_pStateData = &d_animationParam;
}

void CFlipAnimInstance::hold() {
  d_animationParam.desiredAnimState = 2;
  d_animationParam.finish = 1;
}

void CFlipAnimInstance::playOnce(std::int32_t id) {
  if (!group() || group()->findAnimation(id) == -1) {
    char text[64];
    std::snprintf(text, sizeof text, "Asked to play bad animId %d", id);
    assertFailedMsg(text, "0", __FILE__, __LINE__);
    // Not taken: no state of the group would accept it, and the one that began in its place
    // would stop the program. It is missing because its file was refused at load (reported
    // there); the animation playing now goes on.
    return;
  }
  d_animationParam.desiredAnimId = id;
  ASSERT_TEXT(d_animationParam.desiredAnimId >= 0, "d_animationParam.desiredAnimId>=0");
  d_animationParam.desiredAnimState = 4;
  d_animationParam.finish = 1;
}

void CFlipAnimInstance::playLoop(std::int32_t id) {
  playOnce(id);
  d_animationParam.desiredAnimState = 3;
}

void CFlipAnimInstance::animate() {
  if (d_animationParam.desiredAnimId != -1) d_stateMgr.update();
  // The body's collision centre follows the frame the step reached, drawn or not.
  if (d_pPhysical && d_pMyGroup) d_pPhysical->d_boundsOffset = group()->collisionOffsetOf(d_animationParam);
}

std::int32_t CFlipAnimInstance::renderInstance(const TCascadedNode* transform) {
  if (g_suppressRender) return -2;
  ASSERT_TEXT(d_pMyGroup, "d_pMyGroup");
  if (!d_pMyGroup) return -2;
  if (d_matName[0] && d_matHandle != 0xFFFFFFFF) MatCore::SetMaterialRGB(d_matHandle, d_tint[0], d_tint[1], d_tint[2]);
  return d_pMyGroup->renderInstance(this, transform);
}

void CFlipAnimInstance::setSpeedProportion(float proportion) {
  ASSERT(proportion > 0);
  if (proportion > 0.0f) d_animationParam.speedFactor = 1.0f / proportion;
}

void CFlipAnimInstance::setMoveDistance(float distance) {
  ASSERT_TEXT(distance >= 0, "distX>=0");
  d_animationParam.moveDistance = distance;
}

void CFlipAnimInstance::setTurnAngle(float angle) {
  ASSERT_TEXT(angle >= 0, "angleZ>=0");
  d_animationParam.turnAngle = angle;
}

void CFlipAnimInstance::setMaterialColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, const char* matName) {
  const bool fits = matName && std::strlen(matName) < MAT_NAME_LENGTH;
  ASSERT_TEXT(fits, "strlen(matName)<MAT_NAME_LENGTH");
  if (!fits) return;
  std::snprintf(d_matName, sizeof d_matName, "%s", matName);
  d_tint[0] = r;
  d_tint[1] = g;
  d_tint[2] = b;
  std::uint32_t numHandles = 0;
  std::uint32_t handle = 0xFFFFFFFF;
  if (!MatCore::FindMaterialsByMatID(matName, &handle, 1, &numHandles)) numHandles = 0;
  ASSERT(numHandles == 1);
  d_matHandle = numHandles == 1 ? handle : 0xFFFFFFFF;
}
