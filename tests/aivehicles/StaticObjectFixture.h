#pragma once
// A level for generic static objects: the vehicles' world (weapons running, units of
// definitions set up in code) with the real component manager, and a model manager whose two
// models are built in code: "bunker.mdl" (a plain building) and "turret.mdl" (a gun turret:
// Base, Barrel and Muzzle). Objects are made from block texts as the instance script makes them.
#include "../aiunits/ComponentFixture.h"
#include "VehicleFixture.h"
#include "support/TestResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "ai/ComponentResourceManager.h"
#include "ai/Events.h"
#include "ai/GenericStaticObject.h"
#include "ai/WreckMgr.h"
#include "ai/WorldMgr.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace static_object_fixture {

inline CModel*& bunkerModel() {
  static CModel* m = nullptr;
  return m;
}
inline CModel*& turretModel() {
  static CModel* m = nullptr;
  return m;
}

// A plain instance the manager may delete (not listed by the model manager).
inline CResource* instanceOf(CModel* model) {
  auto* inst = new CModelInst;
  inst->model = model;
  const std::uint32_t n = model->GetNumAnimNodes();
  if (n) {
    inst->animNodes = new TCascadedNode[n];
    for (std::uint32_t i = 0; i < n; ++i)
      if (const CModelElement* e = model->FindElementById(i, 0)) inst->animNodes[i] = e->local;
  }
  return inst;
}

// One object block: the keys in order, then the sub-blocks. A value of "-" leaves the key out.
struct GsoKeys {
  std::vector<std::pair<std::string, std::string>> keys = {
      {"instancename", "gso"}, {"Position_Parent", "SYS_NONE"}, {"Control_Parent", "SYS_NONE"},
      {"Position", "0, 0, 0"}, {"Orientation", "0, 0, 0"}, {"Team", "1"}, {"Permanently_active", "0"},
      {"Input_OnWakeup", "0"}, {"Input_OnGotosleep", "0"}, {"Mesh", "bunker.mdl"}, {"Health", "100"},
      {"Activation_Range", "0"}, {"Shutdown_Range", "0"}, {"Weapon_file", "SYS_NONE"}, {"Can_persist", "0"},
      {"shoot_units", "1"}, {"shoot_GSOs", "0"}, {"Can_Regen_0", "2"}, {"Can_Regen_1", "2"}, {"Can_Regen_2", "2"},
      {"Regenerate", "0"}, {"Can_collide", "1"}};
  std::string motion = "Is_moving\t0\n";
  std::string blocks;  // further sub-blocks

  GsoKeys& set(const std::string& key, const std::string& value) {
    for (auto& kv : keys)
      if (kv.first == key) {
        kv.second = value;
        return *this;
      }
    keys.emplace_back(key, value);
    return *this;
  }
  std::string text() const {
    std::string t = "Generic_Static_Object\n{\n";
    for (const auto& [k, v] : keys)
      if (v != "-") t += k + "\t" + v + "\n";
    t += "OnWakeup\n{\nnum_array_items\t0\n}\nOnGotosleep\n{\nnum_array_items\t0\n}\n";
    t += "Motion\n{\n" + motion + "}\n" + blocks + "}\n";
    return t;
  }
};

