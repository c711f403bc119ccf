#pragma once
// CCameraManager: the resource manager of everything camera-like (id 0x06). It makes the
// per-player game cameras (handles 0x06000000 | slot, slots 0 to 3) and the camera objects of
// a level's instance script (handles 0x06001000 | slot, slots 0 to 31). A script camera
// films nothing itself: its parameters add a state handler to the manager's shared list,
// and every game camera made afterwards gets one state entry per handler in that list, so
// the list must be complete before the player machines ask for their cameras.
//
//   registerResourceManager(new CCameraManager);   // level load; initialise reads the
//                                                  // settings and lists [MECH, god]
//   <instance script: "Path_following" camera named "camera_level_start", ...>
//   instantiateResource(CCameraManager::GAME_CAMERA, &handle, 1);  // starts at that camera
#include "GameManagement/ResourceManager.h"
#include "GameObjects/LocalGameObject.h"

#include <cstdint>
#include <vector>

class CBlock;
class CCameraStateHandler;
class CGameCamera;
struct TCameraStateEntry;

constexpr std::uint32_t CAMERA_OBJECT_RESOURCE_MANAGER_ID = 0x06000000;

// A camera object of the level's instance script: it owns the handler its parameters made.
class CCameraScriptObject : public CLocalGameObject {
 public:
  CCameraScriptObject() = default;
  const char* getTypeName() const override { return "CCameraScriptObject"; }
  void update(std::uint32_t) override {}
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  bool animate(std::uint32_t) override { return false; }
  void render() override {}
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override {
    out = Vector3();
    return true;
  }
  bool isStatic() override { return false; }
  // The common keys, then by the block's name a path, tween or machine-following handler.
  bool readParameters(CBlock* block, std::uint32_t ownerHandle) override;
  // The path handler looks its paths up once every object exists.
  void postLoad() override;
  std::uint8_t* getStateFlags() { return m_stateFlags; }

  std::uint32_t m_cameraTypeId = 0;
  std::uint8_t m_stateFlags[4] = {0, 0, 0, 0};
  CCameraStateHandler* m_pHandler = nullptr;
};

class CCameraManager : public CResourceManager {
 public:
  static constexpr std::uint32_t PATH_CAMERA = 0x06000001;
  static constexpr std::uint32_t MECH_CAMERA = 0x06000002;
  static constexpr std::uint32_t OBJECT_CAMERA = 0x06000003;
  static constexpr std::uint32_t TWEENING_CAMERA = 0x06000004;
  static constexpr std::uint32_t SCRIPT_CAMERA = 0x06000005;
  static constexpr std::uint32_t GAME_CAMERA = 0x06000006;
  static constexpr std::uint32_t MAX_GAME_CAMERAS = 4;
  static constexpr std::uint32_t MAX_SCRIPT_CAMERAS = 32;
  static constexpr std::uint32_t SCRIPT_HANDLE_BIT = 0x1000;
  static constexpr const char* LEVEL_START_CAMERA = "camera_level_start";

  // Becomes the manager that script cameras add their handlers to.
  CCameraManager();
  // Deletes every handler and whatever cameras are left.
  ~CCameraManager() override;

  bool addDefinition(const char*, TObjectDefinition*) override { return false; }
  // A fifth game camera or a thirty-third script camera is refused (false) with no table
  // touched, as is a game camera whose collision objects cannot be made.
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  // False (out untouched) for an empty or out-of-range slot.
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return 5; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return CAMERA_OBJECT_RESOURCE_MANAGER_ID; }
  // Reads the camera settings, then lists the default [MECH, god] handlers.
  void initialise(CGameObjectManager* objectManager) override;
  void deleteSelf() override { delete this; }
  // A level restart: the handlers go and the default ones come back.
  void releaseAll() override;

  // Handler constructors for the script cameras' parameters (each appended to the list).
  CCameraStateHandler* addPathState(CBlock* block, CCameraScriptObject* owner);
  CCameraStateHandler* addMechState(CBlock* block, CCameraScriptObject* owner);
  CCameraStateHandler* addTweenState(CBlock* block, CCameraScriptObject* owner);
  void registerDefaultStates();

  std::uint32_t getNumHandlers() const { return static_cast<std::uint32_t>(m_handlers.size()); }
  CCameraStateHandler* getHandler(std::uint32_t i) const { return i < m_handlers.size() ? m_handlers[i] : nullptr; }
  CGameCamera* getGameCamera(std::uint32_t slot) const { return slot < MAX_GAME_CAMERAS ? m_pGameCameras[slot] : nullptr; }
  CCameraScriptObject* getScriptObject(std::uint32_t slot) const {
    return slot < MAX_SCRIPT_CAMERAS ? m_pScriptObjects[slot] : nullptr;
  }

 private:
  bool instantiateGameCamera(std::uint32_t* outHandle);
  bool instantiateScriptCamera(std::uint32_t* outHandle);
  void releaseGameCamera(std::uint32_t slot);
  void deleteHandlers();

  CGameCamera* m_pGameCameras[MAX_GAME_CAMERAS] = {};
  CCameraScriptObject* m_pScriptObjects[MAX_SCRIPT_CAMERAS] = {};
  TCameraStateEntry* m_pCameras[MAX_GAME_CAMERAS] = {};
  std::vector<CCameraStateHandler*> m_handlers;
};

// The one camera manager; set while it exists.
extern CCameraManager* m_pCameraManager;
