/*
 * Builds meshes with known contents and turns index buffers back into triangles that can be
 * compared. Triangles from gridTriangles or randomSoup are flattened by listIndices and stored by
 * fillMesh, which writes each vertex's number as its x so that tests can recognise it after a
 * move. For checking, indicesOf reads either index width, decodeStrip or trianglesOf yields the
 * triangles that are not degenerate, and canonical brings two such sets into the same form.
 */
#include "StripMeshes.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace strip_test {

// Releases what the mesh held, so one mesh can be filled again. With an indexSize of 2 each index
// is cut to 16 bits, so values must stay below 65536.
void fillMesh(OwnedMesh& out, std::uint32_t type, const std::vector<std::uint32_t>& indices,
              std::uint32_t vertexCount, std::uint32_t indexSize, std::uint32_t vertexSize) {
  out.mesh.FreeData();
  TMD& m = out.mesh;
  m.Type = type;
  m.Vertices = vertexCount;
  m.VertexSize = vertexSize;
  m.FVF = 0x002;
  // calloc leaves the bytes after the position zero, and the extra byte keeps the request above
  // zero for an empty mesh.
  m.VertexData = std::calloc(std::size_t(vertexCount) * vertexSize + 1, 1);
  for (std::uint32_t v = 0; v < vertexCount; ++v) {
    const float p[3] = {float(v), float((v * v) % 97), float(v % 13)};
    std::memcpy(static_cast<unsigned char*>(m.VertexData) + std::size_t(v) * vertexSize, p,
                std::min<std::size_t>(12, vertexSize));
  }
  m.Indices = static_cast<std::uint32_t>(indices.size());
  m.IndexSize = indexSize;
  m.IndexData = std::malloc(indices.size() * indexSize + 1);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (indexSize == 2)
      static_cast<std::uint16_t*>(m.IndexData)[i] = static_cast<std::uint16_t>(indices[i]);
    else
      static_cast<std::uint32_t*>(m.IndexData)[i] = indices[i];
  }
  m.numDegen = 0;
}

std::vector<std::uint32_t> listIndices(const std::vector<Triangle>& triangles) {
  std::vector<std::uint32_t> out;
  for (const Triangle& t : triangles) out.insert(out.end(), t.begin(), t.end());
  return out;
}

std::vector<Triangle> gridTriangles(std::uint32_t w, std::uint32_t h) {
  std::vector<Triangle> out;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // One cell with w = 1 has a = 0, b = 1, c = 2, d = 3 and gives {0, 1, 3} and {0, 3, 2},
      // which run along the diagonal in opposite directions.
      const std::uint32_t a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
      out.push_back({a, b, d});
      out.push_back({a, d, c});
    }
  return out;
}

// Draws again when corners coincide, so vertexCount must be at least 3 or the loop would not end.
// The same triangle can occur twice.
std::vector<Triangle> randomSoup(std::uint32_t seed, std::uint32_t count, std::uint32_t vertexCount) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::uint32_t> vertex(0, vertexCount - 1);
  std::vector<Triangle> out;
  while (out.size() < count) {
    Triangle t = {vertex(rng), vertex(rng), vertex(rng)};
    if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) out.push_back(t);
  }
  return out;
}

std::vector<std::uint32_t> indicesOf(const TMD& mesh) {
  std::vector<std::uint32_t> out(mesh.Indices);
  for (std::uint32_t i = 0; i < mesh.Indices; ++i)
    out[i] = mesh.IndexSize == 2 ? static_cast<const std::uint16_t*>(mesh.IndexData)[i]
                                 : static_cast<const std::uint32_t*>(mesh.IndexData)[i];
  return out;
}

std::vector<Triangle> decodeStrip(const std::vector<std::uint32_t>& strip) {
  if (strip.size() < 3) return {};
  std::vector<unsigned int> list(meshopt_unstripifyBound(strip.size()));
  // A restart index of 0 turns restarts off, so vertex 0 in a strip is an ordinary vertex.
  const std::size_t n = meshopt_unstripify(list.data(), strip.data(), strip.size(), 0);
  std::vector<Triangle> out;
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    const Triangle t = {list[i], list[i + 1], list[i + 2]};
    if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) out.push_back(t);
  }
  return out;
}

std::uint32_t degenerateStripTriangles(const std::vector<std::uint32_t>& strip) {
  std::uint32_t count = 0;
  // Tests every run of three neighbours. Adding 2 to i, not subtracting it from the size, avoids
  // wrapping on short strips.
  for (std::size_t i = 0; i + 2 < strip.size(); ++i)
    if (strip[i] == strip[i + 1] || strip[i + 1] == strip[i + 2] || strip[i] == strip[i + 2]) ++count;
  return count;
}

std::vector<Triangle> canonical(std::vector<Triangle> triangles) {
  // Rotates the smallest corner to the front, which keeps the winding: {5, 2, 7} becomes {2, 7, 5}
  // and stays different from {2, 5, 7}.
  for (Triangle& t : triangles) {
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
  }
  std::sort(triangles.begin(), triangles.end());
  return triangles;
}

std::vector<Triangle> trianglesOf(std::uint32_t type, const std::vector<std::uint32_t>& indices) {
  std::vector<Triangle> out;
  auto add = [&](Triangle t) {
    if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) out.push_back(t);
  };
  const std::size_t n = indices.size();
  if (type == 0) {
    for (std::size_t i = 0; i + 2 < n; i += 3) add({indices[i], indices[i + 1], indices[i + 2]});
  } else if (type == 1) {
    // Every second triangle of a strip is wound the other way, so odd ones swap their first two
    // corners: 0, 1, 2, 3 gives {0, 1, 2} and {2, 1, 3}.
    for (std::size_t i = 0; i + 2 < n; ++i) {
      if (i & 1)
        add({indices[i + 1], indices[i], indices[i + 2]});
      else
        add({indices[i], indices[i + 1], indices[i + 2]});
    }
  } else if (type == 2) {
    // All triangles share the first index: 0, 1, 2, 3 gives {0, 1, 2} and {0, 2, 3}.
    for (std::size_t i = 0; i + 2 < n; ++i) add({indices[0], indices[i + 1], indices[i + 2]});
  }
  return out;
}

}  // namespace strip_test
