// Cost of one particle-system step per particle (dummy particles under the gravity
// controller with ground collisions on an AI height map, and without the ground; 10,000 and
// 100,000 particles) beside a plain loop that reads and writes the same arrays once: the
// memory-bandwidth floor.
#include "Effects/CEffectManager.h"
#include "Effects/ParticleSystem.h"
#include "Effects/Particles.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "global/ProjectData.h"
#include "platform/crt/Crt.h"
#include "support/GameFiles.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

void writeDefinitions() {
  std::FILE* file = std::fopen("data/particlebench.txt", "wb");
  for (int count : {10000, 100000}) {
    for (const char* controller : {"rain", "drift"}) {
      std::fprintf(file,
                 "PARTICLESYSTEM\n{\n  instancename %s%d\n  OnCollision SYS_NONE\n  OnParticleDeath SYS_NONE\n"
                 "  OnSystemDeath SYS_NONE\n  OnTime SYS_NONE\n  OnPeriod SYS_NONE\n  OnTimeParticle SYS_NONE\n"
                 "  OnPeriodParticle SYS_NONE\n  dummyparticles\n  {\n    count %d\n    lifespan 200\n  }\n"
                 "  %s\n  {\n    collision_dampening 80\n    collision_zdampening 70\n  }\n"
                 "  volumeemitter\n  {\n    x_size 3000\n    y_size 3000\n    z_size 400\n    initial_velocity 2, 1, 0\n  }\n}\n",
                 controller, count, count,
                 controller[0] == 'r' ? "gravitycontroller" : "gravitycontrollernocollision");
    }
  }
  std::fclose(file);
}

// Hills over 32 x 32 cells of 100 units.
void groundMap() {
  auto map = std::make_unique<CAIMap>(32);
  for (std::uint32_t x = 0; x < 32; ++x)
    for (std::uint32_t y = 0; y < 32; ++y) map->setCell(x, y, static_cast<std::uint16_t>((x * 37 + y * 11) % 80), (x ^ y) & 1);
  getWorldMgr()->setAIMap(std::move(map));
}

void stepSystem(benchmark::State& state, const char* kind) {
  crt::srand(3);
  CEffectManager manager;
  manager.OpenDefinitions("data\\particlebench.txt");
  const std::string name = kind + std::to_string(state.range(0));
  manager.PrecacheEffect(name.c_str());
  manager.CloseDefinitions();
  const Vector3 at(1600, 1600, 300);
  Matrix3x3 turn;
  auto* ps = static_cast<ParticleSystem*>(manager.CreateEffect(name.c_str(), &at, &turn, nullptr, nullptr, 0));
  // Past the births and the first bounces: the steady state of falling and bouncing.
  for (int i = 0; i < 30; ++i) ps->Update();
  for (auto _ : state) {
    benchmark::DoNotOptimize(ps->Update());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// With ground collisions: most of the time goes to the AI map's height and normal queries.
void BM_ParticleStep(benchmark::State& state) { stepSystem(state, "rain"); }
BENCHMARK(BM_ParticleStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same without the ground: the system's own work per particle.
void BM_ParticleStepNoGround(benchmark::State& state) { stepSystem(state, "drift"); }
BENCHMARK(BM_ParticleStepNoGround)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor: the same six arrays, each element read and written once per step.
void BM_ArrayFloor(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  std::vector<Vector3> positions(n, Vector3(1, 2, 3)), previous(n), velocities(n, Vector3(0.5f, 0.25f, 1.0f));
  std::vector<std::int32_t> states(n, ParticleState::ALIVE), previousStates(n), ages(n, 0);
  const Vector3 gravity(0, 0, -1);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      ++ages[i];
      previous[i] = positions[i];
      previousStates[i] = states[i];
      velocities[i] = velocities[i] + gravity;
      positions[i] = positions[i] + velocities[i];
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = bench_support::enterScratchFolder("/tmp/quarnel-particle-bench-XXXXXX");
  bench_support::copyEffectSphere();
  bench_support::createHeadlessDevice("ParticleBench", folder);
  initListElementPool();
  writeDefinitions();
  groundMap();
  SetProjection(10.0f, 100000.0f, 16.0f, 12.0f);
  // Three passes over the arrays (ageing, the controller, the emitter's births), a ground
  // query and a branch per particle against one bare loop; the ground query alone costs
  // several times the rest.
  bench_support::addRatio("BM_ParticleStep/10000", "BM_ArrayFloor/10000", 0.01);
  bench_support::addRatio("BM_ParticleStep/100000", "BM_ArrayFloor/100000", 0.01);
  bench_support::addRatio("BM_ParticleStepNoGround/10000", "BM_ArrayFloor/10000", 0.25);
  bench_support::addRatio("BM_ParticleStepNoGround/100000", "BM_ArrayFloor/100000", 0.25);
  return bench_support::runWithRatios(argc, argv);
}
