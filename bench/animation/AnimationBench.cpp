// Evaluations per second of a 60-node Linear animation with 300 keys on each of its
// position, rotation and scale tracks (each track finds its keys from the last pair found or
// by binary search), beside the same number of bare slerps as the evaluation makes (one per
// node). The time steps forward 37 ms per evaluation and wraps, as a playing animation does.
#include "animation/Animation.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kNodes = 60;
constexpr int kKeys = 300;

std::string writeAnimation() {
  char folder[] = "/tmp/quarnel-animbench-XXXXXX";
  if (!mkdtemp(folder)) std::abort();
  const std::string path = std::string(folder) + "/big.txt";
  std::string text = "#HIERARCHY\n\"r\" \"\"\n";
  for (int n = 1; n < kNodes; ++n)
    text += "\"n" + std::to_string(n) + "\" \"n" + std::to_string((n - 1) / 3) + "\"\n";
  for (int n = 0; n < kNodes; ++n) {
    text += "#NAME:\"n" + std::to_string(n) + "\"\n";
    for (const char* kind : {"POS", "ROT", "SCA"}) {
      text += std::string("#TRACK:") + kind + " #CONTROLLER:Linear\n";
      for (int k = 0; k < kKeys; ++k) {
        const float a = 0.01f * static_cast<float>(k + n);
        char key[160];
        if (kind[0] == 'R')
          std::snprintf(key, sizeof key, "%d,[%f,%f,%f,0]%s", k * 160, std::cos(a), std::sin(a), 0.0, k + 1 < kKeys ? "," : "");
        else
          std::snprintf(key, sizeof key, "%d,[%f,%f,%f]%s", k * 160, a, 1.0f + a, 2.0f, k + 1 < kKeys ? "," : "");
        text += key;
      }
      text += "\n";
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

CAnimation& animation() {
  static CAnimation* anim = [] {
    initListElementPool();
    const std::string path = writeAnimation();
    auto* a = new CAnimation(path.c_str());
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    if (!a->IsLoaded() || a->NumNodes != kNodes) std::abort();
    return a;
  }();
  return *anim;
}

void BM_EvaluateLinear60x300(benchmark::State& state) {
  CAnimation& anim = animation();
  float t = 0.0f;
  for (auto _ : state) {
    anim.EvaluateNodes(t);
    benchmark::DoNotOptimize(anim.RootNode->orientation);
    t += 37.0f;
    if (t > anim.Duration) t -= anim.Duration;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_BareSlerps60(benchmark::State& state) {
  Quaternion a(0.0f, 0.0f, 0.38f, 0.92f), b(0.0f, 0.71f, 0.0f, 0.71f), out;
  float u = 0.0f;
  for (auto _ : state) {
    for (int n = 0; n < kNodes; ++n) {
      quaternionSlerp(a, b, u, out);
      benchmark::DoNotOptimize(out);
      u += 0.001f;
      if (u > 1.0f) u = 0.0f;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_EvaluateLinear60x300);
BENCHMARK(BM_BareSlerps60);

int main(int argc, char** argv) {
  // Per node the evaluation finds three key pairs and makes two lerps beside its slerp: a
  // quarter of the bare slerps' speed is the aim.
  bench_support::addRatio("BM_EvaluateLinear60x300", "BM_BareSlerps60", 0.25);
  return bench_support::runWithRatios(argc, argv);
}
