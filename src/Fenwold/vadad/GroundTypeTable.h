#pragma once
// ===========================================================================================
// How the kind of ground under the player machine scales its movement: a factor per ground
// type (rows) and move mode (columns), read by the motion object every step. Type 0 is firm
// ground at full speed; types 1 and 2 slow the walker and almost stop the plane.
//
//   CGroundTypeTable ground;
//   ground.setGroundType(0);
//   speed *= ground.getFactor(moveMode);
// ===========================================================================================
#include <cstdint>

constexpr std::int32_t NUM_GROUND_TYPES = 3;
constexpr std::int32_t NUM_MOVE_MODES = 3;

class CGroundTypeTable {
 public:
  CGroundTypeTable();

  // A type outside 0..2 is reported and the current type kept.
  void setGroundType(std::int32_t type);
  // The type with the depth factor (0..1) every lookup is scaled by: how far the machine
  // stands in it.
  void setGroundType(std::int32_t type, float depthFactor);
  float getDepthFactor() const { return scale; }
  // The factor of the current ground for the move mode; a mode outside 0..2 is reported and gives 1.
  float getFactor(std::int32_t moveMode) const;
  std::int32_t getGroundType() const { return groundType; }
  // The motion object fills the wreck and water rows from its mech data; out-of-range
  // types or modes are reported and ignored.
  void setFactor(std::int32_t type, std::int32_t moveMode, float factor);

 private:
  float factors[NUM_GROUND_TYPES][NUM_MOVE_MODES];
  std::int32_t groundType = 0;
  float scale = 1.0f;  // applied to every lookup
};
