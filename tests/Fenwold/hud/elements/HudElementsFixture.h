/*
 * Builds a small game world in which HUD elements can run while their overlay calls are recorded.
 * SetUp clears the shared project data, HUD module and recorder, then registers three resource
 * managers that make objects by type id. Tests place objects through the two helper methods, which
 * create, acquire and fill them in. TearDown frees the HUD before it releases the objects and
 * deletes their manager, so no object pointer may be kept beyond the test.
 */
#pragma once
// The HUD elements on their own frame (640 x 480, scale 1) over a recorder of the overlay
// calls, with an object manager of plain objects of any type and team, generic static
// objects (re-energisers, ammunition dumps), and a machine the test describes.
#include "OverlayRecorder.h"

#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/hud/HudFrame.h"
#include "Fenwold/hud/HudManager.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionSphere.h"
#include "support/TestResourceManager.h"
#include "ai/GenericStaticObject.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

#include <gtest/gtest.h>

#include <memory>

namespace hud_elements_test {

// A plain object with a bounding sphere where the test puts it.
class Thing : public CInertGameObject {
 public:
  // The sphere is built on the address of position, not on a value, since position is filled in
  // only after construction.
  explicit Thing(std::uint32_t typeId) : CInertGameObject(typeId), sphere(&position, 0.0f) {
    d_enabled = true;
    d_health = 100;
    sphere.orientation = &orientation;
    d_pCollisionObject = &sphere;
  }
  // The sphere is a member and is destroyed before the base destructor runs, so the pointer is
  // cleared first to keep the base from meeting a dead object.
  ~Thing() override { d_pCollisionObject = nullptr; }
  const char* getTypeName() const override { return "Thing"; }
  bool GetCurrentPosition(Vector3& out) override {
    out = position;
    return true;
  }
  static CResource* factory(std::uint32_t typeId) { return new Thing(typeId); }
  Vector3 position;
  Matrix3x3 orientation;
  CCollisionSphere sphere;
};

class HudElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool is global and can outlast a test, so it is made only when none exists yet.
    if (!pElementMem) initListElementPool();
    resetProjData();
    resetHudModule();
    overlay_recorder::reset();
    getProjData()->setFrameTime(20);
    objects = new CGameObjectManager;
    auto* shots = new CTestResourceManager(0x01000000, 256, false);
    shots->addKind("element", 4, Thing::factory);
    shots->addKind("pickup", 0xB, Thing::factory);
    // A fatal failure here ends SetUp and skips the test body, but TearDown still runs; objects is
    // already set by then.
    ASSERT_TRUE(objects->registerResourceManager(shots));
    auto* animals = new CTestResourceManager(0x02000000, 2048, false);
    for (std::uint32_t k = 0; k <= 13; ++k) animals->addKind(("animal" + std::to_string(k)).c_str(), k, Thing::factory);
    ASSERT_TRUE(objects->registerResourceManager(animals));
    auto* structures = new CTestResourceManager(CGenericStaticObject::TYPE_ID, 64, false);
    structures->addKind("Generic_Static_Object", 0,
                        [](std::uint32_t) -> CResource* { return new CGenericStaticObject; });
    ASSERT_TRUE(objects->registerResourceManager(structures));
    objects->initialiseResourceManagers();
    frame.width = 640;
    frame.height = 480;
  }
  void TearDown() override {
    HudFree();
    resetHudModule();
    objects->releaseAllObjects();
    delete objects;
    overlay_recorder::reset();
    resetProjData();
  }

  // The top byte of typeId picks the manager: 0x02000005 is asked of the one registered at
  // 0x02000000. Pass only ids whose kinds are built by Thing::factory, because the cast below is
  // unchecked. Returns null when the object can't be made or acquired.
  Thing* thing(std::uint32_t typeId, const Vector3& at, std::int32_t team = 2) {
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (!objects->instantiateByTypeId(typeId & 0xFF000000u, typeId, &handle) || !objects->acquireResource(handle, &r))
      return nullptr;
    auto* t = static_cast<Thing*>(r);
    t->position = at;
    t->d_team = team;
    return t;
  }
  CGenericStaticObject* structure(const Vector3& at, std::int32_t team = 2) {
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (!objects->instantiateByTypeId(CGenericStaticObject::TYPE_ID, CGenericStaticObject::TYPE_ID, &handle) ||
        !objects->acquireResource(handle, &r))
      return nullptr;
    auto* s = dynamic_cast<CGenericStaticObject*>(r);
    // This type keeps its place in d_transform, and its enabled flag and health are set here,
    // where Thing sets them in its constructor.
    s->d_transform.position = at;
    s->d_team = team;
    s->d_enabled = true;
    s->d_health = 100;
    return s;
  }
  static std::uint32_t handleOf(CGameObject* o) { return o->getResourceHandle(); }

  CGameObjectManager* objects = nullptr;
  HudFrame frame;
  AnimalVadad vadad;  // only its address is handed on: the machine's view is the recorder's
};

}  // namespace hud_elements_test
