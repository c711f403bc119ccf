// The water object on the headless device. Loading a 200 x 200 all-wet body (block reading,
// working mask, mesh, vertex colours from the AI map, display list, collision shape) beside a
// plain loop writing the same 201 x 201 vertex records; drawing ten layers beside the same
// display list drawn ten times bare (world matrix and draw only).
#include "Audio/AudioManager.h"
#include "Audio/NullAudioResourceManager.h"
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DisplayList.h"
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/CollisionObjectResourceManager.h"
#include "GameObjects/EffectObjectResourceManager.h"
#include "GameObjects/SampleObjectResourceManager.h"
#include "GameObjects/Water.h"
#include "MatCore8/MatCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "support/GameFiles.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTiles = 200;
constexpr float kTile = 10.0f;
// A grid of tiles has one more row and column of corners than of tiles, so 200 x 200 tiles need
// 201 x 201 = 40401 vertices.
constexpr std::uint32_t kVertices = (kTiles + 1) * (kTiles + 1);

// What the water benchmarks share, built once by world() and kept for the rest of the process. The
// project data is handed a pointer to audio, and drawn is used by both draw benchmarks, so none of
// it may go away between them.
struct World {
  CGameObjectManager* objects = nullptr;
  CSampleObjectResourceManager* factory = nullptr;
  CAudioManager audio;
  std::unique_ptr<CBlock> loadBlock, drawBlock;
  CWater* drawn = nullptr;
};

// Writes the text of a water block with the given number of layers. The mask rows are appended in
// a loop, Tile_Mask0 to Tile_Mask199, each a string of 200 ones, so their number and length must
// stay equal to Y_Tiles and X_Tiles in the literal above them.
std::string blockText(std::uint32_t layers) {
  std::string text = "Water\n{\n  Position 1000, 1000, 300\n  num_layers " + std::to_string(layers) +
                     "\n  Tile_Width 10\n  Tile_Height 10\n  X_Tiles 200\n  Y_Tiles 200\n"
                     "  material data\\water.mtl\n  edge_alpha 0\n  non_edge_alpha 255\n"
                     "  shadowed_color\n  {\n    red 0\n    green 0\n    blue 0.5\n  }\n"
                     "  non_shadowed_color\n  {\n    red 0.2\n    green 0.4\n    blue 1\n  }\n"
                     "  Texture\n  {\n    num_array_items 0\n  }\n"
                     "  Texture_Set\n  {\n    num_array_items 1\n    Texture_Set0\n    {\n      Tiled 1\n    }\n  }\n";
  for (std::uint32_t r = 0; r < kTiles; ++r) text += "  Tile_Mask" + std::to_string(r) + " " + std::string(kTiles, '1') + "\n";
  return text + "}\n";
}

// Takes the text by value because the parser needs a writable buffer and a cursor it can move. The
// caller owns the block returned, and a parse failure ends the run.
std::unique_ptr<CBlock> parse(std::string text) {
  char* cursor = text.data();
  CBlock* block = nullptr;
  if (!parseBlock(&cursor, &block, 0, 8) || !block) std::abort();
  return std::unique_ptr<CBlock>(block);
}

// The static pointer's initialiser runs on the first call only, so whichever benchmark a filter
// selects first does the setup, before its timed loop starts.
World& world() {
  static World* made = [] {
    const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-waterbench-XXXXXX");
    bench_support::copyEffectSphere();
    std::ifstream defaults(QUARNEL_RENDER_DEFAULTS);
    std::stringstream text;
    text << defaults.rdbuf();
    if (std::system("mkdir -p data") != 0) std::abort();
    std::ofstream("data/renderdefault.txt") << text.str();
    // The vertex format matches the anchor's Record field for field. Stage 0 selects the diffuse
    // colour alone, so the vertex colours and their alpha decide what is drawn, with no texture
    // needed.
    std::ofstream("data/water.mtl")
        << "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\n"
           "fvf xyz|normal|diffuse|specular|tex1\n[pass]\nstages 1\nsetrenderstate alphablendenable true\n"
           "settexturestagestate 0 colorop selectarg1\nsettexturestagestate 0 colorarg1 diffuse\n[end]\n[end]\n";
    MatCore.BuildKeywordMaps();
    bench_support::createHeadlessDevice("WaterBench", folder);
    MatCore.ApplyRenderDefaults();
    initListElementPool();
    getProjData()->setCurrentLevelPath((folder + "/").c_str());
    auto map = std::make_unique<CAIMap>(40);
    // The pattern runs from 0 at cell (0, 0) to 39 * 7 + 39 * 3 = 390 at the far corner, on both
    // sides of the water's height of 300.
    for (std::uint32_t y = 0; y < 40; ++y)
      for (std::uint32_t x = 0; x < 40; ++x) map->setCell(x, y, static_cast<std::uint16_t>((x * 7 + y * 3) % 400), false, 80);
    getWorldMgr()->setAIMap(std::move(map));

    auto* w = new World;
    w->objects = new CGameObjectManager;
    w->objects->registerResourceManager(new CEffectObjectResourceManager);
    // The water type is registered before the factory is constructed, and the managers are
    // initialised together once all three are registered.
    CWater::registerWithFactory();
    w->factory = new CSampleObjectResourceManager;
    w->objects->registerResourceManager(w->factory);
    w->objects->registerResourceManager(new CCollisionObjectResourceManager);
    w->objects->initialiseResourceManagers();
    // The manager that the audio object already holds is deleted before its pointer is
    // overwritten, or it would leak.
    delete w->audio.m_pResourceManager;
    w->audio.m_pResourceManager = new CNullAudioResourceManager(&w->audio);
    getProjData()->setAudioManager(&w->audio);
    // Both blocks are parsed here so that text parsing stays out of the timed loops.
    w->loadBlock = parse(blockText(1));
    w->drawBlock = parse(blockText(10));

    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    if (!w->factory->instantiateResource(CWater::TYPE_ID, &handle, 1) || !w->factory->acquireResource(handle, &resource))
      std::abort();
    // This handle is not released, which keeps the pointer valid for the draw benchmarks.
    w->drawn = static_cast<CWater*>(resource);
    if (!w->drawn->readParameters(w->drawBlock.get(), 0)) std::abort();
    return w;
  }();
  return *made;
}

