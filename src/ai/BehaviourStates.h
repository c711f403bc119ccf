#pragma once
// The behaviour states a brain registers (which ones, and in which order, is the brain's
// choice per unit type). Each decides in test whether it may start, asks the actuator for
// something in begin, checks every step in during whether to go on, and hands back to the
// machine's choice in end. They read the world state, the path follower and the herd, and
// act only through the actuator.
//
//   brain->addState(new CKilledState(brain), false);
//   brain->addState(new CBasicWaitState(brain), true);   // the default
//
// Ids: Killed 1, Wait 4, Run Away heard 5, Advanced Lonely 7, Basic Wait 8, Avoiding 9,
// herd route follower and path follower both 10, weapons fire 11, path error 12, chase 13.
#include "ai/FState.h"
#include "utility/vectormath.h"

#include <cstdint>

class CActuator;
class CBrain;
class CGameObject;
class CPathFollower;
class CWorldState;

// What every behaviour state shares: its brain and the shared during and end.
class CBehaviourState : public CFState {
 public:
  explicit CBehaviourState(CBrain* brain) : d_pBrain(brain) {}
  ~CBehaviourState() override { d_pBrain = nullptr; }

  bool during(CFStateData* data) override;  // second question, then the actuator's idleness
  bool end(CFStateData* data) override;     // the actuator stops; SELECT
  bool sharedDefault(CFStateData* data) override { return test(data); }
  std::int32_t debugText(std::int32_t x, std::int32_t y) override;
  // The debug name drawn by debugText.
  virtual const char* name() const = 0;

  CBrain* d_pBrain;

 protected:
  CWorldState* world() const;
  CActuator* actuator() const;
  CGameObject* body() const;
  CPathFollower* follower() const;
  // The body's position and forward from its motion controller.
  Vector3 position() const;
  Vector3 forward() const;
  bool dead() const;
  bool followOnly() const;
  bool onPath() const;
  bool holding() const;
  bool offPath() const;
  bool held() const;
  bool brainDefaulting() const;
  static std::uint32_t now();
  // SELECT without stopping the actuator.
  static bool plainEnd(CFStateData* data);
  // With QUARNEL_TRACE=1, "trace: unit <handle> <name> <what> at <x> <y>" (the name is the
  // type's for a unit without one), for following the units of a running level from its log.
  void traceUnit(const char* what) const;
};

class CKilledState : public CBehaviourState {
 public:
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData*) override { return true; }
  std::int32_t getId() override { return 1; }
  const char* name() const override { return "Killed State"; }

  std::uint32_t d_deathTime = 0;
};

class CWaitState : public CBehaviourState {
 public:
  enum EActivity : std::int32_t { WAITING = 0, FEEDING = 1, LOOKING = 2, TURNING = 3 };
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 4; }
  const char* name() const override { return "Wait State"; }
  std::int32_t debugText(std::int32_t x, std::int32_t y) override;

  // Picks the next activity (never looking or turning twice in a row) and asks for it.
  void chooseActivity();

  std::int32_t d_activity = WAITING;
  std::uint32_t d_activityEnd = 0;
  bool d_turnStarted = false;
  bool d_defaulting = false;
  Vector3 d_desiredDirection{0.0f, 0.0f, 0.0f};
};

class CRunAwayHeardState : public CBehaviourState {
 public:
  static constexpr std::uint32_t OFF_PATH_SUPPRESSION_MS = 2000;
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData* data) override;
  std::int32_t getId() override { return 5; }
  const char* name() const override { return "Run Away heard State"; }

  std::uint32_t d_suppressedUntil = 0;  // 0: not suppressed
};

class CAdvancedLonelyState : public CBehaviourState {
 public:
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 7; }
  const char* name() const override { return "Advanced Lonely State"; }
  std::int32_t debugText(std::int32_t x, std::int32_t y) override;
};

class CBasicWaitState : public CBehaviourState {
 public:
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 8; }
  const char* name() const override { return "Basic Wait State"; }

  std::uint32_t d_waitEnd = 0;
  bool d_defaulting = false;
};

