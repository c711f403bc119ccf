// The ratios of the AI benchmarks to their anchors.
#include "support/RatioReport.h"

#include <string>

int main(int argc, char** argv) {
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_FStateUpdate/") + n, std::string("BM_BareDispatch/") + n, 0.5);
  // Every delivery acquires its recipient through the object manager (objects may have died
  // since the last step); the anchor holds raw pointers.
  bench_support::addRatio("BM_UpdateTimed", "BM_PlainRecordLoop", 0.1);
  // Each flip instance runs its state machine (a during step that asks the group to advance
  // it); the anchor is the frame arithmetic alone.
  for (const char* n : {"10", "100", "1000"})
    bench_support::addRatio(std::string("BM_FlipAnimate/") + n, std::string("BM_BareFrameStep/") + n, 0.2);
  return bench_support::runWithRatios(argc, argv);
}
