#pragma once
// ===========================================================================================
// STAND-IN for the animal manager (the level's AI units, built with the AI units issue). The
// world manager makes it empty in load part 1, gives it its per-step hook and deletes it in
// releaseAnimalMgrAndAIMap; it reads no animal lists yet. Replaced as a whole by the real one.
// ===========================================================================================
#include <cstdint>

class CAnimalMgr {
 public:
  virtual ~CAnimalMgr() = default;
  // The world's per-step hook; the real manager does nothing here either.
  void update() { ++d_updates; }
  std::uint32_t d_updates = 0;
};
