#pragma once
// What a vertex list's device buffers hold, read back through their locks: the stream-0
// vertex buffer and the index buffer, as bytes. Empty when the lock fails.
#include "D3DCore8/VertexList.h"

#include <cstdint>
#include <vector>

namespace testing_support {

inline std::vector<std::uint8_t> vertexBytes(VertexList* v) {
  void* data = nullptr;
  std::vector<std::uint8_t> out;
  if (!v->LockVB(&data, D3DLOCK_READONLY, 0, 0)) return out;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.assign(bytes, bytes + v->Vertices * v->FVFSize);
  v->UnlockVB();
  return out;
}

inline std::vector<std::uint8_t> indexBytes(VertexList* v) {
  void* data = nullptr;
  std::vector<std::uint8_t> out;
  if (!v->LockIB(&data, D3DLOCK_READONLY, 0, 0)) return out;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out.assign(bytes, bytes + v->Indices * v->IndexSize);
  v->UnlockIB();
  return out;
}

}  // namespace testing_support
