// One step of 10, 100 and 1000 machines of the eight scenario states (each machine's
// update once), beside a bare loop that makes the same state calls through a switch over
// a plain array, without the machine.
#include "ScenarioStates.h"

#include "ai/FState.h"
#include "utility/LList.h"
#include "utility/Log.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace fstate_scenario;

struct Machines {
  explicit Machines(int count) : data(static_cast<std::size_t>(count)) {
    if (!pElementMem) initListElementPool();
    for (int i = 0; i < NUM_STATES; ++i) states.push_back(std::make_unique<ScenarioState>(i));
    for (int m = 0; m < count; ++m) {
      data[m].seed = machineSeed(static_cast<std::uint32_t>(m));
      auto machine = std::make_unique<CFStateMgr>(false);
      machine->d_pStateData = &data[m];
      for (int i = 0; i < NUM_STATES; ++i) machine->addState(states[i].get(), i == NUM_STATES - 1);
      machines.push_back(std::move(machine));
    }
    current.assign(static_cast<std::size_t>(count), nullptr);
  }
  std::vector<std::unique_ptr<ScenarioState>> states;
  std::vector<ScenarioData> data;
  std::vector<std::unique_ptr<CFStateMgr>> machines;
  std::vector<CFState*> current;  // the bare loop's own current states
};

// The machine's calls for one update, the default being the last state.
void bareUpdate(CFState* const* states, CFState*& current, ScenarioData& d) {
  for (;;) {
    switch (d.type) {
      case CFStateData::SELECT: {
        CFState* chosen = nullptr;
        for (int i = 0; i < NUM_STATES && !chosen; ++i)
          if (states[i]->test(&d)) chosen = states[i];
        d.type = CFStateData::BEGIN;
        if (!chosen) {
          current = states[NUM_STATES - 1];
          current->begin(&d);
          current->during(&d);
          return;
        }
        current = chosen;
        break;
      }
      case CFStateData::BEGIN:
        if (current->begin(&d)) return;
        break;
      case CFStateData::DURING:
        if (current->during(&d)) return;
        break;
      default:
        if (current->end(&d)) return;
        break;
    }
  }
}

void BM_FStateUpdate(benchmark::State& state) {
  Machines all(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::size_t m = 0; m < all.machines.size(); ++m) {
      ++all.data[m].step;
      all.machines[m]->update();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FStateUpdate)->Arg(10)->Arg(100)->Arg(1000);

// The anchor is only fair if it makes the machine's calls: both walk 100 machines through
// 300 updates and must end in the same states.
bool bareLoopDoesTheSameWork() {
  Machines a(100), b(100);
  CFState* states[NUM_STATES];
  for (int i = 0; i < NUM_STATES; ++i) states[i] = b.states[i].get();
  for (int u = 0; u < 300; ++u) {
    for (std::size_t m = 0; m < a.data.size(); ++m) {
      ++a.data[m].step;
      a.machines[m]->update();
      ++b.data[m].step;
      bareUpdate(states, b.current[m], b.data[m]);
      if (a.data[m].type != b.data[m].type || a.data[m].timer != b.data[m].timer ||
          a.machines[m]->d_pCurrent->getId() != b.current[m]->getId())
        return false;
    }
  }
  return true;
}

void BM_BareDispatch(benchmark::State& state) {
  static const bool same = bareLoopDoesTheSameWork();
  if (!same) {
    state.SkipWithError("the bare loop's calls differ from the machine's");
    return;
  }
  Machines all(static_cast<int>(state.range(0)));
  CFState* states[NUM_STATES];
  for (int i = 0; i < NUM_STATES; ++i) states[i] = all.states[i].get();
  for (auto _ : state) {
    for (std::size_t m = 0; m < all.data.size(); ++m) {
      ++all.data[m].step;
      bareUpdate(states, all.current[m], all.data[m]);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareDispatch)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
