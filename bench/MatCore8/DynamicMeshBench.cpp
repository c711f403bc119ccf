// Dynamic meshes and their buffer allocator, each beside its anchor:
//   CopyFrom of 4,096 vertices (all parts, transformed)  vs  the same transform in a plain loop
//   a free (and its replacement) among 10,000 live allocator blocks  vs  std::free/std::malloc
#include "D3DCore8/D3DCore.h"
#include "MatCore8/BufferAllocator.h"
#include "MatCore8/HWDynamicSubMesh.h"
#include "MatCore8/HWDynamicTransform.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::uint32_t kVertices = 4096;
constexpr int kLiveBlocks = 10000;
constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct Vertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t colour;
  float u, v;
};

TCascadedNode placement() {
  TCascadedNode t;
  t.rotation.set(0.6f, 0.8f, 0, -0.8f, 0.6f, 0, 0, 0, 1);
  t.translation = Vector3(10, 20, 30);
  t.scale = Vector3(2, 2, 2);
  return t;
}

// A material block of the vertex format above on the headless device; made once.
const MultiBlock& block() {
  static MultiBlock* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-dsmbench-XXXXXX");
    bench_support::createHeadlessDevice("DynamicMeshBench", folder);
    if (!pElementMem) initListElementPool();
    return bench_support::plainMaterialBlock("dsm", kFVF);
  }();
  return *made;
}

HWDynamicSubMesh* filled(std::uint32_t count) {
  auto* s = new HWDynamicSubMesh;
  if (!s->Init(nullptr, count, 3, 2, block(), D3DPT_TRIANGLELIST, 0)) std::abort();
  auto* v = static_cast<Vertex*>(s->LockVertices(DSM_LOCK_WRITE));
  for (std::uint32_t n = 0; n < count; ++n) {
    const float f = static_cast<float>(n);
    v[n] = {f, f * 0.5f, -f, 0, 0, 1, 0xFF808080u, f / count, 1 - f / count};
  }
  s->SetNumVertices(count);
  s->UnlockVertices();
  s->vertexSize = sizeof(Vertex);
  return s;
}

void BM_CopyFrom(benchmark::State& state) {
  HWDynamicSubMesh* source = filled(kVertices);
  HWDynamicSubMesh* target = filled(kVertices);
  const TCascadedNode t = placement();
  const std::uint32_t all = DSM_COPY_POSITION | DSM_COPY_NORMAL | DSM_COPY_DIFFUSE | DSM_COPY_TEXCOORDS;
  for (auto _ : state) {
    if (!target->CopyFrom(t, source, 0, 0, kVertices, all)) std::abort();
    benchmark::ClobberMemory();
  }
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(kVertices) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  delete target;
  delete source;
}
BENCHMARK(BM_CopyFrom)->Unit(benchmark::kMicrosecond);

// The anchor: the same parts written by a loop over two arrays of the vertex record.
void BM_PlainTransformLoop(benchmark::State& state) {
  std::vector<Vertex> from(kVertices), to(kVertices);
  for (std::uint32_t n = 0; n < kVertices; ++n) from[n] = {static_cast<float>(n), 1, 2, 0, 0, 1, 0xFF808080u, 0, 1};
  const TCascadedNode t = placement();
  for (auto _ : state) {
    for (std::uint32_t n = 0; n < kVertices; ++n) {
      TransformPoint(t, &from[n].x, &to[n].x);
      TransformNormal(t, &from[n].nx, &to[n].nx);
      to[n].u = from[n].u;
      to[n].v = from[n].v;
      to[n].colour = from[n].colour;
    }
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices/s"] =
      benchmark::Counter(static_cast<double>(kVertices) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainTransformLoop)->Unit(benchmark::kMicrosecond);

// Sizes and the order in which live blocks are freed (and replaced), the same for both sides.
struct Churn {
  std::vector<std::uint32_t> sizes;
  std::vector<int> order;
  Churn() {
    std::mt19937 random(7);
    for (int i = 0; i < kLiveBlocks; ++i) sizes.push_back(16 + random() % 2048);
    for (int i = 0; i < 4096; ++i) order.push_back(static_cast<int>(random() % kLiveBlocks));
  }
};

void BM_AllocatorFree10000Live(benchmark::State& state) {
  block();  // the list pool
  static const Churn churn;
  CBufferAllocator* a = CBufferAllocator::GetInstance();
  std::vector<void*> live(kLiveBlocks);
  for (int i = 0; i < kLiveBlocks; ++i) live[i] = a->Allocate(churn.sizes[i]);
  std::size_t step = 0;
  for (auto _ : state) {
    const int k = churn.order[step++ % churn.order.size()];
    a->Free(live[k]);
    live[k] = a->Allocate(churn.sizes[k]);
    benchmark::DoNotOptimize(live[k]);
  }
  for (void* p : live) a->Free(p);
}
BENCHMARK(BM_AllocatorFree10000Live);

void BM_HeapFree10000Live(benchmark::State& state) {
  static const Churn churn;
  std::vector<void*> live(kLiveBlocks);
  for (int i = 0; i < kLiveBlocks; ++i) live[i] = std::malloc(churn.sizes[i] + 4);
  std::size_t step = 0;
  for (auto _ : state) {
    const int k = churn.order[step++ % churn.order.size()];
    std::free(live[k]);
    live[k] = std::malloc(churn.sizes[k] + 4);
    benchmark::DoNotOptimize(live[k]);
  }
  for (void* p : live) std::free(p);
}
BENCHMARK(BM_HeapFree10000Live);

}  // namespace

int main(int argc, char** argv) {
  // CopyFrom adds two locks, the per-part format tests and unaligned copies to the loop.
  bench_support::addRatio("BM_CopyFrom", "BM_PlainTransformLoop", 0.5);
  // A free finds its block through an index instead of walking the 10,000 live ones, but
  // still keeps two pooled lists and the index beside the same heap free and malloc.
  bench_support::addRatio("BM_AllocatorFree10000Live", "BM_HeapFree10000Live", 0.15);
  return bench_support::runWithRatios(argc, argv);
}