// Each iteration is a whole life: create, load, release. Releasing inside the loop gives the
// factory its entry back, so the number of iterations isn't limited by its capacity, and the
// teardown counts towards the time.
void BM_LoadWater200(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    std::uint32_t handle = 0;
    CResource* resource = nullptr;
    w.factory->instantiateResource(CWater::TYPE_ID, &handle, 1);
    w.factory->acquireResource(handle, &resource);
    if (!static_cast<CWater*>(resource)->readParameters(w.loadBlock.get(), 0)) state.SkipWithError("load failed");
    w.factory->releaseResource(handle);
  }
  state.counters["vertices/s"] =
      benchmark::Counter(double{kVertices} * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadWater200)->Unit(benchmark::kMillisecond);

// The anchor: the same records (position, normal, colour, specular, one (u, v)) written in a
// plain loop, the colour from the same depth and shadow arithmetic on a flat ground.
void BM_PlainVertexLoop(benchmark::State& state) {
  // Only the setup is wanted here; the result is not used.
  world();
  struct Record {
    float xyz[3], normal[3];
    std::uint32_t diffuse, specular;
    float uv[2];
  };
  std::vector<Record> records(kVertices);
  for (auto _ : state) {
    Record* out = records.data();
    for (std::uint32_t j = 0; j <= kTiles; ++j)
      for (std::uint32_t i = 0; i <= kTiles; ++i, ++out) {
        // Both coordinates fall from 2000 to 0, the square of 200 tiles of 10 units centred on the
        // block's position of 1000, 1000.
        const float x = 2000.0f - static_cast<float>(i) * kTile, y = 2000.0f - static_cast<float>(j) * kTile;
        const float depth = 300.0f - static_cast<float>((i * 7 + j * 3) % 400);
        // Depth is clamped to 0..499 and scaled to 0..254, so ground above the surface gives 0.
        // For i = 1, j = 0 the depth is 293, t is 149 and the alpha is 255 * 149 / 256 = 148. The
        // fixed 0x3366FF is the block's unshadowed colour of 0.2, 0.4, 1.
        const auto t = static_cast<std::int32_t>(std::fmin(std::fmax(depth, 0.0f), 499.0f) * 0.002f * 255.0f);
        *out = Record{{x, y, 300.0f}, {0, 0, 1}, static_cast<std::uint32_t>(255 * t / 256) << 24 | 0x3366FF,
                      0xFFFFFFFF, {x / kTile, y / kTile}};
      }
    // Together these two calls make the compiler treat the records as read, so it can't drop the
    // writes.
    benchmark::DoNotOptimize(records.data());
    benchmark::ClobberMemory();
  }
  state.counters["vertices/s"] =
      benchmark::Counter(double{kVertices} * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainVertexLoop)->Unit(benchmark::kMillisecond);

void BM_DrawTenLayers(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    // Scene begin and end are timed here and in the anchor alike, so the ratio reflects what lies
    // between them.
    D3DCore.BeginScene(false, false);
    w.drawn->render();
    D3DCore.EndScene(false);
  }
}
BENCHMARK(BM_DrawTenLayers)->Unit(benchmark::kMicrosecond);

// The anchor: the same display list under ten world matrices, drawn as the water draws it
// (without automatic transparency), nothing else.
void BM_BareTenDraws(benchmark::State& state) {
  World& w = world();
  Matrix4x4 matrix = D3DCore.IdentityMatrix;
  for (auto _ : state) {
    // Switched off for the bare draws and set back to 1 after every pass, so that later drawing
    // doesn't inherit the change.
    D3DCore.GlobalAlphaEnabled = 0;
    D3DCore.BeginScene(false, false);
    // The count must match the ten layers given to drawBlock; the matrices step down 5 units each,
    // from 0 to -45.
    for (int layer = 0; layer < 10; ++layer) {
      matrix.setTranslation(Vector3(0.0f, 0.0f, -5.0f * static_cast<float>(layer)));
      D3DCore.SetWorldMatrix(matrix);
      D3DCore.DrawDisplayList(w.drawn->surfaceDisplayList, 0);
    }
    D3DCore.EndScene(false);
    D3DCore.GlobalAlphaEnabled = 1;
  }
}
BENCHMARK(BM_BareTenDraws)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Most of a load is the device's new vertex and index buffers and the mesh build.
  bench_support::addRatio("BM_LoadWater200", "BM_PlainVertexLoop", 0.01);
  // Both sides draw the same list ten times, so this figure sits far closer to 1 than the one for
  // loading.
  bench_support::addRatio("BM_DrawTenLayers", "BM_BareTenDraws", 0.8);
  return bench_support::runWithRatios(argc, argv);
}
