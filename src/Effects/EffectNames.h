#pragma once
// Effect and block names compare without regard to the case of ASCII letters.

// Equal ignoring the case of A to Z; null equals nothing.
bool SameEffectName(const char* a, const char* b);
