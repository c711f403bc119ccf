#pragma once
// ===========================================================================================
// State chains: the light state pattern of the game code. A state is an object with enter,
// update and exit; it hands over by chaining its successor (chainNext), and a runner, itself
// a state, drives the current state of one chain once per call. The game logic's views and
// players, the camera rig's modes and the player machine's animation scheduler run on it.
// The runner owns no states: whoever builds them deletes them.
//
//   runner.start(&first, context);
//   runner.update(input);          // first call: first.enter(), first.update(input, context)
//   // inside first.update: chainNext(&second);
//   runner.update(input);          // first.exit(), second.enter(), second.update(...)
// ===========================================================================================
#include <cstdint>

class CStateChain {
 public:
  CStateChain() : m_id(0xFFFF) {}
  explicit CStateChain(std::uint16_t id, std::int32_t /*unused*/ = 0) : m_id(id) {}
  virtual ~CStateChain() = default;
  CStateChain(const CStateChain&) = delete;
  CStateChain& operator=(const CStateChain&) = delete;

  virtual void enter() {}
  virtual std::int32_t update(std::intptr_t /*input*/, std::intptr_t /*context*/) { return 0; }
  virtual void exit() {}

  void reset() {
    m_previous = m_next = nullptr;
    m_enterPending = m_finished = m_repeat = false;
  }
  // Hands over to next at the runner's next update.
  CStateChain* chainNext(CStateChain* next) {
    m_next = next;
    next->m_previous = this;
    m_finished = true;
    return next;
  }

  std::uint16_t getId() const { return m_id; }

  CStateChain* m_previous = nullptr;
  CStateChain* m_next = nullptr;
  std::intptr_t m_context = 0;
  std::uint16_t m_id;
  bool m_enterPending = false;
  bool m_finished = false;
  bool m_repeat = false;
};

// Drives the current state of one chain; it does not own the states.
class CStateChainRunner : public CStateChain {
 public:
  CStateChainRunner() = default;

  void start(CStateChain* first, std::intptr_t context) {
    m_runnerContext = context;
    m_current = nullptr;
    setCurrent(first);
  }
  void setCurrent(CStateChain* state) {
    m_enterPending = true;
    m_current = state;
    state->m_context = m_runnerContext;
  }
  void setContext(std::intptr_t context) { m_runnerContext = context; }
  CStateChain* getCurrent() const { return m_current; }

  // Runs the chain once: a finished state is exited and its successor entered, then the
  // current state updates; a state whose repeat flag is 1 runs another pass at once.
  std::int32_t update(std::intptr_t input, std::intptr_t /*ignored*/ = 0) override;

 private:
  CStateChain* m_current = nullptr;
  std::intptr_t m_runnerContext = 0;
};
