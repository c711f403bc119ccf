/*
 * Allocates a fixed table of counters, labels free entries by index and releases the table through
 * destroy(), which the destructor also calls.
 */
#include "Profiler/CProfiler.h"

#include <new>

#include "utility/Strings.h"

CProfiler::CProfiler(std::uint32_t numCounters) {
  counters = new (std::nothrow) ProfileCounter[numCounters];
  // A failed allocation leaves count at 0, so setLabel() refuses every index.
  count = counters ? numCounters : 0;
}

CProfiler::~CProfiler() { destroy(); }

bool CProfiler::setLabel(std::uint32_t index, const char* label) {
  if (index == 0 || index >= count || !counters || !label) return false;
  ProfileCounter& counter = counters[index];
  if (counter.inUse != 0) return false;
  counter.inUse = 1;
  boundedCopy(counter.label, sizeof counter.label, label);
  ++numLabelled;
  counter.labelled = 1;
  return true;
}

void CProfiler::destroy() {
  // The null pointer set below makes a repeated call, such as the destructor's after an explicit
  // destroy(), return here.
  if (!counters) return;
  for (std::uint32_t i = 0; i < count; ++i) clearCounter(counters[i]);
  delete[] counters;
  counters = nullptr;
  count = 0;
}

void CProfiler::clearCounter(ProfileCounter& counter) {
  counter.samples.removeAllListElements();
  counter.inUse = 0;
}
