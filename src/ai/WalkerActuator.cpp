#include "ai/WalkerActuator.h"

#include "Fenwold/flow/GameLogic.h"
#include "GameObjects/GameObjectBase.h"
#include "ai/AIBase.h"
#include "ai/AIWeapon.h"
#include "ai/ObjAnim.h"
#include "ai/WalkingSteer.h"
#include "global/DebugText.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

namespace {

const CInputMap* templateInputMap() {
  CGameLogic* logic = getProjData()->getGameLogic();
  return logic ? &logic->logicInputMap : nullptr;
}

}  // namespace

bool isSameTypeBlocker(CGameObject* blocker, void* unit) {
  auto* me = static_cast<CGameObject*>(unit);
  return blocker && me && blocker->GetType() == me->GetType();
}

CMechActuator::CMechActuator(CAIBase* brain) : CWalkingActuator(brain) {
  if (const CInputMap* source = templateInputMap()) d_inputMap = *source;
}

FireLineCallback CMechActuator::blockerFilter() const { return isSameTypeBlocker; }

void CMechActuator::clearInput() {
  if (const CInputMap* source = templateInputMap()) d_inputMap = *source;
  d_inputMap.reset();
}

void CMechActuator::die() {
  d_state = ACT_DIE;
  d_orderTime = now();
}

void CMechActuator::look() {
  d_state = ACT_LOOK;
  d_run = false;
  d_gestureStarted = false;
}

void CMechActuator::feed() { ASSERT_TEXT(0, "0"); }

std::int32_t CMechActuator::drawDebug(std::int32_t x, std::int32_t y) {
  drawDebugText("Mech Actuator", x, y);
  drawDebugText(unitActuatorStateText(d_state), x + 4, y + 10);
  return y + 20;
}

void CMechActuator::actuate() {
  if (!d_pBrain->isOn()) return;
  clearInput();
  switch (d_state) {
    case ACT_MOVE:
      if (now() > d_orderTime) d_state = ACT_NONE;
      // Aligned in this step: the cleared map holds no stick from the last one, so the machine
      // walks on at once, as a body keeping its pace would. Without it a move renewed every
      // step (avoiding) would turn the machine and then hold it still for good.
      else if (headingStep() == 1.0f) speedStep(1.0f);
      break;
    case ACT_MOVE_DIRECT: goalStep(); break;
    case ACT_LOOK:
    case ACT_FEED: d_state = ACT_NONE; break;
    case ACT_ATTACK: attackStep(); break;
    case ACT_WAIT: break;
    case ACT_STAND_FAST:
      if (now() > d_standFastUntil) d_state = ACT_NONE;
      break;
    case ACT_DIE:
      ASSERT_TEXT(now() - d_orderTime < LONGEST_DEATH_MS, "(getProjData().getTime() - d_runTime)<20000");
      d_state = ACT_NONE;
      break;
    case ACT_TURN_TO_FACE:
      if (steerTowards(nullptr) == 1.0f) d_state = ACT_NONE;
      break;
    case ACT_NONE: break;
    default:
      ASSERT_TEXT(0, "0");
      fatalStop("A walking machine's actuator is in a state it does not use");
  }
}

void CMechActuator::attackStep() {
  d_attackAbandoned = false;
  if (d_aimPending) {
    if (!aimForShot()) return;
    d_aimPending = false;
  }
  if (CObjAnimInstance* motion = d_pBrain->getMotionController()) motion->stop();
  if (d_fired) {
    if (elementCanFire()) d_state = ACT_NONE;
    return;
  }
  d_fired = true;
  CGameObject* target = d_target.getGameObject();
  if (!target) {
    loseTarget();
    d_state = ACT_NONE;
    return;
  }
  Vector3 targetPosition;
  target->GetCurrentPosition(targetPosition);
  d_heading = targetPosition - *getMyPosition();
  d_heading.normalise();
  // Pressed in this step's map only: the next step clears it, so the machine fires once.
  d_inputMap.setPressedBits(d_inputMap.getButtonBitTable()[FIRE_BUTTON]);
}

float CMechActuator::steerTowards(const Vector3* point) {
  CObjAnimInstance* motion = d_pBrain->getMotionController();
  if (!motion) return 1.0f;
  const Vector3& forward = motion->d_physical.forward;
  Vector3 wanted = d_heading;
  if (point) {
    wanted = *point - motion->d_physical.position;
    wanted.normalise();
  }
  const float a = forward.dot(wanted);
  const TSteerTurn t = decideTurn(a, turnSideValue(forward, wanted), WALKER_STEER, &d_moving, &d_newOrder, &d_turnSide);
  // A swing past keeps the stick written in this step; the next step's map is clear.
  if (t.side != 0) d_inputMap.setAxisX(static_cast<float>(t.side) * TURN_AXIS);
  return t.result;
}

void CMechActuator::speedStep(float f) {
  if (f >= WALK_FACTOR) d_inputMap.setAxisY(d_run ? RUN_AXIS : WALK_AXIS);
}
