// The sun's light hooks around the draw of 10, 100 and 1000 model instances over a shaded
// AI height map, beside a bare loop doing the two map reads (shadow depth and ground height)
// per instance. The hooks add the sunlight arithmetic and the dimming of the one light
// record when an instance is shaded.
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelInst.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t W = 128;
constexpr float T = 100.0f;

struct Scene {
  Scene() {
    auto map = std::make_unique<CAIMap>(W);
    for (std::uint32_t y = 0; y < W; ++y)
      for (std::uint32_t x = 0; x < W; ++x)
        map->setCell(x, y, static_cast<std::uint16_t>(200.0f + 100.0f * std::sin(x * 0.3f) * std::cos(y * 0.2f)),
                     false, static_cast<std::uint16_t>((x * 7 + y * 3) % 5 == 0 ? 150 : 0));
    getWorldMgr()->setAIMap(std::move(map));
    model.radius = 20.0f;
    instances = std::make_unique<CModelInst[]>(COUNT);
    for (std::size_t i = 0; i < COUNT; ++i) {
      instances[i].model = &model;
      instances[i].transform.translation.set(std::fmod(i * 977.0f, (W - 1) * T), std::fmod(i * 613.0f, (W - 1) * T),
                                             150.0f + static_cast<float>(i % 200));
    }
  }
  static constexpr std::size_t COUNT = 1000;
  CModel model;
  std::unique_ptr<CModelInst[]> instances;
};

Scene& scene() {
  static Scene s;
  return s;
}

void BM_SunHooks(benchmark::State& state) {
  Scene& s = scene();
  const auto n = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      CWorldMgr::lightModelInstanceHook(&s.instances[i]);
      CWorldMgr::sunLightHook(&s.instances[i]);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_SunHooks)->Arg(10)->Arg(100)->Arg(1000);

void BM_BareMapReads(benchmark::State& state) {
  Scene& s = scene();
  const CAIMap* map = getWorldMgr()->getAIMap();
  const auto n = static_cast<std::size_t>(state.range(0));
  float sum = 0.0f;
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      const Vector3& p = s.instances[i].transform.translation;
      const auto x = static_cast<std::uint32_t>(p.x), y = static_cast<std::uint32_t>(p.y);
      sum += static_cast<float>(map->getShadowDepthAtPos(x, y) + map->getHeightAtPos(x, y));
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_BareMapReads)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_SunHooks/") + n, std::string("BM_BareMapReads/") + n, 0.1);
  return bench_support::runWithRatios(argc, argv);
}
