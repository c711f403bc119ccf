// The per-frame update of 200 AI weapons of five elements each (idle triggers, as most AI
// weapons are in most frames) beside a plain loop advancing the same timers; and shot records
// from the element pool beside malloc and free of the same size.
#include "GameManagement/GameObjectManager.h"
#include "GameObjects/BlockFileResourceManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/PhysicsObjectResourceManager.h"
#include "global/ProjectData.h"
#include "utility/LList.h"
#include "utility/blockFile.h"
#include "weapons/WeaponsCreator.h"
#include "support/RatioReport.h"
#include "support/RecordingEffect.h"
#include "weapons/ElementController.h"
#include "weapons/ElementKinds.h"
#include "weapons/ShotRecord.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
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

// 100 weapons files of three projectile elements each, written once.
const std::vector<std::string>& weaponFiles() {
  static std::vector<std::string> files;
  if (!files.empty()) return files;
  const auto dir = std::filesystem::temp_directory_path() / "quarnel_weapons_bench";
  std::filesystem::create_directories(dir);
  const std::string element =
      "{\nElement_PROJECTILE\n{\nOnExpire\n{\nExplode\n{\nMaxRadius 40.0\nTimeToMaxRadius 300\n}\n}\n"
      "Controller_LINEAR\n{\nInitSpeed 300.0\nAcceleration 10.0\nMaxSpeed 600.0\n}\n"
      "Targeting_SETDIRECTION\n{\nMaxRange 900.0\nMinRange 10.0\nTargetRadius 5.0\n}\n"
      "Damage\n{\nMaxDamageValue 50.0\nImpactDamage 10.0\n}\n}\nRecoilTime 300\nReloadTime 2000\n"
      "TotalMagazines 4\nShotsPerMagazine 8\nAccuracy 0.8\nFireDelay 0\nNumberElementsPerShot 2\n"
      "DelayIntervalStart 50\nDelayIntervalEnd 100\nLaunchParticleEffects\n{\nEffectName1 flash\n"
      "EffectDuration1 100\n}\n}\n";
  for (int i = 0; i < 100; ++i) {
    const std::string path = (dir / ("weapon" + std::to_string(i) + ".txt")).string();
    std::ofstream(path) << "Weapon\n{\nName weapon" << i << "\nElementOne\n" << element << "ElementTwo\n"
                        << element << "ElementThree\n" << element << "}\n";
    files.push_back(path);
  }
  return files;
}

// A level's worth: a fresh object manager whose block-file manager reads each file once.
void BM_ReadWeaponFiles(benchmark::State& state) {
  const auto& files = weaponFiles();
  std::vector<Weapon*> weapons;
  for (auto _ : state) {
    auto* objects = new CGameObjectManager;
    objects->registerResourceManager(new CPhysicsObjectResourceManager);
    objects->registerResourceManager(new CBlockFileResourceManager);
    auto* effects = new CTestResourceManager(0x05000000, 64, true);
    effects->setRuntimeFactory(testing_support::RecordingEffect::factory);
    objects->registerResourceManager(effects);
    objects->initialiseResourceManagers();
    for (const std::string& f : files) weapons.push_back(createAIWeapon(f.c_str(), 1, 0));
    for (Weapon* w : weapons) {
      w->~Weapon();
      freeWeapon(w);
    }
    weapons.clear();
    delete objects;
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ReadWeaponFiles)->Unit(benchmark::kMillisecond);

// The anchor: the same files parsed into block lists alone.
void BM_LoadBlockFiles(benchmark::State& state) {
  const auto& files = weaponFiles();
  for (auto _ : state) {
    for (const std::string& f : files) {
      SimpleList<CBlock*> list;
      loadBlockFile(f.c_str(), list, 10);
      list.deleteAllItems();
    }
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_LoadBlockFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  getProjData();  // the game logic starts the weapon system
  // The anchor is a floor: its timers sit side by side, while each element, its shot records
  // and its targeting are pool blocks of their own.
  bench_support::addRatio("BM_WeaponUpdate", "BM_PlainTimerLoop", 0.05);
  bench_support::addRatio("BM_PoolAllocateFree", "BM_MallocFree", 0.5);
  bench_support::addRatio("BM_ReadWeaponFiles", "BM_LoadBlockFiles", 0.5);
  const int result = bench_support::runWithRatios(argc, argv);
  resetProjData();
  return result;
}
