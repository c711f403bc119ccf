// Recording a demo, one logic step at a time, beside its anchor:
//   a step's records as the game writes them (the frame opcode and its 260 bytes, then the
//   end-of-step opcode), with the file kept open and with the step appended to the closed
//   file when it ends (flush after frame)
//   vs  fwrite of the same 262 bytes to an open stdio file
#include "Fenwold/flow/DemoFile.h"
#include "global/ProjectData.h"
#include "support/HeadlessDevice.h"
#include "support/RatioReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

void setUp() {
  static bool done = [] {
    bench_support::enterScratchFolder("/tmp/quarnel-demobench-XXXXXX");
    std::snprintf(getProjData()->demoFileName, sizeof getProjData()->demoFileName, "%s", "bench.dmo");
    return true;
  }();
  (void)done;
}

TInputFrame sampleFrame() {
  TInputFrame frame{};
  frame.pads[0].lX = 250;
  frame.pads[0].rgbButtons[2] = 0x80;
  frame.present[0] = 1;
  return frame;
}

void recordSteps(benchmark::State& state, bool flush) {
  setUp();
  CDemoFile& demo = getDemoFile();
  if (!demo.openForRecording(flush)) {
    state.SkipWithError("cannot record");
    return;
  }
  const TInputFrame frame = sampleFrame();
  for (auto _ : state) {
    if (!demo.writeFrame(frame) || !demo.writeOpcode(CDemoFile::OP_END_OF_FRAME, nullptr)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  demo.close();
}

void BM_RecordStep(benchmark::State& state) { recordSteps(state, false); }
BENCHMARK(BM_RecordStep);

void BM_RecordStepFlushed(benchmark::State& state) { recordSteps(state, true); }
BENCHMARK(BM_RecordStepFlushed);

// The anchor: the step's 262 bytes (frame opcode, frame, end-of-step opcode) through stdio.
void BM_Fwrite262(benchmark::State& state) {
  setUp();
  std::FILE* file = std::fopen("anchor.bin", "wb");
  if (!file) std::abort();
  unsigned char bytes[262] = {CDemoFile::OP_FRAME};
  const TInputFrame frame = sampleFrame();
  static_assert(sizeof bytes == 2 + sizeof frame);
  __builtin_memcpy(bytes + 1, &frame, sizeof frame);
  bytes[sizeof bytes - 1] = CDemoFile::OP_END_OF_FRAME;
  for (auto _ : state) benchmark::DoNotOptimize(std::fwrite(bytes, 1, sizeof bytes, file));
  std::fclose(file);
}
BENCHMARK(BM_Fwrite262);

}  // namespace

int main(int argc, char** argv) {
  // Kept open, a step is three writes through the game's file class; flushed, its records
  // are gathered and appended to the closed file at the step's end, which the system calls
  // (open, write, close) dominate.
  bench_support::addRatio("BM_RecordStep", "BM_Fwrite262", 0.2);
  bench_support::addRatio("BM_RecordStepFlushed", "BM_Fwrite262", 0.005);
  return bench_support::runWithRatios(argc, argv);
}
