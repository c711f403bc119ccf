#pragma once
// A table of named profile counters that an owner can label. Counter 0 is
// reserved and never labelled.
#include <cstdint>

#include "utility/LList.h"

constexpr int PROFILE_LABEL_SIZE = 260;

struct ProfileCounter {
  LList samples;
  std::uint64_t inUse = 0;
  char label[PROFILE_LABEL_SIZE] = {};
  std::uint8_t labelled = 0;
};

class CProfiler {
 public:
  explicit CProfiler(std::uint32_t numCounters);
  ~CProfiler();
  CProfiler(const CProfiler&) = delete;
  CProfiler& operator=(const CProfiler&) = delete;

  // False for counter 0, an index past the table, a counter already in use
  // or a missing label; a label longer than the field is cut.
  bool setLabel(std::uint32_t index, const char* label);
  // Clears every counter and frees the table.
  void destroy();
  // Gives the counter's samples back to the list pool and frees it for a new label.
  void clearCounter(ProfileCounter& counter);

  std::uint32_t getCount() const { return count; }
  std::uint32_t getNumLabelled() const { return numLabelled; }
  ProfileCounter* getCounter(std::uint32_t index) { return (counters && index < count) ? &counters[index] : nullptr; }

 private:
  std::uint32_t count = 0;
  std::uint32_t numLabelled = 0;
  [[maybe_unused]] std::uint32_t reserved = 0;
  ProfileCounter* counters = nullptr;
};
