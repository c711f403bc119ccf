// The game camera object: its collision objects, its state table and the per-step calls it
// passes on to the current state.
#include "Fenwold/camera/GameCamera.h"

#include "Fenwold/camera/CameraStates.h"
#include "Fenwold/camera/GameCameraMachine.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/ResourceManager.h"
#include "GameObjects/CollisionCylinder.h"
#include "GameObjects/CollisionSphere.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <strings.h>

namespace {
// Each per-step call goes to the handler of the current entry, together with that entry's own
// record. A switch by name is only stored when asked for and is carried out by the next update,
// whereas the two debug switches act at once. animate first adds the machine's movement to the
// histories and then lets the handler place the camera from them. The collision shapes point into
// the camera's own members, so they follow it without being updated.
constexpr std::uint32_t COLLISION_MANAGER_ID = 0x81000000;
constexpr float PROBE_START_LENGTH = 104.99999f;
constexpr float PROBE_START_RADIUS = 55.0f;

// A collision object of that type made through the object manager; null (nothing kept)
// when it cannot be made or is not of that type.
CCollisionObject* makeCollisionObject(std::uint32_t type, std::uint32_t* outHandle) {
  CResourceManager* collisions = theObjectManager ? theObjectManager->getResourceManager(COLLISION_MANAGER_ID) : nullptr;
  std::uint32_t handle = 0;
  // The handle is requested only if the manager was found; a missing object manager ends in the
  // same null return as a failed request.
  const bool made = collisions && collisions->instantiateResource(type, &handle, 1);
  ASSERT_TEXT(made, "theObjectManager->instantiateResource( COLLISION_OBJECT_RESOURCE_MANAGER_ID, resourceHandle )");
  if (!made) return nullptr;
  CResource* resource = nullptr;
  const bool acquired = theObjectManager->acquireResource(handle, &resource) && resource;
  ASSERT_TEXT(acquired, "theObjectManager->acquireResource( resourceHandle, p_resource )");
  const bool isCollision = acquired && resource->getResourceType() == CResource::RESOURCETYPE_COLLISIONOBJECT;
  ASSERT_TEXT(!acquired || isCollision, "p_resource->getResourceType() == RESOURCETYPE_COLLISIONOBJECT");
  auto* shape = isCollision ? static_cast<CCollisionObject*>(resource) : nullptr;
  // The callers cast the result straight to a cylinder or a sphere, so the exact shape type has to
  // match, not just the resource type.
  const bool rightType = shape && shape->getType() == type;
  ASSERT_TEXT(!isCollision || rightType, "pCollisionObject->getType() == collisionType");
  // A failed acquire, a resource of another kind and a wrong shape all end here, and the handle
  // made above is given back in each case. outHandle is written only on success.
  if (!rightType) {
    theObjectManager->releaseResource(handle);
    return nullptr;
  }
  *outHandle = handle;
  return shape;
}

CCameraStateHandler* handlerOf(TCameraStateEntry* entry) { return entry ? entry->handler : nullptr; }
}  // namespace

CGameCamera::CGameCamera() {
  d_typeId = TYPE_ID;
  // No script block or initialise switches a game camera on: it films from the moment its
  // player's machine asks for it. Left off, the object manager never places it and the
  // player looks from the constructor's far corner along x into the sky.
  d_enabled = true;
}

CGameCamera::~CGameCamera() {
  if (theObjectManager) {
    if (m_pProbeCylinder) theObjectManager->releaseResource(m_probeHandle);
    if (m_pCollisionSphere) theObjectManager->releaseResource(m_sphereHandle);
  }
  // This is a second pointer to the probe that was just released, so it is cleared before the base
  // class is destroyed.
  d_pCollisionObject = nullptr;
  m_waterObjects.removeAllListElements();
  m_occluders.removeAllListElements();
}

// Both shapes are made before any member is set, so a failure leaves the camera as it was. If only
// the sphere fails, the probe has to be released here, since the destructor knows nothing of it
// yet.
bool CGameCamera::createCollisionObjects() {
  std::uint32_t probeHandle = 0, sphereHandle = 0;
  auto* probe = static_cast<CCollisionCylinder*>(makeCollisionObject(CCollisionObject::COLLISION_CYLINDER, &probeHandle));
  if (!probe) return false;
  auto* sphere = static_cast<CCollisionSphere*>(makeCollisionObject(CCollisionObject::COLLISION_SPHERE, &sphereHandle));
  if (!sphere) {
    theObjectManager->releaseResource(probeHandle);
    return false;
  }
  m_probeFrame = getProjData()->m3Ident;
  // The cylinder keeps the addresses of m_probeOrigin and m_probeFrame, so later writes to them
  // move it. The camera object must therefore stay at one address while the shapes exist.
  // localOrientation is assigned by value and does not follow m_orientation.
  probe->position = &m_probeOrigin;
  probe->offset = Vector3();
  probe->orientation = &m_probeFrame;
  probe->localOrientation = m_orientation;
  probe->radius = PROBE_START_RADIUS;
  probe->height = PROBE_START_LENGTH;
  sphere->position = &m_position;
  sphere->orientation = &m_orientation;
  sphere->radius = SPHERE_RADIUS;
  m_pProbeCylinder = probe;
  m_pCollisionSphere = sphere;
  m_probeHandle = probeHandle;
  m_sphereHandle = sphereHandle;
  d_pCollisionObject = probe;
  return true;
}

