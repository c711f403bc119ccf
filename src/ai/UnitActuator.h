#pragma once
// CUnitActuator: the actuator record the land vehicle, the air vehicle, the infantry unit
// and the flying creature share, with the requests that are the same for all of them (stop,
// direct move, look, the idle test, the facing test and the debug text). The brain builds it
// and copies the speeds and the weapon into it; the kinds add their own per-frame step.
//
// Times are ms of the game clock of the project data.
#include "ai/Actuator.h"
#include "ai/WorldState.h"

#include <cstdint>

class CGameObject;

class CUnitActuator : public CActuator {
 public:
  explicit CUnitActuator(CAIBase* brain) : CActuator(brain) {}

  // The motion controller stops; state WAIT.
  void stop() override;
  // State NONE; the order time and the request flags cleared.
  void reset() override;
  // NONE, or WAIT once the body stands still (speed exactly 0).
  bool isIdle() override;
  void moveDirect(const Vector3& position, std::uint32_t run) override;
  void redirect(const Vector3& direction, const Vector3& goal) override;
  // A vehicle has no look gesture: it waits.
  void look() override;
  void feed() override { look(); }
  // "Steg Actuator" and the state line; returns y + 20.
  std::int32_t drawDebug(std::int32_t x, std::int32_t y) override;

  // The body faces the direction: both flattened onto the ground, their dot product above the
  // kind's facing threshold.
  bool isFacing(const Vector3& direction) const;
  // 0.9 (about 25.8 degrees either side); a kind that must point more exactly raises it.
  virtual float facingThreshold() const { return 0.9f; }
  // The body's game object.
  CGameObject* body() const;
  static std::uint32_t now();

  std::uint32_t d_standFastUntil = 0;
  Vector3 d_goalPos;
  Vector3 d_heading;
  bool d_moving = false;
  bool d_run = false;
  bool d_turnDone = false;
  bool d_aimPending = false;
  bool d_fired = false;
  std::uint32_t d_orderTime = 0;
  bool d_gestureStarted = false;
  bool d_newOrder = false;
  std::int32_t d_turnSide = 0;
  bool d_useIdleAnim = true;
  TSensedObject d_target;
  std::int32_t d_weaponElement = 0;
};

// True when the blocker is friendly to the unit and must not be fired through: the same team,
// or any blocker of a team-1 unit.
bool isFriendlyBlocker(CGameObject* blocker, void* unit);

// The state line of the debug text: "current state=MOVE" and so on.
const char* unitActuatorStateText(std::int32_t state);
