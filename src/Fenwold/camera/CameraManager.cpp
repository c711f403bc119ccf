// The camera manager: its slot tables, definitions and the shared handler list.
#include "Fenwold/camera/CameraManager.h"

#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/CameraStates.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/GodCamera.h"
#include "utility/Assert.h"

#include <new>
#include <strings.h>

// Hands out cameras by handle from two fixed slot tables, one for game cameras and one for script
// objects. A handle joins the manager's id to the slot number, and a script bit tells which table
// it belongs to. Camera behaviour comes from one shared handler list: a new game camera gets one
// state per handler, in list order, so handlers have to be registered before the camera that
// should use them is made. The manager owns the handlers, the states and the objects in both
// tables.
CCameraManager* m_pCameraManager = nullptr;

namespace {
struct TCameraDefinition {
  const char* name;
  std::uint32_t typeId;
};
constexpr TCameraDefinition DEFINITIONS[] = {{"Path_following", CCameraManager::PATH_CAMERA},
                                             {"Mech_following", CCameraManager::MECH_CAMERA},
                                             {"Tweening", CCameraManager::TWEENING_CAMERA},
                                             {"Object_following", CCameraManager::OBJECT_CAMERA},
                                             {"GameCamera", CCameraManager::GAME_CAMERA}};

constexpr std::uint32_t SLOT_MASK = 0xFFF;  // the script bit is 0x1000; any other bit is out of range

bool ownsHandle(std::uint32_t handle) {
  const bool ours = (handle & CResourceManager::MASK_MANAGER) == CAMERA_OBJECT_RESOURCE_MANAGER_ID;
  ASSERT_TEXT(ours, "(resourceHandle&CResourceManager::MASK_MANAGER) == CAMERA_OBJECT_RESOURCE_MANAGER_ID");
  return ours;
}

bool isScriptHandle(std::uint32_t handle) { return (handle & CCameraManager::SCRIPT_HANDLE_BIT) != 0; }

// Slot of a handle below `limit`; -1 (reported) beyond it.
std::int32_t slotOf(std::uint32_t handle, std::uint32_t limit) {
  // The script bit is stripped here, so callers must first ask isScriptHandle to pick the table
  // and its limit. For example, index bits 0x1002 give slot 2 of the script table, while plain
  // 0x002 gives slot 2 of the game cameras.
  const std::uint32_t slot = handle & CResourceManager::MASK_INDEX & ~CCameraManager::SCRIPT_HANDLE_BIT;
  const bool inRange = slot < limit && (slot & ~SLOT_MASK) == 0;
  ASSERT_TEXT(inRange, "slot < MAX_CAMERAS");
  return inRange ? static_cast<std::int32_t>(slot) : -1;
}

// Compares without regard to case. A missing handler, owner or name counts as no match.
bool ownerNamed(const CCameraStateHandler* handler, const char* name) {
  const CGameObject* owner = handler ? handler->getOwner() : nullptr;
  const char* ownerName = owner ? owner->getInstanceName() : nullptr;
  return ownerName && name && strcasecmp(ownerName, name) == 0;
}
}  // namespace

CCameraManager::CCameraManager() { m_pCameraManager = this; }

CCameraManager::~CCameraManager() {
  // Game cameras go before the handlers, because their state entries point into the handler list.
  for (std::uint32_t slot = 0; slot < MAX_GAME_CAMERAS; ++slot)
    if (m_pGameCameras[slot]) releaseGameCamera(slot);
  for (CCameraScriptObject*& object : m_pScriptObjects) {
    delete object;
    object = nullptr;
  }
  deleteHandlers();
  // The global is cleared only if it still points here, so destroying an older manager does not
  // unhook a newer one.
  if (m_pCameraManager == this) m_pCameraManager = nullptr;
}

void CCameraManager::deleteHandlers() {
  for (CCameraStateHandler* handler : m_handlers) delete handler;
  m_handlers.clear();
}

bool CCameraManager::instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t /*flag*/) {
  const bool ours = (typeId & MASK_MANAGER) == getResourceManagerId();
  ASSERT_TEXT(ours, "( typeId&CResourceManager::MASK_MANAGER )==getResourceManagerId()");
  if (!ours) return false;
  // Only the game camera type gets a CGameCamera. The other types share one kind of script object,
  // and the type id is not passed on to it.
  if (typeId == GAME_CAMERA) return instantiateGameCamera(outHandle);
  ASSERT_TEXT(typeId >= PATH_CAMERA && typeId <= SCRIPT_CAMERA, "unknown camera type");
  return instantiateScriptCamera(outHandle);
}

