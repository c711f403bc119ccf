// The AI units' step: update and animate of 10, 100 and 1000 walking units (past 512 the
// bodies are made outside the animal table) that a push each step keeps moving by knock-back,
// beside a bare loop of the same motion step over plain positions and pushes.
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/Motion.h"
#include "ai/WorldMgr.h"
#include "ai/WorldState.h"
#include "global/ProjectData.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t STEP_MS = 33;
constexpr float PUSH = 0.5f;

// Installed as the hook CBrain::s_giveParts, it fills only the slots that are still null, so parts
// a brain already has are kept and a second call adds nothing.
void giveParts(CBrain* brain) {
  if (!brain->d_pMotion) brain->d_pMotion = new CUprightMotion(nullptr);
  if (!brain->d_pWorldState) brain->d_pWorldState = new CWorldState;
}

// Unit initialisation takes a pointer to a va_list, which only a variadic function can build, so
// this wrapper turns its trailing arguments into one. The creation record is passed by address.
bool initialiseUnit(CAnimal* unit, ...) {
  std::va_list args;
  va_start(args, unit);
  const bool done = unit->initialise(0, &args);
  va_end(args);
  return done;
}

struct Units {
  explicit Units(std::size_t n) {
    getProjData()->setFrameTime(STEP_MS);
    // The library enters the benchmark function again for each size and trial run, so a manager
    // left by an earlier run is reused and slot 0 is filled in again.
    if (!getWorldMgr()->d_pAnimalMgr) getWorldMgr()->d_pAnimalMgr = new CAnimalMgr;
    TAnimalDefSlot& slot = getWorldMgr()->d_pAnimalMgr->d_def.d_animalDef[0];
    slot.active = 1;
    slot.typeId = ANIMAL_STEG;
    slot.controller = MOTION_UPRIGHT;
    CBrain::s_giveParts = giveParts;
    static const float angles[3] = {0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < n; ++i) {
      std::unique_ptr<CAnimal> unit(CAnimalResourceManager::createAnimal(ANIMAL_STEG));
      TAnimalCreationRecord record;
      record.controllerIdx = MOTION_UPRIGHT;
      // Rows of 100 bodies, 50 apart: unit 250 stands at x = 50 * 50 = 2500, y = 2 * 50 = 100.
      record.position = Vector3(static_cast<float>(i % 100) * 50.0f, static_cast<float>(i / 100) * 50.0f, 0.0f);
      record.orientation = angles;
      initialiseUnit(unit.get(), &record);
      unit->postLoad();
      units.push_back(std::move(unit));
    }
  }
  ~Units() {
    // The units go first, while the hook is still set, and only then is it cleared.
    units.clear();
    CBrain::s_giveParts = nullptr;
  }
  std::vector<std::unique_ptr<CAnimal>> units;
};

void BM_UnitStep(benchmark::State& state) {
  Units level(static_cast<std::size_t>(state.range(0)));
  float push[3] = {PUSH, 0.25f * PUSH, 0.0f};
  for (auto _ : state) {
    for (auto& unit : level.units) {
      unit->addVelocity(push);
      unit->update(STEP_MS);
      unit->animate(STEP_MS);
    }
  }
  Vector3 at;
  level.units.front()->GetCurrentPosition(at);
  benchmark::DoNotOptimize(at);
}
BENCHMARK(BM_UnitStep)->Arg(10)->Arg(100)->Arg(1000);

// Anchor: per body, the push, the move by the knock-back, its decay and its end test.
void BM_BareKnockbackStep(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Vector3> positions(n), knocks(n);
  std::vector<char> on(n, 0);
  const Vector3 push(PUSH, 0.25f * PUSH, 0.0f);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      knocks[i] += push;
      on[i] = 1;
      // The move comes before the decay, so with a push of 0.5 the x knock settles at 2.0 when it
      // moves the body and 1.5 once decayed.
      positions[i] += knocks[i];
      knocks[i] *= 0.75f;
      const Vector3& k = knocks[i];
      // The push keeps this test false: even the first step leaves (0.375, 0.094, 0), about 0.39
      // long, so the loop pays for the test but the reset is not taken.
      if (std::fabs(k.x) + std::fabs(k.y) + std::fabs(k.z) < 1e-6f || std::sqrt(k.lengthSquared()) < 0.1f) {
        knocks[i] = Vector3();
        on[i] = 0;
      }
    }
  }
  benchmark::DoNotOptimize(positions.front());
  benchmark::DoNotOptimize(on.front());
}
BENCHMARK(BM_BareKnockbackStep)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

int main(int argc, char** argv) {
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_UnitStep/") + n, std::string("BM_BareKnockbackStep/") + n, 0.05);
  return bench_support::runWithRatios(argc, argv);
}
