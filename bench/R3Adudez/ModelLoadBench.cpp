// Loading a large model file (thousands of elements: a tree of node elements with chunks
// and mesh elements read as tool objects) in MB/s, beside a plain read of the same file
// through the same file class in 64 KB blocks; the ratio (plain read time / load time) is
// printed after the run. Only the load is timed, not the release of the model.
#include "R3Adudez/Model.h"
#include "R3Adudez/ModelClass.h"
#include "R3Adudez/ModelManager.h"
#include "R3Adudez/ModelUtil.h"
#include "utility/LList.h"
#include "winfile/BaseFile.h"

#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Writer {
  std::vector<std::uint8_t> bytes;
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void name(const char* text) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::strlen(text)) + 1;
    u32(n);
    bytes.insert(bytes.end(), text, text + n);
  }
  void transform(float x) {
    f32(x), f32(0), f32(0);
    for (int i = 0; i < 9; ++i) f32(i % 4 == 0 ? 1.0f : 0.0f);
    f32(1), f32(1), f32(1);
  }
  // A version-105 mesh data block: one material, one triangle list of `vertices` generic vertices.
  void meshBlock(std::uint32_t vertices) {
    u32(1);
    name("plain.mtl");
    u32(0);
    for (int i = 0; i < 6; ++i) f32(1.0f);
    u32(0), u32(0), u32(0), u32(0);
    u32(0);  // textures
    u32(1);  // UV sets
    u32(1), u32(vertices), u32(vertices);
    for (std::uint32_t v = 0; v < vertices * 27; ++v) f32(static_cast<float>(v % 7));
    for (std::uint32_t i = 0; i < vertices; ++i) u32(i);
  }
};

// A root with `groups` chains of a node, a mesh and a node below it.
std::vector<std::uint8_t> largeModel(std::uint32_t groups) {
  Writer w;
  w.u32(105);
  w.u32(0);
  w.name("rig");
  w.name("root");
  w.u32(8);
  w.transform(0);
  w.u32(groups);
  for (std::uint32_t g = 0; g < groups; ++g) {
    w.name("leg");
    w.u32(8);
    w.transform(static_cast<float>(g));
    w.u32(1);
    w.name("arm");
    w.u32(1);
    w.transform(1);
    w.f32(0), w.f32(0), w.f32(0), w.f32(1);
    w.meshBlock(36);
    w.u32(1);
    w.name("hand");
    w.u32(8);
    w.transform(2);
    w.u32(0);
  }
  return w.bytes;
}

struct Setup {
  std::string file = "bench_large.rsm";
  std::uint32_t groups = 2000;
  std::size_t size = 0;
  Setup() {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarnel_model_bench";
    std::filesystem::create_directories(folder / "classdef");
    std::filesystem::current_path(folder);
    const char rig[] = "class rig\n{\nroot\narm\nhand\nleg\n}\n";
    std::FILE* def = std::fopen("classdef/rig.def", "wb");
    std::fwrite(rig, 1, sizeof rig - 1, def);
    std::fclose(def);
    const auto bytes = largeModel(groups);
    size = bytes.size();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    initListElementPool();
    ModelClassManager::Init();
    ModelManager::Init();
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_LoadLargeModel(benchmark::State& state) {
  Setup& s = setup();
  std::uint32_t elements = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    CModel* m = CModelUtil::LoadModel(s.file.c_str(), 0, 1.0f, nullptr, CModelUtil::LOAD_TOOL);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!m) {
      state.SkipWithError("the model did not load");
      return;
    }
    elements = ModelManager::GetNumElements();
    DestroyModel(m, true);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.size));
  state.counters["elements"] = elements;
  state.counters["file_mb"] = static_cast<double>(s.size) / 1.0e6;
}

// The anchor: the whole file read through the same file class in 64 KB blocks.
void BM_PlainReadLargeModel(benchmark::State& state) {
  Setup& s = setup();
  std::vector<std::uint8_t> block(65536);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    CBaseFile f;
    if (!f.Open(s.file.c_str(), FILE_READ | FILE_BUFFERED)) std::abort();
    std::uint32_t got = 0;
    std::size_t total = 0;
    while (f.Read(block.data(), static_cast<std::uint32_t>(block.size()), &got) && got > 0) total += got;
    f.Close();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (total != s.size) state.SkipWithError("the plain read came short");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(s.size));
}

}  // namespace

BENCHMARK(BM_LoadLargeModel)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PlainReadLargeModel)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv) {
  bench_support::addRatio("BM_LoadLargeModel/manual_time", "BM_PlainReadLargeModel/manual_time", 0.1);
  return bench_support::runWithRatios(argc, argv);
}