TCameraStateEntry* CGameCamera::currentEntry() {
  // NO_STATE is the largest 32-bit value, so this one range test also covers a camera that has no
  // state yet.
  if (m_currentCamera >= m_numCameraStates || !m_pCameraStates) return nullptr;
  return &m_pCameraStates[m_currentCamera];
}

void CGameCamera::update(std::uint32_t /*stepMs*/) {
  ASSERT_TEXT(m_currentCamera != NO_STATE, "m_currentCamera!=0xffffffff");
  if (!currentEntry()) return;
  // The flag is cleared before the handlers run, so a switch requested from inside enter stays
  // pending for the next update.
  if (m_switchPending) {
    m_switchPending = false;
    // A name that matched no entry leaves the current state as it is.
    if (m_pendingCamera < m_numCameraStates) {
      TCameraStateEntry* old = currentEntry();
      // The index changes between the two calls: during exit currentEntry still gives the old
      // entry, and during enter it gives the new one.
      old->handler->exit(old->pState, this);
      m_currentCamera = m_pendingCamera;
      TCameraStateEntry* next = currentEntry();
      next->handler->enter(next->pState, this);
    }
  }
  // Fetched again because the switch may have changed it; a newly entered state gets its first
  // update in the same step.
  TCameraStateEntry* entry = currentEntry();
  entry->handler->update(entry->pState, this);
}

void CGameCamera::onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) { ASSERT_TEXT(false, "0"); }

void CGameCamera::onContact(CGameObject* other) {
  ASSERT_TEXT(m_currentCamera != NO_STATE, "m_currentCamera!=0xffffffff");
  ASSERT_TEXT(d_pCollisionObject, "getCollisionObject()");
  TCameraStateEntry* entry = currentEntry();
  if (entry && d_pCollisionObject) entry->handler->onContact(entry->pState, this, other);
}

void CGameCamera::contactsDone() {
  if (TCameraStateEntry* entry = currentEntry()) entry->handler->contactsDone(entry->pState, this);
}

bool CGameCamera::animate(std::uint32_t /*stepMs*/) {
  ASSERT_TEXT(m_currentCamera != NO_STATE, "m_currentCamera!=0xffffffff");
  TCameraStateEntry* entry = currentEntry();
  if (!entry) return false;
  TCameraMachineView machine;
  // When the machine cannot be read nothing is pushed, and the placement works from the history
  // already there. The pushes must come before place so that the newest item belongs to this step.
  if (m_pMyVadad && readCameraMachine(m_pMyVadad, machine)) {
    m_targetPositionBuffer.push(machine.steeringPosition);
    m_mechPositionBuffer.push(machine.modelPosition);
    m_mechOrientationBuffer.push(machine.modelOrientation);
    // The same position goes into two histories built with different sizes, 5 for the mech and 3
    // for the plane.
    m_planePositionBuffer.push(machine.modelPosition);
  }
  entry->handler->place(entry->pState, this);
  // The handler's own result is ignored; false is returned only when there is no current entry.
  return true;
}

void CGameCamera::applyView() {
  if (TCameraStateEntry* entry = currentEntry()) entry->handler->applyView(entry->pState, this);
}

// The first match wins. Handlers without an owner have no name and are passed over, so with owners
// null, "A" and "b" a search for "B" gives index 2.
std::uint32_t CGameCamera::findStateIndex(const char* name) const {
  for (std::uint32_t i = 0; i < m_numCameraStates && m_pCameraStates; ++i) {
    const CGameObject* owner = m_pCameraStates[i].handler ? m_pCameraStates[i].handler->getOwner() : nullptr;
    const char* ownerName = owner ? owner->getInstanceName() : nullptr;
    if (ownerName && name && strcasecmp(ownerName, name) == 0) return i;
  }
  ASSERT_TEXT(false, "camera state not found");
  return NO_STATE;
}

// Only the last request before an update counts. An unknown name stores NO_STATE, which also
// replaces a valid request still waiting, and update then drops it.
std::uint32_t CGameCamera::setCameraByName(const char* name) {
  const std::uint32_t index = findStateIndex(name);
  m_switchPending = true;
  m_pendingCamera = index;
  return index;
}

// Takes effect immediately: the old handler gets no exit, and enter runs while m_currentCamera
// still holds the old index. A switch already pending is kept and is carried out at the next
// update. Without a god entry nothing changes.
void CGameCamera::switchToGodCam() {
  for (std::uint32_t i = 0; i < m_numCameraStates && m_pCameraStates; ++i) {
    CCameraStateHandler* handler = handlerOf(&m_pCameraStates[i]);
    if (!handler || handler->GetType() != CCameraState::CAMSTATE_GOD) continue;
    handler->enter(m_pCameraStates[i].pState, this);
    m_currentCamera = i;
    return;
  }
}

void CGameCamera::switchToMechCam() {
  for (std::uint32_t i = 0; i < m_numCameraStates && m_pCameraStates; ++i) {
    CCameraStateHandler* handler = handlerOf(&m_pCameraStates[i]);
    if (handler && handler->GetType() == CCameraState::CAMSTATE_MECH) {
      // Only the index changes, so the machine-following record carries on with the values it had
      // before.
      m_currentCamera = i;
      return;
    }
  }
}
