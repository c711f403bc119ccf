/*
 * Compares two names character by character, folding only A to Z, until they differ or end
 * together.
 */
#include "Effects/EffectNames.h"

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool SameEffectName(const char* a, const char* b) {
  if (!a || !b) return false;
  for (;; ++a, ++b) {
    if (lowerAscii(*a) != lowerAscii(*b)) return false;
    if (*a == 0) return true;
  }
}
