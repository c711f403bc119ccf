#pragma once
// The walker's airborne behaviour states: the jump (a wind-up on the ground, a launch, a
// boost while jump is held, the landing animation), the leap attack with the hand weapon
// out of a jump, the jet-pack hover and the landing that follows a hover or the change back
// to walker. Like the ground states they only set demands on the motion actuator and inputs
// on the motion object's bodies; the motion steps do the moving.
//
//   main.addState(new CVadadJumpState(brain), false);         // order 3
//   main.addState(new CVadadLeapAttackState(brain), false);   // order 4
//   main.addState(new CVadadJetPackHoverState(brain), false); // order 6
//   main.addState(new CVadadLandingState(brain), false);      // order 9
#include "Fenwold/vadad/VadadStates.h"
#include "utility/vectormath.h"

#include <cstdint>

class CMechData;

// Milliseconds from a mech data value: truncated, and held to 0..2^31-1 so that a huge,
// negative or undefined value cannot overflow the timers (a value outside is reported).
std::int32_t vadadMillisecondsFromData(double ms, const char* what);
// Milliseconds of ratio x scale where the ratio is value / divisor: a divisor of 0 (or
// an undefined result) gives no time at all, reported.
std::int32_t vadadLockoutMilliseconds(double value, double divisor, double scale, const char* what);

// What the airborne states share: the steering used on the launch and the landing, feeding
// the actuator's demands to the main body, and the jump's sounds and rumbles.
class CVadadAirborneState : public CVadadState {
 public:
  using CVadadState::CVadadState;

 protected:
  // Single stick: the walker steering. Other styles: the aim pitch through the mouse pitch
  // mapping at the twin-stick pitch speed, the yaw through the mouse yaw mapping at the
  // twin-stick yaw speed (with the twin-stick band), to the actuator.
  void launchSteering();
  // The main body's forward and strafe inputs take the actuator's demands. With bounce
  // consulted and the motion object's bounce flag set, the machine is pushed back instead:
  // its speeds are set to -0.85 times the demanded move.
  void feedDemands(bool consultBounce);
  // A VadadSFX sound at the main body, when registered.
  void playSound(std::int32_t id);
  static void startRumble(CRumbleEffect* effect);
  bool nearGround() const;
};

class CVadadJumpState : public CVadadAirborneState {
 public:
  static constexpr std::int32_t WIND_UP_MS = 300;

  using CVadadAirborneState::CVadadAirborneState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return JUMP; }

  std::uint8_t jumpInProgress = 0;
  std::int32_t boostLeftMs = 0;
  std::uint8_t jumpReleased = 0;
  std::uint8_t justLaunched = 0;
  float previousVerticalSpeed = 0.0f;
  std::uint8_t leaveRequest = 0;
  std::uint8_t landingToPlay = 0;
  std::int32_t windUpMs = WIND_UP_MS;
};

class CVadadLeapAttackState : public CVadadAirborneState {
 public:
  using CVadadAirborneState::CVadadAirborneState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return LEAP_ATTACK; }

  Vector3 savedGravity{0.0f, 0.0f, 1.0f};
  std::int64_t elapsedMs = 0;
  std::int64_t totalMs = 0;
};

// Reads the input map's first-bank bits directly: 0x2 thrust, 0x20 keep the pitch, 0x40
// burn (or strafe with the stick). The jump held is thrust as well: the key that jumps lifts
// the machine on its jets for as long as it is held, whatever bit the control style gives it.
class CVadadJetPackHoverState : public CVadadAirborneState {
 public:
  static constexpr std::uint32_t BIT_THRUST = 0x2;
  static constexpr std::uint32_t BIT_KEEP_PITCH = 0x20;
  static constexpr std::uint32_t BIT_BURN = 0x40;

  using CVadadAirborneState::CVadadAirborneState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData* data) override;  // keep hovering
  std::int32_t getId() override { return JET_PACK_HOVER; }
  // The jump control held in the first bank (or newly pressed, when asked).
  bool jumpHeld(bool orPressed) const;
  // The input map's stick X, -500 to 500, that turns (or strafes) the hover. With a pad it is
  // the left stick's, past its dead zone; the keyboard and mouse sample no stick, and there
  // the cursor's place gives it as it turns the walker.
  float stickX(const CInputMap& map) const;

  float turn = 0.0f;
  float pitchTarget = 0.0f;
  float thrust = 0.0f;
  float strafe = 0.0f;
};

class CVadadLandingState : public CVadadAirborneState {
 public:
  static constexpr std::int32_t START_TIMER_MS = 2000;

  using CVadadAirborneState::CVadadAirborneState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData* data) override;  // keep landing
  std::int32_t getId() override { return LANDING; }

  std::int32_t timerMs = START_TIMER_MS;
  std::uint8_t touchedDown = 0;
  float targetForwardSpeed = 0.0f;
  std::uint8_t fromHover = 0;
  std::uint8_t damageDealt = 0;
  float fallSpeed = 0.0f;  // world units per second, downwards

  // What a fall at this speed (world units per second) takes from the machine: nothing up to
  // the mech data's threshold, else CrashingFallingVelocityDamageModifier per metre per
  // second of the fall, truncated.
  static float fallDamage(const CMechData& r, float fallSpeed);
  // The impact damage a landing takes for free: that of a fall just at the threshold.
  static float landingAllowance(const CMechData& r);

 private:
  float currentFallSpeed() const;
  void timeTheLockout();
};
