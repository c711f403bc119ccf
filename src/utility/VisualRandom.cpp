/*
 * All three functions share one generator, so reseeding affects every later visualRand draw.
 */
#include "utility/VisualRandom.h"

namespace {
crt::RandSequence g_visual;
}  // namespace

int visualRand() { return g_visual.next(); }

void resetVisualRand() { g_visual.seed(crt::RandSequence::kDefaultSeed); }

void seedVisualRand(std::uint32_t seed) { g_visual.seed(seed); }
