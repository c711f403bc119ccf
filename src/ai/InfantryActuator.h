#pragma once
// CBlokeActuator: carries out the behaviour states' requests for infantry and civilians.
// The body walks through its walking motion controller and shows it through its flip
// animations: a move starts the walk (or run) loop and goes forward only once that loop
// plays, a turn plays the turn-on-the-spot loop, a wait plays the stand loop or an idle
// fidget, an attack fires on the attack animation's fire frame, look and feed last while
// their gesture plays and death while the death animation runs out.
//
//   actuator->moveTo(direction, 3000, 1);   // walk loop; turn first, then walk along it
//   every logic step: actuator->actuate();   // reads and requests the animation instance
#include "ai/WalkingActuator.h"

class CAnimInstance;

// Animation ids of a walking unit's flip-animation group.
enum EBlokeAnim : std::int32_t {
  BLOKE_ANIM_WALK = 0,
  BLOKE_ANIM_RUN = 1,
  BLOKE_ANIM_FEED = 2,
  BLOKE_ANIM_DEATH = 3,
  BLOKE_ANIM_STAND = 4,
  BLOKE_ANIM_LOOK = 5,
  BLOKE_ANIM_ATTACK_UP = 6,  // 7 level, 8 down; element 1 has 16, 17, 18
  BLOKE_ANIM_TURN = 9,
  BLOKE_ANIM_FIDGET_FIRST = 12,  // 12 to 15
  BLOKE_ANIM_FIDGET_LAST = 15,
};

// The play mode of a once-played animation that has reached its last frame and holds it.
constexpr std::int32_t ANIM_STATE_HOLD = 2;

class CBlokeActuator : public CWalkingActuator {
 public:
  static constexpr float ATTACK_FACING = 0.8f;  // about 36.9 degrees either side
  static constexpr float LEAST_DEATH_REACH = 10.0f;

  explicit CBlokeActuator(CAIBase* brain) : CWalkingActuator(brain) {}

  void actuate() override;
  // An idle animation (a fidget now and then, else the stand loop); state WAIT. The body is
  // stopped by the next actuate.
  void stop() override;
  // NONE, or WAIT while standing or fidgeting with the speed exactly 0.
  bool isIdle() override;
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) override;
  void moveDirect(const Vector3& position, std::uint32_t run) override;
  void die() override;
  void look() override;
  void feed() override;
  void turnToFace(const Vector3* direction) override;
  std::int32_t drawDebug(std::int32_t x, std::int32_t y) override;
  float steerTowards(const Vector3* point) override;

  // The idle animation stop plays for a draw r of rand() % 100.
  static std::int32_t idleAnimFor(std::int32_t r);
  static bool isAttackAnim(std::int32_t id);

  CAnimInstance* animInstance() const;

 protected:
  float attackFacing() const override { return ATTACK_FACING; }
  void speedStep(float f) override;
  void arrive() override;

 private:
  void gestureStep(std::int32_t gesture);
  void attackStep();
  void idleStep();
  void deathStep();
  void stopMotion();
  // The fire frame of the chosen element: the definition's fire1onanimframe for element 0,
  // fire2onanimframe for element 1 (and fire1onanimframe for any other).
  std::int32_t fireFrame() const;
};
