#pragma once
// One block of mesh data: a primitive list with its vertices and indices. The hardware
// meshes load into it, and the landscape tree and the stripifier pass meshes in it.
// The two data blocks come from std::malloc; the record never frees them by itself.
#include <cstdint>
#include <cstdlib>

struct TMD {
  std::uint32_t Type = 0;  // 0 triangle list, 1 triangle strip, 2 triangle fan, 3 line list
  std::uint32_t Vertices = 0;
  std::uint32_t VertexSize = 0;
  std::uint32_t Indices = 0;
  std::uint32_t FVF = 0;  // Direct3D vertex-format flags; 0 = generic vertices
  void* VertexData = nullptr;  // Vertices x VertexSize bytes
  std::uint32_t IndexSize = 2;  // 2 or 4
  void* IndexData = nullptr;  // Indices x IndexSize bytes
  std::uint32_t numDegen = 0;  // degenerate triangles of a strip list; 0 for other types
  TMD* Prev = nullptr;
  TMD* Next = nullptr;

  // Frees both data blocks and clears their pointers.
  void FreeData() {
    std::free(VertexData);
    std::free(IndexData);
    VertexData = nullptr;
    IndexData = nullptr;
  }
};
