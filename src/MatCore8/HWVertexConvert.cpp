/*
 * Rewrites model vertices and indices into the packed layout that an FVFFormat describes, whose
 * part flags and byte offsets steer each copy. ConvertGenericVertices takes its layout and its UV
 * routing from a MultiBlock, while CopyVertexParts has a format for both sides. The functions keep
 * no state between calls and write into memory that the caller has sized.
 */
#include "MatCore8/HWVertexConvert.h"

#include "D3DCore8/MultiBlock.h"
#include "D3DCore8/StateBlocks.h"
#include "utility/Assert.h"

#include <cstring>

namespace {

// Both range tests come before the cast, because converting a float outside the integer's range is
// undefined. 0.5 scales to 127.5 and gives 127.
std::uint32_t channel(float value) {
  const float scaled = value * 255.0f;
  if (!(scaled > 0.0f)) return 0;  // NaN too
  if (scaled >= 255.0f) return 255;
  return static_cast<std::uint32_t>(scaled);
}

// The UV sources of the block's first choice; null when it has no compiled material.
const std::uint8_t* uvSourceOf(const MultiBlock& Block) {
  // The slot is compared with NO_STATEBLOCK before GetSB is called with it. A null result makes
  // the vertex loop pair texture set i with generic set i.
  StateBlock* sb = Block.StateBlock[0] == NO_STATEBLOCK ? nullptr : GetSB(Block.StateBlock[0]);
  return sb && sb->GMaterial ? sb->GMaterial->UVSource : nullptr;
}

}  // namespace

std::uint32_t PackGenericColour(const float Colour[4]) {
  return channel(Colour[0]) << 24 | channel(Colour[1]) << 16 | channel(Colour[2]) << 8 | channel(Colour[3]);
}

bool ConvertGenericVertices(const GenericVertex* pGenericVertices, void* pFVFVertices, std::uint32_t numVertices,
                            std::uint32_t numUVSets, const MultiBlock& Block) {
  const FVFFormat* fvfFormat = &Block.MainFVF;
  ASSERT(pGenericVertices);
  ASSERT(pFVFVertices);
  ASSERT(numVertices > 0);
  ASSERT(numVertices < 65536);
  ASSERT(numUVSets >= fvfFormat->TexSets);
  if (!pGenericVertices || !pFVFVertices || numVertices == 0 || numVertices >= 65536) return false;
  // Parts the game's generic vertices cannot give; they stay as they are.
  if (fvfFormat->RHW) ASSERT(false);
  if (fvfFormat->Weights) ASSERT(false);
  if (fvfFormat->Specular) ASSERT(false);

  const std::uint8_t* uvSource = uvSourceOf(Block);
  // The clamp keeps i below FVF_MAX_TEXSETS where it indexes TexOffset and the UV sources.
  const std::uint32_t sets = fvfFormat->TexSets < FVF_MAX_TEXSETS ? fvfFormat->TexSets : FVF_MAX_TEXSETS;
  auto* out = static_cast<std::uint8_t*>(pFVFVertices);
  for (std::uint32_t v = 0; v < numVertices; ++v, out += fvfFormat->Size) {
    const GenericVertex& g = pGenericVertices[v];
    if (fvfFormat->XYZ) std::memcpy(out + fvfFormat->XYZOffset, g.Position, 12);
    if (fvfFormat->Normal) std::memcpy(out + fvfFormat->NormalOffset, g.Normal, 12);
    if (fvfFormat->Diffuse) {
      const std::uint32_t colour = PackGenericColour(g.Colour);
      std::memcpy(out + fvfFormat->DiffuseOffset, &colour, 4);
    }
    for (std::uint32_t i = 0; i < sets; ++i) {
      // With sources 2 and 0, texture set 0 takes generic set 2 and texture set 1 takes generic
      // set 0.
      const std::uint32_t source = uvSource ? uvSource[i] : i;
      // A source past the generic sets names nothing; the set keeps what it had.
      if (source < GENERIC_UV_SETS) std::memcpy(out + fvfFormat->TexOffset[i], g.UV[source], 8);
    }
  }
  return true;
}

bool ConvertGenericIndices(const std::uint32_t* pGenericIndices, std::uint16_t* pIndices, std::uint32_t numIndices,
                           std::uint32_t numVertices) {
  // The whole list is checked before the first write, so a bad index near the end still leaves
  // pIndices untouched.
  for (std::uint32_t i = 0; i < numIndices; ++i) {
    ASSERT(pGenericIndices[i] < numVertices);
    if (pGenericIndices[i] >= numVertices) return false;
  }
  for (std::uint32_t i = 0; i < numIndices; ++i) pIndices[i] = static_cast<std::uint16_t>(pGenericIndices[i]);
  return true;
}

void CopyVertexParts(const std::uint8_t* source, const FVFFormat& from, std::uint8_t* dest, const FVFFormat& to) {
  if (from.XYZ && to.XYZ) std::memcpy(dest + to.XYZOffset, source + from.XYZOffset, 12);
  if (from.Normal && to.Normal) std::memcpy(dest + to.NormalOffset, source + from.NormalOffset, 12);
  if (from.Diffuse && to.Diffuse) std::memcpy(dest + to.DiffuseOffset, source + from.DiffuseOffset, 4);
  if (from.Specular && to.Specular) std::memcpy(dest + to.SpecularOffset, source + from.SpecularOffset, 4);
  // The smaller count wins: going from three sets to two copies sets 0 and 1 and drops set 2.
  const std::uint32_t sets = from.TexSets < to.TexSets ? from.TexSets : to.TexSets;
  for (std::uint32_t i = 0; i < sets && i < FVF_MAX_TEXSETS; ++i)
    std::memcpy(dest + to.TexOffset[i], source + from.TexOffset[i], 8);
}
