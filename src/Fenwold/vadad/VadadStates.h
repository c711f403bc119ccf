#pragma once
// The player machine's behaviour states: each reads its player's controls through the
// brain's control masks and steers only through the motion actuator, the motion object and
// the brain. They run on the brain's state machines (CFStateMgr): begin sets up and hands
// over to during in the same update, during stays (true) or moves to end, and end returns to
// choosing so the next state starts in the same update.
//
//   CFStateMgr main(true);
//   main.d_pStateData = &mainStep;
//   main.addState(new CVadadWalkState(brain), false);   // tests asked in this order
//   main.addState(new CVadadIdleState(brain), true);
//   main.update();                                      // once per logic step
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadControls.h"
#include "ai/FState.h"

#include <cstdint>

class CVadadMotion;
class CVadadMotionActuator;
class CVadadTorsoActuator;
class CVadadWeaponSet;

class CVadadState : public CFState {
 public:
  explicit CVadadState(CVadadBrain* b) : brain(b) {}

  // Registration order on the brain's machines.
  enum AirborneId : std::int32_t { JUMP = 3, LEAP_ATTACK = 4, JET_PACK_HOVER = 6, LANDING = 9 };
  enum Id : std::int32_t { WALK = 1, STRAFE = 2, IDLE = 5, DEATH = 16, FREE_AIM = 17, AIM_IDLE = 18 };
  enum PlaneId : std::int32_t {
    TRANSFORM_TO_PLANE = 7, TRANSFORM_TO_WALKER = 8, ROLL_LEFT = 10, ROLL_RIGHT = 11, CLIMB = 12, DIVE = 13,
    FLYING = 14, SELF_RIGHT = 15
  };

  CVadadBrain* brain;

 protected:
  // The actuator, asserted present ("d_pActuator"); the caller still checks for null.
  CVadadMotionActuator* actuator() const;
  CVadadMotion* motion() const;
  CVadadWeaponSet* weaponSet() const { return brain->d_pWeaponSet; }
  CVadadTorsoActuator* torso() const { return brain->d_pTorsoActuator; }
  // Control queries on the player's input map; an empty map when the player has none.
  const CVadadControlRecord& controls() const { return brain->d_controls; }
  // The player's input map; an idle one for a machine whose player has none.
  const CInputMap& input() const;
  bool twinOrMouseStyle() const;
  std::uint32_t frameMs() const;
  // "trace: state <name>" when QUARNEL_TRACE=1 and the brain traces its play.
  void traceEntry(const char* name) const;
  // "trace: weapon <control>" when QUARNEL_TRACE=1 and the brain traces its play.
  void traceWeapon(const char* control) const;

  // Yaw rate of the walker steering (twin stick and keyboard and mouse), with the aim pitch
  // sent to the free-aim body while auto-aim is off. mouseYawAlways applies the mouse yaw
  // mapping even while the direct-walk planner drives the input.
  float walkerSteeringYaw(bool mouseYawAlways, bool aimPitch);
  // The whole walker steering: single stick turns through the actuator only; other styles
  // give the free-aim body its pitch and the actuator the yaw rate.
  void walkerSteering();
  // Fire primary (active), cycle (pressed), fire secondary (active) and the weapon-select
  // controls, in that order or with select before fire secondary.
  void walkerWeaponControls(bool selectBeforeSecondary);
  // Inertias, angles and move mode of a walker (idle and walk begins).
  void walkingSetUp();
  // The inertias the walking set-up zeroed for the twin-stick styles, back from the data.
  void walkingCleanUp(CFStateData* data);
  // A machine left upside down once its torso has turned: flip pitch, yaw and roll to the
  // same attitude the right way up, and bring the free aim along.
  void upsideDownCorrection();

  // ---- transformation and flight (VadadStateBlocks.cpp) ----
  // The main body's forward and strafe inputs from the actuator's demands.
  void feedDemands();
  // Fire primary and secondary (active), cycle (pressed) and select on the plane's controls.
  void planeWeaponControls();
  // The first aim-point offset back from its stored copy.
  void restoreAimOffset();
  // Plane pitch from the plane pitch axis to the main body. A roll maps the mouse even while
  // the direct-walk planner drives, and inverts it in every style.
  void planePitch(bool forRoll);
  // Height of the motion object's reference point.
  float referenceHeight() const;
  // MaxCeiling as the whole number the flight states compare with.
  float ceiling() const;
  // dt, the current logic step in seconds (1 / n for n updates per second).
  float stepSeconds() const { return static_cast<float>(frameMs()) * 0.001f; }
};

class CVadadIdleState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData* data) override;  // keep idling
  std::int32_t getId() override { return IDLE; }

  std::uint8_t transformReleased = 1;
};

class CVadadWalkState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return WALK; }

  std::uint8_t jumpReleased = 0;
  std::uint8_t transformReleased = 0;
};

class CVadadStrafeState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData* data) override;  // keep strafing
  std::int32_t getId() override { return STRAFE; }
};

// Aim machine: free aim while its control is held in a walker.
class CVadadFreeAimState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return FREE_AIM; }
};

// Aim machine default: the aim control tracks targets.
class CVadadAimIdleState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return AIM_IDLE; }
};

// Main machine: the only state a dead machine takes. It plays the death out once, then
// stays without doing anything.
class CVadadDeathState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return DEATH; }

  std::uint8_t firstEntry = 1;
  std::uint32_t elapsedMs = 0;
};
