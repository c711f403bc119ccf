// Per-frame cost of the effect manager with 1000 and 10,000 live effects (one update step,
// the sort by distance from a moving view and pass 0) beside std::sort of the same keys,
// and a burst of 1000 CreateEffect calls on a limited definition, each of which walks
// every live effect to count the definition's instances.
#include "Effects/CEffectManager.h"
#include "Effects/EffectTypes.h"
#include "R3Adudez/SceneCore.h"
#include "global/ProjectData.h"
#include "Fenwold/flow/GameLogic.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>
#include <vector>

namespace {

// The least an effect does: a sphere, an update that keeps it, a draw that counts.
class BenchEffect : public CEffect {
 public:
  using CEffect::CEffect;
  std::int32_t GetEffectType() override { return EffectType::PARTICLE_SYSTEM; }
  bool GetBoundingSphere(Vector3* centre, float* radius) override {
    *centre = position;
    *radius = 5.0f;
    return true;
  }
  bool Update() override {
    position += velocity;
    return true;
  }
  void Render(std::int32_t, float) override { ++draws; }
  static inline std::uint64_t draws = 0;
};

bool loadBench(CEffectManager* manager, const CBlock* block, EffectData** data) {
  if (!*data) *data = new EffectData;
  return LoadEffectData(manager, block, *data);
}

CEffect* createBench(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                     const Matrix3x3* orientation) {
  return new (std::nothrow) BenchEffect(manager, data, extra, position, orientation);
}

void writeDefinitions() {
  std::FILE* file = std::fopen("data/benchfx.txt", "wb");
  std::fputs(
      "PARTICLESYSTEM\n{\n  instancename dust\n  FadeMode 2\n  FadeNear 3000\n  FadeFar 6000\n}\n"
      "PARTICLESYSTEM\n{\n  instancename limited\n  MaxInstances 500\n  AbortTechnique 1\n}\n",
      file);
  std::fclose(file);
}

struct World {
  std::unique_ptr<CEffectManager> manager;
  std::vector<Vector3> places;

  explicit World(std::int64_t count) {
    getProjData()->getGameLogic()->currentPlayer = 0;
    manager = std::make_unique<CEffectManager>();
    manager->OpenDefinitions("data\\benchfx.txt");
    manager->PrecacheEffect("dust");
    manager->PrecacheEffect("limited");
    manager->CloseDefinitions();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-4000.0f, 4000.0f);
    Matrix3x3 turn;
    for (std::int64_t i = 0; i < count; ++i) {
      const Vector3 at(coordinate(random), coordinate(random), coordinate(random) * 0.1f);
      places.push_back(at);
      CEffect* e = manager->CreateEffect("dust", &at, &turn, nullptr, nullptr, 0);
      const Vector3 drift(0.5f, -0.25f, 0.0f);
      e->SetVelocity(&drift);
    }
  }
};

// The view walks a circle, so each frame's order differs from the last.
Vector3 viewAt(std::uint64_t frame) {
  const float a = static_cast<float>(frame % 360) * 0.0174533f;
  return Vector3(std::cos(a) * 2000.0f, std::sin(a) * 2000.0f, 50.0f);
}

void BM_EffectFrame(benchmark::State& state) {
  World world(state.range(0));
  std::uint64_t frame = 0;
  for (auto _ : state) {
    const Vector3 view = viewAt(frame++);
    getProjData()->getGameLogic()->players[0].cameraRig.m_body.setPosition(view);
    SetCameraPositionOrientation(view, Matrix3x3());
    world.manager->Update();
    world.manager->Render(0.5f);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EffectFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The anchor: the same keys measured from the same moving view and put in order.
void BM_StdSortKeys(benchmark::State& state) {
  World world(state.range(0));
  std::vector<EffectSortEntry> entries(static_cast<std::size_t>(state.range(0)));
  std::uint64_t frame = 0;
  for (auto _ : state) {
    const Vector3 view = viewAt(frame++);
    for (std::size_t i = 0; i < entries.size(); ++i)
      entries[i] = {nullptr, (world.places[i] - view).lengthSquared(), nullptr};
    std::sort(entries.begin(), entries.end(),
              [](const EffectSortEntry& a, const EffectSortEntry& b) { return a.distanceSquared < b.distanceSquared; });
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdSortKeys)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 1000 creations of a definition limited to 500 among 1000 other live effects: the first
// 500 fill the limit, the rest each destroy the farthest instance first.
void BM_CreateBurst(benchmark::State& state) {
  World world(1000);
  Matrix3x3 turn;
  std::vector<CEffect*> made;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const Vector3 at(static_cast<float>(i), 0.0f, 0.0f);
      benchmark::DoNotOptimize(world.manager->CreateEffect("limited", &at, &turn, nullptr, nullptr, 0));
    }
    state.PauseTiming();
    made.clear();
    for (std::uint32_t i = 0; i < world.manager->GetLiveEffectCount(); ++i) {
      CEffect* e = world.manager->GetSortArray()[i].effect;
      if (e->GetData() == world.manager->FindDefinition("limited")->data) made.push_back(e);
    }
    for (CEffect* e : made) world.manager->DestroyEffect(e);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_CreateBurst)->Unit(benchmark::kMicrosecond);

}  // namespace

// The manager's cull-sphere model, data\sphere.rsm (two mesh elements), with its material
// and class, from the tests' independent writer of model files.
void writeSphereModel() {
#if defined(QUARNEL_PYTHON3) && defined(QUARNEL_RSM_WRITER)
  const std::string command = std::string("\"") + QUARNEL_PYTHON3 + "\" \"" + QUARNEL_RSM_WRITER + "\" fixtures models";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "the model writer failed: the manager runs without its sphere model\n");
    return;
  }
  std::filesystem::create_directories("classdef");
  std::error_code ignored;
  std::filesystem::copy_file("models/data/models/mesh106.rsm", "data/sphere.rsm", ignored);
  std::filesystem::copy_file("models/data/models/plain.mtl", "data/plain.mtl", ignored);
  std::filesystem::copy_file("models/classdef/rig.def", "classdef/rig.def", ignored);
#else
  std::fprintf(stderr, "no Python for the model writer: the manager runs without its sphere model\n");
#endif
}

int main(int argc, char** argv) {
  const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-effects-bench-XXXXXX");
  writeSphereModel();
  bench_support::createHeadlessDevice("EffectsBench", folder);
  initListElementPool();
  writeDefinitions();
  SetEffectType("PARTICLESYSTEM", loadBench, createBench);
  SetProjection(10.0f, 100000.0f, 16.0f, 12.0f);
  bench_support::addRatio("BM_EffectFrame/1000", "BM_StdSortKeys/1000", 0.4);
  bench_support::addRatio("BM_EffectFrame/10000", "BM_StdSortKeys/10000", 0.4);
  bench_support::addTiming("BM_CreateBurst", "1000 creations, each walking the live effects");
  return bench_support::runWithRatios(argc, argv);
}
