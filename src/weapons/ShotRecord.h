#pragma once
// One shot of a burst: when it launches within the burst, where it leaves the weapon and,
// optionally, in which direction; with VisibleBeforeLaunch, the model it shows at the weapon
// until then. Reused by every burst of its element.
#include "utility/vectormath.h"
#include "weapons/WeaponMemory.h"

#include <cstdint>

class CModelInst;
struct TCascadedNode;

struct ShotRecord {
  WEAPON_POOLED_RECORD(weapon_memory::SHOT_RECORD)

  ShotRecord() { clear(); }
  void clear();
  // Signed: a timer that wrapped past 2^31 counts as not due.
  bool isWaiting() const { return static_cast<std::int32_t>(timer) < delay; }
  // Places the waiting model and has it drawn.
  void setModelTransform(const TCascadedNode& placement);
  // Gives the model object back through the object manager.
  void releaseModel();

  std::uint32_t timer;
  std::int32_t delay;
  Vector3 offset;
  Vector3 direction;
  std::uint8_t directionGiven;
  CModelInst* modelInstance;
  std::uint32_t modelHandle;
};
