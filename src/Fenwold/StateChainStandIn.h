#pragma once
// ===========================================================================================
// STAND-IN state chain (CStateChain, CStateChainRunner) for the camera rig's modes and the
// game logic's view states, until the player machine's second half brings the state-chain
// facility; replaced as a whole by it. It behaves as that facility does: a state hands over
// with chainNext and the runner exits it, enters the successor and updates it on its next
// update.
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

  std::int32_t update(std::intptr_t input, std::intptr_t /*ignored*/ = 0) override {
    if (m_current == nullptr) return 0;
    std::int32_t result = 0;
    do {
      if (m_current->m_finished) {
        CStateChain* next = m_current->m_next;
        m_current->exit();
        m_current->m_finished = false;
        m_current->m_repeat = false;
        setCurrent(next);
      }
      if (m_enterPending) {
        m_current->enter();
        m_enterPending = false;
      }
      result = m_current->update(input, m_runnerContext);
    } while (m_current->m_repeat);
    return result;
  }

 private:
  CStateChain* m_current = nullptr;
  std::intptr_t m_runnerContext = 0;
};
