#pragma once
// CLandVehicleActuator: carries out the behaviour states' requests for a land vehicle through
// the brain's motion controller, the body's AI weapon and turret: timed moves along a
// heading, direct moves to a point, turns, waits, the attack (drive to a firing position,
// face, wait for the gun, aim, fire) and the death volley of the death weapon.
//
//   actuator->attack(worldState->getEnemy(0));   // MOVE, TURN_TO_FACE, STAND_FAST or ATTACK
//   every logic step: actuator->actuate();        // back to NONE when the request is done
#include "ai/AIWeapon.h"
#include "ai/UnitActuator.h"

#include <cstdint>

class CAnimal;
class CBrain;
class CTurretController;
class Weapon;

class CLandVehicleActuator : public CUnitActuator {
 public:
  // Longest drive towards a firing position before the behaviour state asks again.
  static constexpr std::uint32_t MAX_APPROACH_MS = 2000;
  // An approach at most this long counts as being at the firing position.
  static constexpr std::uint32_t NEAR_ENOUGH_MS = 1000;
  static constexpr std::uint32_t NOT_READY_WAIT_MS = 500;
  static constexpr float ARRIVAL_DISTANCE = 100.0f;
  static constexpr float TURRET_FIRE_TOLERANCE = 45.0f;  // degrees
  static constexpr std::int32_t DEATH_VOLLEY_UPDATES = 5;
  // Flags a death volley adds on an Always_wreck waypoint: a wreck, kept on its waypoint.
  static constexpr std::uint32_t ALWAYS_WRECK_FLAGS = 0x02 | 0x20;

  explicit CLandVehicleActuator(CAIBase* brain) : CUnitActuator(brain) {}

  void actuate() override;
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) override;
  // The path states' move: towards the route's target waypoint, which the vehicle slows for
  // where the route turns.
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace, const Vector3& goal) override;
  // A move round a body standing on the route: out of the leg's corridor if need be, which
  // the other moves off the route stop short of.
  void goRound(const Vector3& direction, std::uint32_t durationMs);
  bool attack(const TSensedObject* target) override;
  void standFast(std::uint32_t durationMs) override;
  void die() override;
  void turnToFace(const Vector3* direction) override;

  // Direction towards the element's firing distance from the target, and the time in ms the
  // drive there takes at the approach speed (0 when the target is already within the band).
  std::uint32_t approachFiringPosition(const TSensedObject& target, std::int32_t element, Vector3* heading);
  // Units per second the body covers on a drive: a vehicle's top speed, else the run speed.
  float approachSpeed() const;

 protected:
  // The attack's heading towards the target's position, and whether the body faces along it
  // closely enough to shoot (the walking kinds measure both on the ground plane).
  virtual Vector3 attackHeading(const Vector3& targetPosition);
  virtual bool facesForAttack(const Vector3& heading);
  CBrain* brain() const;
  void steer(float speed);
  void loseTarget();
  // A turret holding a homing shot need only point roughly at the target.
  virtual bool turretAimed(CTurretController* turret, std::int32_t element);
  // Last word before the shot leaves; false (with the state it leaves) holds the shot back.
  virtual bool mayFire() { return true; }
  // Every element of the death weapon fired from the launch point at the aim point with the
  // value given, their expiry flags made a wreck's on an Always_wreck waypoint, then the
  // weapon run on for a few steps so the volley leaves the body.
  void fireDeathVolley(CAnimal* unit, Weapon* deathWeapon, const Vector3& launch, const Vector3& aim, float value,
                       const Matrix3x3* rotation);
  // A vehicle on its route brakes while it is faster than it can turn inside the corridor:
  // onto its heading, and onto the next leg at the waypoint ahead. Only for the ground
  // vehicle controller, whose physics slide; the other kinds turn where they stand.
  bool corneringBrakes() const;
  // A vehicle on its route told to turn where it stands brakes straight on until it is down
  // to its turn speed: swung round at speed it would slide out of the corridor.
  bool slidesOnTurning() const;
  // The MOVE_DIRECT step: true (in WAIT, stopped) once within ARRIVAL_DISTANCE of the goal.
  bool directMoveStep();
  // The first frames of an attack: the target still there, the line to it clear of friends;
  // d_goalPos and d_heading set for the shot. False (with the state it leaves) when not.
  bool aimCheck();
  // Which blockers of the line of fire are friends, never fired through.
  virtual FireLineCallback blockerFilter() const { return isFriendlyBlocker; }

 private:
  void attackStep();
  // The running MOVE drives the route (a path state asked for it with its target).
  bool d_routeMove = false;
  // The running MOVE goes round a body on the route (goRound).
  bool d_goingRound = false;
  // The shot of the attack step; false when the turret is not aimed yet.
  bool fireShot();
};
