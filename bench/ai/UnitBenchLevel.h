#pragma once
// The level the unit benchmarks run on: logic steps of a fixed length, the animal manager and
// an AI height map of gentle hills; units are initialised from their creation record the way
// the level load does it. Their common anchor moves bare points along a turning heading.
#include "ai/AIMap.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/AnimalResourceManager.h"
#include "ai/Brain.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"
#include "utility/vectormath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace unit_bench {

// The unit's variadic initialise with the creation record (and whatever follows it).
inline bool initialiseUnit(CAnimal* unit, ...) {
  std::va_list args;
  va_start(args, unit);
  const bool done = unit->initialise(0, &args);
  va_end(args);
  return done;
}

// The i-th unit of a grid 40 wide starting at (origin, origin, height), spacing apart: made
// of the type, initialised from its creation record, loaded and its brain started.
inline std::unique_ptr<CAnimal> placeUnit(std::uint32_t type, std::int32_t controller, std::uint32_t defIndex,
                                          std::size_t i, float origin, float spacing, float height) {
  static const float angles[3] = {0.0f, 0.0f, 0.0f};
  std::unique_ptr<CAnimal> unit(CAnimalResourceManager::createAnimal(type));
  TAnimalCreationRecord record;
  record.controllerIdx = controller;
  record.defIndex = defIndex;
  record.position = Vector3(origin + static_cast<float>(i % 40) * spacing,
                            origin + static_cast<float>(i / 40) * spacing, height);
  record.orientation = angles;
  initialiseUnit(unit.get(), &record);
  unit->postLoad();
  unit->getBrain()->restart();
  return unit;
}

inline void makeRollingLevel(std::uint32_t stepMs, std::uint32_t mapWidth) {
  getProjData()->setFrameTime(stepMs);
  if (!getWorldMgr()->d_pAnimalMgr) getWorldMgr()->d_pAnimalMgr = new CAnimalMgr;
  auto map = std::make_unique<CAIMap>(mapWidth);
  for (std::uint32_t y = 0; y < mapWidth; ++y)
    for (std::uint32_t x = 0; x < mapWidth; ++x)
      map->setCell(x, y, static_cast<std::uint16_t>(200.0 + 60.0 * std::sin(x * 0.4) * std::cos(y * 0.3)));
  getWorldMgr()->setAIMap(std::move(map));
}

// The anchor: per body (state.range(0) of them), a position moved at speed along a unit
// heading that turns a little every step.
inline void bareHeadingSteps(benchmark::State& state, float speed) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<Vector3> positions(n);
  std::uint32_t step = 0;
  for (auto _ : state) {
    ++step;
    Vector3 heading(std::cos(step * 0.01f), std::sin(step * 0.01f), 0.0f);
    heading.normalise();
    for (Vector3& p : positions) p += heading * speed;
  }
  benchmark::DoNotOptimize(positions.front());
}

}  // namespace unit_bench
