// Sprite particles drawn per frame (10,000 and 100,000 alive sprites, with and without the
// nearest-first sort, at angle 0 and turning) beside a plain write of the same vertex bytes
// (with a sine and a cosine a sprite for turning ones) and std::sort of the same distance
// keys. The device's back end only counts draws: the figures are the sprites' own work, not a
// recording of each draw.
#include "D3DCore8/D3DCore.h"
#include "Effects/CEffectManager.h"
#include "Effects/ParticleSystem.h"
#include "Effects/SpriteParticles.h"
#include "MatCore8/MatCore.h"
#include "R3Adudez/SceneCore.h"
#include "platform/crt/Crt.h"
#include "platform/d3d8/D3D8Counting.h"
#include "support/GameFiles.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

void writeFile(const char* name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

std::string smallTga() {
  std::string file(18, '\0');
  file[2] = 2;
  file[12] = 4;
  file[14] = 4;
  file[16] = 32;
  file[17] = 8;
  return file + std::string(4 * 4 * 4, static_cast<char>(200));
}

void writeDefinitions() {
  std::FILE* file = std::fopen("data/spritebench.txt", "wb");
  for (int count : {10000, 100000}) {
    for (int sorted : {0, 1}) {
      std::fprintf(file,
                   "PARTICLESYSTEM\n{\n  instancename sprites%d_%d\n  OnCollision SYS_NONE\n  OnParticleDeath SYS_NONE\n"
                   "  OnSystemDeath SYS_NONE\n  OnTime SYS_NONE\n  OnPeriod SYS_NONE\n  OnTimeParticle SYS_NONE\n"
                   "  OnPeriodParticle SYS_NONE\n  spriteparticles\n  {\n    count %d\n    lifespan 100000\n"
                   "    render_type 0\n    material data\\materials\\sprite.mtl\n    texture streak.tga\n"
                   "    x_frames 4\n    y_frames 2\n    rotation 5\n    sort_particles %d\n  }\n"
                   "  gravitycontrollernocollision\n  {\n    gravity 0, 0, 0\n  }\n"
                   "  pointemitter\n  {\n    power 0\n    variation 0\n  }\n}\n",
                   count, sorted, count, sorted);
    }
  }
  std::fclose(file);
}

CEffectManager* g_manager = nullptr;

// A system whose particles are all alive, spread in front of the camera.
SpriteParticles* spriteSystem(int count, bool sorted) {
  const std::string name = "sprites" + std::to_string(count) + "_" + (sorted ? "1" : "0");
  g_manager->PrecacheEffect(name.c_str());
  const Vector3 at(0, 0, 0);
  Matrix3x3 turn;
  auto* ps = static_cast<ParticleSystem*>(g_manager->CreateEffect(name.c_str(), &at, &turn, nullptr, nullptr, 0));
  if (!ps) std::abort();
  auto* kind = static_cast<SpriteParticles*>(ps->GetParticles());
  crt::srand(7);
  for (int i = 0; i < count; ++i) {
    const Vector3 p(200.0f + static_cast<float>(crt::rand() % 5000), static_cast<float>(crt::rand() % 2000) - 1000.0f,
                    static_cast<float>(crt::rand() % 2000) - 1000.0f);
    kind->positions[i] = kind->previousPositions[i] = p;
    kind->states[i] = kind->previousStates[i] = ParticleState::ALIVE;
    kind->ages[i] = i % 1000;
  }
  return kind;
}

// Each system is made once and drawn by every round of its benchmarks (a run calls a
// benchmark a few times a round); a turning system has been stepped three times, so that
// each sprite has its own angle.
SpriteParticles* madeSystem(int count, bool sorted, bool turning) {
  static std::map<std::tuple<int, bool, bool>, SpriteParticles*> made;
  SpriteParticles*& kind = made[{count, sorted, turning}];
  if (!kind) {
    kind = spriteSystem(count, sorted);
    if (turning)
      for (int update = 0; update < 3; ++update) kind->Update(nullptr, nullptr);
  }
  return kind;
}

void BM_SpriteRender(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SpriteParticles* kind = madeSystem(count, state.range(1) != 0, false);
  DXInterface.ID3DDevice->BeginScene();
  for (auto _ : state) {
    kind->Render(0, 0.5f);
    benchmark::ClobberMemory();
  }
  DXInterface.ID3DDevice->EndScene();
  state.SetItemsProcessed(state.iterations() * count * 6);  // vertices
}
BENCHMARK(BM_SpriteRender)->Args({10000, 0})->Args({10000, 1})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

// The same unsorted sprites turning, each at its own rate: every sprite's angle then costs a
// sine and a cosine, which still sprites (all at angle 0) share.
void BM_TurningSpriteRender(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SpriteParticles* kind = madeSystem(count, false, true);
  DXInterface.ID3DDevice->BeginScene();
  for (auto _ : state) {
    kind->Render(0, 0.5f);
    benchmark::ClobberMemory();
  }
  DXInterface.ID3DDevice->EndScene();
  state.SetItemsProcessed(state.iterations() * count * 6);
}
BENCHMARK(BM_TurningSpriteRender)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor: the same vertex bytes written to memory once.
void BM_VertexWrite(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0)) * 6;
  std::vector<SpriteVertex> source(n, SpriteVertex{1, 2, 3, 0xFFFFFFFFu, 0.5f, 0.5f}), target(n);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), n * sizeof(SpriteVertex));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_VertexWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The anchor of turning sprites: the same vertex bytes written once, and a cosine and a sine
