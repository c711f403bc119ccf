// Triangles per second and indices per triangle of one unlimited strip over a grid, beside
// the mesh-optimisation library's stripifier (joined by degenerate triangles as well) on
// the same index data. Only the stripify call is timed (not the copy of its input), in the
// thread's processor time: on a loaded machine wall time mostly measures the wait for a core.
// Each side counts mtri_s and indices_per_tri; the speed ratio per grid is printed after the run.
#include "Stripifier/Stripifier.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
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

// Seconds of processor time this thread has used.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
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

Grid gridOf(const benchmark::State& state) {
  return grid(static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
              state.range(2) != 0);
}

void perTriangle(benchmark::State& state, const Grid& g, std::size_t indices) {
  const double triangles = double(g.indices.size() / 3);
  state.counters["mtri_s"] =
      benchmark::Counter(triangles * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["indices_per_tri"] = double(indices) / triangles;
}

// One stripify of the grid; the time of the call alone when `elapsed` is given.
std::uint32_t stripifyOnce(const Grid& g, double* elapsed) {
  TMD mesh = meshOf(g);
  TStripOptions options;
  options.cacheType = 2;
  options.outputType = 0;
  options.freeInput = 1;
  options.keep32BitIndices = 1;
  const double start = threadSeconds();
  theStripifier.stripify(mesh, options, nullptr);
  if (elapsed) *elapsed = threadSeconds() - start;
  const std::uint32_t indices = mesh.Indices;
  mesh.FreeData();
  return indices;
}

void StripifyGrid(benchmark::State& state) {
  const Grid g = gridOf(state);
  // A large grid runs only a few times: without a first untimed run its figure would be the
  // fresh pages of the work arrays the stripifier keeps (and of the heap the output comes
  // from), not the work per triangle. The anchor gets the same warm-up.
  std::uint32_t indices = stripifyOnce(g, nullptr);
  for (auto _ : state) {
    double elapsed = 0.0;
    indices = stripifyOnce(g, &elapsed);
    state.SetIterationTime(elapsed);
  }
  perTriangle(state, g, indices);
}

// The anchor: the library's stripifier on the same indices, joined by degenerate triangles.
void MeshoptStripifyGrid(benchmark::State& state) {
  const Grid g = gridOf(state);
  std::vector<unsigned int> out(meshopt_stripifyBound(g.indices.size()));
  std::size_t indices = meshopt_stripify(out.data(), g.indices.data(), g.indices.size(), g.vertices, 0);
  for (auto _ : state) {
    const double start = threadSeconds();
    indices = meshopt_stripify(out.data(), g.indices.data(), g.indices.size(), g.vertices, 0);
    benchmark::DoNotOptimize(out.data());
    state.SetIterationTime(threadSeconds() - start);
  }
  perTriangle(state, g, indices);
}

// 64 x 64 quads: 8,192 triangles; 256 x 256: 131,072; rows as built, then cache-optimised.
void gridSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "optimised"})
      ->Args({64, 64, 0})
      ->Args({256, 256, 0})
      ->Args({64, 64, 1})
      ->Args({256, 256, 1})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}
BENCHMARK(StripifyGrid)->Apply(gridSizes);
BENCHMARK(MeshoptStripifyGrid)->Apply(gridSizes);

}  // namespace

int main(int argc, char** argv) {
  // The library's stripifier does less work for a worse strip: one greedy pass over a
  // vertex-to-triangle table, restarting often (1.8 to 3 indices a triangle here), where ours
  // sorts the three edges of every face to link neighbours and picks each start face by its
  // free neighbours for one strip of 1.01 to 1.04 indices a triangle. The aim allows ours five
  // times the library's time per grid.
  for (const char* args : {"w:64/h:64/optimised:0", "w:256/h:256/optimised:0", "w:64/h:64/optimised:1",
                           "w:256/h:256/optimised:1"})
    bench_support::addRatio(std::string("StripifyGrid/") + args + "/manual_time",
                            std::string("MeshoptStripifyGrid/") + args + "/manual_time", 0.2);
  return bench_support::runWithRatios(argc, argv);
}
