#pragma once
// CStegActuator: carries out the behaviour states' requests for a herd animal by walking
// its body with animations. It grazes (feed gesture and the feeding sound), looks about,
// stands, walks or runs along a heading for a time or to a point, turns to face, and dies;
// it never attacks and never stands fast. Moves wait until the walk, run or turn animation
// is current, so a body blending out of a gesture does not slide.
//
// Steering has a wide tolerance band: a body that is not turning starts to turn only once
// it points 0.65 or less along the wanted direction (about 49 degrees off) and turns until
// it points better than 0.95 (about 18 degrees); a new move starts turning at once.
//
//   actuator->moveTo(direction, 3000, 1);   // walk for three seconds, turning first
//   every logic step: actuator->actuate();   // then motion->update()
#include "ai/Actuator.h"

#include <cstdint>

class CAnimInstance;
class CGameObject;
class CObjAnimInstance;

class CStegActuator : public CActuator {
 public:
  // Animation ids of the herd animal's group.
  enum EAnim : std::int32_t {
    WALK_ANIM = 0,
    RUN_ANIM = 1,
    FEED_ANIM = 2,
    DEATH_ANIM = 3,
    WAIT_ANIM = 4,
    LOOK_ANIM = 5,
    TURN_ANIM = 9,
  };
  static constexpr float START_TURN_DOT = 0.65f;  // 0.95 - 0.3
  static constexpr float STOP_TURN_DOT = 0.95f;
  // A redirected MOVE's band: it turns again below 0.985 (about 10 degrees) and on until
  // 0.995 (about 6 degrees), so a body led along a line keeps to it.
  static constexpr float TRACK_START_DOT = 0.985f;
  static constexpr float TRACK_STOP_DOT = 0.995f;
  static constexpr float WALK_FACTOR = 0.75f;     // below it the body turns on the spot
  static constexpr float MIN_FACTOR = 0.25f;
  static constexpr float ARRIVAL_DISTANCE = 100.0f;
  static constexpr std::int32_t DEATH_VOLLEY_UPDATES = 5;

  explicit CStegActuator(CAIBase* brain) : CActuator(brain) {}

  void actuate() override;
  // Stand animation and state WAIT; actuate stops the body once the stand animation plays.
  void stop() override;
  void reset() override { d_state = ACT_NONE; }
  // NONE, or WAIT once the stand animation is current, whatever the body's speed.
  bool isIdle() override;
  void moveTo(const Vector3& direction, std::uint32_t durationMs, std::int32_t pace) override;
  // A running MOVE takes the new heading: a walking body walks on while the heading lies
  // within the tracking band of its forward vector, else it turns towards it again.
  void redirect(const Vector3& direction, const Vector3& goal) override;
  void moveDirect(const Vector3& position, std::uint32_t run) override;
  // A herd animal cannot attack: false, nothing changes.
  bool attack(const TSensedObject*) override { return false; }
  // Reported; a herd animal never stands fast.
  void standFast(std::uint32_t durationMs) override;
  void die() override;
  void look() override;
  // The feed gesture, and the feeding sample once at the body.
  void feed() override;
  void turnToFace(const Vector3* direction) override;
  // "Steg Actuator" and the state line; returns y + 20.
  std::int32_t drawDebug(std::int32_t x, std::int32_t y) override;

  // The steering's factor towards d_heading (flattened in place) or towards d_goalPos: 1.0
  // when no turn is needed (the turn rates left at 0), else the alignment, with the body
  // set turning towards the wanted side.
  float steerTowardsHeading();
  float steerTowardsGoal();

  Vector3 d_goalPos;
  Vector3 d_heading;
  bool d_moving = false;  // also the steering's turning flag
  bool d_run = false;
  bool d_turnDone = false;
  std::uint32_t d_orderTime = 0;
  bool d_gestureStarted = false;
  bool d_newOrder = false;
  std::int32_t d_turnSide = 0;  // +1 after a positive yaw rate (clockwise seen from above), -1 after a negative one
  bool d_useIdleAnim = true;
  bool d_tracking = false;  // the turn was opened by a redirect: it uses the tracking band

 private:
  CObjAnimInstance* motion() const;
  CAnimInstance* anim() const;
  CGameObject* body() const;
  void stopMotion();
  float steer(const Vector3& wanted);
  void speedStep(float factor);
  void headingStep();
  void goalStep();
  void gestureStep(std::int32_t gesture);
  void fireDeathVolley();
};
