#pragma once
// The Windows runtime's linear congruential generator as a value: same seed, same sequence.
// The game's rand() (Crt.h) is one of these; code that needs a sequence of its own, one that
// no other caller moves, keeps another.
#include <cstdint>

namespace crt {

class RandSequence {
 public:
  static constexpr std::uint32_t kDefaultSeed = 1;  // the runtime's state before any srand
  explicit constexpr RandSequence(std::uint32_t seed = kDefaultSeed) : m_state(seed) {}
  void seed(std::uint32_t seed) { m_state = seed; }
  int next() {  // 0 .. 32767
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int>((m_state >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t m_state;
};

}  // namespace crt
