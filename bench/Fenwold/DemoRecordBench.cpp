// Recording a demo, one logic step at a time, beside its anchor:
//   CDemoFile::writeFrame (the frame opcode and its 260 bytes), with the file kept open and
//   with it closed and reopened after every record (flush after frame)
//   vs  fwrite of the same 261 bytes to an open stdio file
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
    if (!demo.writeFrame(frame)) {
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

// The anchor: the record's 261 bytes (frame opcode and frame) through stdio.
void BM_Fwrite261(benchmark::State& state) {
  setUp();
  std::FILE* file = std::fopen("anchor.bin", "wb");
  if (!file) std::abort();
  unsigned char bytes[261] = {253};
  const TInputFrame frame = sampleFrame();
  __builtin_memcpy(bytes + 1, &frame, sizeof frame);
  for (auto _ : state) benchmark::DoNotOptimize(std::fwrite(bytes, 1, sizeof bytes, file));
  std::fclose(file);
}
BENCHMARK(BM_Fwrite261);

}  // namespace

int main(int argc, char** argv) {
  // Kept open, a record is two writes through the game's file class; flushed, it also opens
  // and closes the file, which the system calls dominate.
  bench_support::addRatio("BM_RecordStep", "BM_Fwrite261", 0.2);
  bench_support::addRatio("BM_RecordStepFlushed", "BM_Fwrite261", 0.005);
  return bench_support::runWithRatios(argc, argv);
}
