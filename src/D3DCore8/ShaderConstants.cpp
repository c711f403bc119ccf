// The shadows of the shader constant registers and the range written since the last
// upload. Writes outside the registers are reported and dropped: nothing outside the
// shadows is ever touched.
#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"

namespace {

constexpr std::int32_t kVRegisters = 96;
constexpr std::int32_t kPRegisters = 8;

// Grows the range lo..hi to take in first..last. It is a single span, so writing register 5 and
// then 9 gives 5..9, with 6 to 8 inside although they were not written.
void widen(std::int32_t* lo, std::int32_t* hi, std::int32_t first, std::int32_t last) {
  if (first < *lo) *lo = first;
  if (last > *hi) *hi = last;
}

}  // namespace

void D3DCore::SetVShaderConst(std::int32_t Register, float x, float y, float z, float w) {
  ASSERT(Register >= 0 && Register <= 95);
  if (Register < 0 || Register >= kVRegisters) return;
  float* r = VShaderConst[Register];
  r[0] = x, r[1] = y, r[2] = z, r[3] = w;
  widen(&MinUpdatedVShaderConst, &MaxUpdatedVShaderConst, Register, Register);
}

// The whole register is marked as updated; its other three components keep their shadow values.
void D3DCore::SetVShaderConstComponent(std::int32_t Register, std::int32_t Component, float value) {
  ASSERT(Register >= 0 && Register <= 95);
  ASSERT(Component >= 0 && Component <= 3);
  if (Register < 0 || Register >= kVRegisters || Component < 0 || Component > 3) return;
  VShaderConst[Register][Component] = value;
  widen(&MinUpdatedVShaderConst, &MaxUpdatedVShaderConst, Register, Register);
}

// Hands out the shadow itself, four floats to a register, and counts the whole range as updated
// before the caller has written anything. The caller must therefore fill it before the next
// upload, as DrawSortedNode does.
float* D3DCore::GetVShaderConstRange(std::int32_t StartRegister, std::int32_t NumRegisters) {
  ASSERT(NumRegisters >= 1);
  ASSERT(StartRegister >= 0 && StartRegister <= 95);
  // Summed in 64 bits, because start 95 with a count of 2147483647 would overflow 32 bits. Start
  // 90 with 6 registers ends at 95 and passes; with 7 it ends at 96 and gives null.
  const std::int64_t EndRegister = std::int64_t{StartRegister} + NumRegisters - 1;
  ASSERT(EndRegister >= 0 && EndRegister <= 95);
  if (NumRegisters < 1 || StartRegister < 0 || StartRegister >= kVRegisters || EndRegister >= kVRegisters)
    return nullptr;
  widen(&MinUpdatedVShaderConst, &MaxUpdatedVShaderConst, StartRegister, static_cast<std::int32_t>(EndRegister));
  return VShaderConst[StartRegister];
}

void D3DCore::SetPShaderConst(std::int32_t Register, float x, float y, float z, float w) {
  ASSERT(Register >= 0 && Register <= 7);
  if (Register < 0 || Register >= kPRegisters) return;
  float* r = PShaderConst[Register];
  r[0] = x, r[1] = y, r[2] = z, r[3] = w;
  widen(&MinUpdatedPShaderConst, &MaxUpdatedPShaderConst, Register, Register);
}

void D3DCore::SetPShaderConstComponent(std::int32_t Register, std::int32_t Component, float value) {
  ASSERT(Register >= 0 && Register <= 7);
  ASSERT(Component >= 0 && Component <= 3);
  if (Register < 0 || Register >= kPRegisters || Component < 0 || Component > 3) return;
  PShaderConst[Register][Component] = value;
  widen(&MinUpdatedPShaderConst, &MaxUpdatedPShaderConst, Register, Register);
}

// Works as the vertex range does, within 8 registers: start 4 with a count of 4 ends at 7 and
// passes, a count of 5 gives null.
float* D3DCore::GetPShaderConstRange(std::int32_t StartRegister, std::int32_t NumRegisters) {
  ASSERT(NumRegisters >= 1);
  ASSERT(StartRegister >= 0 && StartRegister <= 7);
  const std::int64_t EndRegister = std::int64_t{StartRegister} + NumRegisters - 1;
  ASSERT(EndRegister >= 0 && EndRegister <= 7);
  if (NumRegisters < 1 || StartRegister < 0 || StartRegister >= kPRegisters || EndRegister >= kPRegisters)
    return nullptr;
  widen(&MinUpdatedPShaderConst, &MaxUpdatedPShaderConst, StartRegister, static_cast<std::int32_t>(EndRegister));
  return PShaderConst[StartRegister];
}

// A minimum above the maximum means an empty range. 1000 and -1000 lie outside both register sets,
// so the first write replaces both ends; TakePassInEffect reads min <= max as constants written
// since. The shadow values stay.
void D3DCore::EmptyShaderConstRanges() {
  MinUpdatedVShaderConst = MinUpdatedPShaderConst = 1000;
  MaxUpdatedVShaderConst = MaxUpdatedPShaderConst = -1000;
}