// of the sprites' angles, taken from a frame of the same turning system and, as the drawing
// does, once for each run of equal angles.
void BM_TurningVertexWrite(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  static std::map<int, std::vector<float>> anglesByCount;
  std::vector<float>& angles = anglesByCount[count];
  if (angles.empty()) {
    SpriteParticles* kind = madeSystem(count, false, true);
    DXInterface.ID3DDevice->BeginScene();
    kind->Render(0, 0.5f);
    DXInterface.ID3DDevice->EndScene();
    for (int i = 0; i < kind->GetSpriteCount(); ++i) angles.push_back(kind->GetSprites()[i].angle);
  }
  const std::size_t n = angles.size() * 6;
  std::vector<SpriteVertex> source(n, SpriteVertex{1, 2, 3, 0xFFFFFFFFu, 0.5f, 0.5f}), target(n);
  std::vector<float> turns(2 * angles.size());
  for (auto _ : state) {
    float held = 0.0f, c = 1.0f, sn = 0.0f;
    for (std::size_t i = 0; i < angles.size(); ++i) {
      if (std::bit_cast<std::uint32_t>(angles[i]) != std::bit_cast<std::uint32_t>(held)) {
        held = angles[i];
        c = std::cos(held);
        sn = std::sin(held);
      }
      turns[2 * i] = c;
      turns[2 * i + 1] = sn;
    }
    std::memcpy(target.data(), source.data(), n * sizeof(SpriteVertex));
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(turns.data());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_TurningVertexWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The library sort of the same number of distance keys, from the same unsorted order each time.
void BM_StdSortKeys(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<float> keys(n), work(n);
  crt::srand(7);
  for (float& k : keys) k = static_cast<float>(crt::rand() % 5000 + 200) * static_cast<float>(crt::rand() % 5000 + 200);
  for (auto _ : state) {
    work = keys;
    std::sort(work.begin(), work.end());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(n) * 6);
}
BENCHMARK(BM_StdSortKeys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-sprite-bench-XXXXXX");
  bench_support::copyEffectSphere();
  std::system("mkdir -p data/materials Textures");
  std::ifstream defaults(QUARNEL_RENDER_DEFAULTS);
  std::stringstream text;
  text << defaults.rdbuf();
  writeFile("data/renderdefault.txt", text.str());
  writeFile("data/materials/sprite.mtl",
            "shaders 1\n[shader]\npasses 1\nsimultaneoustextures 1\nlighting false\nfvf xyz|diffuse|tex1\n"
            "textureformat 0 8888 565\n[pass]\nstages 1\nsetrenderstate alphablendenable false\nsettexture 0 0\n[end]\n[end]\n");
  writeFile("Textures/streak.tga", smallTga());
  MatCore.BuildKeywordMaps();
  static d3d8::CountingSystem counting;
  d3d8::installSystemBackEnd(&counting);
  bench_support::createHeadlessDevice("SpriteBench", folder);
  MatCore.ApplyRenderDefaults();
  initListElementPool();
  writeDefinitions();
  SetProjection(10.0f, 100000.0f, 16.0f, 12.0f);
  SetCameraPositionOrientation(Vector3(0, 0, 0), Matrix3x3());
  CEffectManager manager;
  g_manager = &manager;
  manager.OpenDefinitions("data\\spritebench.txt");
  // Records, keyed values and six vertices per sprite against the bare vertex write.
  bench_support::addRatio("BM_SpriteRender/10000/0", "BM_VertexWrite/10000", 0.15);
  bench_support::addRatio("BM_SpriteRender/100000/0", "BM_VertexWrite/100000", 0.15);
  bench_support::addRatio("BM_TurningSpriteRender/10000", "BM_TurningVertexWrite/10000", 0.15);
  bench_support::addRatio("BM_TurningSpriteRender/100000", "BM_TurningVertexWrite/100000", 0.15);
  // The sort's share (the sorted draw less the unsorted one) against the library sort.
  bench_support::addShareRatio("BM_SpriteRender/10000/1", "BM_SpriteRender/10000/0", "BM_StdSortKeys/10000", 0.2);
  bench_support::addShareRatio("BM_SpriteRender/100000/1", "BM_SpriteRender/100000/0", "BM_StdSortKeys/100000", 0.2);
  const int result = bench_support::runWithRatios(argc, argv);
  g_manager = nullptr;
  return result;
}
