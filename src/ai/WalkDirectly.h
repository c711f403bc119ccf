#pragma once
// CWalkDirectly: walks a body to a point the way a player would, by pressing the actions of
// an input map (turn until facing the point, then forward until within 100 units). The
// player machine uses it for scripted walks; whoever drives it sets the state and calls
// update once per logic step with the map the body reads its controls from.
//
//   CWalkDirectly walk(landValidate);
//   walk.start(brain, target, actions);
//   walk.d_state = CWalkDirectly::WALK;
//   each step: walk.update(run, map, false);   // state RELEASED once the point is reached
#include "utility/vectormath.h"

#include <cstdint>

class CAIBase;
class CInputMap;
struct CLandValidate;

class CWalkDirectly {
 public:
  enum EState : std::int32_t { IDLE = 0, RELEASED = 1, TURN = 2, WALK = 3, CREEP = 4, FORWARD = 5 };
  static constexpr float ARRIVAL_DISTANCE = 100.0f;
  static constexpr float FACING_COS = 0.99f;
  static constexpr float PRESS = 500.0f;
  static constexpr float CREEP_PRESS = 200.0f;
  static constexpr std::uint32_t RESET_STEP_TIME = 500;

  // The actions pressed: forward and the two turns, for walking and for running.
  struct TActions {
    std::uint32_t walkForward = 0, walkLeft = 0, walkRight = 0;
    std::uint32_t runForward = 0, runLeft = 0, runRight = 0;
  };

  // The land validation bounds the playable extent (reported when null).
  explicit CWalkDirectly(const CLandValidate* pLandValidate);

  // Counters and target back to their start; the step time to 500.
  void clear();
  // Takes the walker's position from the brain's motion controller and the target and actions.
  void start(CAIBase* pBrain, const Vector3& target, const TActions& actions);
  // One step of the walk. The map is cleared first; an unknown state stops the program.
  void update(bool run, CInputMap& map, bool second);

  const CLandValidate* d_pLandValidate;
  CAIBase* d_pBrain = nullptr;
  const Vector3* d_pPosition = nullptr;  // the walker's, in its motion controller
  Vector3 d_target{0.0f, 0.0f, 0.0f};
  bool d_run = false;
  bool d_second = false;
  TActions d_actions;
  std::int32_t d_state = IDLE;
  bool d_turnStarted = false;  // facing was reached once in this walk: only the distance counts
  float d_lastCos = 0.0f;
  float d_lastCross = 0.0f;
  std::uint32_t d_stepTime = RESET_STEP_TIME;

 private:
  void release(CInputMap& map) const;
  // Presses the turn towards the target; true when already facing it.
  bool steer(CInputMap& map);
  std::uint32_t forwardAction() const { return d_run ? d_actions.runForward : d_actions.walkForward; }
};
