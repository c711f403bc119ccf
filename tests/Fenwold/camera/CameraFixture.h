#pragma once
// A level's object manager with the collision and camera managers, a player machine made of
// the machine's game object, brain, motion actuator and motion object, and 33 ms steps. The
// camera settings start as the file without keys gives them.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/camera/CameraManager.h"
#include "Fenwold/camera/CameraSetup.h"
#include "Fenwold/camera/CameraStates.h"
#include "Fenwold/camera/GameCamera.h"
#include "Fenwold/camera/MechCameraState.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "Fenwold/vadad/VadadMotionActuator.h"
#include "Fenwold/vadad/weapons/VadadTorsoActuator.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "support/AssertCapture.h"
#include "support/BareVadad.h"
#include "support/RecordingWeaponSet.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetProjData();
    getProjData()->setFrameTime(33);
    resetWorldMgr();
    resetCameraSetup();
    asserts = std::make_unique<testing_support::AssertCapture>();
    objects = new CGameObjectManager;
    collisions = new CCollisionObjectResourceManager;
    cameras = new CCameraManager;
    ASSERT_TRUE(objects->registerResourceManager(collisions));
    ASSERT_TRUE(objects->registerResourceManager(cameras));
    objects->initialiseResourceManagers();
    useSetupWithoutKeys();
    machine = std::make_unique<AnimalVadad>();
    brain = giveBareBrain(machine.get());
    weapons = giveRecordingWeaponSet(brain);
    motion = brain->motion;
  }

  void TearDown() override {
    machine.reset();
    motion = nullptr;
    brain = nullptr;
    delete objects;  // deletes the managers and whatever cameras are left
    objects = nullptr;
    asserts.reset();
    resetCameraSetup();
    resetWorldMgr();
    resetProjData();
  }

  // The settings of a camera file whose block holds no key.
  void useSetupWithoutKeys() {
    dir.writeFile("empty_block.txt", "Camera\n{\n}\n");
    loadCameraSetupFrom("empty_block.txt");
  }

  // The machine at p, heading yaw radians from +x, level; its body and its aim point (the
  // camera's look target) at p too.
  void placeMachine(const Vector3& p, float yaw = 0.0f, float pitch = 0.0f) {
    const float c = std::cos(yaw), s = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
    Matrix3x3 m;
    m.set(c * cp, s * cp, sp, -s, c, 0.0f, -c * sp, -s * sp, cp);
    motion->d_physical.orientation = m;
    motion->d_physical.position = p;
    motion->inertiaMovement.setPosition(p);
    motion->freeAimMovement.setPosition(p);
  }

  // A new game camera following the machine.
  CGameCamera* makeCamera() {
    std::uint32_t handle = 0;
    if (!cameras->instantiateResource(CCameraManager::GAME_CAMERA, &handle, 1)) return nullptr;
    CResource* resource = nullptr;
    if (!cameras->acquireResource(handle, &resource)) return nullptr;
    auto* camera = static_cast<CGameCamera*>(resource);
    camera->m_pMyVadad = machine.get();
    return camera;
  }

  // One object-manager step of the camera: update, contacts, contacts done, animate.
  void step(CGameCamera* camera) {
    camera->update(33);
    camera->contactsDone();
    camera->animate(33);
  }

  CMechCameraState* mechRecord(CGameCamera* camera, std::uint32_t entry = 0) {
    return static_cast<CMechCameraState*>(camera->m_pCameraStates[entry].pState);
  }

  // The player aims freely (the camera's aim lock) in a style that shows it.
  void showAimLock(bool on) {
    brain->d_controlStyle = VADAD_STYLE_SINGLE_STICK;
    if (on)
      brain->d_pTorsoActuator->beginFreeAim();
    else
      brain->d_pTorsoActuator->stopAiming();
  }

  bool reported(const std::string& text) const { return asserts->sawMessage(text) || asserts->sawExpression(text); }

  testing_support::ScratchDir dir;
  std::unique_ptr<testing_support::AssertCapture> asserts;
  CGameObjectManager* objects = nullptr;
  CCollisionObjectResourceManager* collisions = nullptr;
  CCameraManager* cameras = nullptr;
  std::unique_ptr<AnimalVadad> machine;
  CVadadBrain* brain = nullptr;    // the machine's
  RecordingWeaponSet* weapons = nullptr;  // the brain's
  CVadadMotion* motion = nullptr;  // the brain's
};
