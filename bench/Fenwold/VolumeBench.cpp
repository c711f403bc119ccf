// The volume fog's update (scroll, wrap, fades, then every cloud part placed and drawn as a
// model instance: view test, level choice and the element walk of a one-node model, on the
// headless device) beside an anchor: a bare loop that does each part's least work,
// q = p + 1158 forward, its distance and its place, into an array. Both see the same parts,
// all in range of the camera. The ratio shows what the update costs per part above that
// arithmetic.
//
// Run with
//   make bench && build/bench/bench/Fenwold/fenwold_bench
#include "D3DCore8/D3DCore.h"
#include "Fenwold/lights/Volume.h"
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/SceneCore.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::int32_t kModels = 4;
constexpr std::int32_t kVertices = 8;

platform::VirtualClock g_clock(1000);

// The device, the scene's view and the model layer, once.
void setUp() {
  static bool done = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-volumebench-XXXXXX");
    bench_support::createHeadlessDevice("VolumeBench", folder);
    D3DCore.StatsOverlay = 0;
    initListElementPool();
    if (!ModelClassManager::Init() || !ModelManager::Init()) std::abort();
    SetProjection(10.0f, 100000.0f, 16.0f, 12.0f);
    return true;
  }();
  (void)done;
}

// A model of one node element with a 300-unit bounding sphere, drawn at every distance.
CModel* cloudModel() {
  CModel* model = CreateModel();
  model->SetLodModel(0, CreateModelElement(), 0.0f);
  model->radius = 300.0f;
  return model;
}

// kModels records of kVertices offsets and `instances` positions within 14000 units of the
// camera at the centre of the square.
void fillVolume(std::int32_t instances) {
  Volume.Release();
  Volume.Models = kModels;
  Volume.Model = new TVolumeModel[kModels];
  crt::srand(5);
  auto spread = [](float half) { return (static_cast<float>(crt::rand()) / 32767.0f * 2.0f - 1.0f) * half; };
  for (std::int32_t m = 0; m < kModels; ++m) {
    TVolumeModel& r = Volume.Model[m];
    r.BaseModel = cloudModel();
    r.BaseModelInst = CreateModelInst(r.BaseModel);
    r.Vertices = kVertices;
    r.Vertex = new Vector3[kVertices];
    for (std::int32_t v = 0; v < kVertices; ++v) r.Vertex[v] = Vector3(spread(300), spread(300), spread(100));
    r.Instances = instances;
    r.Instance = new Vector3[static_cast<std::size_t>(instances)];
    for (std::int32_t i = 0; i < instances; ++i)
      r.Instance[i] = Vector3(38400.0f + spread(9000), 38400.0f + spread(9000), 3000.0f + spread(1000));
  }
}

// Looking along +x from the centre of the square.
void placeCamera() { SetCameraPositionOrientation(Vector3(38400.0f, 38400.0f, 1000.0f), Matrix3x3()); }

// The parts one frame hands to the model layer: those of instances in range whose place
// is far enough ahead of the camera.
std::int64_t partsPerFrame() {
  const Vector3 camera(38400.0f, 38400.0f, 1000.0f), forward(1.0f, 0.0f, 0.0f);
  std::int64_t parts = 0;
  for (std::int32_t m = 0; m < Volume.Models; ++m) {
    const TVolumeModel& r = Volume.Model[m];
    for (std::int32_t i = 0; i < r.Instances; ++i) {
      const float fade = CVolume::InstanceFade(r.Instance[i], camera);
      if (fade < 0.0f) continue;
      for (std::int32_t v = 0; v < r.Vertices; ++v)
        if (CVolume::CloudPartPlacement(r.Instance[i] + r.Vertex[v], forward, camera, fade).drawn) ++parts;
    }
  }
  return parts;
}

void BM_VolumeUpdate(benchmark::State& state) {
  setUp();
  platform::setClock(&g_clock);
  fillVolume(static_cast<std::int32_t>(state.range(0)));
  placeCamera();
  Volume.LastUpdateTime = 0;
  // The clock stands still: the scroll still runs but moves nothing, so every frame draws
  // the same parts however many frames the run takes.
  const std::int64_t perFrame = partsPerFrame();
  D3DCore.BeginScene(false, false);
  for (auto _ : state) Volume.Update();
  D3DCore.EndScene(false);
  state.SetItemsProcessed(perFrame * static_cast<std::int64_t>(state.iterations()));
  state.counters["parts_per_frame"] = static_cast<double>(perFrame);
  Volume.Release();
  platform::resetClock();
}

void BM_PartLoopAnchor(benchmark::State& state) {
  setUp();
  fillVolume(static_cast<std::int32_t>(state.range(0)));
  const Vector3 camera(38400.0f, 38400.0f, 1000.0f), forward(1.0f, 0.0f, 0.0f);
  std::vector<Vector3> placed(static_cast<std::size_t>(kModels * kVertices * state.range(0)));
  std::int64_t parts = 0;
  for (auto _ : state) {
    std::size_t n = 0;
    for (std::int32_t m = 0; m < kModels; ++m) {
      const TVolumeModel& r = Volume.Model[m];
      for (std::int32_t i = 0; i < r.Instances; ++i)
        for (std::int32_t v = 0; v < r.Vertices; ++v) {
          const Vector3 q = r.Instance[i] + r.Vertex[v] + forward * 1158.0f;
          const float d = std::sqrt((q - camera).lengthSquared());
          placed[n++] = q - forward * (800.0f + std::fmin(d * 0.25f, 716.0f));
        }
    }
    parts += static_cast<std::int64_t>(n);
    benchmark::DoNotOptimize(placed.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(parts);
  Volume.Release();
}

BENCHMARK(BM_VolumeUpdate)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PartLoopAnchor)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench_support::addRatio("BM_VolumeUpdate/100", "BM_PartLoopAnchor/100", 0.2);
  bench_support::addRatio("BM_VolumeUpdate/400", "BM_PartLoopAnchor/400", 0.2);
  return bench_support::runWithRatios(argc, argv);
}
