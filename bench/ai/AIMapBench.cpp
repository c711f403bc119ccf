// The AI height map's queries and build, each beside an anchor doing the plain work.
#include "Fenwold/landscape/LandValidate.h"
#include "ai/AIMapImporter.h"
#include "utility/collision.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr std::uint32_t W = 256;
constexpr float T = 100.0f;

float terrain(float x, float y) { return 300.0f + 200.0f * std::sin(x * 0.0021f) * std::cos(y * 0.0013f); }

CAIMap& sharedMap() {
  static CAIMap map(W);
  static bool filled = false;
  if (!filled) {
    for (std::uint32_t y = 0; y < W; ++y)
      for (std::uint32_t x = 0; x < W; ++x)
        map.setCell(x, y, static_cast<std::uint16_t>(terrain(x * T, y * T)), (x + y) % 3 == 0);
    filled = true;
  }
  return map;
}

void BM_GroundHeight(benchmark::State& state) {
  const CAIMap& map = sharedMap();
  float x = 123.0f, y = 456.0f, sum = 0.0f;
  for (auto _ : state) {
    Vector3 n;
    sum += map.getGroundHeight(x, y, &n);
    x = std::fmod(x + 997.3f, (W - 3) * T), y = std::fmod(y + 613.7f, (W - 3) * T);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GroundHeight);

// Anchor: bilinear interpolation over the same heights.
void BM_GroundHeightBilinearAnchor(benchmark::State& state) {
  const CAIMap& map = sharedMap();
  float x = 123.0f, y = 456.0f, sum = 0.0f;
  for (auto _ : state) {
    const float fx = x / T, fy = y / T;
    const auto cx = static_cast<std::uint32_t>(fx), cy = static_cast<std::uint32_t>(fy);
    const float u = fx - cx, v = fy - cy;
    const float h00 = map.getCellHeight(cx, cy), h10 = map.getCellHeight(cx + 1, cy),
                h01 = map.getCellHeight(cx, cy + 1), h11 = map.getCellHeight(cx + 1, cy + 1);
    sum += (h00 * (1 - u) + h10 * u) * (1 - v) + (h01 * (1 - u) + h11 * u) * v;
    x = std::fmod(x + 997.3f, (W - 3) * T), y = std::fmod(y + 613.7f, (W - 3) * T);
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GroundHeightBilinearAnchor);

const Vector3 kStart(1000.0f, 1200.0f, 900.0f);
const Vector3 kDir = Vector3(0.8f, 0.5f, -0.2f) * (1.0f / std::sqrt(0.93f));

void BM_IntersectRay(benchmark::State& state) {
  const CAIMap& map = sharedMap();
  for (auto _ : state) {
    Vector3 p, n;
    std::int32_t d = 0;
    benchmark::DoNotOptimize(map.intersectRay(kStart, kDir, 8000, &p, &n, &d));
  }
}
BENCHMARK(BM_IntersectRay);

// Anchor: the same ray against both triangles of every cell.
void BM_IntersectRayBruteForceAnchor(benchmark::State& state) {
  const CAIMap& map = sharedMap();
  for (auto _ : state) {
    float best = 1e30f;
    for (std::uint32_t y = 0; y + 1 < W; ++y)
      for (std::uint32_t x = 0; x + 1 < W; ++x) {
        const Vector3 p00(x * T, y * T, map.getCellHeight(x, y)), p10((x + 1) * T, y * T, map.getCellHeight(x + 1, y)),
            p11((x + 1) * T, (y + 1) * T, map.getCellHeight(x + 1, y + 1)),
            p01(x * T, (y + 1) * T, map.getCellHeight(x, y + 1));
        float u, v, t;
        if (intersectRayTriangle(kStart, kDir, p00, p10, p11, u, v, t) && t < best) best = t;
        if (intersectRayTriangle(kStart, kDir, p00, p11, p01, u, v, t) && t < best) best = t;
      }
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_IntersectRayBruteForceAnchor);

std::uint64_t g_casts = 0;
bool castAnalytic(const CLandTree*, const Vector3& point, Vector3* hit) {
  ++g_casts;
  *hit = Vector3(point.x, point.y, terrain(point.x, point.y));
  return true;
}

void BM_BuildW256(benchmark::State& state) {
  CLandValidate valid;
  valid.numTiles = W;
  for (auto _ : state) {
    std::remove("heightmap.dat");
    CAIMapImporter importer(&valid, reinterpret_cast<const CLandTree*>(&valid), &castAnalytic);
    benchmark::DoNotOptimize(importer.init(".", false));
  }
  std::remove("heightmap.dat");
}
BENCHMARK(BM_BuildW256)->Unit(benchmark::kMillisecond);

// Anchor: the same number of casts (W x W heights and two per inner cell) in a plain loop.
void BM_BuildCastsAnchor(benchmark::State& state) {
  for (auto _ : state) {
    float sum = 0.0f;
    for (std::uint32_t r = 0; r < W; ++r)
      for (std::uint32_t c = 0; c < W; ++c) {
        Vector3 hit;
        castAnalytic(nullptr, Vector3(c * T, r * T, 10000.0f), &hit);
        sum += hit.z;
      }
    for (std::uint32_t k = 0; k < 2; ++k)
      for (std::uint32_t r = 0; r + 2 < W; ++r)
        for (std::uint32_t c = 0; c + 2 < W; ++c) {
          Vector3 hit;
          castAnalytic(nullptr, Vector3(c * T + 50.0f, r * T + 50.0f, 10000.0f), &hit);
          sum += hit.z;
        }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_BuildCastsAnchor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The query also hands out the face normal, which the bilinear anchor does not.
  bench_support::addRatio("BM_GroundHeight", "BM_GroundHeightBilinearAnchor", 0.5);
  // A walk along the ray's cells should beat testing every cell by far.
  bench_support::addRatio("BM_IntersectRay", "BM_IntersectRayBruteForceAnchor", 10.0);
  // The build casts once per cell as the anchor does, and then files and writes the map.
  bench_support::addRatio("BM_BuildW256", "BM_BuildCastsAnchor", 0.5);
  return bench_support::runWithRatios(argc, argv);
}