bool CCameraManager::instantiateGameCamera(std::uint32_t* outHandle) {
  // Takes the lowest free slot; the loop ends as soon as slot is no longer negative.
  std::int32_t slot = -1;
  for (std::uint32_t i = 0; i < MAX_GAME_CAMERAS && slot < 0; ++i)
    if (!m_pGameCameras[i]) slot = static_cast<std::int32_t>(i);
  ASSERT_TEXT(slot != -1, "slot != -1");
  if (slot < 0) return false;

  auto* camera = new (std::nothrow) CGameCamera;
  ASSERT_TEXT(camera, "pGameCamera");
  if (!camera) return false;
  // A camera without its probe and sphere cannot see what blocks it: it is not made.
  if (!camera->createCollisionObjects()) {
    delete camera;
    return false;
  }
  const std::uint32_t count = getNumHandlers();
  // At least one entry is allocated even with no handlers, while m_numCameraStates keeps the true
  // count of 0.
  auto* entries = new (std::nothrow) TCameraStateEntry[count > 0 ? count : 1];
  ASSERT_TEXT(entries, "m_pCameras[slot]");
  if (!entries) {
    delete camera;
    return false;
  }
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    entries[i].handler = m_handlers[i];
    entries[i].pState = m_handlers[i]->createState();
    ASSERT_TEXT(entries[i].pState, "m_pCameras[slot][i].pState");
    // The search does not stop at a match, so the last one wins: if handlers 2 and 4 both belong
    // to the level start camera, start is 4. With no match it stays 0, the first handler
    // registered.
    if (ownerNamed(m_handlers[i], LEVEL_START_CAMERA)) start = i;
  }
  // The tables are filled only after the steps that can return false, so a failed attempt leaves
  // the slot free.
  m_pGameCameras[slot] = camera;
  m_pCameras[slot] = entries;
  // The camera gets the same array that m_pCameras holds; releaseGameCamera frees it through the
  // table.
  camera->m_pCameraStates = entries;
  camera->m_numCameraStates = count;
  camera->m_currentCamera = count > 0 ? start : CGameCamera::NO_STATE;
  // Slot 2 gives the manager id with 2 in its low bits. The handle carries no generation count, so
  // a later camera in the same slot gets the same handle, and holders must drop theirs on release.
  const std::uint32_t handle = CAMERA_OBJECT_RESOURCE_MANAGER_ID | static_cast<std::uint32_t>(slot);
  camera->setResourceHandle(handle);
  if (outHandle) *outHandle = handle;
  return true;
}

bool CCameraManager::instantiateScriptCamera(std::uint32_t* outHandle) {
  std::int32_t slot = -1;
  for (std::uint32_t i = 0; i < MAX_SCRIPT_CAMERAS && slot < 0; ++i)
    if (!m_pScriptObjects[i]) slot = static_cast<std::int32_t>(i);
  ASSERT_TEXT(slot != -1, "slot != -1");
  if (slot < 0) return false;
  auto* object = new (std::nothrow) CCameraScriptObject;
  if (!object) return false;
  m_pScriptObjects[slot] = object;
  // The script bit keeps this handle apart from that of a game camera with the same slot number.
  const std::uint32_t handle = CAMERA_OBJECT_RESOURCE_MANAGER_ID | SCRIPT_HANDLE_BIT | static_cast<std::uint32_t>(slot);
  object->setResourceHandle(handle);
  if (outHandle) *outHandle = handle;
  return true;
}

// The slot must be occupied, since the camera is read at once; both callers check this first.
void CCameraManager::releaseGameCamera(std::uint32_t slot) {
  // The array's length was fixed when the camera was made (handlers added later are not in it).
  const std::uint32_t count = m_pGameCameras[slot]->m_numCameraStates;
  // The count is read before this delete because it lives in the camera. The states go afterwards,
  // so they still exist while the camera is being destroyed.
  delete m_pGameCameras[slot];
  m_pGameCameras[slot] = nullptr;
  if (TCameraStateEntry* entries = m_pCameras[slot]) {
    for (std::uint32_t i = 0; i < count; ++i) delete entries[i].pState;
    delete[] entries;
  }
  m_pCameras[slot] = nullptr;
}

bool CCameraManager::releaseResource(std::uint32_t resourceHandle) {
  if (!ownsHandle(resourceHandle)) return false;
  if (isScriptHandle(resourceHandle)) {
    const std::int32_t slot = slotOf(resourceHandle, MAX_SCRIPT_CAMERAS);
    if (slot < 0) return false;
    ASSERT_TEXT(m_pScriptObjects[slot], "m_pScriptObjects[slot]");
    if (!m_pScriptObjects[slot]) return false;
    delete m_pScriptObjects[slot];
    m_pScriptObjects[slot] = nullptr;
    return true;
  }
  const std::int32_t slot = slotOf(resourceHandle, MAX_GAME_CAMERAS);
  if (slot < 0) return false;
  ASSERT_TEXT(m_pGameCameras[slot], "m_pGameCameras[slot]");
  if (!m_pGameCameras[slot]) return false;
  releaseGameCamera(static_cast<std::uint32_t>(slot));
  return true;
}

