// The machine-following state's contact bookkeeping: what the camera's volumes touched this
// step is sorted into occluders and water for the placement.
#include "Fenwold/camera/CameraStates.h"
#include "Fenwold/camera/GameCamera.h"
#include "GameObjects/GameObjectBase.h"
#include "utility/Assert.h"
#include "utility/intersection.h"

namespace {
// Each object touching the camera's volumes is ignored, listed as water or listed as an occluder,
// and the lists stay on the camera for the placement. update first moves the probe to the camera's
// present position, so contacts are found from where the last placement left it.
constexpr std::uint32_t WEAPON_ELEMENT_TYPE = 0x01000004;
constexpr std::uint32_t WATER_TYPE = 0x01000007;
constexpr std::uint32_t PLAYER_MACHINE_TYPE = 0x02000002;

void checkMechState(CCameraState* pState, const CGameCamera* camera) {
  if (camera->m_pMyVadad)
    ASSERT_TEXT(pState && pState->GetType() == CCameraState::CAMSTATE_MECH,
                "pState->GetType() == CCameraState::CAMSTATE_MECH");
}

// Moving the current element to the tail first keeps the list in contact order, so its head is the
// object touched first.
void append(LList& list, CGameObject* object) {
  list.pCurrent = list.pTail;
  list.insertAfterCurrent(object);
}
}  // namespace

void CMechCameraHandler::update(CCameraState* pState, CGameCamera* camera) {
  // The cylinder reads its position through a pointer to m_probeOrigin, so this assignment moves
  // the shape itself.
  if (camera->m_pMyVadad) camera->m_probeOrigin = camera->m_position;
  checkMechState(pState, camera);
}

void CMechCameraHandler::onCollision(CCameraState*, CGameCamera*, CGameObject*, const Vector3&, const Vector3&) {
  ASSERT_TEXT(false, "0");
}

void CMechCameraHandler::onContact(CCameraState* pState, CGameCamera* camera, CGameObject* other) {
  // The intersection tests report this pair when they meet a non-finite value.
  currentContactPair.first = camera;
  currentContactPair.second = other;
  if (!camera->m_pMyVadad || !other) return;
  checkMechState(pState, camera);
  const std::uint32_t type = other->GetType();
  if (type == WEAPON_ELEMENT_TYPE) return;
  if (type == WATER_TYPE) {
    append(camera->m_waterObjects, other);
    return;
  }
  // Only the camera's own machine is skipped; another machine of the same type counts as an
  // occluder.
  if (type == PLAYER_MACHINE_TYPE && static_cast<const void*>(other) == static_cast<const void*>(camera->m_pMyVadad))
    return;
  append(camera->m_occluders, other);
}

void CMechCameraHandler::contactsDone(CCameraState* pState, CGameCamera* camera) { checkMechState(pState, camera); }
