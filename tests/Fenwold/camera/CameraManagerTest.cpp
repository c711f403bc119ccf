// The camera manager: its handler list and the state tables of the game cameras, the
// definitions, handles and slot limits.
#include "CameraFixture.h"

#include "utility/blockFile.h"

#include <strings.h>
#include <vector>

namespace camera_manager_test {

namespace {

// Tests of the camera manager on the fixture's live managers. Script cameras are made first, so
// their handlers already stand in the manager's list when a game camera is made and its state
// table is compared with that list. Entries 0 and 1 of a table are the two default handlers, and
// script cameras follow from entry 2 in the order they were made. The other tests cover the
// definition table, the way a handle names a slot in one of two tables, and what happens when a
// slot or a needed manager is not there.
class CameraManagerTest : public CameraFixture {
 protected:
  // A script camera of that kind and instance name, its parameters read (the path keys when
  // given), then its paths resolved as after the instance script.
  CCameraScriptObject* scriptCamera(const char* kind, const char* name, bool pathKeys = true) {
    // The camera starts as a plain script camera; the block's own name, kind, decides which
    // handler readParameters() gives it.
    std::uint32_t handle = 0;
    if (!cameras->instantiateResource(CCameraManager::SCRIPT_CAMERA, &handle, 1)) return nullptr;
    CResource* resource = nullptr;
    if (!cameras->acquireResource(handle, &resource)) return nullptr;
    auto* object = static_cast<CCameraScriptObject*>(resource);
    CBlock block(kind);
    block.addString("instancename", name);
    // Compared without case, so a kind spelt "path_FOLLOWING" gets its path keys as well.
    if (pathKeys && strcasecmp(kind, "Path_following") == 0) {
      block.addString("dolly_path", "dolly");
      block.addString("target_path", "target");
      block.addFloat("speed", 0.1f);
      block.addInt("timeout", 7);
    }
    // Reading succeeds even for an unknown kind or with path keys left out, so the tests must look
    // at the handler and the reports to tell those cases apart.
    EXPECT_TRUE(object->readParameters(&block, 0));
    return object;
  }

