#pragma once
// STAND-IN hooks of the steering stand-in (ElementSteeringStandIn.cpp), for tests: the answer
// findNearestRayHit gives until the targeting kinds search the weapon's target list.
#include <cstdint>

namespace steering_standin {
// found false: no list to search (the stand-in's answer after reset).
void setNearestRayHit(bool found, float distance, std::uint32_t handle);
void reset();
}  // namespace steering_standin