class StaticObjectWorld : public vehicle_fixture::VehicleWorld {
 protected:
  void registerMoreManagers() override {
    ASSERT_TRUE(objects->registerResourceManager(components = new CComponentResourceManager));
    models = new CTestResourceManager(0x83000000, 256, false);
    models->addKind("bunker.mdl", 1, [](std::uint32_t) { return instanceOf(bunkerModel()); });
    models->addKind("turret.mdl", 2, [](std::uint32_t) { return instanceOf(turretModel()); });
    ASSERT_TRUE(objects->registerResourceManager(models));
  }
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetModelManager();
    ASSERT_TRUE(ModelClassManager::Init());
    ASSERT_TRUE(ModelManager::Init());
    scratch.writeFile("classdef/gso.def", "class Crate\r\n{\r\nBase\r\n}\r\n"
                                          "class GunTurret\r\n{\r\nBase\r\nBarrel\r\nMuzzle\r\n}\r\n");
    ASSERT_TRUE(ModelClassManager::LoadClassFile("classdef\\gso.def"));
    buildModels();
    VehicleWorld::SetUp();
    CBrain::s_giveParts = nullptr;
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    CSpawner::resetUnitPool();
    CWreckMgr::destroyInstance();
    getProjData()->setTime(1000);
  }
  void TearDown() override {
    VehicleWorld::TearDown();
    CEvents::clearAll();
    CSpawner::resetUnitPool();
    CWreckMgr::destroyInstance();
    resetModelManager();
    resetModelClassManager();
  }

  static void buildModels() {
    CModel* bunker = CreateModel();
    CModelElement* root = CreateModelElement();
    bunker->SetLodModel(0, root, 0.0f);
    bunker->radius = 50.0f;
    ModelClassManager::FindClass("Crate", &bunker->classId, false);
    bunkerModel() = bunker;

    // Root, Base 10 above it, Barrel 5 above the base, Muzzle 20 along the barrel.
    CModel* gun = CreateModel();
    CModelElement* gunRoot = CreateModelElement();
    CModelElement* base = CreateModelElement();
    base->animNodeId = 0;
    base->local.translation = Vector3(0, 0, 10);
    gunRoot->AddChild(base);
    CModelElement* barrel = CreateModelElement();
    barrel->animNodeId = 1;
    barrel->local.translation = Vector3(0, 0, 5);
    base->AddChild(barrel);
    CModelElement* muzzle = CreateModelElement();
    muzzle->animNodeId = 2;
    muzzle->local.translation = Vector3(20, 0, 0);
    barrel->AddChild(muzzle);
    gun->SetLodModel(0, gunRoot, 0.0f);
    gun->numAnimNodes = 3;
    gun->radius = 30.0f;
    ModelClassManager::FindClass("GunTurret", &gun->classId, false);
    turretModel() = gun;
  }

  static std::unique_ptr<CBlock> parse(std::string text) {
    char* cursor = text.data();
    CBlock* block = nullptr;
    if (!parseBlock(&cursor, &block, 0, 16)) return nullptr;
    return std::unique_ptr<CBlock>(block);
  }
  // The object of the block, or null when the component manager refused it.
  CGenericStaticObject* gso(const GsoKeys& keys) {
    std::unique_ptr<CBlock> block = parse(keys.text());
    if (!block) return nullptr;
    const std::uint32_t before = components->liveCount();
    if (!objects->createObjectByName("Generic_Static_Object", block.get(), 0) || components->liveCount() == before)
      return nullptr;
    char name[64] = {};
    block->parseString("instancename", name, sizeof name);
    return CGenericStaticObject::from(named(name));
  }
  CGameObject* named(const char* name) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!objects->findHandleByName(name, &handle) || !objects->acquireResource(handle, &resource)) return nullptr;
    return static_cast<CGameObject*>(resource);
  }
  bool loadPaths(const std::vector<std::string>& paths) {
    std::string t = "class_super_path\n{\n";
    for (const std::string& p : paths) t += p;
    std::unique_ptr<CBlock> block = parse(t + "}\n");
    return block && getWorldMgr()->getPathMgr()->loadPaths(block.get());
  }
  // Deletes an object as the object manager's update does.
  void remove(CGameObject* object) {
    objects->queueDelete(object);
    objects->update();
  }
  // One world update: the clock moves on, the counter grows, the objects run.
  void step(std::uint32_t ms) {
    getProjData()->setTime(getProjData()->getGameTime() + ms);
    ++getWorldMgr()->d_updateCount;
    objects->update();
  }

  CComponentResourceManager* components = nullptr;
  CTestResourceManager* models = nullptr;
};

}  // namespace static_object_fixture
