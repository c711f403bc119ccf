/*
 * Looks after the Direct3D buffers of a VertexList once they have been made. Lock hands out buffer
 * memory and sets VBLocked or IBLocked, and the matching Unlock clears the flag, so the calls must
 * come in pairs. RestoreVB and RestoreIB copy from the system-memory copies and ClearVB and
 * ClearIB write zeros, all four through writeBuffer, which takes its own lock and leaves those
 * flags alone. Vertex operations work on stream 0; the destructor releases the buffers of the
 * other streams too.
 */
#include "D3DCore8/VertexList.h"

#include "utility/Assert.h"

#include <cstring>

namespace {

bool allowedOptions(DWORD Options) {
  return (Options == 0) || (Options == D3DLOCK_READONLY) || (Options == D3DLOCK_DISCARD);
}

// Locks bytes [start, start + size) of a vertex or index buffer, lets fill write them
// and unlocks the buffer again.
template <class Buffer, class Fill>
void writeBuffer(Buffer* buffer, std::uint32_t start, std::uint32_t size, Fill fill) {
  BYTE* bytes = nullptr;
  HRESULT Err = buffer->Lock(start, size, &bytes, 0);
  ASSERT(Err == D3D_OK);
  // Without a lock there is no memory behind bytes, so fill must not run.
  if (Err != D3D_OK) return;
  fill(bytes);
  Err = buffer->Unlock();
  ASSERT(Err == D3D_OK);
}

}  // namespace

VertexList::VertexList() = default;

VertexList::~VertexList() {
  if (IndexBuffer) IndexBuffer->Release();
  IndexBuffer = nullptr;
  if (VertexBuffer) {
    // Streams of 0 still stands for one buffer, so slot 0 has to be released then as well.
    const std::uint32_t streams = Streams == 0 ? 1 : Streams;
    for (std::uint32_t s = 0; s < streams; ++s)
      if (VertexBuffer[s]) VertexBuffer[s]->Release();
    delete[] VertexBuffer;
    VertexBuffer = nullptr;
  }
  delete[] SysVertexBuffer;
  delete[] SysIndexBuffer;
  SysVertexBuffer = SysIndexBuffer = nullptr;
}

bool VertexList::LockVB(void** data, DWORD Options, UINT start, UINT size) {
  ASSERT(!VBLocked);
  if (!allowedOptions(Options))
    assertFailed("(Options == 0) || (Options == D3DLOCK_READONLY) || (Options == D3DLOCK_DISCARD)", __FILE__,
                 __LINE__);
  // A write-only buffer cannot be locked for reading.
  ASSERT(!((Options == D3DLOCK_READONLY) && VBCreatedWOnly));
  if (VertexBuffer == nullptr || VertexBuffer[0] == nullptr) return false;
  BYTE* bytes = nullptr;
  const HRESULT err = VertexBuffer[0]->Lock(start, size, &bytes, Options);
  if (err != D3D_OK) {
    ASSERT(err == D3D_OK);
    return false;
  }
  if (data) *data = bytes;
  // Set only after a successful lock: a caller that got false has nothing to unlock.
  VBLocked = 1;
  return true;
}

bool VertexList::UnlockVB() {
  ASSERT(VBLocked);
  if (VertexBuffer == nullptr || VertexBuffer[0] == nullptr) return false;
  const HRESULT err = VertexBuffer[0]->Unlock();
  if (err != D3D_OK) {
    ASSERT(err == D3D_OK);
    return false;
  }
  // A failed Unlock returns before this, so the buffer still counts as locked.
  VBLocked = 0;
  return true;
}

bool VertexList::LockIB(void** data, DWORD Options, UINT start, UINT size) {
  ASSERT(!IBLocked);
  if (!allowedOptions(Options))
    assertFailed("(Options == 0) || (Options == D3DLOCK_READONLY) || (Options == D3DLOCK_DISCARD)", __FILE__,
                 __LINE__);
  if (IndexBuffer == nullptr) return false;
  ASSERT(!((Options == D3DLOCK_READONLY) && IBCreatedWOnly));
  // With size 0 the start is ignored: 100 indices of 2 bytes lock bytes 0 to 199.
  BYTE* bytes = nullptr;
  // Size 0 takes the whole buffer.
  const HRESULT err = size == 0 ? IndexBuffer->Lock(0, IndexSize * Indices, &bytes, Options)
                                : IndexBuffer->Lock(start, size, &bytes, Options);
  if (err != D3D_OK) {
    ASSERT(err == D3D_OK);
    return false;
  }
  if (data) *data = bytes;
  IBLocked = 1;
  return true;
}

bool VertexList::UnlockIB() {
  ASSERT(IBLocked);
  if (IndexBuffer == nullptr) return false;
  const HRESULT err = IndexBuffer->Unlock();
  if (err != D3D_OK) {
    ASSERT(err == D3D_OK);
    return false;
  }
  IBLocked = 0;
  return true;
}

void VertexList::RestoreVB(std::uint32_t Start, std::uint32_t Size) {
  if (Start == 0 && Size == 0) Size = FVFSize * Vertices;
  // The range test below compares Size with total - Start, because Start + Size could wrap in 32
  // bits. With total 320 and Start 64, a Size of 256 is copied and 257 is refused.
  const std::uint32_t total = Vertices * FVFSize;
  if (VertexBuffer == nullptr || VertexBuffer[0] == nullptr)
    assertFailed("VertexBuffer[0] != NULL", __FILE__, __LINE__);
  ASSERT(Size > 0);
  ASSERT(Start < Vertices * FVFSize);
  ASSERT(Start + Size <= Vertices * FVFSize);
  // A range outside the copy would read past it: nothing is copied then.
  if (VertexBuffer == nullptr || VertexBuffer[0] == nullptr || SysVertexBuffer == nullptr || Size == 0 ||
      Start >= total || Size > total - Start)
    return;
  writeBuffer(VertexBuffer[0], Start, Size, [&](BYTE* bytes) { std::memcpy(bytes, SysVertexBuffer + Start, Size); });
}

void VertexList::RestoreIB(std::uint32_t Start, std::uint32_t Size) {
  if (Start == 0 && Size == 0) Size = IndexSize * Indices;
  const std::uint32_t total = Indices * IndexSize;
  ASSERT(IndexBuffer != NULL);
  ASSERT(Size > 0);
  ASSERT(Start < Indices * IndexSize);
  ASSERT(Start + Size <= Indices * IndexSize);
  if (IndexBuffer == nullptr || SysIndexBuffer == nullptr || Size == 0 || Start >= total || Size > total - Start)
    return;
  writeBuffer(IndexBuffer, Start, Size, [&](BYTE* bytes) { std::memcpy(bytes, SysIndexBuffer + Start, Size); });
}

void VertexList::ClearVB() {
  ASSERT(VertexBuffer != NULL);
  if (VertexBuffer == nullptr || VertexBuffer[0] == nullptr) return;
  // An empty list gives size 0, which Direct3D takes as the whole buffer when locking; memset then
  // writes nothing.
  const std::uint32_t size = Vertices * FVFSize;
  writeBuffer(VertexBuffer[0], 0, size, [&](BYTE* bytes) { std::memset(bytes, 0, size); });
}

void VertexList::ClearIB() {
  ASSERT(IndexBuffer != NULL);
  if (IndexBuffer == nullptr) return;
  const std::uint32_t size = Indices * IndexSize;
  writeBuffer(IndexBuffer, 0, size, [&](BYTE* bytes) { std::memset(bytes, 0, size); });
}
