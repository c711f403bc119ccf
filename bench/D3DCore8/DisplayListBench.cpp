// Display-list drawing on a device whose back end only counts draws (so that both sides time
// the wrapper and the Direct3D front, not a record of each draw):
//   a frame of 10,000 entries through DrawDisplayList  vs  the same draws sent straight to the device
//   DrawSortedObjects of 2,048 nodes (one per delayed object)
//   DrawSortedObjects of one 2,048-triangle polygon-sorted object (one run of 6,144 vertices)
// The frame aims below 5 ms; the ratio is printed after the run.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "D3DCore8/StateBlocks.h"
#include "WinCore/WinCore.h"
#include "platform/d3d8/D3D8Counting.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/Strings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr int kMaterials = 10, kLists = 1000;  // 10 entries per list

std::uint32_t material(const char* name, std::uint32_t sort) {
  const float zero[3] = {};
  std::uint32_t handle = 0;
  if (!D3DCore.StateBlocks.Acquire(name, TextureNames{}, zero, zero, &handle)) std::abort();
  auto* gm = new GMaterial;
  gm->Name = heapCopy(name);
  gm->Passes = 1;
  gm->Stages[0] = 1;
  gm->FVFFormat.D3DFlags = kFVF;
  gm->FVFFormat.Analyse();
  gm->DelayedSort = sort;
  gm->NoteEntrySettings();
  D3DCore.StateBlocks.BeginRecordPass(gm, 0);
  D3DCore.StateBlocks.RecordRenderState(D3DRS_ALPHABLENDENABLE, sort != SORT_NONE);
  D3DCore.StateBlocks.EndRecord();
  GetSB(handle)->GMaterial = gm;
  return handle;
}

// A list of `triangles` indexed triangles, triangle t at x = first + t.
void addTriangles(DisplayList* dl, std::uint32_t h, std::uint32_t triangles, float first) {
  MultiBlock b;
  b.Blocks = 1;
  b.StateBlock[0] = h;
  b.MainFVF.D3DFlags = kFVF;
  b.MainFVF.Analyse();
  AddTrisConfig c;
  c.Vertices = c.Indices = 3 * triangles;
  void* vertices = nullptr;
  std::uint16_t* indices = nullptr;
  if (!D3DCore.AddTris(dl, b, c, &vertices, &indices, nullptr)) std::abort();
  auto* v = static_cast<float*>(vertices);
  for (std::uint32_t n = 0; n < c.Vertices; ++n) {
    v[4 * n] = first + static_cast<float>(n / 3);
    v[4 * n + 1] = static_cast<float>(n % 3);
    v[4 * n + 2] = 0.0f;
    std::uint32_t colour = 0xFFFFFFFF;
    std::memcpy(&v[4 * n + 3], &colour, 4);
    indices[n] = static_cast<std::uint16_t>(n);
  }
  D3DCore.EndAddTris();
}

d3d8::CountingSystem g_counting;

struct Scene {
  std::vector<DisplayList*> frame;  // 1,000 lists of 10 entries
  DisplayList* delayed = nullptr;   // one MATERIAL-sorted triangle
  DisplayList* poly = nullptr;      // 2,048 polygon-sorted triangles
};

Scene& scene() {
  static Scene s = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-dlbench-XXXXXX");
    // Room for the polygon-sorted run in a third of its buffer.
    std::FILE* f = std::fopen("data/VBIBConfig.txt", "w");
    std::fputs("[PC]\nVB xyz|diffuse 30000\n", f);
    std::fclose(f);
    d3d8::installSystemBackEnd(&g_counting);
    bench_support::createHeadlessDevice("DisplayListBench", folder);
    D3DCore.InvalidateStateCaches();
    D3DCore.StatsOverlay = 0;

    Scene made;
    std::uint32_t handles[kMaterials];
    for (int m = 0; m < kMaterials; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "m%d", m);
      handles[m] = material(name, SORT_NONE);
    }
    for (int l = 0; l < kLists; ++l) {
      DisplayList* dl = D3DCore.CreateDisplayList();
      for (int m = 0; m < kMaterials; ++m) addTriangles(dl, handles[m], 2, 0.0f);
      made.frame.push_back(dl);
    }
    made.delayed = D3DCore.CreateDisplayList();
    addTriangles(made.delayed, material("glass", SORT_MATERIAL), 1, 0.0f);
    made.poly = D3DCore.CreateDisplayList();
    addTriangles(made.poly, material("smoke", SORT_POLY), 2048, 1.0f);
    return made;
  }();
  return s;
}

