#pragma once
// The actuators: what turns a brain's requests into motion of its body. CActuatorBase
// is the interface every actuator shares (the unit actuators and the player machine's
// torso and gun actuators); CActuator adds the request set and the speeds of the unit
// kinds. A request sets the actuation state; actuate carries it out one logic step at a
// time until the actuator is idle again.
//
//   actuator->moveTo(direction, durationMs, pace);   // state MOVE
//   while (!actuator->isIdle()) actuator->actuate();
//   actuator->reset();                        // state NONE, request forgotten
#include "utility/vectormath.h"

#include <cstdint>

class CAIBase;
class CAIWeapon;
struct TSensedObject;

class CActuatorBase {
 public:
  explicit CActuatorBase(CAIBase* brain) : d_pBrain(brain) {}
  CActuatorBase(const CActuatorBase&) = delete;
  CActuatorBase& operator=(const CActuatorBase&) = delete;
  virtual ~CActuatorBase() = default;

  virtual void actuate() = 0;  // advance the current request by one logic step
  virtual void stop() {}       // give up the current request
  virtual void reset() {}      // forget any request
  virtual bool isIdle() = 0;   // no request is being carried out

  CAIBase* d_pBrain;  // not owned
};

// Actuation states; the values are fixed (debug text and saved behaviour refer to them).
enum EActuationState : std::int32_t {
  ACT_MOVE = 0,
  ACT_MOVE_DIRECT = 1,
  ACT_MOVE_PLAN = 2,
  ACT_LOOK_AT = 3,
  ACT_LOOK = 4,
  ACT_ALARM = 5,
  ACT_ATTACK = 6,
  ACT_FEED_ON = 7,
  ACT_FEED = 8,
  ACT_WAIT = 9,
  ACT_DIE = 10,
  ACT_TURN_TO_FACE = 11,
  ACT_NONE = 12,
  ACT_STAND_FAST = 13,
};

// "MOVE", "NONE" and so on; "?" for a value outside the table.
const char* actuationStateName(std::int32_t state);

class CActuator : public CActuatorBase {
 public:
  // The brain must not be null (reported). State NONE, speeds and weapon cleared.
  explicit CActuator(CAIBase* brain);

  void reset() override { d_state = ACT_NONE; }
  // The goal point is for kinds that override this (air vehicle, flying creature); the rest
  // use the plain form. Pace: 0 run, 1 walk, 2 keep.
  virtual void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace, const Vector3& /*goal*/) {
    moveTo(direction, durationMs, pace);
  }
  virtual void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) = 0;
  virtual void moveDirect(const Vector3& position, std::uint32_t run) = 0;
  // Three requests no unit kind carries out; they keep their place among the others.
  virtual void reserved8(std::int32_t, std::int32_t) {}
  virtual void reserved9(std::int32_t) {}
  virtual void reserved10() {}
  // True when the attack made a request (move closer, turn, wait or fire).
  virtual bool attack(const TSensedObject* target) = 0;
  virtual void reserved12(std::int32_t, std::int32_t) {}
  virtual void standFast(std::uint32_t durationMs) = 0;
  virtual void die() = 0;
  virtual void look() = 0;
  virtual void feed() = 0;
  virtual void turnToFace(const Vector3* direction) = 0;
  // Prints the kind's title and "current state=..." from (x, y); returns the next line.
  virtual std::int32_t drawDebug(std::int32_t x, std::int32_t y) = 0;
  virtual void reserved19() {}
  // A running MOVE takes a new direction (and goal point) and keeps its end time and pace:
  // a unit following its route steers by where the route is now, not where it was when the
  // move began. Nothing happens outside a MOVE.
  virtual void redirect(const Vector3& /*direction*/, const Vector3& /*goal*/) {}

  // The body's current position and heading, held by the brain's motion controller.
  Vector3* getMyPosition() const;
  Vector3* getMyDirection() const;

  std::int32_t d_state = ACT_NONE;
  float d_runSpeed = 0.0f;
  float d_walkSpeed = 0.0f;
  float d_turnSpeed;  // set by the brain from the definition
  CAIWeapon* d_pWeapon = nullptr;  // not owned
  // Set when an attack was dropped because the target no longer qualifies; cleared by a
  // MOVE step.
  bool d_attackAbandoned = false;
};
