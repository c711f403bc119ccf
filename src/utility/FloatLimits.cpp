#include <bit>
#include <cstdint>

#include "utility/CpuInfo.h"
#include "utility/vectormath.h"

// Already infinite before initFloatInfinities runs, so that code reached
// before start-up (or a test that skips it) never compares against 0.
float floatPositiveInfinity = std::bit_cast<float>(0x7F800000u);
float floatNegativeInfinity = std::bit_cast<float>(0xFF800000u);

void initFloatInfinities() {
  floatPositiveInfinity = std::bit_cast<float>(0x7F800000u);
  floatNegativeInfinity = std::bit_cast<float>(0xFF800000u);
}

bool checkSimdSupport() {
  detectCPU();
  return true;
}
