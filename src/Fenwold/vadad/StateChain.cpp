/*
 * Steps a chain of states: swaps out a finished state, enters a pending one, then updates it,
 * looping while it asks to repeat.
 */
#include "Fenwold/vadad/StateChain.h"

std::int32_t CStateChainRunner::update(std::intptr_t input, std::intptr_t /*ignored*/) {
  if (m_current == nullptr) return 0;
  std::int32_t result = 0;
  do {
    if (m_current->m_finished) {
      // Read before exit(), which may alter the links.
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
