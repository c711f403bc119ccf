/*
 * Builds two line meshes from a triangle mesh, one showing vertex normals and one the edges
 * without a partner. Both start in newLineMesh with 32-bit indices, are filled in place, narrowed
 * by indicesTo16 where the values fit, and handed over through the options record. The open-edge
 * builder also needs m_edges and m_faces filled, with edges on the same two vertices next to each
 * other.
 */
#include "Stripifier/MeshIndices.h"
#include "Stripifier/Stripifier.h"
#include "utility/vectormath.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct LineVertex {
  float position[3];
  std::uint32_t colour;
};

constexpr std::uint32_t LINE_FVF = 66;  // position and diffuse colour
constexpr std::uint32_t FVF_POSITION_MASK = 0x00E, FVF_NORMAL = 0x010;
// Where the normal is read when the mesh has no flexible format code.
constexpr std::uint32_t GENERIC_NORMAL_OFFSET = 92;

// Reads three floats at offset in vertex v; bytes beyond the vertex read as 0.
void readFloats(const TMD& mesh, std::uint32_t v, std::uint32_t offset, float out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (offset >= mesh.VertexSize) return;
  // A vertex of 20 bytes read at offset 12 supplies 8 bytes, so the third float stays 0.
  const std::size_t bytes = std::min<std::size_t>(12, mesh.VertexSize - offset);
  std::memcpy(out, static_cast<const unsigned char*>(mesh.VertexData) + std::size_t(v) * mesh.VertexSize + offset,
              bytes);
}

// The normal follows the position (with its RHW or blend weights) in a flexible format.
bool fvfNormalOffset(std::uint32_t fvf, std::uint32_t& offset) {
  if (!(fvf & FVF_NORMAL)) return false;
  // Position code 0x006 is three floats and one weight, so the normal starts at 12 + 4 = 16; code
  // 0x00E has five weights and gives 32.
  const std::uint32_t position = fvf & FVF_POSITION_MASK;
  if (position == 0)
    offset = 0;
  else if (position == 0x002)
    offset = 12;
  else if (position == 0x004)
    offset = 16;
  else
    offset = 12 + 4 * ((position - 0x004) / 2);
  return true;
}

// Both data blocks are uninitialised, so the caller must fill every vertex and index it asked for.
TMD* newLineMesh(std::uint32_t vertices, std::uint32_t indices) {
  TMD* lines = new TMD;
  lines->Type = 3;
  lines->Vertices = vertices;
  lines->VertexSize = sizeof(LineVertex);
  lines->FVF = LINE_FVF;
  lines->VertexData = std::malloc(std::size_t(vertices) * sizeof(LineVertex) + 1);
  lines->Indices = indices;
  lines->IndexSize = 4;
  lines->IndexData = std::malloc(std::size_t(indices) * 4 + 1);
  return lines;
}

}  // namespace

void CStripifier::buildNormalLines(const TMD& mesh, TStripOptions& options) {
  TMD* lines = newLineMesh(mesh.Vertices * 2, mesh.Vertices * 2);
  auto* vertices = static_cast<LineVertex*>(lines->VertexData);
  auto* indices = static_cast<std::uint32_t*>(lines->IndexData);
  std::uint32_t normalOffset = GENERIC_NORMAL_OFFSET;
  // FVF 0 keeps the generic offset. A format without a normal leaves the default of 0, 0, 1, so
  // its lines all point along z.
  const bool hasNormal = mesh.FVF == 0 || fvfNormalOffset(mesh.FVF, normalOffset);
  for (std::uint32_t k = 0; k < mesh.Vertices; ++k) {
    float position[3], normal[3] = {0, 0, 1};
    readFloats(mesh, k, 0, position);
    if (hasNormal) readFloats(mesh, k, normalOffset, normal);
    LineVertex& base = vertices[2 * k];
    LineVertex& tip = vertices[2 * k + 1];
    for (int c = 0; c < 3; ++c) {
      base.position[c] = position[c];
      // The line is 20 units long for a unit normal and scales with any other length.
      tip.position[c] = position[c] + 20 * normal[c];
    }
    base.colour = tip.colour = 0xFFFFFFFFu;
    indices[2 * k] = 2 * k;
    indices[2 * k + 1] = 2 * k + 1;
  }
  // The highest index is twice the vertex count less one, so up to 32768 source vertices end with
  // 16-bit indices.
  indicesTo16(*lines);
  options.normalMesh = lines;
}

void CStripifier::buildOpenEdgeLines(const TMD& mesh, TStripOptions& options) {
  // The edges without a partner, found by the same walk that links the neighbours.
  std::vector<std::uint32_t> open;
  const std::size_t count = m_edges.size();
  std::size_t i = 0;
  while (i + 1 < count) {
    const TStripEdge& e = m_edges[i];
    const TStripEdge& g = m_edges[i + 1];
    // Partners must run along the edge in opposite directions. Two faces that use it in the same
    // direction do not pair, and with three faces on one edge at least one stays open.
    if (e.lo == g.lo && e.hi == g.hi && e.reversed != g.reversed) {
      i += 2;
    } else {
      open.push_back(static_cast<std::uint32_t>(i));
      ++i;
    }
  }
  // The loop needs a following edge to compare with, so a last one left over is open.
  if (i < count) open.push_back(static_cast<std::uint32_t>(i));

  const auto openCount = static_cast<std::uint32_t>(open.size());
  // Two vertices per edge, and four indices because the line is listed once in each direction.
  TMD* lines = newLineMesh(openCount * 2, openCount * 4);
  auto* vertices = static_cast<LineVertex*>(lines->VertexData);
  auto* indices = static_cast<std::uint32_t*>(lines->IndexData);
  for (std::uint32_t e = 0; e < openCount; ++e) {
    const TStripEdge& edge = m_edges[open[e]];
    const TStripFace& face = m_faces[edge.face];
    float p[3][3];
    for (int c = 0; c < 3; ++c) readFloats(mesh, face.vertex[c], 0, p[c]);
    const float u[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const float v[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // The cross product of two sides gives the face normal; its direction follows the corner
    // order.
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float scale = fastInvSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n) c *= scale;
    // Edges do not share end vertices even where they meet, because each end is shifted by its own
    // face's normal.
    const std::uint32_t ends[2] = {edge.lo, edge.hi};
    for (int end = 0; end < 2; ++end) {
      float position[3];
      readFloats(mesh, ends[end], 0, position);
      LineVertex& out = vertices[2 * e + end];
      // Moves the line about 0.1 units off the face, against the normal; the normal was scaled
      // first, so the face's size does not matter.
      for (int c = 0; c < 3; ++c) out.position[c] = position[c] - 0.1f * n[c];
      out.colour = 0xFFFFFFFFu;
    }
    indices[4 * e] = 2 * e;
    indices[4 * e + 1] = 2 * e + 1;
    indices[4 * e + 2] = 2 * e + 1;
    indices[4 * e + 3] = 2 * e;
  }
  indicesTo16(*lines);
  options.openEdgeMesh = lines;
}
