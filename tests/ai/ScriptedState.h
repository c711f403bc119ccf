#pragma once
// A state whose answers are scripted: each operation walks its own list of answers
// (cycling) and writes a call token to a shared trace: "<index><t|b|d|e>". A begin, during
// or end answer may also move the state type on. Used by the state-machine tests and by
// the trace tool the Python reference drives.
#include "ai/FState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fstate_test {

struct Answer {
  bool result;
  std::int32_t setType;  // -1 leaves the type as it is
};

class ScriptedState : public CFState {
 public:
  ScriptedState(std::int32_t index, std::vector<std::string>* trace, int* deletions = nullptr)
      : m_index(index), m_trace(trace), m_deletions(deletions) {}
  ~ScriptedState() override {
    if (m_deletions) ++*m_deletions;
  }

  bool test(CFStateData*) override {
    note('t');
    return tests.empty() ? false : tests[m_tests++ % tests.size()];
  }
  bool begin(CFStateData* data) override { return play(begins, m_begins, 'b', data); }
  bool during(CFStateData* data) override { return play(durings, m_durings, 'd', data); }
  bool end(CFStateData* data) override { return play(ends, m_ends, 'e', data); }
  std::int32_t getId() override { return m_index; }

  std::vector<bool> tests;
  std::vector<Answer> begins{{true, -1}};
  std::vector<Answer> durings{{true, -1}};
  std::vector<Answer> ends{{true, -1}};

 private:
  void note(char op) {
    if (m_trace) m_trace->push_back(std::to_string(m_index) + op);
  }
  bool play(const std::vector<Answer>& answers, std::size_t& cursor, char op, CFStateData* data) {
    note(op);
    if (answers.empty()) return true;
    const Answer& a = answers[cursor++ % answers.size()];
    if (a.setType >= 0) data->type = a.setType;
    return a.result;
  }

  std::int32_t m_index;
  std::vector<std::string>* m_trace;
  int* m_deletions;
  std::size_t m_tests = 0, m_begins = 0, m_durings = 0, m_ends = 0;
};

}  // namespace fstate_test
