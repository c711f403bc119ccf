#pragma once
// Effects that create other effects while they are being constructed (a particle system's
// point consumer, a multi-effect's children) may name themselves, directly or through
// others; the definitions cannot rule that out. A definition already being constructed
// further up creates nothing more, and the chain is bounded in depth.
#include <cstddef>
#include <vector>


class EffectNesting {
 public:
  static constexpr std::size_t LIMIT = 16;
  // Enters a level for the definition whose effect is about to create others.
  explicit EffectNesting(const void* definition);
  ~EffectNesting();
  EffectNesting(const EffectNesting&) = delete;
  EffectNesting& operator=(const EffectNesting&) = delete;
  // True (reported) when the definition repeats up the chain or the chain is full: create nothing.
  bool Refused() const { return refused; }

 private:
  static std::vector<const void*>& chain();
  bool refused;
};
