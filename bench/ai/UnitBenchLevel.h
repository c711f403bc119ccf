#pragma once
// The level the unit benchmarks run on: logic steps of a fixed length, the animal manager and
// an AI height map of gentle hills; units are initialised from their creation record the way
// the level load does it.
#include "ai/AIMap.h"
#include "ai/Animal.h"
#include "ai/AnimalMgr.h"
#include "ai/WorldMgr.h"
#include "global/ProjectData.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <memory>

namespace unit_bench {

// The unit's variadic initialise with the creation record (and whatever follows it).
inline bool initialiseUnit(CAnimal* unit, ...) {
  std::va_list args;
  va_start(args, unit);
  const bool done = unit->initialise(0, &args);
  va_end(args);
  return done;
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

}  // namespace unit_bench
