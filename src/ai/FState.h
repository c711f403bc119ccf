#pragma once
// The small finite-state machine that brains, their behaviour states and animation
// instances run once per update. The owner keeps the state data (CFStateData, which it may
// extend), assigns it and registers its states; update dispatches to the current state's
// begin, during or end by the data's state type until one of them answers true, and picks
// the next state by the states' tests whenever the type is SELECT.
//
//   CFStateMgr machine(true);              // deletes its states with it
//   machine.d_pStateData = &data;          // data.type == CFStateData::SELECT
//   machine.addState(new CPatrol, false);
//   machine.addState(new CIdle, true);     // taken when no test accepts
//   machine.update();                      // once per update of the owner
//
// Only the states move the type on (BEGIN to DURING to END to SELECT, or as they choose);
// the machine sets it only when it picks a state (BEGIN).
#include "utility/LList.h"

#include <cstdint>

struct CFStateData {
  static constexpr std::int32_t SELECT = 0;  // no state is running: the next pass picks one
  static constexpr std::int32_t BEGIN = 1;
  static constexpr std::int32_t DURING = 2;
  static constexpr std::int32_t END = 3;

  std::int32_t getStateType() const { return type; }

  std::int32_t type = SELECT;
};

class CFState {
 public:
  virtual ~CFState() = default;
  // For begin, during and end: true ends the machine's update, false dispatches again at
  // once (after the state moved the type on).
  virtual bool begin(CFStateData* data) = 0;
  virtual bool during(CFStateData* data) = 0;
  virtual bool end(CFStateData* data) = 0;
  // Whether this state wants to start now.
  virtual bool test(CFStateData* data) = 0;
  // A further question owners may ask of a state; the machine never does.
  virtual bool sharedDefault(CFStateData* /*data*/) { return true; }
  virtual std::int32_t getId() = 0;
  // Draws this state's debug line at pixel (x, y); returns the y of the next line.
  virtual std::int32_t debugText(std::int32_t x, std::int32_t y);
};

class CFStateMgr {
 public:
  // A cycle of states that never answers true is cut at this pass of one update.
  static constexpr std::uint32_t MAX_PASSES = 1000;

  explicit CFStateMgr(bool ownsStates) : d_ownsStates(ownsStates) {}
  // Deletes the registered states when it owns them.
  virtual ~CFStateMgr();
  CFStateMgr(const CFStateMgr&) = delete;
  CFStateMgr& operator=(const CFStateMgr&) = delete;

  // Appends the state (asserts "pState"); a default replaces any earlier default.
  void addState(CFState* pState, bool isDefault);
  // One update of the owner. Does nothing without state data or states. When no state
  // accepts, the default begins and runs (both answers ignored) and the update ends; with
  // no default the program stops.
  void update();
  // Draws the machine's line and the current state's; returns the y of the next line.
  std::int32_t dump(std::int32_t x, std::int32_t y);

  std::uint32_t getNumStates() const { return d_states.getNumItems(); }

  LList d_states;  // CFState*, in registration order
  CFState* d_pCurrent = nullptr;
  CFStateData* d_pStateData = nullptr;  // assigned by the owner
  CFState* d_pDefaultState = nullptr;
  bool d_ownsStates;
  bool d_inDefault = false;  // the default was entered in the current update

 private:
  // The SELECT pass: the first accepting state begins, else the default runs.
  void selectState();
};
