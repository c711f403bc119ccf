// The volume fog's update (scroll, wrap, fades, then every cloud part placed and handed to
// the model layer, whose stand-in only counts the draws) beside an anchor: a bare loop that
// does each part's least work, q = p + 1158 forward, its distance and its place, into an
// array. Both see the same parts, all in range of the camera. The ratio shows what the
// update costs per part above that arithmetic.
//
// Run with
//   make bench && build/bench/bench/Fenwold/fenwold_bench
#include "D3DCore8/D3DCore.h"
#include "Fenwold/Volume.h"
#include "platform/crt/Crt.h"
#include "platform/win32/Win32Clock.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr std::int32_t kModels = 4;
constexpr std::int32_t kVertices = 8;

platform::VirtualClock g_clock(1000);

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
    r.BaseModel = new VolumeModel;
    r.BaseModelInst = new VolumeModelInst;
    r.BaseModelInst->model = r.BaseModel;
    r.Vertices = kVertices;
    r.Vertex = new Vector3[kVertices];
    for (std::int32_t v = 0; v < kVertices; ++v) r.Vertex[v] = Vector3(spread(300), spread(300), spread(100));
    r.Instances = instances;
    r.Instance = new Vector3[static_cast<std::size_t>(instances)];
    for (std::int32_t i = 0; i < instances; ++i)
      r.Instance[i] = Vector3(38400.0f + spread(9000), 38400.0f + spread(9000), 3000.0f + spread(1000));
  }
}

void placeCamera() {
  D3DCore.CameraPosition[0] = 38400.0f;
  D3DCore.CameraPosition[1] = 38400.0f;
  D3DCore.CameraPosition[2] = 1000.0f;
  D3DCore.CameraRotation.setIdentity();
}

void BM_VolumeUpdate(benchmark::State& state) {
  platform::setClock(&g_clock);
  setVolumeModelDrawRecording(false);
  fillVolume(static_cast<std::int32_t>(state.range(0)));
  placeCamera();
  Volume.LastUpdateTime = 0;
  const std::uint64_t before = volumeModelDrawCount();
  // The clock stands still: the scroll still runs but moves nothing, so every frame draws
  // the same parts however many frames the run takes.
  for (auto _ : state) Volume.Update();
  const auto parts = static_cast<std::int64_t>(volumeModelDrawCount() - before);
  state.SetItemsProcessed(parts);
  state.counters["parts_per_frame"] = static_cast<double>(parts) / static_cast<double>(state.iterations());
  Volume.Release();
  platform::resetClock();
}

void BM_PartLoopAnchor(benchmark::State& state) {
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
