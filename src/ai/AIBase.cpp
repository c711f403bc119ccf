/*
 * Reports a missing body or actuator through ASSERT_TEXT where the pointer is handed out, and
 * frees the two owned parts, actuator before motion controller.
 */
#include "ai/AIBase.h"

#include "ai/Actuator.h"
#include "ai/ObjAnim.h"
#include "utility/Assert.h"

CAIBase::CAIBase(CGameObject* gameObj) : d_pGameObj(gameObj) { ASSERT_TEXT(d_pGameObj, "d_pGameObj"); }

CAIBase::~CAIBase() {
  delete d_pActuator;
  d_pActuator = nullptr;
  delete d_pMotion;
  d_pMotion = nullptr;
}

CGameObject* CAIBase::getOurGameObject() const {
  ASSERT_TEXT(d_pGameObj, "d_pGameObj");
  return d_pGameObj;
}

CActuatorBase* CAIBase::getActuator() const {
  ASSERT_TEXT(d_pActuator, "d_pActuator");
  return d_pActuator;
}
