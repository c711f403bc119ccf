#pragma once
// The dynamic vertex buffers (one per vertex format) and the dynamic index buffer that
// the device wrapper holds, releases at a device loss and re-creates after a reset.
// Geometry that changes every frame is written into them as into rings: a lock appends
// (NOOVERWRITE) while the rest of the buffer has room and starts again from the front
// (DISCARD) when it has not; a draw uses what the last lock wrote.
//
//   DynamicVB* vb = D3DCore.DynamicVBFor(D3DCore.GetDynamicVB(D3DFVF_XYZRHW | D3DFVF_DIFFUSE));
//   if (vb && (v = static_cast<Vertex*>(vb->Lock(6)))) { ...; vb->Unlock(); vb->DrawTriList(-1); }
#include "platform/d3d8/D3D8.h"

#include <cstddef>
#include <cstdint>

// The format of the buffer the debug text is drawn from.
constexpr DWORD DEBUG_PRINT_FVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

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

  // Room for Vertices more vertices, or null when the buffer cannot give it (a request
  // larger than the whole buffer, no buffer while the device is lost, a failed lock).
  // More than a third of the buffer in one call is reported but granted.
  void* Lock(std::uint32_t Vertices);
  void Unlock();
  // count: vertices of the last lock to draw, -1 for all of them.
  void DrawTriList(std::int32_t count);
  void DrawTriStrip(std::int32_t count);
  void DrawIndexed(struct DynamicIB* IdxList, std::int32_t FilledVertices, std::int32_t FilledIndices);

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

  // Room for Indices more 16-bit indices, or null (see DynamicVB::Lock). The whole
  // buffer may be taken at once.
  std::uint16_t* Lock(std::uint32_t Indices);
  void Unlock();
  void ResetPositions();
};

// "XYZRHW+DIFFUSE+TEX1" and the like, for reports about a buffer.
void fvfDescription(std::uint32_t fvf, char* out, std::size_t capacity);
