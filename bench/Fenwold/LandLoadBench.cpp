// Loading a landscape file of 256 x 256 tiles (131,072 triangles in 256 display leaves, two
// land materials) into device display lists on the headless device, in MB/s, beside a
// plain read of the same file in 64 KB blocks. Counters: mb_s, anchor_mb_s, ratio, file_mb.
#include "D3DCore8/D3DCore.h"
#include "Fenwold/landscape/LandTileLength.h"
#include "Fenwold/landscape/Tree.h"
#include "MatCore8/MatCore.h"
#include "global/ProjectData.h"
#include "support/HeadlessDevice.h"
#include "support/PlainReads.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTiles = 256;
const char* const kFile = "land.FEZ";

void writeFile(const char* name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

// A rolling grid, two triangles a tile, the right half in land material 1.
void fillGrid(CLandImport& imp) {
  imp.addMaterial("data\\materials\\ground0.mtl");
  imp.addMaterial("data\\materials\\ground1.mtl");
  const std::uint32_t n = kTiles + 1;
  for (std::uint32_t j = 0; j < n; ++j) {
    for (std::uint32_t i = 0; i < n; ++i) {
      CLandImport::Vert v{};
      v.x = static_cast<std::int32_t>(i * 100);
      v.y = static_cast<std::int32_t>(j * 100);
      v.z = 300.0f + 200.0f * std::sin(static_cast<float>(i) * 0.21f) * std::cos(static_cast<float>(j) * 0.13f);
      v.alpha = v.red = v.green = v.blue = 1.0f;
      v.uv[0][0] = static_cast<float>(i) * 0.25f;
      v.uv[0][1] = static_cast<float>(j) * 0.25f;
      imp.pVertices.push_back(v);
    }
  }
  imp.numVertices = n * n;
  for (std::uint32_t j = 0; j < kTiles; ++j) {
    for (std::uint32_t i = 0; i < kTiles; ++i) {
      const std::uint32_t a = j * n + i, b = a + 1, c = a + n, d = c + 1;
      const std::uint32_t tris[2][3] = {{a, b, d}, {a, d, c}};
      for (const auto& t : tris) {
        CLandImport::Face f{};
        for (int k = 0; k < 3; ++k) f.local[k] = f.global[k] = t[k];
        f.material = i >= kTiles / 2 ? 1 : 0;
        imp.pFaces.push_back(f);
      }
    }
  }
  imp.numFaces = static_cast<std::uint32_t>(imp.pFaces.size());
}

std::size_t setUp() {
  static std::size_t size = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-landloadbench-XXXXXX");
    std::system("mkdir -p data/materials");
    std::ifstream defaults(QUARNEL_RENDER_DEFAULTS);
    std::stringstream text;
    text << defaults.rdbuf();
    writeFile("data/renderdefault.txt", text.str());
    for (const char* m : {"0", "1"}) {
      const std::string base = std::string("data/materials/ground") + m;
      writeFile((base + "a.mtl").c_str(),
                "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex2\n"
                "[pass]\nstages 1\nsetrenderstate alphablendenable false\n[end]\n[end]\n");
      writeFile((base + ".mtl").c_str(), std::string("[multimaterial]\nmaterials 1\nmaterial ground") + m +
                                             "a.mtl\n[end]\n");
    }
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("LandLoadBench", folder);
    MatCore.ApplyRenderDefaults();
    initListElementPool();
    getProjData()->setCurrentLevelPath("data\\levels\\bench\\");

    CTree builder;
    builder.d_pTImp = std::make_unique<CLandImport>();
    fillGrid(*builder.d_pTImp);
    builder.getLandValidate()->validate(*builder.d_pTImp);
    builder.d_pLTree = std::make_unique<CLandTree>();
    if (!builder.d_pLTree->build(builder.getLandValidate(), builder.d_pTImp.get()) || !builder.save(kFile))
      std::abort();
    std::ifstream in(kFile, std::ios::binary | std::ios::ate);
    return static_cast<std::size_t>(in.tellg());
  }();
  return size;
}

void BM_LoadLandscape(benchmark::State& state) {
  const std::size_t size = setUp();
  for (auto _ : state) {
    auto* tree = new CTree;
    if (!tree->load(kFile)) std::abort();
    state.PauseTiming();
    delete tree;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["file_mb"] = static_cast<double>(size) / 1.0e6;
}
BENCHMARK(BM_LoadLandscape)->Unit(benchmark::kMillisecond);

// The anchor: the same file read through stdio in 64 KB blocks.
void BM_PlainRead(benchmark::State& state) {
  const std::size_t size = setUp();
  const std::vector<std::string> files{kFile};
  for (auto _ : state)
    if (bench_support::readFilesPlain(files) != size) std::abort();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The load checks every count and index, then builds and fills a vertex and index
  // buffer per display mesh through the material system; the anchor reads a cached file
  // at memory speed, so the aim is a small fraction of it (about 60 MB/s of landscape file).
  bench_support::addRatio("BM_LoadLandscape", "BM_PlainRead", 0.003);
  return bench_support::runWithRatios(argc, argv);
}
