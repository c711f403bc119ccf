/*
 * Keeps one global record of a timing run: start() clears the totals and stamps the tick count,
 * time and argument, while stop() drops the Started flag and leaves those stamps readable.
 */
#include "Profiler/Profiler.h"

#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "utility/CpuInfo.h"
#include "utility/Strings.h"

Profiler theProfiler;

Profiler::Profiler()
    : numCategories(1),
      categoryNames{},
      Started(0),
      running(0),
      startTime(0),
      startArgument(0),
      sampling(0),
      startTicks(0),
      sampleCount(0),
      categoryTicks{} {
  boundedCopy(categoryNames[0], CATEGORY_NAME_SIZE, "OTHER     ");
}

void Profiler::start(std::uint32_t argument) {
  ASSERT(!Started);
  Started = 1;
  for (int i = 0; i < numCategories; ++i) categoryTicks[i] = 0;
  readTimeStampCounter(startTicks);
  running = 1;
  sampling = 0;
  sampleCount = 0;
  startTime = timeGetTime();
  startArgument = argument;
}

void Profiler::stop() {
  ASSERT(Started);
  Started = 0;
}

const char* Profiler::getCategoryName(int category) const {
  // numCategories itself is already out of range: with one category, index 0 passes and index 1
  // gives an empty string.
  if (category < 0 || category >= numCategories) return "";
  return categoryNames[category];
}

std::uint64_t Profiler::getCategoryTicks(int category) const {
  if (category < 0 || category >= numCategories) return 0;
  return categoryTicks[category];
}
