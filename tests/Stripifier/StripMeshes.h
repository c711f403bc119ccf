#pragma once
// Meshes for the stripifier tests and an independent reading of its strips.
#include "MatCore8/TMD.h"

#include <array>
#include <cstdint>
#include <vector>

namespace strip_test {

using Triangle = std::array<std::uint32_t, 3>;

// An owned mesh record whose data blocks are freed with it.
struct OwnedMesh {
  TMD mesh;
  OwnedMesh() = default;
  OwnedMesh(const OwnedMesh&) = delete;
  OwnedMesh& operator=(const OwnedMesh&) = delete;
  ~OwnedMesh() { mesh.FreeData(); }
};

// vertexCount vertices of 12-byte positions (vertex v at (v, v * v mod 97, v mod 13)),
// or of vertexSize bytes with the position first; indices at indexSize bytes.
void fillMesh(OwnedMesh& out, std::uint32_t type, const std::vector<std::uint32_t>& indices,
              std::uint32_t vertexCount, std::uint32_t indexSize = 4, std::uint32_t vertexSize = 12);
std::vector<std::uint32_t> listIndices(const std::vector<Triangle>& triangles);

// A grid of w x h quads, two triangles each, counter-clockwise seen from +z.
std::vector<Triangle> gridTriangles(std::uint32_t w, std::uint32_t h);
// count triangles over vertexCount vertices drawn at random (seeded): with few vertices
// many edges are shared, some in the same direction, and some triangles repeat.
std::vector<Triangle> randomSoup(std::uint32_t seed, std::uint32_t count, std::uint32_t vertexCount);

std::vector<std::uint32_t> indicesOf(const TMD& mesh);
// The triangles a strip draws, each as the renderer winds it, degenerate ones left out.
std::vector<Triangle> decodeStrip(const std::vector<std::uint32_t>& strip);
// The number of strip triangles with two equal corners.
std::uint32_t degenerateStripTriangles(const std::vector<std::uint32_t>& strip);
// Sorted triangles, each rotated to start at its smallest corner (winding kept).
std::vector<Triangle> canonical(std::vector<Triangle> triangles);
// The triangles of a list, strip or fan as drawn, degenerate ones left out.
std::vector<Triangle> trianglesOf(std::uint32_t type, const std::vector<std::uint32_t>& indices);

}  // namespace strip_test
