// Building a level's worth of model clumps (300 clumps of 40 instances of a 60-vertex model,
// as a clump file of that size builds them) in vertices merged per second, beside a plain
// transform of the same vertices into one array. Each iteration creates, fills and commits
// every clump and releases it again.
#include "D3DCore8/D3DCore.h"
#include "MatCore8/HWDynamicMeshObject.h"
#include "MatCore8/HWDynamicSubMesh.h"
#include "MatCore8/HWDynamicTransform.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelClump.h"
#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelInst.h"
#include "R3Adudez/ModelManager.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Times the building of clumps from ready-made model instances against a loop that applies the
// same placements to plain vertices. block() brings up the device, the list pool and the model
// managers once and returns the material block on which clumpModel builds its mesh. The model and
// its 12,000 instances are made before the timed loop and destroyed after it, so only the work on
// the clumps is measured. Both sides report 300 x 40 x 60 = 720,000 vertices per iteration as a
// rate.
constexpr std::uint32_t kClumps = 300;
constexpr std::uint32_t kObjects = 40;
constexpr std::uint32_t kVertices = 60;
constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// The field order must follow kFVF, since Direct3D fixes the layout as position, normal, diffuse
// colour, texture coordinates; clumpModel writes locked vertex memory through this struct.
struct Vertex {
  float x, y, z, nx, ny, nz;
  std::uint32_t colour;
  float u, v;
};

const MultiBlock& block() {
  static MultiBlock* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-clumpbench-XXXXXX");
    bench_support::createHeadlessDevice("ModelClumpBench", folder);
    // The pool is created only if none exists yet, and before the two managers are initialised.
    if (!pElementMem) initListElementPool();
    if (!ModelClassManager::Init() || !ModelManager::Init()) std::abort();
    return bench_support::plainMaterialBlock("clump", kFVF);
  }();
  return *made;
}

// A model whose level-1 root holds one committed dynamic mesh of kVertices vertices.
CModel* clumpModel() {
  // A temporary source that goes out of scope on return; the model keeps the separately allocated
  // HWDynamicMeshObject that it is added to.
  HWDynamicSubMesh loose;
  if (!loose.Init(nullptr, kVertices, kVertices, 2, block(), D3DPT_TRIANGLELIST, 0)) std::abort();
  auto* v = static_cast<Vertex*>(loose.LockVertices(DSM_LOCK_WRITE));
  auto* idx = static_cast<std::uint16_t*>(loose.LockIndices(DSM_LOCK_WRITE));
  for (std::uint32_t n = 0; n < kVertices; ++n) {
    const float f = static_cast<float>(n);
    v[n] = {std::cos(f), std::sin(f), f * 0.1f, 0, 0, 1, 0xFF808080u, f / kVertices, 0.5f};
    // Index n names vertex n, so the 60 indices form 20 triangles that share no vertices.
    idx[n] = static_cast<std::uint16_t>(n);
  }
  loose.SetNumVertices(kVertices);
  loose.SetNumIndices(kVertices);
  loose.UnlockIndices();
  loose.UnlockVertices();
  auto* mesh = new HWDynamicMeshObject(kVertices, kVertices);
  std::uint32_t io = 0, vo = 0;
  if (!mesh->AddSubMesh(&loose, &io, &vo) || !mesh->Commit()) std::abort();
  CModelElement* e = CreateModelElement();
  e->flags = CModelElement::DYNAMIC;
  e->meshObject = mesh;
  CModel* m = CreateModel();
  // Level 1 is also the level BM_BuildClumps passes to AddElement, so the two have to change
  // together.
  m->SetLodModel(1, e, 0.0f);
  return m;
}

// Depends on nothing but c and k, so both benchmarks get identical transforms. Each further object
// turns by 0.1 radian about z; x comes from the clump and y from the object, so clump 50, object
// 10 stands at 350, 290.
TCascadedNode placement(std::uint32_t c, std::uint32_t k) {
  TCascadedNode t;
  const float a = 0.1f * static_cast<float>(k);
  t.rotation.set(std::cos(a), std::sin(a), 0, -std::sin(a), std::cos(a), 0, 0, 0, 1);
  t.translation = Vector3(static_cast<float>(c * 37 % 1500), static_cast<float>(k * 29 % 1500), 3.0f);
  t.scale = Vector3(1.2f, 1.2f, 1.5f);
  return t;
}

