/*
 * Turns a vertex format code into component flags, byte offsets and a stride, and joins two such
 * formats into one. Both directions go through D3DFlags: Analyse derives the layout from it, while
 * Merge combines the components, builds new flags from them and runs Analyse again, so flags and
 * offsets stay in step. Merge expects two formats that Analyse has already found valid.
 */
#include "D3DCore8/FVFFormat.h"

#include "D3DCore8/D3DCore.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

namespace {

constexpr std::uint32_t POSITION_MASK = 0x00E;
constexpr std::uint32_t NORMAL = 0x010, DIFFUSE = 0x040, SPECULAR = 0x080;

}  // namespace

void FVFFormat::Analyse() {
  if (D3DFlags == 0)
    assertFailedMsg(concatStrings("Error analysing FVF", D3DCore.GetDebugRSMText()), "D3DFlags != 0", __FILE__,
                    __LINE__);
  FormatValid = 1;
  XYZ = RHW = 0;
  Weights = 0;
  XYZOffset = RHWOffset = WeightsOffset = 0;
  std::uint32_t size = 0;
  const std::uint32_t position = D3DFlags & POSITION_MASK;
  switch (position) {
    case 0x002:
      XYZ = 1;
      size = 12;
      break;
    case 0x004:
      XYZ = 1;
      RHW = 1;
      RHWOffset = 12;
      size = 16;
      break;
    case 0x006: case 0x008: case 0x00A: case 0x00C: case 0x00E:
      XYZ = 1;
      // Each code above 0x004 adds one float weight: 0x006 gives (6 - 4) / 2 = 1 and a size of 16,
      // 0x00E gives 5 and a size of 32.
      Weights = (position - 0x004) / 2;
      WeightsOffset = 12;
      size = 12 + 4 * Weights;
      break;
    default:
      FormatValid = 0;
      break;
  }

  Normal = (D3DFlags & NORMAL) ? 1 : 0;
  // Stored even when there is no normal, so test the flag before using the offset; the same holds
  // for diffuse and specular.
  NormalOffset = size;
  if (Normal) size += 12;
  Diffuse = (D3DFlags & DIFFUSE) ? 1 : 0;
  DiffuseOffset = size;
  if (Diffuse) size += 4;
  Specular = (D3DFlags & SPECULAR) ? 1 : 0;
  SpecularOffset = size;
  if (Specular) size += 4;

  TexSets = (D3DFlags >> 8) & 15;
  // Codes 9..15 name sets the offset table has no room for.
  ASSERT(TexSets <= 8);
  if (TexSets > FVF_MAX_TEXSETS) TexSets = FVF_MAX_TEXSETS;
  for (std::uint32_t i = 0; i < FVF_MAX_TEXSETS; ++i) TexOffset[i] = 0;
  for (std::uint32_t i = 0; i < TexSets; ++i) {
    TexOffset[i] = size;
    size += 8;
  }
  Size = size;
}

void FVFFormat::Merge(const FVFFormat& FVF2) {
  ASSERT(this->FormatValid);
  ASSERT(FVF2.FormatValid);
  ASSERT(this->TexSets <= 8);
  ASSERT(FVF2.TexSets <= 8);
  ASSERT(XYZ);
  ASSERT(FVF2.XYZ);
  ASSERT(this->RHW == FVF2.RHW);
  ASSERT(this->Weights == 0 || this->RHW == 0);
  ASSERT(FVF2.Weights == 0 || FVF2.RHW == 0);

  if (FVF2.Weights > Weights) Weights = FVF2.Weights;
  Normal = Normal || FVF2.Normal;
  Diffuse = Diffuse || FVF2.Diffuse;
  Specular = Specular || FVF2.Specular;
  if (FVF2.TexSets > TexSets) TexSets = FVF2.TexSets;
  if (TexSets > FVF_MAX_TEXSETS) TexSets = FVF_MAX_TEXSETS;

  std::uint32_t flags;
  if (Weights == 0) {
    flags = RHW ? 0x004 : 0x002;
  } else {
    ASSERT(!RHW);
    // Reverses the weight count of Analyse: 1 gives 0x006, 5 gives 0x00E. Six would give 0x010,
    // which is the NORMAL bit.
    flags = 0x004 + 2 * (Weights > 5 ? 5 : Weights);
  }
  if (Normal) flags |= NORMAL;
  if (Diffuse) flags |= DIFFUSE;
  if (Specular) flags |= SPECULAR;
  flags |= TexSets << 8;
  D3DFlags = flags;
  Analyse();
}
