// Arbitrary text as an instance script's generic static object block, against a level with two
// models ("bunker.mdl", and "turret.mdl" of the gun turret class), a used land-vehicle
// definition 3 and a path "r0": a made object keeps its indexes and names within their fields,
// runs updates, takes damage and is destroyed, and once the level is cleared the AI load it
// added is gone again and no unit is left.
#include "AnimalFuzzLevel.h"
#include "support/TestResourceManager.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "ai/ComponentResourceManager.h"
#include "ai/Events.h"
#include "ai/GenericStaticObject.h"
#include "ai/PathMgr.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"
#include "ai/WorldMgr.h"
#include "ai/AnimalTypes.h"
#include "ai/Component.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One path, "r0", with two waypoints 100 apart on the first axis. The entries are numbered from 0,
// so a third would be Waypoints2 with num_array_items at 3. The first has Can_fire and
// Stop_to_spawn set, the second neither.
const char kPaths[] =
    "class_super_path\n{\nr0\n{\ninstancename\tr0\nPosition_Parent\tSYS_NONE\nPosition\t0, 0, 0\n"
    "Orientation\t0, 0, 0\nGround_Relative_Waypoints\t0\nPositive_steps\t1\nPath_params\t0\nStop_moving\t0\n"
    "Stop_turning\t0\nFull_death\t0\nWaypoints\n{\nnum_array_items\t2\nWaypoints0\n{\nPosition\t0, 0, 0\n"
    "Orientation\t0, 0, 0\nRadius\t10\nCan_fire\t1\nSlave_all_guns\t0\nFollow_only\t0\nCan_Spawn_air\t1\n"
    "Can_Spawn_ground\t1\nStop_to_spawn\t1\nSpeed\t0\n}\nWaypoints1\n{\nPosition\t100, 0, 0\nOrientation\t0, 0, 0\n"
    "Radius\t10\nCan_fire\t0\nSlave_all_guns\t0\nFollow_only\t0\nCan_Spawn_air\t1\nCan_Spawn_ground\t1\n"
    "Stop_to_spawn\t0\nSpeed\t0\n}\n}\n}\n}\n";

// Filled once by buildModels and read by the two model constructors registered below, which
// capture nothing and so need the models in static storage.
CModel* s_models[2] = {};

// Each call makes a new instance over the shared model. The node array is sized by the model's
// node count and each entry starts from the element with that id; an id without an element keeps
// the node's default value.
CResource* instanceOf(CModel* model) {
  auto* inst = new CModelInst;
  inst->model = model;
  if (const std::uint32_t n = model->GetNumAnimNodes()) {
    inst->animNodes = new TCascadedNode[n];
    for (std::uint32_t i = 0; i < n; ++i)
      if (const CModelElement* e = model->FindElementById(i, 0)) inst->animNodes[i] = e->local;
  }
  return inst;
}

