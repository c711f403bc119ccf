/*
 * Looks up how far the current ground slows a move mode, as a table factor times a depth scale.
 * Both setters refuse indexes out of range, so a lookup can use the stored ground type unchecked
 * and needs to test only the mode.
 */
#include "Fenwold/vadad/GroundTypeTable.h"

#include "utility/Assert.h"

CGroundTypeTable::CGroundTypeTable()
    : factors{{1.0f, 1.0f, 1.0f}, {0.15f, 0.0015f, 0.5f}, {0.15f, 0.0015f, 0.5f}} {}

void CGroundTypeTable::setGroundType(std::int32_t type) {
  if (type < 0 || type >= NUM_GROUND_TYPES) {
    ASSERT_TEXT(0, "gt < NUM_GROUND_TYPES");
    return;
  }
  groundType = type;
}

void CGroundTypeTable::setGroundType(std::int32_t type, float depthFactor) {
  setGroundType(type);
  // Tested again because the call above refuses a bad type without telling; the scale then stays
  // with the kept type.
  if (type >= 0 && type < NUM_GROUND_TYPES) scale = depthFactor;
}

float CGroundTypeTable::getFactor(std::int32_t moveMode) const {
  if (moveMode < 0 || moveMode >= NUM_MOVE_MODES) {
    ASSERT_TEXT(0, "mm < NUM_MOVE_MODES");
    return 1.0f;
  }
  return factors[groundType][moveMode] * scale;
}

void CGroundTypeTable::setFactor(std::int32_t type, std::int32_t moveMode, float factor) {
  if (type < 0 || type >= NUM_GROUND_TYPES || moveMode < 0 || moveMode >= NUM_MOVE_MODES) {
    ASSERT_TEXT(false, "type < NUM_GROUND_TYPES && moveMode < NUM_MOVE_MODES");
    return;
  }
  factors[type][moveMode] = factor;
}
