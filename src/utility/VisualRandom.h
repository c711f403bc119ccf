#pragma once
// The random numbers of what is only seen: animated material stages, particles, volume fog
// and other effects that run with the pictures. They come from a generator of their own,
// never from the game's rand(), so that how often the renderer draws (which differs between
// renderers, machines and frame rates) cannot move the sequence the game logic decides from.
#include "platform/crt/RandSequence.h"

// 0 .. 32767, the runtime generator's sequence from its own seed.
int visualRand();
// Back to the start of the sequence (level start and test fixtures).
void resetVisualRand();
// A sequence from another seed, for tests that replay an effect's draws.
void seedVisualRand(std::uint32_t seed);