// On failure out is left untouched. A null out is allowed and merely tests whether the handle is
// in use. The pointer given back stays owned by the manager and is valid only until the handle is
// released.
bool CCameraManager::acquireResource(std::uint32_t resourceHandle, CResource** out) {
  if (!ownsHandle(resourceHandle)) return false;
  CResource* found = nullptr;
  if (isScriptHandle(resourceHandle)) {
    const std::int32_t slot = slotOf(resourceHandle, MAX_SCRIPT_CAMERAS);
    if (slot < 0) return false;
    ASSERT_TEXT(m_pScriptObjects[slot], "m_pScriptObjects[slot]");
    found = m_pScriptObjects[slot];
  } else {
    const std::int32_t slot = slotOf(resourceHandle, MAX_GAME_CAMERAS);
    if (slot < 0) return false;
    ASSERT_TEXT(m_pGameCameras[slot], "m_pGameCameras[slot]");
    found = m_pGameCameras[slot];
  }
  if (!found) return false;
  if (out) *out = found;
  return true;
}

TObjectDefinition* CCameraManager::getDefinition(TObjectDefinition* out, std::uint32_t index) {
  if (!out) return out;
  // The index counts from 0 in table order, so 4 is GameCamera and 5 or more takes the other
  // branch, with type id 0.
  if (index < std::size(DEFINITIONS)) {
    out->typeId = DEFINITIONS[index].typeId;
    out->setName(DEFINITIONS[index].name);
  } else {
    out->typeId = 0;
    out->setName("");
  }
  return out;
}

// The name is matched without regard to case. An unknown or null name returns false and leaves
// outTypeId as it was.
bool CCameraManager::getTypeIdByName(const char* name, std::uint32_t* outTypeId) {
  if (!name) return false;
  for (const TCameraDefinition& definition : DEFINITIONS) {
    if (strcasecmp(definition.name, name) != 0) continue;
    if (outTypeId) *outTypeId = definition.typeId;
    return true;
  }
  return false;
}

// Default handlers are appended without clearing the list, so this is meant for a manager whose
// list is still empty; releaseAll is the call that clears first.
void CCameraManager::initialise(CGameObjectManager* /*objectManager*/) {
  loadCameraSetup();
  registerDefaultStates();
}

// Brings the handler list back to the defaults, dropping those added by the add functions. The
// slot tables are not touched.
void CCameraManager::releaseAll() {
  deleteHandlers();
  registerDefaultStates();
}

// The order matters: on an empty list the mech handler lands at index 0, which is where a game
// camera starts when no handler belongs to the level start camera.
void CCameraManager::registerDefaultStates() {
  auto* mech = new (std::nothrow) CMechCameraHandler(nullptr);
  ASSERT_TEXT(mech, "pMech");
  if (mech) m_handlers.push_back(mech);
  CCameraStateHandler* god = createGodCameraHandler();
  ASSERT_TEXT(god, "pGodCam");
  if (god) m_handlers.push_back(god);
}

CCameraStateHandler* CCameraManager::addPathState(CBlock* block, CCameraScriptObject* owner) {
  auto* path = new (std::nothrow) CPathCameraHandler(owner);
  if (!path) return nullptr;
  // Only the path handler reads its block, and it does so before joining the list. The returned
  // pointer is still owned by the list, so callers must not delete it.
  path->readParameters(block);
  m_handlers.push_back(path);
  return path;
}

// The owner's name can matter later: if it is the level start camera's, game cameras made from
// then on start in this handler's state.
CCameraStateHandler* CCameraManager::addMechState(CBlock* /*block*/, CCameraScriptObject* owner) {
  auto* mech = new (std::nothrow) CMechCameraHandler(owner);
  if (mech) m_handlers.push_back(mech);
  return mech;
}

CCameraStateHandler* CCameraManager::addTweenState(CBlock* /*block*/, CCameraScriptObject* owner) {
  auto* tween = new (std::nothrow) CTweenCameraHandler(owner);
  // Appending keeps the indices of earlier handlers, which existing cameras' entries follow. Null
  // is returned, and nothing is added, when the allocation fails.
  if (tween) m_handlers.push_back(tween);
  return tween;
}
