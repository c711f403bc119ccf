// One logic step of 10, 100 and 1000 looping flip instances (each instance's animate, 33 ms
// of game time), beside a bare loop of the same frame arithmetic over plain arrays.
#include "ai/FlipAnim.h"
#include "ai/ModelSetHandler.h"
#include "global/ProjectData.h"
#include "utility/LList.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Stands in for a real model set: init accepts any name without loading anything, and the other
// calls return null or 0, so the flock needs no model file and no drawing enters the timing.
class NoSetHandler : public CModelSetHandler {
 public:
  bool init(const char*, std::uint32_t) override { return true; }
  std::int32_t render(std::int32_t, float, const TCascadedNode*) override { return 0; }
  CModelInst* setPosition(float, CModelSetHandler*, std::int32_t) override { return nullptr; }
  CModelInst* getModelInst() override { return nullptr; }
  CModel* getModel() override { return nullptr; }
};

// The struct owns the groups; instances holds plain pointers to what the groups created, in
// creation order, so they must not be used once groups is gone.
struct Flock {
  explicit Flock(int count) {
    if (!pElementMem) initListElementPool();
    CFlipAnim::s_handlerFactory = [] () -> CModelSetHandler* { return new NoSetHandler; };
    const auto folder = std::filesystem::temp_directory_path() / "quarnel-flipbench";
    std::filesystem::create_directories(folder);
    // Both the write below and addAnimation name the file without a folder, so the working
    // directory has to change first. The change holds for the whole process.
    std::filesystem::current_path(folder);
    // The stream is a temporary, closed at the end of this statement, so the text is complete on
    // disk before addAnimation is called. The bare loop repeats these values (12 frames, 0.9 s,
    // distance 150) as constants; change both together.
    std::ofstream("walk.txt") << "[MODEL_ANIM]\r\nindexedmodelname = <string> \"walk.rsm\"\r\nnumframes = <int> 12\r\n"
                                 "transitionframe = <int> 0\r\ntime = <float> 0.9\r\ndistx = <float> 150\r\n";
    getProjData()->setTime(1000);
    for (int i = 0; i < count; ++i) {
      // A group holds 500 instances: further units get further groups of the same animation.
      if (i % static_cast<int>(CObjAnimGroup::MAX_INSTANCES) == 0) {
        // A count of 1000 starts groups at i = 0 and i = 500; 10 and 100 need only the first.
        groups.push_back(std::make_unique<CFlipAnimGroup>());
        if (!groups.back()->addAnimation("walk.txt", 0, "")) std::abort();
      }
      CAnimInstance* inst = groups.back()->createInstance();
      if (!inst) std::abort();
      inst->d_animationParam.visible = 1;
      // Seven move distances, 100 to 106, spread the frame times; the bare loop fills its move
      // array by the same formula.
      inst->setMoveDistance(100.0f + static_cast<float>(i % 7));
      inst->playLoop(0);
      // One animate at time 1000 keeps any first-call work out of the timed loop, whose first step
      // is then at 1033.
      inst->animate();
      instances.push_back(inst);
    }
  }
  std::vector<std::unique_ptr<CFlipAnimGroup>> groups;
  std::vector<CAnimInstance*> instances;
};

void BM_FlipAnimate(benchmark::State& state) {
  Flock flock(static_cast<int>(state.range(0)));
  std::uint32_t now = 1000;
  for (auto _ : state) {
    now += 33;
    getProjData()->setTime(now);
    for (CAnimInstance* inst : flock.instances) inst->animate();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FlipAnimate)->Arg(10)->Arg(100)->Arg(1000);

// The same arithmetic: frame time from the move distance, the step, the wrap.
void BM_BareFrameStep(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<float> frame(count, 0.0f), move(count);
  std::vector<std::uint32_t> last(count, 1000), ends(count, 0);
  for (std::size_t i = 0; i < count; ++i) move[i] = 100.0f + static_cast<float>(i % 7);
  const float msPerFrame = 900.0f / 12.0f, distPerSecond = 150.0f / 900.0f * 1000.0f;
  std::uint32_t now = 1000;
  for (auto _ : state) {
    now += 33;
    for (std::size_t i = 0; i < count; ++i) {
      // For a move distance of 106 this is 166.67 / 106 * 75 = 117.9, cut to 117 ms a frame, so a
      // 33 ms step advances about 0.28 of a frame. Distances start at 100, so the divisor is never
      // zero.
      const auto m = static_cast<std::int32_t>(distPerSecond / move[i] * msPerFrame);
      const std::uint32_t elapsed = now - last[i];
      frame[i] += static_cast<float>(elapsed) / static_cast<float>(m);
      last[i] += elapsed;
      // The wrap keeps the fraction: 12.25 splits into 12 and 0.25, 12 modulo 12 is 0, and the
      // frame goes on from 0.25.
      if (frame[i] >= 12.0f) {
        const float whole = std::trunc(frame[i]);
        frame[i] = static_cast<float>(std::fmod(whole, 12.0)) + (frame[i] - whole);
        ++ends[i];
      }
    }
    // Together these two make the compiler treat the array as read, so the stores can't be
    // dropped.
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareFrameStep)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace
