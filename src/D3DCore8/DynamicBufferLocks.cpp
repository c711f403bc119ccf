// Locking the dynamic buffers as rings and drawing what the last lock wrote.
#include "D3DCore8/D3DCore.h"
#include "D3DCore8/DynamicBuffers.h"
#include "utility/Assert.h"
#include "utility/Strings.h"

// Hands out the next stretch of the ring and records where it lies for the draw that follows. With
// MaxVertices 300 and no free room, as after ResetPositions, Lock(100) discards and starts at
// vertex 0, leaving 200 free; two more calls append at vertices 100 and 200, and a fourth discards
// again. A draw sees only the latest lock, so each batch must be drawn before the next one is
// locked.
void* DynamicVB::Lock(std::uint32_t Vertices) {
  if (Locked) {
    assertFailed("!Locked", __FILE__, __LINE__);
    return nullptr;
  }
  if (Vertices > MaxVertices / 3) {
    assertFailedMsg(concatStrings("DynamicVB lock failed on ", Name ? Name : "", ": Requested ",
                                  intToString(static_cast<std::int32_t>(Vertices)), " vertices. VB can only hold ",
                                  intToString(static_cast<std::int32_t>(MaxVertices)),
                                  " but only 1/3 VB allowed in any one call"),
                    "Vertices <= MaxVertices / 3", __FILE__, __LINE__);
  }
  ASSERT(Vertices != 0);
  // More than the whole buffer cannot be given: the caller draws nothing rather than
  // write past the end.
  if (Vertices > MaxVertices || VB == nullptr) return nullptr;

  BYTE* data = nullptr;
  const UINT bytes = Vertices * VertexSize;
  if (Vertices > FreeVertices) {
    // DISCARD lets the driver supply fresh memory while the device still reads the old contents,
    // so wrapping round need not wait for earlier draws.
    const HRESULT Err = VB->Lock(0, bytes, &data, D3DLOCK_DISCARD);
    ASSERT(Err == D3D_OK);
    // The positions move only after a successful lock, so a failure leaves the ring as it was.
    if (Err != D3D_OK) return nullptr;
    Consumed += FreeVertices + Vertices;  // the unused tail is wasted
    LastByteOffset = 0;
    LastStart = 0;
    NextVertex = Vertices;
    ByteOffset = bytes;
    FreeVertices = MaxVertices - Vertices;
  } else {
    // NOOVERWRITE promises that vertices already handed out stay untouched; ByteOffset keeps that
    // promise by lying just past them.
    const HRESULT Err = VB->Lock(ByteOffset, bytes, &data, D3DLOCK_NOOVERWRITE);
    ASSERT(Err == D3D_OK);
    if (Err != D3D_OK) return nullptr;
    Consumed += Vertices;
    LastByteOffset = ByteOffset;
    // Taken before NextVertex advances, since the draws need the first vertex of this stretch, not
    // the one after it.
    LastStart = NextVertex;
    NextVertex += Vertices;
    ByteOffset += bytes;
    FreeVertices -= Vertices;
  }
  LastVertices = Vertices;
  Locked = 1;
  return data;
}

void DynamicVB::Unlock() {
  ASSERT(Locked);
  if (!Locked) return;
  if (VB) {
    const HRESULT Err = VB->Unlock();
    ASSERT(Err == D3D_OK);
  }
  // Cleared even when VB is null or its Unlock fails; otherwise every later Lock would be refused.
  Locked = 0;
}

namespace {

// LastVertices is 0 after ResetPositions, so nothing can be drawn from a reset ring until a new
// lock succeeds.
bool readyToDraw(const DynamicVB& vb) {
  ASSERT_TEXT(!vb.Locked, "!Locked");
  ASSERT_TEXT(vb.LastVertices != 0, "LastVertices != 0");
  return !vb.Locked && vb.LastVertices != 0 && vb.VB != nullptr && DXInterface.ID3DDevice != nullptr;
}

void drawPrimitive(DynamicVB& vb, D3DPRIMITIVETYPE type, std::uint32_t primitives) {
  if (primitives == 0) return;
  D3DCore.BindStream(0, vb.VB, vb.VertexSize);
  const HRESULT Err = DXInterface.ID3DDevice->DrawPrimitive(type, vb.LastStart, primitives);
  ASSERT(Err == D3D_OK);
}

std::uint32_t drawnVertices(const DynamicVB& vb, std::int32_t count) {
  return count == -1 ? vb.LastVertices : static_cast<std::uint32_t>(count);
}

}  // namespace

void DynamicVB::DrawTriList(std::int32_t count) {
  if (!readyToDraw(*this)) return;
  // Division drops an incomplete triangle: 7 vertices draw 2.
  drawPrimitive(*this, D3DPT_TRIANGLELIST, drawnVertices(*this, count) / 3);
}

void DynamicVB::DrawTriStrip(std::int32_t count) {
  if (!readyToDraw(*this)) return;
  const std::uint32_t n = drawnVertices(*this, count);
  // A strip of n vertices makes n - 2 triangles; the test keeps the unsigned subtraction from
  // wrapping when n is 0 or 1.
  drawPrimitive(*this, D3DPT_TRIANGLESTRIP, n >= 2 ? n - 2 : 0);
}

void DynamicVB::DrawIndexed(DynamicIB* IdxList, std::int32_t FilledVertices, std::int32_t FilledIndices) {
  ASSERT(IdxList != NULL);
  if (IdxList == nullptr) return;
  ASSERT(!Locked);
  ASSERT(!IdxList->Locked);
  ASSERT(LastVertices != 0);
  ASSERT(IdxList->LastIndices != 0);
  ASSERT(FilledVertices == -1 || FilledVertices > 0);
  ASSERT(FilledIndices == -1 || FilledIndices > 0);
  if (Locked || IdxList->Locked || LastVertices == 0 || IdxList->LastIndices == 0 || VB == nullptr ||
      IdxList->IB == nullptr || DXInterface.ID3DDevice == nullptr)
    return;
  D3DCore.BindStream(0, VB, VertexSize);
  // LastStart is the base vertex added to each index, so callers number their vertices from 0
  // within the last vertex lock, wherever it landed in the ring.
  HRESULT Err = DXInterface.ID3DDevice->SetIndices(IdxList->IB, LastStart);
  ASSERT(Err == D3D_OK);
  const std::uint32_t vertices = FilledVertices == -1 ? LastVertices : static_cast<std::uint32_t>(FilledVertices);
  const std::uint32_t indices =
      FilledIndices == -1 ? IdxList->LastIndices : static_cast<std::uint32_t>(FilledIndices);
  if (indices / 3 == 0) return;
  // The start is counted in indices of two bytes each: a LastByteOffset of 120 starts at index 60.
  Err = DXInterface.ID3DDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, IdxList->LastByteOffset / 2,
                                                     indices / 3);
  ASSERT(Err == D3D_OK);
}

std::uint16_t* DynamicIB::Lock(std::uint32_t Indices) {
  if (Locked) {
    assertFailed("!Locked", __FILE__, __LINE__);
    return nullptr;
  }
  if (Indices > MaxIndices) {
    assertFailedMsg(concatStrings("DynamicIB lock failed: Requested ", intToString(static_cast<std::int32_t>(Indices)),
                                  " indices, but IB can only hold ",
                                  intToString(static_cast<std::int32_t>(MaxIndices))),
                    "Indices <= MaxIndices", __FILE__, __LINE__);
    return nullptr;
  }
  if (IB == nullptr) return nullptr;

  BYTE* data = nullptr;
  const UINT bytes = Indices * 2;
  // The same ring as the vertex buffer's, but it keeps only byte offsets, from which DrawIndexed
  // derives the first index.
  if (Indices > FreeIndices) {
    const HRESULT Err = IB->Lock(0, bytes, &data, D3DLOCK_DISCARD);
    ASSERT(Err == D3D_OK);
    if (Err != D3D_OK) return nullptr;
    LastByteOffset = 0;
    ByteOffset = bytes;
    FreeIndices = MaxIndices - Indices;
  } else {
    const HRESULT Err = IB->Lock(ByteOffset, bytes, &data, D3DLOCK_NOOVERWRITE);
    ASSERT(Err == D3D_OK);
    if (Err != D3D_OK) return nullptr;
    LastByteOffset = ByteOffset;
    ByteOffset += bytes;
    FreeIndices -= Indices;
  }
  // Counts only the indices asked for; a tail skipped by a discard is not added, unlike in
  // DynamicVB::Lock.
  Consumed += Indices;
  LastIndices = Indices;
  Locked = 1;
  return reinterpret_cast<std::uint16_t*>(data);
}

void DynamicIB::Unlock() {
  ASSERT(Locked);
  ASSERT(LastIndices != 0);
  if (!Locked) return;
  if (IB) {
    const HRESULT Err = IB->Unlock();
    ASSERT(Err == D3D_OK);
  }
  Locked = 0;
}

// ---- the device wrapper's side ----

DynamicVB* D3DCore::DynamicVBFor(std::int32_t Handle) {
  if (Handle < 0 || TotalDynamicVertexBuffers8 <= static_cast<std::uint32_t>(Handle)) {
    assertFailed("TotalDynamicVertexBuffers8 > Handle", __FILE__, __LINE__);
    return nullptr;
  }
  // Points into the wrapper's own array, so the caller must not delete it.
  return &DynamicVertexBuffer8[Handle];
}
