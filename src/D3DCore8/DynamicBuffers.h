#pragma once
// The records of the dynamic vertex buffers (one per vertex format) and of the dynamic
// index buffer that the device wrapper holds, releases at a device loss and re-creates
// after a reset. Locking and drawing through them lives with the drawing code.
#include "platform/d3d8/D3D8.h"

#include <cstdint>

struct DynamicVB {
  DynamicVB() = default;
  ~DynamicVB();
  DynamicVB(const DynamicVB&) = delete;
  DynamicVB& operator=(const DynamicVB&) = delete;

  IDirect3DVertexBuffer8* VB = nullptr;
  std::uint32_t FVF = 0;
  std::uint32_t VertexSize = 0;
  std::uint32_t FreeVertices = 0;
  std::uint32_t ByteOffset = 0;
  std::uint32_t NextVertex = 0;
  std::uint8_t Locked = 0;
  std::uint32_t LastByteOffset = 0;
  std::uint32_t LastVertices = 0;
  std::uint32_t LastStart = 0;
  std::uint32_t MaxVertices = 0;
  char* Name = nullptr;  // heap, owned
  std::uint32_t Consumed = 0;
  std::uint32_t Consumed2 = 0;

  void SetName(const char* name);
  void FreeName();
  // Back to the start of the ring: the next lock discards.
  void ResetPositions();
};

struct DynamicIB {
  IDirect3DIndexBuffer8* IB = nullptr;  // D3DFMT_INDEX16
  std::uint32_t FreeIndices = 0;
  std::uint32_t ByteOffset = 0;
  std::uint8_t Locked = 0;
  std::uint32_t LastByteOffset = 0;
  std::uint32_t LastIndices = 0;
  std::uint32_t MaxIndices = 0;
  std::uint32_t Consumed = 0;
  std::uint32_t Consumed2 = 0;

  void ResetPositions();
};

// Bytes per vertex of a flexible vertex format (position, weights, normal, point size,
// colours and texture sets with their coordinate sizes).
std::uint32_t fvfVertexSize(std::uint32_t fvf);
// "XYZRHW+DIFFUSE+TEX1" and the like, for reports about a buffer.
void fvfDescription(std::uint32_t fvf, char* out, std::size_t capacity);
