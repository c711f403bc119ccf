// The processor morph blend: 200 units of one shared set of 2000-vertex frames, each unit
// blending its own position into the display mesh as it would before its draw, beside a plain
// float lerp of the same vertices (positions, normals and the coordinates copied) between two
// float frames into an array of the same layout.
#include "D3DCore8/D3DCore.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "ai/VertexModelSet.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kUnits = 200;
constexpr int kVertices = 2000;

CVertexModelSet* set() {
  static CVertexModelSet* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-morphbench-XXXXXX");
    const std::string command = std::string(QUARNEL_BENCH_PYTHON) + " " + QUARNEL_BENCH_DIR + "/morph_bench_model.py " +
                                QUARNEL_SAMPLEWORLD_TOOLS + " " + folder + " " + std::to_string(kVertices);
    if (std::system(command.c_str()) != 0) std::abort();
    std::filesystem::copy_file(std::string(QUARNEL_GAME_DATA) + "/renderdefault.txt", "data/renderdefault.txt");
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("MorphBlendBench", folder);
    if (!pElementMem) initListElementPool();
    if (!ModelClassManager::Init() || !ModelManager::Init()) std::abort();
    CVertexModelSet::createMasterSets(1);
    CVertexModelSet* s = CVertexModelSet::getModelSet("data\\models\\bench\\morph.rsm", 2);
    if (!s || !s->d_pModel || s->getFrame(1).numBuffers != 1) std::abort();
    return s;
  }();
  return made;
}

void BM_MorphBlend(benchmark::State& state) {
  CVertexModelSet* s = set();
  for (auto _ : state) {
    for (int u = 0; u < kUnits; ++u) s->setPosition(0.005f * static_cast<float>(u), nullptr, 0);
  }
  state.SetItemsProcessed(state.iterations() * kUnits * kVertices);
}
BENCHMARK(BM_MorphBlend);

struct Vertex {
  float p[3], n[3], uv[2];
};

void BM_PlainLerp(benchmark::State& state) {
  std::vector<float> a(kVertices * 6), b(kVertices * 6), uv(kVertices * 2);
  for (std::size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<float>(i % 97) * 0.01f;
    b[i] = static_cast<float>(i % 89) * 0.02f;
  }
  std::vector<Vertex> out(kVertices);
  for (auto _ : state) {
    for (int u = 0; u < kUnits; ++u) {
      const float alpha = 0.005f * static_cast<float>(u);
      for (int j = 0; j < kVertices; ++j) {
        for (int c = 0; c < 3; ++c) {
          out[j].p[c] = a[6 * j + c] + (b[6 * j + c] - a[6 * j + c]) * alpha;
          out[j].n[c] = a[6 * j + 3 + c] + (b[6 * j + 3 + c] - a[6 * j + 3 + c]) * alpha;
        }
        std::memcpy(out[j].uv, &uv[2 * j], sizeof out[j].uv);
      }
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * kUnits * kVertices);
}
BENCHMARK(BM_PlainLerp);

}  // namespace

int main(int argc, char** argv) {
  // The blend reads packed 16-bit frames and writes through the dynamic mesh's lock.
  bench_support::addRatio("BM_MorphBlend", "BM_PlainLerp", 0.3);
  return bench_support::runWithRatios(argc, argv);
}