void BM_FrameOfDisplayLists(benchmark::State& state) {
  Scene& s = scene();
  // The anchor sets the device behind the wrapper's caches.
  D3DCore.InvalidateStateCaches();
  const std::uint64_t before = g_counting.lastDevice()->draws;
  for (auto _ : state) {
    D3DCore.BeginScene(false, false);
    for (int l = 0; l < kLists; ++l) D3DCore.DrawDisplayList(s.frame[l], 0);
    D3DCore.EndScene(false);
  }
  state.counters["entries"] = kLists * kMaterials;
  state.counters["draws"] = static_cast<double>(g_counting.lastDevice()->draws - before) /
                            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_FrameOfDisplayLists)->Unit(benchmark::kMillisecond);

// The anchor: the same buffers bound and drawn straight on the device, with its own state
// (the vertex format set per frame, the material's one render state per entry, as the
// wrapper's pass must apply it).
void BM_FrameStraightToTheDevice(benchmark::State& state) {
  Scene& s = scene();
  IDirect3DDevice8* device = DXInterface.ID3DDevice;
  const std::uint64_t before = g_counting.lastDevice()->draws;
  for (auto _ : state) {
    D3DCore.BeginScene(false, false);
    device->SetVertexShader(kFVF);
    for (int l = 0; l < kLists; ++l) {
      for (DisplayListEntry* p = s.frame[l]->First; p; p = p->Next) {
        VertexList* v = p->FirstList;
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        device->SetStreamSource(0, v->VertexBuffer[0], v->FVFSize);
        device->SetIndices(v->IndexBuffer, 0);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, v->Vertices, 0, v->Prims);
      }
    }
    D3DCore.EndScene(false);
  }
  D3DCore.InvalidateStateCaches();
  state.counters["entries"] = kLists * kMaterials;
  state.counters["draws"] = static_cast<double>(g_counting.lastDevice()->draws - before) /
                            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_FrameStraightToTheDevice)->Unit(benchmark::kMillisecond);

void BM_SortedObjects2048(benchmark::State& state) {
  Scene& s = scene();
  D3DCore.BeginScene(false, false);
  for (int i = 0; i < 2048; ++i) {
    Matrix4x4 world;
    world.setTranslation(Vector3(static_cast<float>((i * 7919) % 5000), 0, 0));
    D3DCore.SetWorldMatrix(world);
    D3DCore.DrawDisplayList(s.delayed, static_cast<std::uint32_t>(i));
  }
  for (auto _ : state) D3DCore.DrawSortedObjects();
  D3DCore.EndScene(false);
  state.counters["nodes"] = 2048;
}
BENCHMARK(BM_SortedObjects2048)->Unit(benchmark::kMicrosecond);

void BM_SortedPolyObject2048Triangles(benchmark::State& state) {
  Scene& s = scene();
  D3DCore.BeginScene(false, false);
  D3DCore.SetWorldMatrix(D3DCore.IdentityMatrix);
  D3DCore.DrawDisplayList(s.poly, 0);
  for (auto _ : state) {
    // Each frame starts its dynamic buffers afresh.
    for (DynamicVB& vb : D3DCore.DynamicVertexBuffer8) vb.FreeVertices = 0;
    D3DCore.DrawSortedObjects();
  }
  D3DCore.EndScene(false);
  state.counters["triangles"] = 2048;
}
BENCHMARK(BM_SortedPolyObject2048Triangles)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Above 1 the wrapper beats the straight calls. The ten materials leave the same states,
  // so after the first frame each entry finds its pass still in effect and applies nothing;
  // the anchor sends its one state per entry. The aim is the instruction ratio (about 540
  // instructions an entry against the anchor's 410): what the wrapper must do per entry
  // beyond the calls (the block and material looked up, the sort and in-effect answers, the
  // frame's statistics, the list's checks) against calls that only validate and count.
  bench_support::addRatio("BM_FrameOfDisplayLists", "BM_FrameStraightToTheDevice", 0.75);
  bench_support::addTiming("BM_SortedObjects2048", "2,048 delayed objects sorted and drawn");
  bench_support::addTiming("BM_SortedPolyObject2048Triangles", "2,048 polygon-sorted triangles sorted and drawn");
  return bench_support::runWithRatios(argc, argv);
}
