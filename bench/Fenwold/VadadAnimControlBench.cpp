// One frame of the player machine's animation control for 4 machines beside its anchor:
//   each machine's walk request and CVadadAnimControl::update (the transformation chain, both
//   anim-state managers with a state running, the pending events and eight footstep monitors)
//   over looping in-memory channels
//   vs  the bare channel calls such a frame makes: the speed, direction and blend of the walk,
//   a play on each channel and a current-animation read for each of ten watchers
// The aim is a budget: a machine must stay well under 10 us a frame (addTiming prints it).
#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/VadadAnimControl.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int MACHINES = 4;

// A channel of animations 0..42 looping through its current one at a fixed step.
class LoopingChannel final : public CAnimAccess {
 public:
  bool hasAnim(std::int32_t id) override { return id >= 0 && id <= 42; }
  bool GetCurrentAnim(TCurrentAnim* out) override {
    *out = current;
    return true;
  }
  void SetAnimSpeed(std::int32_t id, float speed) override {
    if (id == current.id) current.speed = speed;
  }
  void SetAnimTimeMs(std::int32_t, float) override {}
  void SetAnimPlayTime(std::int32_t, float) override {}
  void SetAnimDirection(std::int32_t id, std::uint32_t direction) override {
    if (id == current.id) current.direction = direction;
  }
  void JumpToAnimEnd(std::int32_t) override {}
  bool IsAnimFinished(std::int32_t) override { return false; }
  float GetAnimDuration(std::int32_t) override { return 1000.0f; }
  float GetAnimTimeMs(std::int32_t) override { return current.position * 1000.0f; }
  float GetAnimPosition(std::int32_t) override { return current.position; }
  void play(std::int32_t id) override { wanted = id; }
  void blend(std::int32_t id) override {
    if (id != current.id) current = TCurrentAnim{id, 0.0f, 0, current.speed};
  }
  bool isSettled() override { return false; }
  void resume() override {}
  void step() {
    current.position += 0.033f * current.speed;
    if (current.position > 1.0f) current.position -= 1.0f;
  }
  TCurrentAnim current{0, 0.0f, 0, 1.0f};
  std::int32_t wanted = -1;
};

// A script whose state on call 3 plays animation 9 until the end of time.
std::string writeScript() {
  const std::string path = "/tmp/quarnel_vadad_anim_bench.txt";
  std::ofstream out(path);
  out << "Hold\n{\n\tStateName\tHold\n\tAnimId\t9\n\tProgramCall\t3\n"
         "\tStartCondition1\n\t{\n\t\tType\t3\n\t}\n\tEndCondition1\n\t{\n\t\tType\t0\n\t}\n}\n";
  return path;
}

struct Machine {
  LoopingChannel torso, legs;
  std::unique_ptr<CVadadAnimControl> control;
};

void BM_AnimControlFrame4Machines(benchmark::State& state) {
  const std::string script = writeScript();
  std::vector<std::unique_ptr<Machine>> machines;
  for (int i = 0; i < MACHINES; ++i) {
    auto m = std::make_unique<Machine>();
    m->control = std::make_unique<CVadadAnimControl>(&m->torso, &m->legs, script.c_str(), script.c_str());
    m->control->update();
    m->control->requestScriptedBoth();
    machines.push_back(std::move(m));
  }
  float speed = 50.0f;
  for (auto _ : state) {
    for (auto& m : machines) {
      m->control->requestWalk(speed);
      benchmark::DoNotOptimize(m->control->update());
      m->legs.step();
      m->torso.step();
    }
    speed = speed > 250.0f ? 50.0f : speed + 1.0f;
  }
  std::remove(script.c_str());
}
BENCHMARK(BM_AnimControlFrame4Machines);

// The anchor: the bare channel calls of such a frame.
void BM_BareChannelCalls4(benchmark::State& state) {
  LoopingChannel channels[MACHINES][2];
  float speed = 50.0f;
  for (auto _ : state) {
    for (auto& pair : channels) {
      // Through the interface, as the control calls them.
      CAnimAccess* legs = &pair[0];
      CAnimAccess* torso = &pair[1];
      benchmark::DoNotOptimize(legs);
      benchmark::DoNotOptimize(torso);
      legs->SetAnimDirection(1, 0);
      legs->SetAnimSpeed(1, speed / 114.0f);
      legs->blend(1);
      torso->SetAnimSpeed(1, speed / 114.0f);
      torso->blend(1);
      legs->play(9);
      torso->play(9);
      TCurrentAnim current;
      for (int k = 0; k < 10; ++k) {
        benchmark::DoNotOptimize(legs->GetCurrentAnim(&current));
        benchmark::DoNotOptimize(current);
      }
      pair[0].step();
      pair[1].step();
      benchmark::ClobberMemory();
    }
    speed = speed > 250.0f ? 50.0f : speed + 1.0f;
  }
}
BENCHMARK(BM_BareChannelCalls4);

}  // namespace

int main(int argc, char** argv) {
  // The control's chains, condition lists and monitors around the same calls: a few times the bare calls.
  bench_support::addRatio("BM_AnimControlFrame4Machines", "BM_BareChannelCalls4", 0.1);
  bench_support::addTiming("BM_AnimControlFrame4Machines", "budget: under 40 us for the 4 machines (10 us each)");
  return bench_support::runWithRatios(argc, argv);
}
