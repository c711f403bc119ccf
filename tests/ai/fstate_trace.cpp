// Runs the state machine on tables read from stdin and prints its call traces, for the
// Python reference dispatcher (fstate_reference.py) to compare with its own.
//
//   fstate_trace tables      one table a line in, one trace a line out (flushed)
//   fstate_trace scenario M U
//                            M machines of the eight scenario states, stepped U updates;
//                            one line a machine: "<id>/<type>" after each update, then
//                            "assertions N"
//
// A table: "updates initialType defaultIndex(-1 none) numStates", then per state
// "t k a1..ak  b k (result type)*k  d k (...)  e k (...)", a type of -1 leaving it as is.
// A trace: per update "U", the calls ("<state><t|b|d|e>"), "A" for each failed assertion,
// then "=<current>/<type>" (current -1 for none). A fatal stop ends the line where it is.
#include "ScenarioStates.h"
#include "ScriptedState.h"

#include "ai/FState.h"
#include "utility/Assert.h"
#include "utility/LList.h"
#include "utility/Log.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fstate_test::Answer;
using fstate_test::ScriptedState;

// Tokens go out as they happen, so that a fatal stop leaves the trace up to it.
class TokenTrace {
 public:
  void add(const std::string& token) {
    std::fputs(m_first ? "" : " ", stdout);
    std::fputs(token.c_str(), stdout);
    m_first = false;
  }
  void endLine() {
    std::fputc('\n', stdout);
    std::fflush(stdout);
    m_first = true;
  }

 private:
  bool m_first = true;
};

TokenTrace g_out;
std::vector<std::string> g_calls;

void flushCalls() {
  for (const std::string& c : g_calls) g_out.add(c);
  g_calls.clear();
}

std::uint64_t g_scenarioAssertions = 0;
void countAssertion(const char*, const char*, const char*, int) { ++g_scenarioAssertions; }

void onAssertion(const char*, const char*, const char*, int) {
  flushCalls();
  g_out.add("A");
}

bool readAnswers(std::istringstream& in, char expected, std::vector<Answer>& out) {
  char tag = 0;
  std::size_t count = 0;
  if (!(in >> tag >> count) || tag != expected) return false;
  out.clear();
  for (std::size_t i = 0; i < count; ++i) {
    int result = 0, type = 0;
    if (!(in >> result >> type)) return false;
    out.push_back({result != 0, type});
  }
  return true;
}

bool runTable(const std::string& line) {
  std::istringstream in(line);
  int updates = 0, initialType = 0, defaultIndex = -1, numStates = 0;
  if (!(in >> updates >> initialType >> defaultIndex >> numStates)) return false;
  std::vector<std::unique_ptr<ScriptedState>> states;
  CFStateMgr machine(false);
  CFStateData data;
  data.type = initialType;
  machine.d_pStateData = &data;
  for (int i = 0; i < numStates; ++i) {
    auto state = std::make_unique<ScriptedState>(i, &g_calls);
    char tag = 0;
    std::size_t count = 0;
    if (!(in >> tag >> count) || tag != 't') return false;
    for (std::size_t k = 0; k < count; ++k) {
      int answer = 0;
      if (!(in >> answer)) return false;
      state->tests.push_back(answer != 0);
    }
    if (!readAnswers(in, 'b', state->begins) || !readAnswers(in, 'd', state->durings) ||
        !readAnswers(in, 'e', state->ends))
      return false;
    machine.addState(state.get(), i == defaultIndex);
    states.push_back(std::move(state));
  }
  for (int u = 0; u < updates; ++u) {
    g_out.add("U");
    machine.update();
    flushCalls();
    g_out.add("=" + std::to_string(machine.d_pCurrent ? machine.d_pCurrent->getId() : -1) + "/" +
              std::to_string(data.getStateType()));
  }
  g_out.endLine();
  return true;
}

int runScenario(int machines, int updates) {
  using namespace fstate_scenario;
  setAssertObserver(countAssertion);
  std::vector<std::unique_ptr<ScenarioState>> states;
  for (int i = 0; i < NUM_STATES; ++i) states.push_back(std::make_unique<ScenarioState>(i));
  std::vector<ScenarioData> data(static_cast<std::size_t>(machines));
  std::vector<std::unique_ptr<CFStateMgr>> all;
  for (int m = 0; m < machines; ++m) {
    data[m].seed = machineSeed(static_cast<std::uint32_t>(m));
    auto machine = std::make_unique<CFStateMgr>(false);
    machine->d_pStateData = &data[m];
    for (int i = 0; i < NUM_STATES; ++i) machine->addState(states[i].get(), i == NUM_STATES - 1);
    all.push_back(std::move(machine));
  }
  std::vector<std::string> lines(static_cast<std::size_t>(machines));
  for (int u = 0; u < updates; ++u) {
    for (int m = 0; m < machines; ++m) {
      ++data[m].step;
      all[m]->update();
      lines[m] += (u ? " " : "") + std::to_string(all[m]->d_pCurrent ? all[m]->d_pCurrent->getId() : -1) + "/" +
                  std::to_string(data[m].getStateType());
    }
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  std::printf("assertions %llu\n", static_cast<unsigned long long>(g_scenarioAssertions));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  initListElementPool();
  // Cycling tables report a thousand assertions an update; the file log would dominate.
  keepLogInMemory(true);
  setAssertObserver(onAssertion);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "scenario" && argc == 4) return runScenario(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode != "tables") {
    std::fprintf(stderr, "usage: fstate_trace tables | scenario MACHINES UPDATES\n");
    return 2;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    if (!runTable(line)) {
      std::fprintf(stderr, "fstate_trace: unreadable table: %s\n", line.c_str());
      return 2;
    }
  }
  return 0;
}
