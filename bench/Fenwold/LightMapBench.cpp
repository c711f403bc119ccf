// A frame's lightmap splats on the headless device, beside their anchor:
//   RenderLightEffects over 32 point and spot effects that are on (each splat rebuilt into
//   the dynamic buffers, its material applied and drawn)
//   vs  the same patches' vertices and indices written in a plain loop into memory
#include "D3DCore8/D3DCore.h"
#include "Fenwold/lights/LightEffects.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/LightManager.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "platform/d3d8/D3D8Headless.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kMapWidth = 200;
constexpr int kEffects = 32;

void writeFile(const char* path, const char* text) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) std::abort();
  std::fputs(text, f);
  std::fclose(f);
}

// 32 effects over rolling ground, every third a spot light looking down at a slant.
void setUp() {
  static bool done = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-lightmapbench-XXXXXX");
    // The material compiler reads the game's render defaults.
    std::filesystem::copy_file(QUARNEL_GAME_DATA "/renderdefault.txt", "data/renderdefault.txt");
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("LightMapBench", folder);
    D3DCore.StatsOverlay = 0;
    std::filesystem::create_directories("data/lights");
    const char* material =
        "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|tex1\n"
        "[pass]\nstages 1\nsetrenderstate ALPHABLENDENABLE TRUE\n[end]\n[end]\n";
    writeFile("data/lights/spot.mtl", material);
    writeFile("data/lights/point.mtl", material);
    writeFile("data/lights/lightmaps.txt", "2\nspot.tga spot.mtl\npoint.tga point.mtl\n");
    auto map = std::make_unique<CAIMap>(kMapWidth);
    for (std::uint32_t j = 0; j < kMapWidth; ++j)
      for (std::uint32_t i = 0; i < kMapWidth; ++i)
        map->setCell(i, j, static_cast<std::uint16_t>(200 + 150 * std::sin(i * 0.1) * std::cos(j * 0.13)), (i + j) % 3 == 0);
    getWorldMgr()->setAIMap(std::move(map));
    CLightManager::GetInstance()->Init(32, 0);
    if (!CreateLightEffects(kEffects)) std::abort();
    for (int k = 0; k < kEffects; ++k) {
      LightEffectProperties p;
      p.effects = LIGHTEFFECT_LIGHTMAP;
      p.type = k % 3 == 2 ? LightEffectType::Spot : LightEffectType::Point;
      p.position = Vector3(2000.0f + 500.0f * (k % 8), 2000.0f + 600.0f * (k / 8), 450.0f);
      p.direction = Vector3(0.5f, 0.0f, -0.866f);
      p.range = 800;
      p.innerCone = 0.4f, p.outerCone = 0.8f;
      p.diffuse[0] = p.diffuse[1] = p.diffuse[2] = 0.9f;
      p.splatMinWidth = p.splatMinHeight = 150;
      std::uint16_t h;
      if (!CreateLightEffect(p, &h)) std::abort();
      SetLightEffectOn(h, true);
    }
    return true;
  }();
  (void)done;
}

void BM_RenderSplats32(benchmark::State& state) {
  setUp();
  // Every effect must really draw, or the time says nothing.
  d3d8::headless().lastDevice()->clearRecords();
  D3DCore.BeginScene(false, false);
  RenderLightEffects();
  D3DCore.EndScene(false);
  std::size_t drawn = 0;
  for (const d3d8::RecordedDraw& d : d3d8::headless().lastDevice()->draws())
    drawn += d.call.kind == d3d8::DrawKind::IndexedPrimitive ? 1 : 0;
  if (drawn != kEffects) {
    state.SkipWithError("not every splat was drawn");
    return;
  }
  for (auto _ : state) {
    // The headless device keeps a record of every draw; a renderer keeps none.
    d3d8::headless().lastDevice()->clearRecords();
    D3DCore.BeginScene(false, false);
    RenderLightEffects();
    D3DCore.EndScene(false);
  }
  state.counters["splats"] = kEffects;
}
BENCHMARK(BM_RenderSplats32)->Unit(benchmark::kMicrosecond);

// The anchor: each effect's patch, sized as a point splat at its height (spot splats too),
// written into plain arrays; nothing is ray-tested, locked, applied or drawn.
void BM_PlainPatches32(benchmark::State& state) {
  setUp();
  const CAIMap* map = getWorldMgr()->getAIMap();
  std::vector<LightMapVertex> vertices(72 * 72);
  std::vector<std::uint16_t> indices(71 * 71 * 6);
  for (auto _ : state) {
    for (int k = 0; k < kEffects; ++k) {
      const LightEffect* e = PeekLightEffect(static_cast<std::uint16_t>(k));
      const LightMapSplat& s = e->lightmap;
      const float x = s.position.x, y = s.position.y;
      const float d = std::fmin(std::fmax(s.position.z - map->getCellHeight(static_cast<std::uint32_t>(x * 0.01f),
                                                                             static_cast<std::uint32_t>(y * 0.01f)),
                                          0.0f),
                                s.range);
      const float hw = s.minWidth + (s.maxWidth - s.minWidth) * d / s.range, hh = hw;
      const int x0 = static_cast<int>((x - hw) * 0.01f), y0 = static_cast<int>((y - hh) * 0.01f);
      const int x1 = static_cast<int>((x + hw + 100) * 0.01f), y1 = static_cast<int>((y + hh + 100) * 0.01f);
      const int r = x1 - x0 + 1;
      std::size_t n = 0, m = 0;
      for (int j = y0; j <= y1; ++j)
        for (int i = x0; i <= x1; ++i)
          vertices[n++] = {i * 100.0f, j * 100.0f, map->getCellHeight(i, j) + 7.0f, (i * 100.0f - (x - hw)) / (2 * hw),
                           ((y + hh) - j * 100.0f) / (2 * hh)};
      for (int j = 0; j < y1 - y0; ++j)
        for (int i = 0; i < x1 - x0; ++i) {
          const auto a = static_cast<std::uint16_t>(j * r + i);
          const std::uint16_t tri[6] = {a, static_cast<std::uint16_t>(a + r), static_cast<std::uint16_t>(a + 1),
                                        static_cast<std::uint16_t>(a + r), static_cast<std::uint16_t>(a + r + 1),
                                        static_cast<std::uint16_t>(a + 1)};
          for (std::uint16_t t : tri) indices[m++] = t;
        }
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(indices.data());
  }
  state.counters["splats"] = kEffects;
}
BENCHMARK(BM_PlainPatches32)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The splat pass adds the spot lights' ray tests, the buffer locks, material application
  // and one draw per splat (which the headless device records) to the same writes.
  bench_support::addRatio("BM_RenderSplats32", "BM_PlainPatches32", 0.2);
  return bench_support::runWithRatios(argc, argv);
}
