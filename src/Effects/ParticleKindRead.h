#pragma once
// Keys the drawn particle kinds read alike, and the low-level number rules they share.
#include <cstdint>

class CBlock;

constexpr float PARTICLE_DEGREES_TO_RADIANS = 0.017453292f;

// "render_type" 0, 1, 2 as the pass it names in `passes`; missing: false. Outside 0..2 it is
// reported and gives -1, a pass no render asks for.
bool ReadParticleRenderType(const CBlock* block, const std::int32_t passes[3], std::int32_t* pass);
// r(m): one value of the program's generator spread uniformly over -m .. m.
float ParticleRandomSpread(float m);
// Moves an angle once into -pi .. pi.
float WrapParticleAngle(float a);
// TruncatedLowByte for any value, through a remainder of the truncated value.
std::uint32_t WideTruncatedLowByte(float v);
// Truncated toward zero, as an integer of any size would be, its low 8 bits; 0 when not finite.
inline std::uint32_t TruncatedLowByte(float v) {
  // Within int range the conversion truncates and the low byte is the two's complement one.
  if (v > -2147483648.0f && v < 2147483648.0f) return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) & 0xFFu;
  return WideTruncatedLowByte(v);
}
// Truncated toward zero, held within the 32-bit range; 0 when not a number. Inline: every
// drawn sprite picks its sheet cell through it.
inline std::int32_t TruncateToInt(float v) {
  if (v != v) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}
// Rounded to the nearest integer (halves to even, as the FPU does), held within the 32-bit range.
std::int32_t RoundToInt(float v);
