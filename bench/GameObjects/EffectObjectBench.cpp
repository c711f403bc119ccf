// Effect objects: filling the manager's 20000 entries and emptying them in random order,
// beside a plain free list of the same blocks. The definitions behind them are never
// started, so a bare data loader stands behind PARTICLESYSTEM.
#include "Effects/CEffectManager.h"
#include "Effects/EffectTypes.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/GameEffect.h"
#include "support/GameFiles.h"
#include "support/HeadlessDevice.h"
#include "support/PlainFreeList.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t OBJECTS = CEffectObjectResourceManager::MAX_EFFECT_OBJECTS;
constexpr std::uint32_t SPARK = CEffectObjectResourceManager::MANAGER_ID | 0;

bool loadBareData(CEffectManager* manager, const CBlock* block, EffectData** data) {
  if (!*data) *data = new EffectData;
  LoadEffectData(manager, block, *data);
  return true;
}

void writeDefinitions() {
  std::ofstream("data/particles/particlesystem_precache.psp")
      << "Effects\n{\n  Bench\n  {\n    filename data\\particles\\bench.ps_\n    ps_def0 spark\n  }\n}\n";
  std::ofstream("data/particles/bench.ps_") << "PARTICLESYSTEM\n{\n  instancename spark\n}\n";
}

void BM_EffectObjectCreateRelease(benchmark::State& state) {
  auto* effects = new CEffectObjectResourceManager;
  std::vector<std::uint32_t> handles(OBJECTS);
  std::mt19937 rng(5);
  for (auto _ : state) {
    for (std::uint32_t& h : handles) effects->instantiateResource(SPARK, &h, 1);
    std::shuffle(handles.begin(), handles.end(), rng);
    for (std::uint32_t h : handles) effects->releaseResource(h);
  }
  delete effects;
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_EffectObjectCreateRelease)->Unit(benchmark::kMicrosecond);

// The anchor: a stack of free indices, the objects built and destroyed in place the same way.
void BM_PlainFreeList(benchmark::State& state) {
  static const TObjectDefinition definition{};
  bench_support::runPlainFreeList<CParticleSystemEffect>(
      state, OBJECTS, [](void* block) { return new (block) CParticleSystemEffect(&definition); });
}
BENCHMARK(BM_PlainFreeList)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  const std::string folder = bench_support::enterScratchFolder("/tmp/effect-object-bench-XXXXXX");
  bench_support::copyEffectSphere();
  bench_support::createHeadlessDevice("EffectObjectBench", folder);
  std::filesystem::create_directories("data/particles");
  writeDefinitions();
  SetEffectType("PARTICLESYSTEM", loadBareData, CreateParticleSystem);
  bench_support::addRatio("BM_EffectObjectCreateRelease", "BM_PlainFreeList", 0.1);
  return bench_support::runWithRatios(argc, argv);
}
