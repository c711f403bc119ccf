#pragma once
// The timing profiler started by level load and stopped by level unload. It
// records when and with what it was started; nothing reads its totals.
#include <cstdint>

class Profiler {
 public:
  static constexpr int MAX_CATEGORIES = 8;
  static constexpr int CATEGORY_NAME_SIZE = 16;

  Profiler();

  // Logs "!Started" when already running.
  void start(std::uint32_t argument);
  // Logs "Started" when not running.
  void stop();

  bool isStarted() const { return Started != 0; }
  int getNumCategories() const { return numCategories; }
  const char* getCategoryName(int category) const;
  std::uint64_t getCategoryTicks(int category) const;
  std::uint32_t getStartTime() const { return startTime; }
  std::uint32_t getStartArgument() const { return startArgument; }
  std::uint64_t getStartTicks() const { return startTicks; }
  std::uint32_t getRunning() const { return running; }

 private:
  std::int32_t numCategories;
  char categoryNames[MAX_CATEGORIES][CATEGORY_NAME_SIZE];
  std::uint8_t Started;
  std::uint32_t running;
  std::uint32_t startTime;      // multimedia timer at start
  std::uint32_t startArgument;  // the game passes 1000
  std::uint8_t sampling;        // cleared at start
  std::uint64_t startTicks;     // time-stamp counter at start
  std::uint32_t sampleCount;    // cleared at start
  std::uint64_t categoryTicks[MAX_CATEGORIES];
};

extern Profiler theProfiler;
