#pragma once
// The plane's states in the player machine's main machine: ordinary flight (the machine's
// default), the two barrel rolls, the climb (a half loop with a half roll that turns the
// heading round), the dive (the same downwards) and self-righting. The flight itself runs in
// the actuator's flight step and the motion object's flight update; these states steer it.
// A manoeuvre ends by itself and the next choice hands back to flying.
#include "Fenwold/vadad/VadadStates.h"

#include <cstdint>

class CVadadFlyingState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return FLYING; }
};

// One full turn about the roll axis in FlyingStrafeDuration seconds while sliding sideways.
class CVadadRollState : public CVadadState {
 public:
  // direction -1 rolls left, +1 right.
  CVadadRollState(CVadadBrain* b, float direction) : CVadadState(b), d_direction(direction) {}
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;

  float elapsed = 0.0f;  // seconds
  float rollStep = 0.0f;
  float startRoll = 0.0f;
  float accumulatedRoll = 0.0f;

 private:
  float d_direction;
};

class CVadadRollLeftState : public CVadadRollState {
 public:
  explicit CVadadRollLeftState(CVadadBrain* b) : CVadadRollState(b, -1.0f) {}
  std::int32_t getId() override { return ROLL_LEFT; }
};

class CVadadRollRightState : public CVadadRollState {
 public:
  explicit CVadadRollRightState(CVadadBrain* b) : CVadadRollState(b, 1.0f) {}
  std::int32_t getId() override { return ROLL_RIGHT; }
};

// A half loop with a half roll: pitch through pi and roll through pi after their delays,
// then the heading is turned round. The climb goes up, the dive down.
class CVadadLoopState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;

  float startPitch = 0.0f;
  float pitchStep = 0.0f;
  float rollStep = 0.0f;
  float pitchTimeLeft = 0.0f;
  float rollTimeLeft = 0.0f;
  float rollDelayLeft = 0.0f;
  float pitchDelayLeft = 0.0f;
  float holdCameraLeft = 0.0f;
  float startRoll = 0.0f;
  float accumulatedPitch = 0.0f;
  float accumulatedRoll = 0.0f;

 protected:
  struct TTimes {
    float pitch, roll, rollDelay, pitchDelay, holdCamera;
  };
  virtual bool isDive() const = 0;
  virtual TTimes times() const = 0;
  // The manoeuvre control that starts it: up for the climb, down for the dive, swapped by
  // the invert settings 2 and 3.
  bool manoeuvreWanted(bool up) const;
};

class CVadadClimbState : public CVadadLoopState {
 public:
  using CVadadLoopState::CVadadLoopState;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return CLIMB; }

 protected:
  bool isDive() const override { return false; }
  TTimes times() const override;
};

class CVadadDiveState : public CVadadLoopState {
 public:
  using CVadadLoopState::CVadadLoopState;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return DIVE; }

 protected:
  bool isDive() const override { return true; }
  TTimes times() const override;
};

// Turns an upside-down plane over by rolling through pi, then flips the angles so that the
// same attitude reads upright.
class CVadadSelfRightState : public CVadadState {
 public:
  using CVadadState::CVadadState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return SELF_RIGHT; }
};
