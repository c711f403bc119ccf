// The per-frame update of 200 AI weapons of five elements each (idle triggers, as most AI
// weapons are in most frames) beside a plain loop advancing the same timers; and shot records
// from the element pool beside malloc and free of the same size.
#include "global/ProjectDataStandIn.h"
#include "support/RatioReport.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/ShotRecord.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

namespace {

constexpr int WEAPONS = 200;
constexpr int ELEMENTS = 5;
constexpr std::uint32_t FRAME_MS = 33;

Weapon* makeWeapon() {
  auto* w = new (allocateWeapon(sizeof(Weapon))) Weapon;
  for (int i = 0; i < ELEMENTS; ++i) {
    auto* e = new Element_PROJECTILE;
    auto* controller = new LinearController;
    controller->targeting = new SetDirectionTargeting;
    controller->targeting->setTargetPosition(Vector3(100.0f, 50.0f * i, 10.0f));
    e->controller = controller;
    e->TotalMagazines = e->spareMagazines = 3;
    e->ShotsPerMagazine = 10;
    e->NumberElementsPerShot = 3;
    e->createShotRecords();
    e->reload(false);
    w->elements[i] = e;
  }
  return w;
}

void BM_WeaponUpdate(benchmark::State& state) {
  std::vector<Weapon*> weapons;
  for (int i = 0; i < WEAPONS; ++i) weapons.push_back(makeWeapon());
  for (auto _ : state) {
    for (Weapon* w : weapons) w->update(FRAME_MS);
    benchmark::ClobberMemory();
  }
  for (Weapon* w : weapons) {
    w->~Weapon();
    freeWeapon(w);
  }
  state.SetItemsProcessed(state.iterations() * WEAPONS);
}
BENCHMARK(BM_WeaponUpdate)->Unit(benchmark::kMicrosecond);

// The anchor: the same timers (reload, recoil, three shots, the trigger's running and hold
// times) advanced in a flat array, with the trigger's idle test.
void BM_PlainTimerLoop(benchmark::State& state) {
  struct Timers {
    std::uint32_t reload, recoil, shot[3], running, hold;
    std::int32_t phase;
  };
  std::vector<Timers> timers(WEAPONS * ELEMENTS, Timers{0, 0, {0, 0, 0}, 0, 0, 3});
  for (auto _ : state) {
    for (Timers& t : timers) {
      t.reload += FRAME_MS;
      t.recoil += FRAME_MS;
      for (std::uint32_t& s : t.shot) s += FRAME_MS;
      if (t.phase == 2) t.phase = 3;
      t.running += FRAME_MS;
      t.hold += FRAME_MS;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * WEAPONS);
}
BENCHMARK(BM_PlainTimerLoop)->Unit(benchmark::kMicrosecond);

constexpr int RECORDS = 1000;

void BM_PoolAllocateFree(benchmark::State& state) {
  std::vector<ShotRecord*> records(RECORDS);
  std::mt19937 rng(3);
  for (auto _ : state) {
    for (ShotRecord*& r : records) r = new ShotRecord;
    std::shuffle(records.begin(), records.end(), rng);
    for (ShotRecord* r : records) delete r;
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_PoolAllocateFree)->Unit(benchmark::kMicrosecond);

void BM_MallocFree(benchmark::State& state) {
  std::vector<void*> records(RECORDS);
  std::mt19937 rng(3);
  for (auto _ : state) {
    for (void*& r : records) {
      r = std::malloc(sizeof(ShotRecord));
      benchmark::DoNotOptimize(r);
    }
    std::shuffle(records.begin(), records.end(), rng);
    for (void* r : records) std::free(r);
  }
  state.SetItemsProcessed(state.iterations() * RECORDS);
}
BENCHMARK(BM_MallocFree)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  getProjData();  // the game logic starts the weapon system
  // The anchor is a floor: its timers sit side by side, while each element, its shot records
  // and its targeting are pool blocks of their own.
  bench_support::addRatio("BM_WeaponUpdate", "BM_PlainTimerLoop", 0.05);
  bench_support::addRatio("BM_PoolAllocateFree", "BM_MallocFree", 0.5);
  const int result = bench_support::runWithRatios(argc, argv);
  resetProjData();
  return result;
}
