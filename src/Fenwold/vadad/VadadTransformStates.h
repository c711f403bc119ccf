#pragma once
// The two transformations of the player machine's main machine. Each holds the machine while
// its animation plays; the move-mode changes come from the animation events the motion
// object handles, and the state ends when the animation link reports the change finished.
//
//   walker -> transform to plane (take-off jump, or airborne at once) -> flying
//   plane  -> transform to walker (lowered, torso levelled) -> landing
#include "Fenwold/vadad/VadadStates.h"

#include <cstdint>

class CVadadTransformToPlaneState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  // Repeats while a walker on the ground waits for the take-off animation event.
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData* data) override;  // until the plane transformation is done
  std::int32_t getId() override { return TRANSFORM_TO_PLANE; }

  std::uint8_t airbornePhase = 0;
  std::uint8_t startedAirborne = 0;
  std::uint8_t firstEntry = 1;
  std::int32_t phaseTimerMs = 0;
  float savedGravity = 0.0f;
};

class CVadadTransformToWalkerState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  // Until the walker transformation is done with the machine upright or the torso levelled.
  bool sharedDefault(CFStateData* data) override;
  std::int32_t getId() override { return TRANSFORM_TO_WALKER; }

  float targetSpeed = 0.0f;
};
