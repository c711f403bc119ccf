// One contact pass of 500 weapon pickups against the player machine, moved a little before
// every pass, beside the anchor that runs the same pass over 500 bare spheres of the same
// radius: the type check and one sphere test per pickup. The ratio is what a pickup adds to
// a contact: the contact pair, availability, its simple hierarchy (root sphere through the
// hierarchy's dispatch) and collection. Models come from the tests' writer. Counters: pickups/s.
#include "Fenwold/vadad/AnimalVadad.h"
#include "D3DCore8/D3DCore.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/CollisionSphere.h"
#include "GameObjects/ModelObjectResourceManager.h"
#include "GameObjects/Pickup.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "ai/AnimalTypes.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "global/MultiplayerInfo.h"
#include "support/GameFiles.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPickups = 500;
constexpr std::uint32_t kColumns = 25;
constexpr float kSpacing = 100.0f;
constexpr float kRadius = 30.0f;  // the writer's gem: its model sphere chunk
constexpr std::uint32_t kPathSteps = 997;

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

class Machine : public AnimalVadad {
 public:
  Machine() { d_pCollisionObject = &sphere; }
  ~Machine() override { d_pCollisionObject = nullptr; }
  Vector3 position{0.0f, 0.0f, 0.0f};
  CCollisionSphere sphere{&position, 10.0f};
};

struct Field {
  std::vector<CPickup*> pickups;
  std::vector<Vector3> centres;  // the anchor's spheres stand where the pickups do
  std::vector<std::unique_ptr<CCollisionSphere>> bare;
  Machine machine;
  std::uint32_t step = 0;

  // The machine drives diagonally over the field, touching a pickup now and then.
  void moveMachine() {
    step = (step + 1) % kPathSteps;
    const float t = static_cast<float>(step) / kPathSteps;
    machine.position = Vector3(t * kColumns * kSpacing, t * (kPickups / kColumns) * kSpacing, 100.0f + 15.0f);
    getWorldMgr()->setFrameCount(getWorldMgr()->getFrameCount() + 1);
  }
};

Field& field() {
  static Field* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-pickupbench-XXXXXX");
    // The sample objects' manager loads the bullet model at level start.
    bench_support::copyGameFiles({"data/models/dressing/bullet/bullet.rsm", "data/models/dressing/bullet/bullet.mtl",
                                  "data/models/dressing/bullet/bullet.tga"});
    std::ifstream defaults(QUARNEL_RENDER_DEFAULTS);
    std::stringstream text;
    text << defaults.rdbuf();
    run("mkdir -p data");
    std::ofstream("data/renderdefault.txt") << text.str();
    run(std::string(QUARNEL_PYTHON3) + " " + QUARNEL_PICKUP_MODELS + " .");
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("PickupContactBench", folder);
    MatCore.ApplyRenderDefaults();
    initListElementPool();
    if (!ModelClassManager::Init() || !ModelManager::Init()) std::abort();
    getProjData()->setCurrentLevelPath((folder + "/").c_str());
    getWorldMgr()->setFrameCount(1);
    CPickup::registerWithFactory();
    auto* objects = new CGameObjectManager;
    for (CResourceManager* m : std::initializer_list<CResourceManager*>{
             new CSampleObjectResourceManager, new CCollisionObjectResourceManager, new CModelObjectResourceManager})
      objects->registerResourceManager(m);
    objects->initialiseResourceManagers();
    CMultiplayerInfo* rules = getMultiplayerInfo();
    if (!rules->addPickupType("data\\models\\gem.rsm", "", "weapon")) std::abort();
    // Collected pickups are back by the next pass.
    rules->d_pickupRespawnTime = 0;

    auto* f = new Field;
    const Matrix3x3 identity;
    for (std::uint32_t i = 0; i < kPickups; ++i) {
      Vector3 at(static_cast<float>(i % kColumns) * kSpacing, static_cast<float>(i / kColumns) * kSpacing, 0.0f);
      Matrix3x3 turn = identity;
      std::uint32_t handle = 0;
      CResource* resource = nullptr;
      if (!objects->createObjectOfTypeWithHandle(&handle, CPickup::TYPE_ID, 0, 0u, &at, &turn) ||
          !objects->acquireResource(handle, &resource))
        std::abort();
      auto* pickup = static_cast<CPickup*>(static_cast<CGameObject*>(resource));
      f->pickups.push_back(pickup);
      Vector3 centre;
      pickup->GetCurrentPosition(centre);
      f->centres.push_back(centre);
    }
    for (Vector3& centre : f->centres) {
      auto sphere = std::make_unique<CCollisionSphere>(&centre, kRadius);
      sphere->orientation = &getProjData()->m3Ident;
      f->bare.push_back(std::move(sphere));
    }
    return f;
  }();
  return *made;
}

void count(benchmark::State& state, std::uint64_t hits) {
  state.counters["pickups/s"] =
      benchmark::Counter(double{kPickups} * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["hits/pass"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_PickupContactPass(benchmark::State& state) {
  Field& f = field();
  std::uint64_t hits = 0;
  for (auto _ : state) {
    f.moveMachine();
    for (CPickup* pickup : f.pickups) pickup->onContact(&f.machine);
    for (CPickup* pickup : f.pickups)
      if (!pickup->isAvailable()) {
        ++hits;  // collected this pass
        pickup->update(33);
      }
  }
  count(state, hits);
}
BENCHMARK(BM_PickupContactPass)->Unit(benchmark::kMicrosecond);

// The anchor: the same pass over bare spheres at the pickups' centres.
void BM_BareSpherePass(benchmark::State& state) {
  Field& f = field();
  std::uint64_t hits = 0;
  for (auto _ : state) {
    f.moveMachine();
    for (auto& sphere : f.bare) {
      if (f.machine.GetType() != ANIMAL_VADAD) continue;
      Vector3 point, normal;
      hits += sphere->intersect(f.machine.d_pCollisionObject, &point, &normal, nullptr);
    }
  }
  count(state, hits);
}
BENCHMARK(BM_BareSpherePass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("BM_PickupContactPass", "BM_BareSpherePass", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
