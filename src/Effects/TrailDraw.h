#pragma once
// What both trail types do around their strips: the material's first pass, the vertex
// format XYZ|DIFFUSE|TEX1, and a lock of the shared dynamic buffer.
#include "Effects/TrailData.h"

#include <cstdint>

struct DynamicVB;
struct StateBlock;

// The dynamic buffer of format 0x142; -1 when none can be had.
std::int32_t TrailVertexBuffer();
// The material's pass 0 and the format; null (nothing to draw with) when the material is
// not loaded.
StateBlock* BeginTrailDraw(std::uint32_t material);
// Room for `vertices` vertices of the buffer, or null when it cannot give them.
TrailVertex* LockTrailVertices(std::int32_t handle, std::uint64_t vertices, DynamicVB** buffer);
// Unlocks and draws everything locked as one strip.
void DrawTrailStrip(DynamicVB* buffer);