  // The handler types of the camera's table in entry order. On the way it checks that each entry's
  // state has the type of the handler beside it.
  std::vector<std::int32_t> entryTypes(const CGameCamera* camera) const {
    std::vector<std::int32_t> types;
    for (std::uint32_t i = 0; i < camera->m_numCameraStates; ++i) {
      const TCameraStateEntry& e = camera->m_pCameraStates[i];
      EXPECT_EQ(e.pState->GetType(), e.handler->GetType());
      types.push_back(e.handler->GetType());
    }
    return types;
  }
};

TEST_F(CameraManagerTest, GameCamerasTakeTheHandlerListAndStartAtTheLastLevelStartCamera) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> script;  // kind, instance name
    std::vector<std::int32_t> types;
    std::uint32_t start;
  };
  // Types 3 and 5 are the two defaults, the machine follower and the god camera. In the second
  // case the tween named as the start lands behind them and the path at index 3, so start is 3.
  // With no start name the camera begins at entry 0. The third case also shows that the start name
  // is matched without case.
  const std::vector<Case> cases = {
      {"defaults only", {}, {3, 5}, 0},
      {"path then tween named as the start",
       {{"Path_following", "intro"}, {"Tweening", "camera_level_start"}},
       {3, 5, 1, 2},
       3},
      {"two start names: the later one", {{"Path_following", "camera_level_start"}, {"Mech_following", "CAMERA_LEVEL_START"}},
       {3, 5, 1, 3},
       3},
      {"object following is a machine follower", {{"Object_following", "watch"}}, {3, 5, 3}, 0},
      {"an unknown kind adds nothing", {{"Spinning", "camera_level_start"}}, {3, 5}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes the handler list back to the two defaults, so one case's handlers do not show up in
    // the next case's types.
    cameras->releaseAll();
    for (const auto& [kind, name] : c.script) ASSERT_NE(scriptCamera(kind, name), nullptr);
    CGameCamera* camera = makeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(entryTypes(camera), c.types);
    EXPECT_EQ(camera->m_currentCamera, c.start);
    EXPECT_EQ(camera->getResourceHandle(), 0x06000000u);
    // Frees game slot 0, so that the next case's camera gets handle 0x06000000 again.
    EXPECT_TRUE(cameras->releaseResource(0x06000000));
    // The number of script cameras differs by case, so every slot is looked at and only the filled
    // ones are released; releasing an empty slot would fail.
    for (std::uint32_t slot = 0; slot < CCameraManager::MAX_SCRIPT_CAMERAS; ++slot)
      if (cameras->getScriptObject(slot)) cameras->releaseResource(0x06001000 | slot);
  }
}

TEST_F(CameraManagerTest, ScriptCamerasSetTheirTypeAndPathKeys) {
  CCameraScriptObject* object = scriptCamera("Object_following", "watch");
  // The object keeps a type id of its own, although its handler is the one a machine follower
  // gets.
  EXPECT_EQ(object->m_cameraTypeId, 0x06000003u);
  EXPECT_EQ(object->m_pHandler->GetType(), CCameraState::CAMSTATE_MECH);

  CCameraScriptObject* path = scriptCamera("path_FOLLOWING", "intro");
  ASSERT_NE(path->m_pHandler, nullptr);
  EXPECT_EQ(path->m_cameraTypeId, 0x06000001u);
  auto* handler = static_cast<CPathCameraHandler*>(path->m_pHandler);
  EXPECT_STREQ(handler->m_pDollyPathName, "dolly");
  EXPECT_STREQ(handler->m_pTargetPathName, "target");
  EXPECT_FLOAT_EQ(handler->speed, 0.1f);
  EXPECT_EQ(handler->timeout, 7);
  // The helper writes no on_complete key, and unlike a missing timeout or speed its absence simply
  // leaves the name null.
  EXPECT_EQ(handler->m_pOnCompleteName, nullptr);
  // Reading stores only the path names. The index stays -1 because postLoad() is not called here.
  EXPECT_EQ(handler->dollyPathIdx, -1);

  // Missing keys are reported and leave their defaults; the handler is still made.
  asserts->clear();
  CCameraScriptObject* bare = scriptCamera("Path_following", "bare", false);
  auto* bareHandler = static_cast<CPathCameraHandler*>(bare->m_pHandler);
  ASSERT_NE(bareHandler, nullptr);
  EXPECT_EQ(bareHandler->timeout, 0);
  EXPECT_EQ(bareHandler->speed, 0.0f);
  EXPECT_TRUE(reported("stringLength"));
  // The text is the failing expression as it stands in the source, spaces included, so rewording
  // that expression breaks this check.
  EXPECT_TRUE(reported("pParamBlock->parseInt( \"timeout\", pPath->timeout )"));
  EXPECT_TRUE(reported("pParamBlock->parseFloat( \"speed\", pPath->speed )"));
}

TEST_F(CameraManagerTest, DefinitionsAndNames) {
  // The order is the manager's own and not that of the ids: 0x06000004 comes before 0x06000003.
  // The sixth pair is what index 5, one past the last definition, must give: type 0 and an empty
  // name.
  const std::vector<std::pair<std::uint32_t, const char*>> definitions = {
      {0x06000001, "Path_following"}, {0x06000002, "Mech_following"}, {0x06000004, "Tweening"},
      {0x06000003, "Object_following"}, {0x06000006, "GameCamera"}, {0, ""}};
  EXPECT_EQ(cameras->getNumDefinitions(), 5u);
  for (std::uint32_t i = 0; i < definitions.size(); ++i) {
    TObjectDefinition d;
    cameras->getDefinition(&d, i);
    EXPECT_EQ(d.typeId, definitions[i].first) << i;
    EXPECT_STREQ(d.name, definitions[i].second) << i;
  }
  std::uint32_t type = 0;
  EXPECT_TRUE(cameras->getTypeIdByName("gamecamera", &type));
  EXPECT_EQ(type, 0x06000006u);
  // The whole name has to match; "Camera" as a part of "GameCamera" is not enough.
  EXPECT_FALSE(cameras->getTypeIdByName("Camera", &type));
  EXPECT_EQ(cameras->getResourceManagerId(), 0x06000000u);
}

// Fills both tables, four game cameras and 32 script cameras, and then works at their edges. A
// script handle is 0x06001000 plus its slot, so the last one is 0x0600101F.
TEST_F(CameraManagerTest, HandlesAddressTheirSlotsAndExhaustedTablesRefuse) {
  std::vector<CGameCamera*> games;
  for (int i = 0; i < 4; ++i) games.push_back(makeCamera());
  std::vector<std::uint32_t> scripts;
  for (std::uint32_t i = 0; i < 32; ++i) {
    std::uint32_t handle = 0;
    ASSERT_TRUE(cameras->instantiateResource(CCameraManager::PATH_CAMERA, &handle, 1));
    EXPECT_EQ(handle, 0x06001000u | i);
  }
  asserts->clear();
  // A value no camera handle has, so the check below shows that a refused request leaves the
  // caller's handle untouched.
  std::uint32_t handle = 0xABCD;
  EXPECT_FALSE(cameras->instantiateResource(CCameraManager::GAME_CAMERA, &handle, 1));
  EXPECT_FALSE(cameras->instantiateResource(CCameraManager::TWEENING_CAMERA, &handle, 1));
  EXPECT_EQ(handle, 0xABCDu);
  EXPECT_TRUE(reported("slot != -1"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cameras->getGameCamera(i), games[i]);

  // The script bit tells the tables apart; release frees only its slot.
  CResource* resource = nullptr;
  // Slot 2 exists in both tables: 0x06001002 is the third script camera and 0x06000002 the third
  // game camera.
  ASSERT_TRUE(cameras->acquireResource(0x06001002, &resource));
  EXPECT_EQ(resource, cameras->getScriptObject(2));
  EXPECT_TRUE(cameras->releaseResource(0x06000002));
  EXPECT_EQ(cameras->getGameCamera(2), nullptr);
  EXPECT_EQ(cameras->getGameCamera(1), games[1]);
  EXPECT_EQ(cameras->getGameCamera(3), games[3]);

  // Empty and out-of-range slots are refused and leave the pointer alone.
  asserts->clear();
  resource = nullptr;
  EXPECT_FALSE(cameras->acquireResource(0x06000002, &resource));
  // Slot 4 is one past the four game cameras, and 0x20 below is one past the 32 script slots.
  EXPECT_FALSE(cameras->acquireResource(0x06000004, &resource));
  EXPECT_FALSE(cameras->acquireResource(0x06001020, &resource));
  EXPECT_FALSE(cameras->acquireResource(0x06000105, &resource));
  EXPECT_FALSE(cameras->releaseResource(0x06000002));
  // The high byte is not this manager's 0x06, so the handle is refused although it ends in 1, a
  // slot that is filled.
  EXPECT_FALSE(cameras->acquireResource(0x05000001, &resource));
  EXPECT_EQ(resource, nullptr);
  EXPECT_TRUE(reported("m_pGameCameras[slot]"));

  // The freed slot is the next one taken.
  ASSERT_TRUE(cameras->instantiateResource(CCameraManager::GAME_CAMERA, &handle, 1));
  EXPECT_EQ(handle, 0x06000002u);
}

TEST_F(CameraManagerTest, FindStateIndexGoesByOwnerName) {
  scriptCamera("Path_following", "first");
  scriptCamera("Tweening", "second");
  scriptCamera("Mech_following", "Third");
  CGameCamera* camera = makeCamera();
  // The two defaults take 0 and 1, so "Third" is at 4. The defaults have no owner, and the search
  // has to pass over them.
  EXPECT_EQ(camera->findStateIndex("third"), 4u);
  asserts->clear();
  EXPECT_EQ(camera->findStateIndex("nobody"), CGameCamera::NO_STATE);
  EXPECT_EQ(asserts->count(), 1u);

  // A switch to a name that matches nothing keeps the current state.
  camera->setCameraByName("nobody");
  // setCameraByName() only asks for the change; update() carries it out, which is why each check
  // comes after a step.
  camera->update(33);
  EXPECT_EQ(camera->m_currentCamera, 0u);
  camera->setCameraByName("second");
  camera->update(33);
  EXPECT_EQ(camera->m_currentCamera, 3u);
}

TEST_F(CameraManagerTest, ReleaseAllStartsTheListAgainWithTheDefaults) {
  scriptCamera("Tweening", "camera_level_start");
  EXPECT_EQ(cameras->getNumHandlers(), 3u);
  cameras->releaseAll();
  ASSERT_EQ(cameras->getNumHandlers(), 2u);
  EXPECT_EQ(cameras->getHandler(0)->GetType(), CCameraState::CAMSTATE_MECH);
  EXPECT_EQ(cameras->getHandler(1)->GetType(), CCameraState::CAMSTATE_GOD);
  EXPECT_EQ(cameras->getHandler(0)->getOwner(), nullptr);
}

TEST_F(CameraManagerTest, AGameCameraWithoutCollisionObjectsIsNotMade) {
  // Without the collision manager the probe and sphere cannot be made.
  CGameObjectManager* previous = theObjectManager;
  auto bare = std::make_unique<CGameObjectManager>();
  theObjectManager = bare.get();
  auto* lone = new CCameraManager;
  ASSERT_TRUE(bare->registerResourceManager(lone));
  // Called directly because initialiseResourceManagers() is not run on this object manager. With
  // the default handlers present, the missing collision manager is what is left to make the camera
  // fail.
  lone->registerDefaultStates();
  std::uint32_t handle = 0;
  EXPECT_FALSE(lone->instantiateResource(CCameraManager::GAME_CAMERA, &handle, 1));
  for (std::uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(lone->getGameCamera(slot), nullptr);
  // Deletes lone too, as an object manager owns its registered managers. Both globals are put back
  // only afterwards, so nothing done to them on the way out remains for TearDown().
  bare.reset();
  theObjectManager = previous;
  m_pCameraManager = cameras;
}

}  // namespace

}  // namespace camera_manager_test
