// Triangles per second and indices per triangle of one unlimited strip over a grid, beside
// the mesh-optimisation library's stripifier (joined by degenerate triangles as well) on
// the same index data. Only the stripify call is timed (not the copy of its input). The
// counters give our figures and their ratios to the anchor:
//   mtri_s, indices_per_tri (ours), anchor_mtri_s, anchor_indices_per_tri,
//   speed_ratio (ours / anchor), indices_ratio (ours / anchor).
#include "Stripifier/Stripifier.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Grid {
  std::vector<std::uint32_t> indices;
  std::uint32_t vertices;
};

// Rows of quads; optimised: triangles reordered for the vertex cache first (the order the
// library's stripifier is written for).
Grid grid(std::uint32_t w, std::uint32_t h, bool optimised) {
  Grid g;
  g.vertices = (w + 1) * (h + 1);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      g.indices.insert(g.indices.end(), {a, b, d, a, d, c});
    }
  if (optimised) meshopt_optimizeVertexCache(g.indices.data(), g.indices.data(), g.indices.size(), g.vertices);
  return g;
}

TMD meshOf(const Grid& g) {
  TMD m;
  m.Type = 0;
  m.Vertices = g.vertices;
  m.VertexSize = 12;
  m.FVF = 0x002;
  m.VertexData = std::calloc(std::size_t(g.vertices) * 12, 1);
  m.Indices = static_cast<std::uint32_t>(g.indices.size());
  m.IndexSize = 4;
  m.IndexData = std::malloc(g.indices.size() * 4);
  std::memcpy(m.IndexData, g.indices.data(), g.indices.size() * 4);
  return m;
}

struct AnchorTiming {
  double seconds;  // per call
  std::size_t indices;
};

AnchorTiming runAnchor(const Grid& g) {
  std::vector<unsigned int> out(meshopt_stripifyBound(g.indices.size()));
  std::size_t n = 0;
  int reps = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  do {
    n = meshopt_stripify(out.data(), g.indices.data(), g.indices.size(), g.vertices, 0);
    benchmark::DoNotOptimize(out.data());
    ++reps;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  } while (elapsed < 0.5);
  return {elapsed / reps, n};
}

// Ours timed beside an anchor run on the same indices, for the ratios.
void StripifyBesideMeshopt(benchmark::State& state) {
  const Grid g = grid(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                      state.range(2) != 0);
  const double triangles = double(g.indices.size() / 3);
  double ours = 0;
  std::uint32_t indices = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    TMD mesh = meshOf(g);
    TStripOptions options;
    options.cacheType = 2;
    options.outputType = 0;
    options.freeInput = 1;
    options.keep32BitIndices = 1;
    const auto start = std::chrono::steady_clock::now();
    theStripifier.stripify(mesh, options, nullptr);
    ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    indices = mesh.Indices;
    mesh.FreeData();
  }
  const AnchorTiming anchor = runAnchor(g);
  const double oursPerCall = ours / double(runs);
  state.counters["mtri_s"] = triangles * 1e-6 / oursPerCall;
  state.counters["indices_per_tri"] = indices / triangles;
  state.counters["anchor_mtri_s"] = triangles * 1e-6 / anchor.seconds;
  state.counters["anchor_indices_per_tri"] = double(anchor.indices) / triangles;
  state.counters["speed_ratio"] = anchor.seconds / oursPerCall;
  state.counters["indices_ratio"] = double(indices) / double(anchor.indices);
}

// 64 x 64 quads: 8,192 triangles; 256 x 256: 131,072; rows as built, then cache-optimised.
BENCHMARK(StripifyBesideMeshopt)
    ->ArgNames({"w", "h", "optimised"})
    ->Args({64, 64, 0})
    ->Args({256, 256, 0})
    ->Args({64, 64, 1})
    ->Args({256, 256, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
