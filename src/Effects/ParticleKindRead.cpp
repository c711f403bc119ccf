/*
 * Converts definition values and raw floats into the passes, spreads, angles and integers the
 * drawn particle kinds use.
 */
#include "Effects/ParticleKindRead.h"

#include "utility/VisualRandom.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cmath>

bool ReadParticleRenderType(const CBlock* block, const std::int32_t passes[3], std::int32_t* pass) {
  std::int32_t type = 0;
  if (!block->parseInt("render_type", &type)) return false;
  if (type < 0 || type > 2) {
    ASSERT(0);
    *pass = -1;
    return true;
  }
  *pass = passes[type];
  return true;
}

float ParticleRandomSpread(float m) { return static_cast<float>(visualRand()) * (2.0f * m) / 32767.0f - m; }

float WrapParticleAngle(float a) {
  constexpr float PI = 3.14159265358979f;
  // One turn only: 4 comes back as about -2.28, but 10 as about 3.72, still above pi.
  if (a < -PI) return a + 2.0f * PI;
  if (a > PI) return a - 2.0f * PI;
  return a;
}

std::uint32_t WideTruncatedLowByte(float v) {
  if (!std::isfinite(v)) return 0;
  // The remainder keeps the sign, so a negative value wraps as its two's complement would.
  const double low = std::fmod(std::trunc(static_cast<double>(v)), 256.0);
  // For -1.5 the remainder is -1, which masks to 255; for 300.7 it is 44.
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(low)) & 0xFFu;
}

std::int32_t RoundToInt(float v) { return TruncateToInt(std::nearbyint(v)); }
