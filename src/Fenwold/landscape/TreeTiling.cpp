/*
 * Widens texture coordinate ranges and derives whole-number offsets from them, and turns a mesh
 * file name into its land file name.
 */
#include "Fenwold/landscape/Tree.h"

#include <cmath>
#include <cstring>

void TexTiling::widen(float u, float v) {
  if (u < minU) minU = u;
  if (u > maxU) maxU = u;
  if (v < minV) minV = v;
  if (v > maxV) maxV = v;
}

namespace {
// 0 inside [-1, 1]; above it the whole part of the minimum, below it that of the maximum.
float offsetFor(float minimum, float maximum) {
  // A range of 5.25 to 7.5 gives 5, and -7.5 to -5.25 gives -5.
  if (minimum > 1.0f) return std::trunc(minimum);
  if (minimum < -1.0f) return std::trunc(maximum);
  return 0.0f;
}
}  // namespace

void TexTiling::computeOffsets() {
  uOffset = offsetFor(minU, maxU);
  vOffset = offsetFor(minV, maxV);
}

bool landFileNameFor(const char* meshFile, std::string* out) {
  const std::string name(meshFile);
  const std::size_t separator = name.find_last_of("\\/");
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return false;
  // Only a three-character extension is replaced; on failure out stays unchanged.
  if (name.size() - dot - 1 != 3) return false;
  *out = name.substr(0, dot + 1) + "FEZ";
  return true;
}
