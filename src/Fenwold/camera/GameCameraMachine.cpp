// The game camera's reading of the player machine, written against the machine's game
// object, brain, motion actuator and motion object as they stand.
#include "Fenwold/camera/GameCameraMachine.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionSphere.h"

bool readCameraMachine(AnimalVadad* machine, TCameraMachineView& out) {
  CVadadBrain* brain = machine ? machine->GetVadadBrain() : nullptr;
  if (!brain || !brain->motion) return false;
  CVadadMotion* motion = brain->motion;
  out.moveMode = brain->moveMode;
  out.actuation = brain->d_pActuator ? brain->d_pActuator->actuationState : 0;
  out.modelOrientation = motion->d_physical.orientation;
  out.modelPosition = motion->d_physical.position;
  // The steering body is the free-aim body: its position is the aim point out ahead, where
  // the player looks, which the camera looks towards.
  out.steeringPosition = motion->freeAimMovement.getPosition();
  out.aimLockShown = machine->isAimLockShown();
  out.cameraZoom = machine->getCameraZoom();
  return true;
}

std::int32_t cameraMachinePlayer(AnimalVadad* machine) {
  CVadadBrain* brain = machine ? machine->GetVadadBrain() : nullptr;
  return brain ? brain->d_playerIndex : -1;
}

float cameraMachineHalfHeight(AnimalVadad* machine) {
  CCollisionObject* shape = machine ? machine->d_pCollisionObject : nullptr;
  if (!shape) return CAMERA_MACHINE_DEFAULT_HALF_HEIGHT;
  if (shape->getType() == CCollisionObject::COLLISION_SPHERE) return static_cast<CCollisionSphere*>(shape)->radius;
  if (shape->getType() == CCollisionObject::COLLISION_CYLINDER)
    return static_cast<CCollisionCylinder*>(shape)->height * 0.5f;
  return CAMERA_MACHINE_DEFAULT_HALF_HEIGHT;
}
