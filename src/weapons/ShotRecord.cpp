/*
 * Resets a shot record, and draws and returns its waiting model; clear merely forgets the model,
 * so releaseModel has to come first.
 */
#include "weapons/ShotRecord.h"

#include "GameManagement/GameObjectManager.h"
#include "R3Adudez/ModelInst.h"

void ShotRecord::clear() {
  timer = 0;
  delay = 0;
  offset.set(0.0f, 0.0f, 0.0f);
  direction.set(1.0f, 0.0f, 0.0f);
  directionGiven = 0;
  modelInstance = nullptr;
  modelHandle = 0;
}

void ShotRecord::setModelTransform(const TCascadedNode& placement) {
  if (!modelInstance) return;
  modelInstance->transform = placement;
  modelInstance->Render();
}

void ShotRecord::releaseModel() {
  if (modelHandle && theObjectManager) theObjectManager->releaseResource(modelHandle);
  // Zeroed, so a second call releases nothing.
  modelHandle = 0;
  modelInstance = nullptr;
}
