// Arbitrary block files as water objects. Every top-level block is given to a water made by
// the game-object factory; whatever it holds, the load either fails or leaves a water whose
// collision shape and surface agree with its counts, contacts and drawing run, and releasing
// the water gives back every collision object, display list and factory slot.
#include "FuzzScratch.h"
#include "matcore/MatCoreFuzz.h"

#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "D3DCore8/DisplayList.h"
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/CollisionWater.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/Water.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

const char* const MATERIAL =
    "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|normal|diffuse|specular|tex1\n"
    "[pass]\nstages 1\nsetrenderstate alphablendenable true\n[end]\n[end]\n";

CGameObjectManager* objects = nullptr;
CSampleObjectResourceManager* factory = nullptr;
CCollisionObjectResourceManager* collision = nullptr;
CAudioManager* audio = nullptr;

// The player machine and another object, each a sphere, touching the water in turn.
class Sphere : public AnimalVadad {
 public:
  Sphere(std::uint32_t typeId, const Vector3& at) : position(at), sphere(&position, 3.0f) {
    d_typeId = typeId;
    d_pCollisionObject = &sphere;
    // A brain with a motion object without animation carries the speed the water reads.
    auto* b = new CVadadBrain(this);
    d_pBrain = b;
    b->createParts(nullptr, nullptr, nullptr);
    setSpeed(2.0f);
  }
  void setSpeed(float speed) { brain()->motion->d_physical.currentSpeed = speed; }
  ~Sphere() override { d_pCollisionObject = nullptr; }
  Vector3 position;
  CCollisionSphere sphere;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  matcore_fuzz::start(true);
  matcore_fuzz::writeText("data/water.mtl", MATERIAL);
  // A texture that cannot be read is fatal by design: the one the seeds name exists.
  std::system("mkdir -p Textures");
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 4;
  tga[14] = 4;
  tga[16] = 32;
  tga[17] = 8;
  matcore_fuzz::writeText("Textures/water.tga", tga + std::string(64, '\x40'));
  if (!pElementMem) initListElementPool();
  objects = new CGameObjectManager;
  check(objects->registerResourceManager(new CEffectObjectResourceManager));
  check(CWater::registerWithFactory());
  factory = new CSampleObjectResourceManager;
  check(objects->registerResourceManager(factory));
  collision = new CCollisionObjectResourceManager;
  check(objects->registerResourceManager(collision));
  objects->initialiseResourceManagers();
  audio = new CAudioManager;
  delete audio->m_pResourceManager;
  audio->m_pResourceManager = new CNullAudioResourceManager(audio);
  getProjData()->setAudioManager(audio);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 16 * 1024 || fuzz_support::namesSystemFiles(data, size)) return -1;
  if (!fuzz_support::writeInput("water.txt", data, size)) return 0;
  SimpleList<CBlock*> blocks;
  if (!loadBlockFile("water.txt", blocks, 8)) {
    blocks.deleteAllItems();
    return 0;
  }
  const std::uint32_t lists = D3DCore.DisplayLists.Objects;
  bool anyFatal = false;
  blocks.rewind();
  for (CBlock* block = nullptr; blocks.getCurrentListItem(&block); blocks.advanceListCursor()) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    check(factory->instantiateResource(CWater::TYPE_ID, &handle, 1) && factory->acquireResource(handle, &resource));
    auto* water = static_cast<CWater*>(resource);
    bool loaded = false, fatal = false;
    try {
      loaded = water->readParameters(block, 0);
    } catch (const matcore_fuzz::FatalStop&) {
      // The program would have ended here (a material naming a texture that is not there).
      fatal = true;
    }
    if (loaded) {
      check(water->numLayers >= 1 && water->numLayers <= CWater::MAX_LAYERS);
      check(water->d_pCollisionObject != nullptr);
      if (auto* shape = dynamic_cast<CCollisionWater*>(water->d_pCollisionObject)) {
        check(shape->m_numXTiles >= 1 && shape->m_numXTiles <= 255);
        check(shape->m_numYTiles >= 1 && shape->m_numYTiles <= 255);
        check(shape->m_pTileMask != nullptr);
      }
      const Vector3 centre = water->surfacePosition;
      Sphere machine(AnimalVadad::TYPE_ID, centre), unit(0x02000001, centre);
      for (int step = 0; step < 3; ++step) {
        water->update(33);
        water->onContact(&machine);
        water->onContact(&unit);
        water->animate(33);
        machine.setSpeed(step == 0 ? 0.0f : 2.0f);
      }
      water->render();
    }
    check(factory->releaseResource(handle));
    anyFatal = anyFatal || fatal;
  }
  blocks.deleteAllItems();
  check(factory->getNumLive() == 0);
  check(collision->getNumCollisionObjects() == 0);
  check(D3DCore.DisplayLists.Objects == lists);
  if (anyFatal) {
    class StateBlocks& states = D3DCore.StateBlocks;
    if (states.RecordStarted) states.EndRecord();
    for (std::uint32_t h = 0; h < MAXSTATEBLOCKS; ++h)
      while (GetSB(h)) states.Release(h);
  }
  objects->update();
  return 0;
}
