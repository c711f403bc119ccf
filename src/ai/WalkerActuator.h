#pragma once
// CMechActuator: carries out the behaviour states' requests for a computer-driven walking
// machine. It drives the machine the way a player would: every step it writes an input map
// (cleared first, so only this step's input counts) that the player-machine code reads. A
// turn pushes the stick sideways, walking pushes it forward (further when walking than when
// running), and a shot presses the fire button for one step.
//
//   actuator->moveTo(direction, 3000, 1);
//   every logic step: actuator->actuate();
//   const CInputMap& input = actuator->d_inputMap;   // read by the machine's controls
#include "Fenwold/flow/InputMap.h"
#include "ai/WalkingActuator.h"

class CMechActuator : public CWalkingActuator {
 public:
  // The walker steers by stick and keeps the heading its move began with.
  void redirect(const Vector3&, const Vector3&) override {}
  static constexpr float ATTACK_FACING = 0.995f - 0.01f;
  static constexpr float TURN_AXIS = 500.0f;
  static constexpr float WALK_AXIS = -500.0f;
  static constexpr float RUN_AXIS = -200.0f;
  // The entry of the input map's button table that fires.
  static constexpr std::uint32_t FIRE_BUTTON = 3;
  // A death still being carried out this long after it began is reported.
  static constexpr std::uint32_t LONGEST_DEATH_MS = 20000;

  // The input map starts as a copy of the game logic's template map.
  explicit CMechActuator(CAIBase* brain);

  void actuate() override;
  // State WAIT only: the machine stops when its input stops.
  void stop() override { d_state = ACT_WAIT; }
  // d_orderTime holds the time of death.
  void die() override;
  void look() override;
  // A walking machine has nothing to feed on: reported, nothing done.
  void feed() override;
  std::int32_t drawDebug(std::int32_t x, std::int32_t y) override;
  float steerTowards(const Vector3* point) override;

  CInputMap d_inputMap;

 protected:
  float attackFacing() const override { return ATTACK_FACING; }
  void speedStep(float f) override;
  void arrive() override { stop(); }
  // A blocker is a friend exactly when it is a machine of the same type.
  FireLineCallback blockerFilter() const override;

 private:
  void attackStep();
  // The map back to the template's bindings with nothing pressed.
  void clearInput();
};

// The walker's line-of-fire filter: the blocker has the unit's type.
bool isSameTypeBlocker(CGameObject* blocker, void* unit);
