/*
 * Searches a model element's extension chunks for the first usable muzzle position and writes the
 * output only when it finds one.
 */
#include "weapons/MuzzleDummy.h"

#include "R3Adudez/ModelElement.h"
#include "R3Adudez/ModelExtensionChunks.h"

#include <cmath>
#include <cstring>

namespace {
// Builds the value byte by byte, so neither alignment nor the machine's byte order matters: 00 00
// 80 3F gives 1.0.
float readF32(const std::uint8_t* p) {
  const std::uint32_t bits =
      std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
}  // namespace

bool findMuzzleDummy(const CModelElement* root, Vector3* outPosition) {
  const CModelExtensionChunks* chunks = root ? root->GetExtensionChunks() : nullptr;
  if (!chunks || !outPosition) return false;
  for (std::uint32_t i = 0; i < chunks->GetNumChunks(); ++i) {
    const TModelExtensionChunk& chunk = chunks->pExtensionChunks[i];
    // An unusable chunk is skipped, not fatal; a later one may still serve.
    if (chunk.id != MUZZLE_DUMMY_CHUNK || !chunk.pData || chunk.size < 12) continue;
    const std::uint8_t* data = chunk.pData;
    const Vector3 p(readF32(data), readF32(data + 4), readF32(data + 8));
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
    *outPosition = p;
    return true;
  }
  return false;
}
