// Arbitrary text as an anim-state script of the player machine: the scheduler reads and
// initialises it on a channel of animations 0..42 that loops through its current animation,
// then runs program calls 1 to 12 over many frames. Bad scripts are reported, never fatal;
// no state may ever play an animation the channel lacks.
#include "Fenwold/vadad/AnimAccess.h"
#include "Fenwold/vadad/AnimScheduleManager.h"
#include "FuzzScratch.h"
#include "utility/Assert.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class LoopingChannel : public CAnimAccess {
 public:
  bool hasAnim(std::int32_t id) override { return id >= 0 && id <= 42; }
  bool GetCurrentAnim(TCurrentAnim* out) override {
    *out = current;
    return true;
  }
  void SetAnimSpeed(std::int32_t id, float speed) override {
    check(id);
    if (id == current.id) current.speed = speed;
  }
  void SetAnimTimeMs(std::int32_t id, float) override { check(id); }
  void SetAnimPlayTime(std::int32_t id, float) override { check(id); }
  void SetAnimDirection(std::int32_t id, std::uint32_t) override { check(id); }
  void JumpToAnimEnd(std::int32_t id) override { check(id); }
  bool IsAnimFinished(std::int32_t id) override { return check(id), current.position > 0.9f; }
  float GetAnimDuration(std::int32_t id) override { return check(id), 1000.0f; }
  float GetAnimTimeMs(std::int32_t id) override { return check(id), current.position * 1000.0f; }
  float GetAnimPosition(std::int32_t id) override { return check(id), current.position; }
  void play(std::int32_t id) override {
    check(id);
    if (id != current.id) current = TCurrentAnim{id, 0.0f, 0, 1.0f};
  }
  void blend(std::int32_t id) override { play(id); }
  bool isSettled() override { return true; }
  void resume() override {}
  void step() {
    current.position += 0.13f;
    if (current.position > 1.0f) current.position -= 1.0f;
  }

 private:
  // The real instance stops the program on an unknown id.
  void check(std::int32_t id) const {
    if (!const_cast<LoopingChannel*>(this)->hasAnim(id)) std::abort();
  }
  TCurrentAnim current{0, 0.0f, 0, 1.0f};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::anchorPathArguments(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::enterScratchFolder();
  if (fuzz_support::namesSystemFiles(data, size)) return 0;
  if (!fuzz_support::writeInput("anim.txt", data, size)) std::abort();
  // A bad script is reported through assertions: that is the expected answer here.
  setAssertionsFatal(false);
  LoopingChannel channel;
  CAnimScheduleRecord record;
  record.instance = &channel;
  auto manager = std::make_unique<AnimScheduleManager>();
  manager->start("anim.txt", &record);
  for (int frame = 0; frame < 120; ++frame) {
    if (frame % 10 == 0) manager->requestProgramCall(1 + frame / 10);
    manager->update(&record);
    record.pendingEvent = -1;
    channel.step();
    if (frame == 60) manager->abort();
  }
  setAssertionsFatal(true);
  return 0;
}