// The class file has to be loaded before FindClass can give the models their class ids. It is
// written under a relative name, so the caller enters the scratch folder first.
void buildModels() {
  ModelClassManager::Init();
  ModelManager::Init();
  // Binary mode keeps the explicit \r\n pairs as written; text mode on Windows would turn each
  // into \r\r\n.
  if (FILE* f = std::fopen("gso.def", "wb")) {
    std::fputs("class Crate\r\n{\r\nBase\r\n}\r\nclass GunTurret\r\n{\r\nBase\r\nBarrel\r\nMuzzle\r\n}\r\n", f);
    std::fclose(f);
  }
  ModelClassManager::LoadClassFile("gso.def");
  CModel* bunker = CreateModel();
  bunker->SetLodModel(0, CreateModelElement(), 0.0f);
  bunker->radius = 50.0f;
  ModelClassManager::FindClass("Crate", &bunker->classId, false);
  CModel* gun = CreateModel();
  CModelElement* root = CreateModelElement();
  CModelElement* parts[3] = {CreateModelElement(), CreateModelElement(), CreateModelElement()};
  // The parts form a chain under the root, with ids 0, 1 and 2 in the order the class lists Base,
  // Barrel and Muzzle. numAnimNodes is set by hand and must stay above the highest id, since
  // instanceOf visits the ids below the count.
  root->AddChild(parts[0]);
  parts[0]->AddChild(parts[1]);
  parts[1]->AddChild(parts[2]);
  for (std::uint32_t i = 0; i < 3; ++i) parts[i]->animNodeId = i;
  gun->SetLodModel(0, root, 0.0f);
  gun->numAnimNodes = 3;
  gun->radius = 30.0f;
  ModelClassManager::FindClass("GunTurret", &gun->classId, false);
  s_models[0] = bunker;
  s_models[1] = gun;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bad blocks are reported through assertions: they are expected here.
  setAssertionsFatal(false);
  fuzz_support::enterScratchFolder();
  animal_fuzz::Level level;
  // The lambda runs for the process's first input alone, so the models, class list and resource
  // managers are set up once. It is called on the spot, which is why it can capture that input's
  // level by reference.
  static auto* components = [&level] {
    buildModels();
    auto* models = new CTestResourceManager(0x83000000, 256, false);
    models->addKind("bunker.mdl", 1, [](std::uint32_t) { return instanceOf(s_models[0]); });
    models->addKind("turret.mdl", 2, [](std::uint32_t) { return instanceOf(s_models[1]); });
    level.manager->registerResourceManager(models);
    auto* manager = new CComponentResourceManager;
    level.manager->registerResourceManager(manager);
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    std::string paths(kPaths);
    char* cursor = paths.data();
    CBlock* block = nullptr;
    if (parseBlock(&cursor, &block, 0, 16) && block) getWorldMgr()->getPathMgr()->loadPaths(block);
    delete block;
    return manager;
  }();
  TAnimalDefSlot& slot = level.animals->d_def.d_animalDef[3];
  slot.active = 1;
  slot.index = 3;
  slot.typeId = ANIMAL_LANDVEHICLE_EF;
  slot.controller = 3;
  std::strcpy(slot.aiDef.d_modelFile, "bunker.mdl");

  std::string text(reinterpret_cast<const char*>(data), size);
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 16) || !block) return 0;
  getWorldMgr()->d_updateCount = 0;
  if (level.manager->createObjectOfTypeFromBlock(CComponent::COMPONENT_GENERIC_STATIC_OBJECT, block, 0)) {
    // Creation reports success but not which slot the object took, so every slot is tried and
    // those that give nothing are passed over.
    for (std::uint32_t at = 0; at < CComponentResourceManager::MAX_COMPONENTS; ++at) {
      CResource* resource = nullptr;
      if (!components->acquireResource(CComponentResourceManager::MANAGER_ID | at, &resource)) continue;
      auto* g = CGenericStaticObject::from(static_cast<CGameObject*>(resource));
      if (!g) std::abort();
      if (g->d_isMoving && (g->d_vehicleType < 0 || g->d_vehicleType > CGenericStaticObject::MAX_VEHICLE_TYPE)) std::abort();
      if (std::strlen(g->d_routeName) >= CGenericStaticObject::NAME_SIZE) std::abort();
      for (std::uint32_t i = 0; g->d_pEnergyMats && i < CGenericStaticObject::NUM_ENERGY_MATS; ++i)
        if (std::strlen(g->d_pEnergyMats[i].onOffId) >= CGenericStaticObject::MAT_ID_SIZE ||
            std::strlen(g->d_pEnergyMats[i].variableId) >= CGenericStaticObject::MAT_ID_SIZE)
          std::abort();
      g->postLoad();
      // Twelve steps each move the game time on by 300 while update and animate are told 33.
      // Damage comes at the end of step 6, so six updates run before it and six after.
      for (std::uint32_t i = 1; i <= 12; ++i) {
        getWorldMgr()->d_updateCount = i;
        getProjData()->setTime(getProjData()->getGameTime() + 300);
        g->update(33);
        g->animate(33);
        float speed = 0.0f;
        g->GetCurrentSpeed(speed);
        if (i == 6) g->takeDamage(10.0f, nullptr);
      }
      // The object is animated once more after destroy, 1000 later, so destroy(false) must leave
      // it usable until releaseAllObjects below.
      g->destroy(false);
      getProjData()->setTime(getProjData()->getGameTime() + 1000);
      g->animate(33);
    }
  }
  delete block;
  level.manager->releaseAllObjects();
  // Both counts have to be read after releaseAllObjects. Testing for anything but zero catches
  // load taken off twice as well as load left behind.
  if (level.animals->d_aiLoadCount != 0 || level.animals->countAnimals() != 0) std::abort();
  return 0;
}