void BM_BuildClumps(benchmark::State& state) {
  CModel* model = clumpModel();
  std::vector<CModelInst*> instances;
  for (std::uint32_t c = 0; c < kClumps; ++c)
    for (std::uint32_t k = 0; k < kObjects; ++k) {
      CModelInst* inst = CreateModelInst(model);
      inst->transform = placement(c, k);
      // Pushed clump by clump, which the lookup c * kObjects + k below relies on: clump 2, object
      // 5 is entry 85.
      instances.push_back(inst);
    }
  for (auto _ : state) {
    for (std::uint32_t c = 0; c < kClumps; ++c) {
      // Local to the loop body, so its destructor runs inside the timed region and no clump
      // outlives its turn.
      CModelClump clump;
      // Create comes first with the number of objects to be added, then all 40 are added, and
      // Commit closes the clump. A failure at any step aborts, so a partly built clump never
      // counts towards the result.
      if (!clump.Create(kObjects, 0xFFFF, 0xFFFF, false)) std::abort();
      for (std::uint32_t k = 0; k < kObjects; ++k)
        if (!clump.AddElement(instances[c * kObjects + k], 1, nullptr)) std::abort();
      if (!clump.Commit()) std::abort();
      benchmark::DoNotOptimize(clump.radius);
    }
  }
  // kIsRate divides the total by the elapsed time, giving vertices per second; iterations are
  // multiplied in because the constant covers a single one.
  state.counters["vertices/s"] = benchmark::Counter(
      double{kClumps * kObjects * kVertices} * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Instances go before the model they were created from.
  for (CModelInst* inst : instances) DestroyModelInst(inst);
  DestroyModel(model, true);
}
BENCHMARK(BM_BuildClumps)->Unit(benchmark::kMillisecond);

// The anchor: every instance's vertices transformed into one array by a plain loop.
void BM_PlainTransform(benchmark::State& state) {
  // The target holds one clump, 2,400 vertices, and every clump overwrites it.
  std::vector<Vertex> from(kVertices), to(kObjects * kVertices);
  for (std::uint32_t n = 0; n < kVertices; ++n) from[n] = {static_cast<float>(n), 1, 2, 0, 0, 1, 0xFF808080u, 0, 1};
  for (auto _ : state) {
    for (std::uint32_t c = 0; c < kClumps; ++c) {
      for (std::uint32_t k = 0; k < kObjects; ++k) {
        // Computed inside the timed loop, whereas the clump benchmark reads placements already
        // stored in its instances.
        const TCascadedNode t = placement(c, k);
        Vertex* out = &to[k * kVertices];
        for (std::uint32_t n = 0; n < kVertices; ++n) {
          // Copying the whole vertex first carries over colour and texture coordinates; the two
          // calls after it then replace position and normal. They are handed the address of x and
          // of nx, so each group of three floats must stay together in Vertex.
          out[n] = from[n];
          TransformPoint(t, &from[n].x, &out[n].x);
          TransformNormal(t, &from[n].nx, &out[n].nx);
        }
      }
      // Makes the compiler treat the array as read after every clump, so it cannot skip the ones
      // that are overwritten.
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
  }
  state.counters["vertices/s"] = benchmark::Counter(
      double{kClumps * kObjects * kVertices} * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainTransform)->Unit(benchmark::kMillisecond);

}  // namespace

// A target of 0.1 allows clump building ten times the plain transform's time.
int main(int argc, char** argv) {
  // Building also creates the merged mesh, its sub-mesh and buffers, and commits them.
  bench_support::addRatio("BM_BuildClumps", "BM_PlainTransform", 0.1);
  return bench_support::runWithRatios(argc, argv);
}
