/*
 * Constructing a Level registers the object constructors, builds an object manager with its
 * resource managers and points the global project data at the level's own landscape; destroying it
 * undoes this in a fixed order. Movers arise in two ways: by placement new in a block handed in by
 * the caller, or on the heap through the factory given to the models manager. Project and world
 * data are global, so two Levels must not overlap: the first destroyed would reset them under the
 * other.
 */
#pragma once
// A small level for the path and wreck fuzz targets: an object manager with the game-object
// factory making movers and wrecks, model and effect managers of the stand-in kind, and a flat
// landscape that knows no objects.
#include "FuzzScratch.h"
#include "GameManagement/GameObjectManager.h"
#include "GameManagement/TreeInterface.h"
#include "support/TestResourceManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "utility/vectormath.h"
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "ai/Component.h"
#include "ai/WorldMgr.h"
#include "ai/WreckMgr.h"
#include "global/ProjectData.h"
#include "GameObjects/InertGameObject.h"
#include "support/NullTree.h"
#include "support/PlainWreck.h"
#include "support/RecordingEffect.h"
#include "utility/LList.h"

#include <new>

namespace fuzz_level {

class Mover : public CInertGameObject {
 public:
  explicit Mover(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "Mover"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  Vector3 position{0.0f, 0.0f, 0.0f};
};

// The block must hold at least sizeof(Mover) bytes, the size registered with this function in
// Level.
inline CGameObject* constructMover(void* block, std::uint32_t typeId) { return new (block) Mover(typeId); }
inline CGameObject* constructWreck(void* block, std::uint32_t) { return new (block) testing_support::PlainWreck; }
inline CResource* makeMover(std::uint32_t typeId) { return new Mover(typeId); }

class FlatLandscape : public testing_support::NullTree {
 public:
  // The ground lies at z = 0, so a point at z = 5 gives -5; the second vector is left unwritten.
  float getGroundOffset(const Vector3* point, Vector3*) override { return -point->z; }
};

struct Level {
  Level() {
    // The pool outlives a Level, so only the first one sets it up.
    if (!pElementMem) initListElementPool();
    CSampleObjectResourceManager::setConstructor(0x01000001, sizeof(Mover), constructMover);
    CSampleObjectResourceManager::setConstructor(CWreckMgr::WRECK_TYPE_ID, sizeof(testing_support::PlainWreck), constructWreck);
    manager = new CGameObjectManager;
    auto* collision = new CTestResourceManager(0x81000000, 4, true);
    collision->addKind("CollisionFiniteRay", 3, nullptr);
    models = new CTestResourceManager(0x83000000, 4, false);
    models->setRuntimeFactory(makeMover);
    auto* effects = new CTestResourceManager(0x05000000, 64, true);
    effects->addKind("wrecksmoke", 1, testing_support::RecordingEffect::factory);
    effects->addKind("fadingcorpse", 2, testing_support::RecordingEffect::factory);
    manager->registerResourceManager(new CSampleObjectResourceManager);
    manager->registerResourceManager(new CPhysicsObjectResourceManager);
    manager->registerResourceManager(collision);
    manager->registerResourceManager(models);
    manager->registerResourceManager(effects);
    manager->initialiseResourceManagers();
    // The project data gets the address of a member, which stays alive until the destructor's body
    // has finished.
    getProjData()->setTree(&landscape);
  }
  ~Level() {
    // The wreck manager goes first, while the object manager and its objects still exist.
    CWreckMgr::destroyInstance();
    manager->releaseAllObjects();
    delete manager;
    resetProjData();
    resetWorldMgr();
  }
  FlatLandscape landscape;
  CGameObjectManager* manager = nullptr;
  CTestResourceManager* models = nullptr;
};

}  // namespace fuzz_level
