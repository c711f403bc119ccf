#pragma once
// Vertex and index conversions from the mesh data of model files into the layout a
// material draws with. Shared by the static and the dynamic mesh objects.
#include "D3DCore8/FVFFormat.h"

#include <cstdint>

struct MultiBlock;

constexpr std::uint32_t GENERIC_UV_SETS = 8;

// The format-free vertex of model files (108 bytes).
struct GenericVertex {
  float Position[3];
  float Colour[4];  // alpha, red, green, blue, each 0.0 .. 1.0
  float UV[GENERIC_UV_SETS][2];
  float Normal[3];
  float Unused;
};
static_assert(sizeof(GenericVertex) == 108);

// alpha << 24 | red << 16 | green << 8 | blue, each channel times 255 truncated; values
// outside 0.0 .. 1.0 (and NaN) are held to the channel's range.
std::uint32_t PackGenericColour(const float Colour[4]);

// Writes numVertices vertices at the block's MainFVF stride: position, normal, packed
// colour and, for texture set i, generic set UVSource[i] of the block's first choice.
// Returns false (reported) when an argument is unusable; nothing is written then.
bool ConvertGenericVertices(const GenericVertex* pGenericVertices, void* pFVFVertices, std::uint32_t numVertices,
                            std::uint32_t numUVSets, const MultiBlock& Block);

// Narrows 32-bit indices to 16 bits; false (reported, nothing written) when one is not
// below numVertices.
bool ConvertGenericIndices(const std::uint32_t* pGenericIndices, std::uint16_t* pIndices, std::uint32_t numIndices,
                           std::uint32_t numVertices);

// Copies one vertex in format `from` into format `to` part by part: position, normal,
// diffuse and specular when both have them, texture set i for each set both have.
// Parts only `to` has are left as they are.
void CopyVertexParts(const std::uint8_t* source, const FVFFormat& from, std::uint8_t* dest, const FVFFormat& to);
