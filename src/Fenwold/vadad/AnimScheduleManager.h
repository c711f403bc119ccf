#pragma once
// ===========================================================================================
// The animation scheduler of one channel (legs or torso) of the player machine. A block file
// (the anim-state script) names animation states; each plays one animation at a set speed.
// A state is entered when the game code asks for its numbered program call (its start
// conditions met) or when another state hands over to it through NextAnimId, and is left
// when one of its end conditions on the animation's progress is met. Conditions may raise a
// numbered callback event, which the record carries to the owner.
//
//   AnimScheduleManager legs;
//   legs.start("data\\vadad\\legs.ass", &legsRecord);
//   legs.requestProgramCall(3);      // refused (false) while a call runs
//   legs.update(&legsRecord);        // once per frame; then read legsRecord.pendingEvent
//
// The states run on a state chain: an idle state, which frees the manager for the next call
// and hands over to the requested state, and one CAnimStateDescription per script block.
// ===========================================================================================
#include "Fenwold/vadad/StateChain.h"

#include <cstdint>
#include <memory>
#include <vector>

class CAnimAccess;

// Watches one animation's position: fires once per cycle when it passes the threshold.
class CAnimMonitor {
 public:
  void set(CAnimAccess* instance, std::int32_t animId, float threshold);
  void update();

  std::uint8_t fired = 0;      // latched until the animation wraps or changes
  std::uint8_t justFired = 0;  // this update only
  CAnimAccess* instance = nullptr;
  std::int32_t animId = -1;
  float threshold = 0.0f;
  float tolerance = 0.01f;
  float lastPosition = 0.0f;
  float firedPosition = 0.0f;
};

// One start or end condition of a state.
class CAnimCondition {
 public:
  enum Type : std::int32_t { FINISHED = 0, PASSED_TIME = 2, AT_ONCE = 3 };

  bool test(CAnimAccess* instance);

  std::int32_t MonitorAnimId = -1;
  std::int32_t Type = AT_ONCE;
  std::int32_t CallbackEvent = -1;
  float AnimTime = 0.0f;
  float MinMonitorAnimSpeed = 0.0f;
  CAnimMonitor monitor;
  std::uint8_t fired = 0;
};

// One channel's link to its manager, owned by the animation control.
struct CAnimScheduleRecord {
  CAnimAccess* instance = nullptr;
  CStateChain* requestedState = nullptr;
  std::int32_t pendingEvent = -1;
  std::uint8_t* busy = nullptr;
};

// Neither an animation nor a program call: the value of a state whose block lacks the key.
constexpr std::int32_t ANIM_NONE = -1000000;

class CAnimStateDescription : public CStateChain {
 public:
  static constexpr std::size_t MAX_NAME = 64;

  void enter() override;
  std::int32_t update(std::intptr_t input, std::intptr_t context) override;

  CAnimScheduleRecord* record() const { return reinterpret_cast<CAnimScheduleRecord*>(m_context); }

  char StateName[MAX_NAME] = {};
  std::vector<CAnimCondition> startConditions;
  std::vector<CAnimCondition> endConditions;
  std::int32_t AnimId = ANIM_NONE;
  std::int32_t NextAnimId = -1;
  float AnimPlaySpeed = 1.0f;
  bool AnimPlaySpeedFromWalk = false;
  std::int32_t ProgramCall = ANIM_NONE;
  CStateChain* next = nullptr;
  // False when the state names an animation its channel lacks: it is reported and never run.
  bool usable = true;
};

// A condition list is met by its first condition (in file order) that tests true; the result
// carries that condition's callback event, else -1.
bool conditionsMet(std::vector<CAnimCondition>& conditions, CAnimAccess* instance, std::int32_t* event);

class AnimScheduleManager {
 public:
  static constexpr std::int32_t MAX_CONDITIONS = 14;

  AnimScheduleManager();
  ~AnimScheduleManager();
  AnimScheduleManager(const AnimScheduleManager&) = delete;
  AnimScheduleManager& operator=(const AnimScheduleManager&) = delete;

  void start(const char* scriptFile, CAnimScheduleRecord* record);
  // Reads the script's states; a file that cannot be read gives none. Returns the count.
  std::size_t load(const char* scriptFile);
  void init(CAnimScheduleRecord* record);
  bool requestProgramCall(std::int32_t id);
  void update(CAnimScheduleRecord* record);
  CAnimStateDescription* findStateByAnimId(std::int32_t id);
  // The current state hands over to idle.
  void abort();
  void resetConditions();

  std::size_t numStates() const { return states.size(); }
  CAnimStateDescription* state(std::size_t i) { return states[i].get(); }
  CStateChain* idleState() { return idle.get(); }
  CStateChain* currentState() const { return runner.getCurrent(); }
  std::int32_t pendingProgramCall() const { return pendingCall; }
  bool isBusy() const { return busy != 0; }

 private:
  std::vector<std::unique_ptr<CAnimStateDescription>> states;
  CStateChainRunner runner;
  std::unique_ptr<CStateChain> idle;
  std::int32_t pendingCall = 0;
  std::uint8_t busy = 0;
  char scriptName[260] = {};
};
