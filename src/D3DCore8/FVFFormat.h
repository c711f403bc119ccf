#pragma once
// A flexible vertex format taken apart: which components a vertex holds, its stride and
// the byte offset of each component. Materials carry one; a multi-material block carries
// the merge of its choices' formats so that one vertex layout serves them all.
//
//   FVFFormat f; f.D3DFlags = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1; f.Analyse();
//   // f.Size == 32, f.NormalOffset == 12, f.TexOffset[0] == 24
#include <cstdint>

constexpr std::uint32_t FVF_MAX_TEXSETS = 8;

struct FVFFormat {
  std::uint32_t D3DFlags = 0;
  std::uint32_t Size = 0;
  std::int32_t SortVB = -1;  // dynamic buffer through which polygon-sorted geometry is drawn
  std::uint8_t FormatValid = 0, XYZ = 0, RHW = 0;
  std::uint32_t Weights = 0;
  std::uint8_t Normal = 0, Diffuse = 0, Specular = 0;
  std::uint32_t TexSets = 0;
  std::uint32_t XYZOffset = 0, RHWOffset = 0, WeightsOffset = 0, NormalOffset = 0, DiffuseOffset = 0,
                SpecularOffset = 0;
  std::uint32_t TexOffset[FVF_MAX_TEXSETS] = {};

  // Fills every field from D3DFlags. Every texture set counts as two floats; the
  // coordinate-size bits and the point size are not part of the game's formats.
  void Analyse();
  // Makes this format the union of both and analyses it again.
  void Merge(const FVFFormat& FVF2);
};