class CAvoidingState : public CBehaviourState {
 public:
  // An object lighter than this share of the body's mass is walked through, not avoided.
  static constexpr float LIGHT_MASS_RATIO = 0.25f;
  // goesRoundOnRoute: a body standing on the unit's route ahead of it is gone round, out of
  // the corridor if need be, and the route taken up again beyond it (the units on the ground,
  // whose way round is wider than their corridors; their brain asks this state before the
  // path error state, which would bring them back into the body).
  explicit CAvoidingState(CBrain* brain, bool goesRoundOnRoute = false)
      : CBehaviourState(brain), d_goesRoundOnRoute(goesRoundOnRoute) {}
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 9; }
  const char* name() const override { return "Avoiding State"; }
  std::int32_t debugText(std::int32_t x, std::int32_t y) override;

  // The direction that passes the other object with a margin when it is ahead, or veers away
  // from it over the ground when it is beside or behind; false when a query failed.
  bool avoidingDirection(CGameObject* other, Vector3* out) const;
  // dir from from, held to the landscape for a step aside's reach.
  Vector3 onMap(const Vector3& from, const Vector3& dir) const;
  // A way aside when there is no way round: (1 to 100, 1 to 100, 0) of rand(), normalised.
  static Vector3 randomStepAside();

  // One step aside lasts this long; the machine then chooses again.
  static constexpr std::uint32_t STEP_ASIDE_MS = 1500;
  // The way round is steered anew once it has turned more than about ten degrees.
  static constexpr float RESTEER_DOT = 0.985f;

  // On a route, with goesRoundOnRoute: whether `other` stands in the corridor ahead, not yet
  // passed by the two bodies' reach; and the way round it, towards a point beside it (half the
  // least separation clear of touching, so that the unit still keeps it in view as close)
  // and a reach beyond, on the side of the route the unit is on.
  bool blocksTheRouteAhead(CGameObject* other) const;
  bool wayRoundOnRoute(CGameObject* other, Vector3* out) const;
  // The step aside asked of the actuator: a land vehicle's way round a body on its route may
  // leave the corridor.
  void stepAside(const Vector3& dir, std::uint32_t durationMs);

  const bool d_goesRoundOnRoute = false;
  std::uint32_t d_word = 0;
  Vector3 d_heading;            // the direction of the running step aside
  std::uint32_t d_moveEnd = 0;  // when it ends (game ms)
};

class CHerdRouteFollowerState : public CBehaviourState {
 public:
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 10; }
  const char* name() const override { return "herd route follower state"; }
};

class CPathFollowerState : public CBehaviourState {
 public:
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  // As the shared during; while it runs the move heads for the target waypoint from where the
  // unit is now, or back onto the path line while the unit is outside its corridor.
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override { return plainEnd(data); }
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 10; }
  const char* name() const override { return "path follower state"; }
  std::int32_t debugText(std::int32_t x, std::int32_t y) override;
};

class CWeaponsFireState : public CBehaviourState {
 public:
  static constexpr std::uint32_t STAMP_AGE_MS = 1000;
  static constexpr std::uint32_t REFUSAL_MS = 2000;
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 11; }
  const char* name() const override { return "weapons fire state"; }

  std::uint32_t d_nextAllowedStart = 0;
  std::uint32_t d_firedStamp = 0;
};

class CPathErrorState : public CBehaviourState {
 public:
  CPathErrorState(CBrain* brain, bool acceptWhileNotHolding = true, bool acceptWhileHolding = true)
      : CBehaviourState(brain), d_acceptNotHolding(acceptWhileNotHolding), d_acceptHolding(acceptWhileHolding) {}
  bool begin(CFStateData* data) override;
  // As the shared during, ending at once when the unit is back inside its corridor (the path
  // follower state takes over); while it runs the move follows the follower's direction.
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override { return plainEnd(data); }
  bool test(CFStateData* data) override;
  bool sharedDefault(CFStateData*) override { return !dead(); }
  std::int32_t getId() override { return 12; }
  const char* name() const override { return "path error state"; }
  std::int32_t debugText(std::int32_t x, std::int32_t y) override;

  std::uint32_t d_word = 0;
  bool d_acceptNotHolding;
  bool d_acceptHolding;
};

class CChaseState : public CBehaviourState {
 public:
  using CBehaviourState::CBehaviourState;
  bool begin(CFStateData* data) override;
  bool during(CFStateData* data) override;
  bool end(CFStateData* data) override { return plainEnd(data); }
  bool test(CFStateData* data) override;
  std::int32_t getId() override { return 13; }
  const char* name() const override { return "chase state"; }
};
