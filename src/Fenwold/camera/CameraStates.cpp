// The handler defaults, the records each handler kind makes, and the script camera object
// whose parameters add a handler to the camera manager's list.
#include "Fenwold/camera/CameraStates.h"

#include "Fenwold/camera/CameraManager.h"
#include "Fenwold/camera/GodCamera.h"
#include "Fenwold/camera/MechCameraState.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <new>
#include <strings.h>

// Camera handlers inherit do-nothing steps from here, so each kind overrides just the calls it
// needs. createState picks the record that matches a handler's type, and both are then passed
// together on every camera call. A script camera chooses its handler by the name of its parameter
// block, has the camera manager add it to the list, and keeps the pointer so that postLoad can
// resolve it later.
void CCameraStateHandler::update(CCameraState*, CGameCamera*) {}
void CCameraStateHandler::onCollision(CCameraState*, CGameCamera*, CGameObject*, const Vector3&, const Vector3&) {}
void CCameraStateHandler::onContact(CCameraState*, CGameCamera*, CGameObject*) {}
void CCameraStateHandler::contactsDone(CCameraState*, CGameCamera*) {}
bool CCameraStateHandler::place(CCameraState*, CGameCamera*) { return true; }
void CCameraStateHandler::applyView(CCameraState*, CGameCamera*) {}
void CCameraStateHandler::exit(CCameraState*, CGameCamera*) {}
void CCameraStateHandler::enter(CCameraState*, CGameCamera*) {}

// Returns null both for an unknown type and when memory runs out, because the allocations here are
// nothrow.
CCameraState* CCameraStateHandler::createState() const {
  switch (GetType()) {
    case CCameraState::CAMSTATE_PATH:
      return new (std::nothrow) CPathCameraState;
    case CCameraState::CAMSTATE_TWEEN:
      return new (std::nothrow) CTweenCameraState;
    case CCameraState::CAMSTATE_MECH:
      return new (std::nothrow) CMechCameraState;
    case CCameraState::CAMSTATE_GOD:
      return createGodCameraState();
    default:
      ASSERT_TEXT(false, "unknown camera state type");
      return nullptr;
  }
}

bool CCameraScriptObject::readParameters(CBlock* block, std::uint32_t ownerHandle) {
  if (!CGameObject::readParameters(block, ownerHandle)) return false;
  ASSERT_TEXT(m_pCameraManager, "m_pCameraManager");
  // The base parameters have been read by now, so a missing manager, block or name still counts as
  // success and just leaves no handler.
  if (!m_pCameraManager || !block) return true;
  const char* kind = block->getName();
  if (!kind) return true;
  if (strcasecmp(kind, "Path_following") == 0) {
    m_cameraTypeId = CCameraManager::PATH_CAMERA;
    m_pHandler = m_pCameraManager->addPathState(block, this);
  } else if (strcasecmp(kind, "Tweening") == 0) {
    m_cameraTypeId = CCameraManager::TWEENING_CAMERA;
    m_pHandler = m_pCameraManager->addTweenState(block, this);
  } else if (strcasecmp(kind, "Mech_following") == 0) {
    m_cameraTypeId = CCameraManager::MECH_CAMERA;
    m_pHandler = m_pCameraManager->addMechState(block, this);
  } else if (strcasecmp(kind, "Object_following") == 0) {
    // Uses the same add call as Mech_following; only the camera type id tells the two apart. An
    // unrecognised name falls past this branch, leaves m_pHandler alone and still returns true.
    m_cameraTypeId = CCameraManager::OBJECT_CAMERA;
    m_pHandler = m_pCameraManager->addMechState(block, this);
  }
  return true;
}

void CCameraScriptObject::postLoad() {
  ASSERT_TEXT(m_pHandler, "pEU");
  if (m_pHandler) m_pHandler->resolve();
}
