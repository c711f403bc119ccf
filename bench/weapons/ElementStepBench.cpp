// One logic step of 250 fired elements in flight (LINEAR, set direction, a sphere each, 18
// element effects each placed on the element every step) beside the same step made bare: 250
// spheres moved by a plain loop that places 18 effect points on each.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/GameEffect.h"
#include "support/TestResourceManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "R3Adudez/ModelInst.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "weapons/ElementController.h"
#include "weapons/ElementDrawData.h"
#include "weapons/ElementKinds.h"
#include "weapons/ExpireEffect.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponElement.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

constexpr int ELEMENTS = 250;
constexpr int EFFECTS = 18;
// Both benchmarks advance by this step, so their work per iteration covers the same 20 ms of
// flight.
constexpr std::uint32_t STEP_MS = 20;

CResource* blankEffect(std::uint32_t) { return new CParticleSystemEffect; }
CResource* modelInstance(std::uint32_t) { return new CModelInst; }

// Each call builds its own object manager, resource managers and element definition, fires the
// elements, times the steps and takes everything down again, so repeated rounds start from the
// same state.
void BM_ElementStep(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "quarnel_element_bench";
  std::filesystem::create_directories(dir);
  getProjData()->setCurrentLevelPath((dir.string() + "/").c_str());
  getProjData()->setFrameTime(STEP_MS);
  WeaponElement::registerWithFactory();
  auto* objects = new CGameObjectManager;
  objects->registerResourceManager(new CSampleObjectResourceManager);
  objects->registerResourceManager(new CPhysicsObjectResourceManager);
  objects->registerResourceManager(new CCollisionObjectResourceManager);
  // Every element carries its own 18 effects: 250 * 18 is 4500, and 16 are added to spare.
  auto* effects = new CTestResourceManager(0x05000000, ELEMENTS * EFFECTS + 16, true);
  effects->addKind("trail", 1, blankEffect);
  objects->registerResourceManager(effects);
  auto* models = new CTestResourceManager(0x83000000, ELEMENTS + 16, true);
  models->addKind("shell", 1, modelInstance);
  objects->registerResourceManager(models);
  objects->initialiseResourceManagers();
  // Stopped first because main's getProjData call has already started the weapon system by the
  // first run; later runs find it stopped by the end of the run before.
  stopWeaponSystem();
  startWeaponSystem();

  auto* e = new Element_PROJECTILE;
  auto* c = new LinearController;
  c->targeting = new SetDirectionTargeting;
  // From 300 at 50 a second the cap of 600 is reached after 6 s, or 300 steps. BM_BareSpheres
  // repeats these three numbers, so a change here belongs there too.
  c->initSpeed = 300.0f;
  c->maxSpeed = 600.0f;
  c->acceleration = 50.0f;
  e->controller = c;
  // The base id of the "shell" models registered above plus their kind number, 1.
  e->modelTypeId = 0x83000001;
  e->expireEffect = new ExpireEffect;
  e->expireEffect->expireOnGroundContact = false;
  // Time and distance limits far beyond any run, with ground contact switched off above: `flying`
  // keeps plain pointers, and the load stays equal only while all elements remain in flight.
  e->ExpireOnTimeMin = e->ExpireOnTimeMax = 0xFFFFFFF0u;
  e->ExpireOnDistanceMin = e->ExpireOnDistanceMax = 4.0e9f;
  e->CollisionRadius = 2.0f;
  const LightEffectProperties none;
  // The effects trail from 0 to -17 along z, the same offsets the anchor uses.
  for (int i = 0; i < EFFECTS; ++i)
    e->elementParticles.addEffect("trail", Vector3(0.0f, 0.0f, -1.0f * i), Vector3(1, 0, 0), 0, none, nullptr, 0);
  std::vector<WeaponElement*> flying;
  for (int i = 0; i < ELEMENTS; ++i) {
    // Launched 10 apart along y and all flying along x at the same speed, so spheres of radius 2
    // keep their distance and never touch each other.
    Vector3 launch(100.0f, 10.0f * i, 100.0f), direction(1.0f, 0.0f, 0.0f), angles, offset;
    float launcher = 0.0f, shot = 0.0f;
    std::uint32_t handle = 0;
    CResource* r = nullptr;
    if (objects->createObjectOfTypeWithHandle(&handle, WeaponElement::TYPE_ID, 0, e, &launch, &direction, &angles,
                                              &offset, &launcher, &shot) &&
        objects->acquireResource(handle, &r))
      flying.push_back(static_cast<WeaponElement*>(r));
  }
  // Fewer elements would make a step look cheaper than it is, so a short count is reported as an
  // error instead of a time.
  if (flying.size() != ELEMENTS) state.SkipWithError("elements could not be fired");
  for (auto _ : state) {
    for (WeaponElement* w : flying) {
      w->update(STEP_MS);
      w->animate(STEP_MS);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * ELEMENTS);
  // The elements go first, while the definition they were fired from and the manager that holds
  // them still exist.
  objects->releaseAllObjects();
  e->release();
  delete objects;
  stopWeaponSystem();
}
BENCHMARK(BM_ElementStep)->Unit(benchmark::kMicrosecond);

// The anchor: each sphere's speed law and step, and its 18 effect points placed by the
// sphere's orientation.
void BM_BareSpheres(benchmark::State& state) {
  struct Sphere {
    Vector3 position, direction;
    Matrix3x3 orientation;
    std::uint32_t age;
    float radius;
    Vector3 effects[EFFECTS];
  };
  std::vector<Sphere> spheres(ELEMENTS);
  Vector3 offsets[EFFECTS];
  for (int i = 0; i < EFFECTS; ++i) offsets[i] = Vector3(0.0f, 0.0f, -1.0f * i);
  for (int i = 0; i < ELEMENTS; ++i) {
    spheres[i].position = Vector3(100.0f, 10.0f * i, 100.0f);
    spheres[i].direction = Vector3(1.0f, 0.0f, 0.0f);
    spheres[i].age = 0;
    spheres[i].radius = 2.0f;
  }
  for (auto _ : state) {
    for (Sphere& s : spheres) {
      // The age before this step sets the speed: the first step runs at 300 and moves 6 units, and
      // at an age of 2000 ms it is 400 and 8 units.
      float speed = 300.0f + 50.0f * static_cast<float>(s.age) / 1000.0f;
      if (speed > 600.0f) speed = 600.0f;
      s.position += s.direction * (speed * STEP_MS / 1000.0f);
      // Placed after the move, so the points follow the sphere's new position.
      for (int i = 0; i < EFFECTS; ++i) s.effects[i] = s.position + offsets[i].multiplyByMatrix(s.orientation);
      s.age += STEP_MS;
    }
    benchmark::ClobberMemory();
  }
  // Items are single sphere steps, as in BM_ElementStep, so the two rates can be read side by
  // side.
  state.SetItemsProcessed(state.iterations() * ELEMENTS);
}
BENCHMARK(BM_BareSpheres)->Unit(benchmark::kMicrosecond);

}  // namespace

// The aim of 0.01 lets an element step take up to 100 times as long as a bare one.
int main(int argc, char** argv) {
  initListElementPool();
  getProjData();  // the game logic starts the weapon system
  // The anchor is a floor: every element goes through its definition, controller, targeting,
  // effect objects and handles, none of which the bare loop has.
  bench_support::addRatio("BM_ElementStep", "BM_BareSpheres", 0.01);
  const int result = bench_support::runWithRatios(argc, argv);
  // Left until the run is over, because every call of BM_ElementStep sets the level path and frame
  // time in the project data.
  resetProjData();
  return result;
}
