// One frame of tree-clump drawing on the headless device: 100 swaying, light-tinted clumps of
// 20 objects, every object near enough for its near model, beside the anchor that makes the
// same draws bare (each merged mesh, then each near model through CModel::Render). The ratio
// is what the clump adds per frame: the element actions, the tint of every material, the
// distance clamps and the sway shear around each near draw. Counters: elements/s.
#include "D3DCore8/D3DCore.h"
#include "GameObjects/Clump.h"
#include "GameObjects/ClumpManager.h"
#include "GameObjects/GameClump.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kClumps = 100;
constexpr std::uint32_t kObjects = 20;

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

struct Field {
  CClumpManager manager;
  std::vector<std::unique_ptr<CGameClump>> clumps;
};

Field& field() {
  static Field* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-clumpdrawbench-XXXXXX");
    std::ifstream defaults(QUARNEL_RENDER_DEFAULTS);
    std::stringstream text;
    text << defaults.rdbuf();
    run("mkdir -p data");
    std::ofstream("data/renderdefault.txt") << text.str();
    run(std::string(QUARNEL_PYTHON3) + " " + QUARNEL_RSM_WRITER + " fixtures . > /dev/null");
    run(std::string(QUARNEL_PYTHON3) + " " + QUARNEL_CLUMP_WRITER + " field data/clumps " + std::to_string(kClumps) +
        " " + std::to_string(kObjects));
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("ClumpDrawBench", folder);
    MatCore.ApplyRenderDefaults();
    initListElementPool();
    if (!ModelClassManager::Init() || !ModelManager::Init()) std::abort();
    auto map = std::make_unique<CAIMap>(20);
    getWorldMgr()->setAIMap(std::move(map));
    getWorldMgr()->d_pVisMgr = new CVisMgr;

    auto* f = new Field;
    if (!f->manager.load("data\\clumps\\field.cgn")) std::abort();
    // The anchor draws near models at the distances the clumps give them.
    for (std::uint32_t m = 0; m < f->manager.getNumModels(); ++m)
      getWorldMgr()->d_pVisMgr->setModelDistances(f->manager.getModel(m), 1500.0f, 2000.0f);
    CClumpType* type = f->manager.getClumpType(0);
    for (std::uint32_t c = 0; c < type->numClumps; ++c) {
      auto object = std::make_unique<CGameClump>();
      object->d_pClump = &type->pClumpList[c];
      object->d_enabled = true;
      object->d_ripplePhase = 5.0f;  // a visible sway
      f->clumps.push_back(std::move(object));
    }
    // Every object lies 500 to 1500 units ahead: near models everywhere, the whole sway.
    SetProjection(1.0f, 1.0e6f, 4.0f, 4.0f);
    SetCameraEuler(Vector3(-400.0f, 600.0f, 300.0f), 0.0f, 0.0f, 0.0f);
    return f;
  }();
  return *made;
}

void count(benchmark::State& state) {
  state.counters["elements/s"] = benchmark::Counter(double{kClumps * kObjects} * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_RenderTreeClumps(benchmark::State& state) {
  Field& f = field();
  for (auto _ : state) {
    D3DCore.BeginScene(false, false);
    for (auto& clump : f.clumps) clump->render();
    D3DCore.EndScene(false);
  }
  count(state);
}
BENCHMARK(BM_RenderTreeClumps)->Unit(benchmark::kMillisecond);

// The anchor: the same merged meshes and near models drawn bare.
void BM_BareDraws(benchmark::State& state) {
  Field& f = field();
  std::uint32_t nearDrawn = 0;
  for (auto _ : state) {
    nearDrawn = 0;
    D3DCore.BeginScene(false, false);
    for (auto& clump : f.clumps) {
      CModelClump& merged = *clump->d_pClump->d_pClump;
      bool visible = false;
      merged.Render(0.0f, true, &visible);
      for (std::uint32_t i = 0; i < merged.numElements; ++i) {
        CClumpElement& e = merged.pElementList[i];
        nearDrawn += e.pModelList[e.currentState]->Render(e.pModelInst, -1) >= 0;
      }
    }
    D3DCore.EndScene(false);
  }
  // Every element's near model drew: the anchor does the work the clumps do.
  if (nearDrawn != kClumps * kObjects)
    state.SkipWithError(("near models culled: " + std::to_string(kClumps * kObjects - nearDrawn)).c_str());
  count(state);
}
BENCHMARK(BM_BareDraws)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("BM_RenderTreeClumps", "BM_BareDraws", 0.7);
  return bench_support::runWithRatios(argc, argv);
}
