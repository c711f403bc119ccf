#pragma once
// One piece of retained geometry: its Direct3D buffers (one vertex buffer per stream and
// an optional 16-bit index buffer), the system-memory copies from which they are
// refilled after a lost device, and what they were created with. The buffer operations
// here serve a list after it was built: lock and unlock, refill and zero-fill.
#include "platform/d3d8/D3D8.h"

#include <cstdint>

struct DisplayListEntry;

struct VertexList {
  VertexList();
  ~VertexList();
  VertexList(const VertexList&) = delete;
  VertexList& operator=(const VertexList&) = delete;

  // What drawing a list reads, together at the front (59 bytes): a frame draws thousands of
  // lists, and every further cache line it touches is one more for each of them to wait for.
  IDirect3DIndexBuffer8* IndexBuffer = nullptr;
  IDirect3DVertexBuffer8** VertexBuffer = nullptr;  // one per stream (one when Streams is 0)
  VertexList* Next = nullptr;
  std::uint32_t Streams = 1;
  std::uint32_t Vertices = 0, Indices = 0, Strips = 0, Prims = 0, ListType = 0, FVF = 0, FVFSize = 0;
  std::uint8_t Indexed = 0, VBLocked = 0, IBLocked = 0;

  std::int32_t SortVB = -1;
  std::uint8_t* SysVertexBuffer = nullptr;  // Vertices x FVFSize bytes, or none
  std::uint8_t* SysIndexBuffer = nullptr;   // Indices x IndexSize bytes, or none
  DisplayListEntry* MatBlock = nullptr;
  std::uint8_t VBCreatedWOnly = 0, VBDynamic = 0, IBCreatedWOnly = 0, IBDynamic = 0, PolySort = 0, IBRestore = 0,
               VBRestore = 0;
  std::uint32_t IBUsage = 0, IBPool = 0, VBUsage = 0, VBPool = 0;
  std::uint32_t IndexSize = 2;
  float Centre[3] = {};
  std::uint8_t Optimised = 0;
  VertexList* Prev = nullptr;

  // Records that the caller optimised the list (never for a polygon-sorted material).
  void Optimise();

  // Options: 0, D3DLOCK_READONLY or D3DLOCK_DISCARD. True when locked.
  bool LockVB(void** data, DWORD Options, UINT start, UINT size);
  bool UnlockVB();
  // size 0 locks the whole index buffer.
  bool LockIB(void** data, DWORD Options, UINT start, UINT size);
  bool UnlockIB();
  // Copy bytes [start, start + size) of the system copy into the buffer; (0, 0) is all of it.
  void RestoreVB(std::uint32_t Start, std::uint32_t Size);
  void RestoreIB(std::uint32_t Start, std::uint32_t Size);
  // Zero the whole buffer (dynamic buffers without a copy, after a reset).
  void ClearVB();
  void ClearIB();
};
