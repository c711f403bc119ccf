// The game-object factory: filling its 2048 entries and emptying them in random order, beside
// a plain free list of the same blocks.
#include "GameObjects/InertGameObject.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "support/PlainFreeList.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <new>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t OBJECTS = CSampleObjectResourceManager::MAX_SAMPLE_OBJECTS;
constexpr std::uint32_t WRECK = 0x01000009;

class BenchObject : public CInertGameObject {
 public:
  explicit BenchObject(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "BenchObject"; }
};

void BM_FactoryCreateRelease(benchmark::State& state) {
  CSampleObjectResourceManager::setConstructor(
      WRECK, sizeof(BenchObject), [](void* block, std::uint32_t typeId) -> CGameObject* { return new (block) BenchObject(typeId); });
  auto* factory = new CSampleObjectResourceManager;
  std::vector<std::uint32_t> handles(OBJECTS);
  std::mt19937 rng(5);
  for (auto _ : state) {
    for (std::uint32_t& h : handles) factory->instantiateResource(WRECK, &h, 1);
    std::shuffle(handles.begin(), handles.end(), rng);
    for (std::uint32_t h : handles) factory->releaseResource(h);
  }
  delete factory;
  CSampleObjectResourceManager::resetConstructors();
  state.SetItemsProcessed(state.iterations() * OBJECTS);
}
BENCHMARK(BM_FactoryCreateRelease)->Unit(benchmark::kMicrosecond);

// The anchor: a stack of free indices, the objects built and destroyed in place the same way.
void BM_PlainFreeList(benchmark::State& state) {
  bench_support::runPlainFreeList<BenchObject>(state, OBJECTS, [](void* block) { return new (block) BenchObject(WRECK); });
}
BENCHMARK(BM_PlainFreeList)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  bench_support::addRatio("BM_FactoryCreateRelease", "BM_PlainFreeList", 0.1);
  return bench_support::runWithRatios(argc, argv);
}
