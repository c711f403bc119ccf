/*
 * Turns the placed faces into an output mesh: one joined strip, a triangle list or a list coloured
 * by strip. All three read m_order, m_placed and the stripStart marks, so the faces must be placed
 * first, with the first one marked as a start. The strip output also changes m_order, turning
 * every second strip round, and adds its degenerate triangles to the statistics. The coloured list
 * runs it last on a scratch mesh to get the same figures. m_adoptVertices decides whether the
 * strip and the plain list copy the vertex block or take it over.
 */
#include "Stripifier/Stripifier.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

void* copyVertexData(const TMD& mesh) {
  const std::size_t bytes = std::size_t(mesh.Vertices) * mesh.VertexSize;
  void* copy = std::malloc(bytes + 1);
  // With no bytes to copy the source pointer may be null, so memcpy is not called.
  if (bytes != 0) std::memcpy(copy, mesh.VertexData, bytes);
  return copy;
}

void* copyIndices(const std::vector<std::uint32_t>& indices) {
  void* copy = std::malloc(indices.size() * 4 + 1);
  if (!indices.empty()) std::memcpy(copy, indices.data(), indices.size() * 4);
  return copy;
}

// An output of the mesh's own vertices (copied, or the mesh's block itself when `adopt`)
// and the given 32-bit indices.
void outputIndexed(const TMD& mesh, TMD& output, decltype(TMD::Type) type, const std::vector<std::uint32_t>& indices,
                   decltype(TMD::numDegen) numDegen, bool adopt) {
  output.Type = type;
  output.Vertices = mesh.Vertices;
  output.VertexSize = mesh.VertexSize;
  // After adoption both records point to the same block, so only one of them may free it.
  output.VertexData = adopt && mesh.VertexData != nullptr ? mesh.VertexData : copyVertexData(mesh);
  output.Indices = static_cast<std::uint32_t>(indices.size());
  output.IndexSize = 4;
  output.IndexData = copyIndices(indices);
  output.numDegen = numDegen;
}

// The slot of an edge from two of its corners: corners 0 and 1 form edge 0, 1 and 2
// edge 1, 0 and 2 edge 2.
std::uint32_t edgeSlot(std::uint32_t c0, std::uint32_t c1) {
  // Corners 1 and 2 give slot 1, corners 0 and 1 give slot 0; the pair without corner 1 is the
  // closing edge.
  if (c0 == 1 || c1 == 1) return std::min(c0, c1);
  return 2;
}

}  // namespace

// Compares all corners of the two faces and takes the two that match. For 4, 5, 6 and 6, 5, 9 the
// matches are corners 1 and 2 of the first and 1 and 0 of the second, giving slots 1 and 0.
// Neighbours in a strip are expected to share at least two corners.
CStripifier::PairSlots CStripifier::sharedEdge(std::uint32_t a, std::uint32_t b) {
  const TStripFace& A = m_faces[a];
  const TStripFace& B = m_faces[b];
  std::uint32_t ci[3] = {}, cj[3] = {};
  std::uint32_t pairs = 0;
  for (std::uint32_t i = 0; i < 3; ++i)
    for (std::uint32_t j = 0; j < 3; ++j)
      if (A.vertex[i] == B.vertex[j] && pairs < 3) {
        ci[pairs] = i;
        cj[pairs] = j;
        ++pairs;
      }
  if (pairs == 3) {
    reportOnce(STRIP_DUPLICATE_FACES);
    // Faces on the same three corners share every edge; the strip must go on across
    // the edge it was built across, or the face is drawn wrongly and lost.
    return stripLink(a, b);
  }
  return {edgeSlot(ci[0], ci[1]), edgeSlot(cj[0], cj[1])};
}

CStripifier::PairSlots CStripifier::stripLink(std::uint32_t a, std::uint32_t b) const {
  // One of the two was reached from the other.
  const bool forward = m_reachedFrom[b] == a;
  // A reversed strip asks about the pair the other way round, so the direction of building is
  // worked out first.
  const std::uint32_t from = forward ? a : b, to = forward ? b : a;
  const TStripFace& F = m_faces[from];
  const TStripFace& T = m_faces[to];
  // The stored slot is counted in the face the strip came from, not in the one it reached.
  const std::uint32_t fromSlot = m_reachedBy[to];
  const std::uint32_t p = F.vertex[fromSlot], q = F.vertex[(fromSlot + 1) % 3];
  std::uint32_t toSlot = 0;
  for (std::uint32_t k = 0; k < 3; ++k) {
    const std::uint32_t r = T.vertex[k], t = T.vertex[(k + 1) % 3];
    // Neighbours usually run along their common edge in opposite directions, but the same
    // direction is accepted too.
    if ((r == p && t == q) || (r == q && t == p)) toSlot = k;
  }
  // The slots go back in the order of the arguments a and b, whichever face was reached first.
  return forward ? PairSlots{fromSlot, toSlot} : PairSlots{toSlot, fromSlot};
}

// Writes all strips as one index stream. parity is 1 when the next triangle falls on an odd
// position, where a strip reverses the winding. The edge on the last two indices is slot openEdge
// at parity 1 and the slot after it at parity 0. The next face either lies on that edge and costs
// one index, or needs a turn.
void CStripifier::outputSingleStrip(const TMD& mesh, TMD& output, TStripOptions& options) {
  const std::uint32_t n = m_placed;
  std::uint32_t* order = m_order.data();

  // Every second strip runs backwards, so that it starts near where the strip before ended.
  std::uint32_t strip = 0;
  for (std::uint32_t i = 0; i < n;) {
    std::uint32_t end = i + 1;
    while (end < n && !m_faces[order[end]].stripStart) ++end;
    if (strip & 1) {
      // The start mark moves with the reversal: it is cleared on the old first face and set on the
      // new one. A strip of one face simply gets its mark back.
      m_faces[order[i]].stripStart = 0;
      std::reverse(order + i, order + end);
      m_faces[order[i]].stripStart = 1;
    }
    ++strip;
    i = end;
  }

  // Kept between calls: fresh pages for a large mesh cost more than writing them.
  std::vector<std::uint32_t>& stream = m_stream;
  stream.clear();
  // The worst case is 3 indices for the first face and 5 for each later one, so 5n - 2; the test
  // for 0 avoids a negative size.
  stream.reserve(n != 0 ? std::size_t(n) * 5 - 2 : 0);
  std::uint32_t parity = 0, openEdge = 0;
  std::uint32_t cost = options.cost;
  for (std::uint32_t i = 0; i < n; ++i) {
    const TStripFace& f = m_faces[order[i]];
    if (!f.stripStart) {
      const PairSlots shared = sharedEdge(order[i - 1], order[i]);
      // The corner opposite the shared edge is the only new vertex this face brings.
      const std::uint32_t w = f.vertex[(shared.b + 2) % 3];
      if ((parity == 0 && shared.a == (openEdge + 1) % 3) || (parity == 1 && shared.a == openEdge)) {
        stream.push_back(w);
        parity ^= 1;
      } else {
        // x, y, z becomes x, y, x, z, w: one degenerate triangle turns the strip.
        const std::size_t len = stream.size();
        // At least three indices exist here, since every strip begins with a whole triangle. Two
        // indices are added in all, so parity stays as it was.
        const std::uint32_t x = stream[len - 3], z = stream[len - 1];
        stream[len - 1] = x;
        stream.push_back(z);
        stream.push_back(w);
        ++cost;
      }
      openEdge = (shared.b + 1) % 3;
    } else if (i + 1 < n && !m_faces[order[i + 1]].stripStart) {
      const PairSlots shared = sharedEdge(order[i], order[i + 1]);
      // Starting with the corner opposite the exit edge leaves that edge on the last two indices,
      // so the second face needs no turn.
      const std::uint32_t s = (shared.a + 2) % 3;
      if (i > 0) {
        // Repeating the last index and the coming first one joins the strips. From y, z to s, t
        // this gives y z z, z z s, z s s and s s t, four triangles without area.
        stream.push_back(stream.back());
        stream.push_back(f.vertex[s]);
        cost += 4;
      }
      if (parity == 0) {
        stream.insert(stream.end(), {f.vertex[s], f.vertex[(s + 1) % 3], f.vertex[(s + 2) % 3]});
        parity = 1;
        openEdge = shared.a;
      } else {
        // At an odd position the last two corners are swapped to cancel the strip's reversed
        // winding.
        stream.insert(stream.end(), {f.vertex[s], f.vertex[(s + 2) % 3], f.vertex[(s + 1) % 3]});
        parity = 0;
        openEdge = (shared.a + 2) % 3;
      }
    } else {
      // A face alone in its strip has no exit edge to prepare for, so it starts at corner 0.
      if (i > 0) {
        stream.push_back(stream.back());
        stream.push_back(f.vertex[0]);
        cost += 4;
      }
      if (parity == 0) {
        stream.insert(stream.end(), {f.vertex[0], f.vertex[1], f.vertex[2]});
        parity = 1;
      } else {
        stream.insert(stream.end(), {f.vertex[0], f.vertex[2], f.vertex[1]});
        parity = 0;
      }
      openEdge = 1;
    }
  }

  outputIndexed(mesh, output, 1, stream, cost, m_adoptVertices);
  options.cost = cost;
  // The faces were counted before; adding the cost makes this the number of triangles the strip
  // really contains.
  options.stripFaces += cost;
}

// Faces come out in placed order with their corner order kept, so strips show only as runs of
// neighbouring triangles.
void CStripifier::outputList(const TMD& mesh, TMD& output) {
  std::vector<std::uint32_t> indices;
  indices.reserve(std::size_t(m_placed) * 3);
  for (std::uint32_t i = 0; i < m_placed; ++i) {
    const TStripFace& f = m_faces[m_order[i]];
    indices.insert(indices.end(), {f.vertex[0], f.vertex[1], f.vertex[2]});
  }
  outputIndexed(mesh, output, 0, indices, 0, m_adoptVertices);
}

void CStripifier::outputColouredList(const TMD& mesh, TMD& output, TStripOptions& options) {
  struct ColouredVertex {
    float position[3];
    std::uint32_t colour;
  };
  static const float PALETTE[9][3] = {{1, 0, 0},       {0, 1, 0},       {0, 0, 1},       {1, 1, 0},      {1, 0, 1},
                                      {0, 1, 1},       {1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 0.5f, 1}};
  // Vertices are not shared between faces, because every corner gets its own shade.
  const std::uint32_t vertexCount = m_placed * 3;
  auto* vertices = static_cast<ColouredVertex*>(std::malloc(std::size_t(vertexCount) * sizeof(ColouredVertex) + 1));
  const auto* source = static_cast<const unsigned char*>(mesh.VertexData);
  // A vertex shorter than three floats supplies what it has; the rest of the position stays 0.
  const std::size_t positionBytes = std::min<std::size_t>(12, mesh.VertexSize);

  int palette = -1;
  float colour[3] = {};
  float step = 0;
  for (std::uint32_t i = 0; i < m_placed; ++i) {
    const TStripFace& f = m_faces[m_order[i]];
    if (f.stripStart) {
      // Starts at -1 so that the first strip takes entry 0, and returns to 0 after the ninth
      // colour.
      palette = palette == 8 ? 0 : palette + 1;
      for (int c = 0; c < 3; ++c) colour[c] = PALETTE[palette][c] * (2.0f / 3.0f);
      std::uint32_t length = 1;
      while (i + length < m_placed && !m_faces[m_order[i + length]].stripStart) ++length;
      // A strip darkens by at most 0.5 over its 3 x length corners. Up to 10 faces the step is
      // 1/64; with 20 faces it is 1/120, so long strips fade more slowly.
      step = std::min(1.0f / static_cast<float>(6 * length), 1.0f / 64.0f);
    }
    for (std::uint32_t k = 0; k < 3; ++k) {
      // Channels that start at one third can run out before the strip ends. The limit at 0 matters
      // because converting a negative float to unsigned is undefined.
      for (float& c : colour) c = std::max(c - step, 0.0f);
      ColouredVertex& v = vertices[i * 3 + k];
      v.position[0] = v.position[1] = v.position[2] = 0;
      std::memcpy(v.position, source + std::size_t(f.vertex[k]) * mesh.VertexSize, positionBytes);
      v.colour = 0xFF000000u | static_cast<std::uint32_t>(colour[0] * 255) << 16 |
                 static_cast<std::uint32_t>(colour[1] * 255) << 8 | static_cast<std::uint32_t>(colour[2] * 255);
    }
  }
  std::vector<std::uint32_t> indices(vertexCount);
  for (std::uint32_t i = 0; i < vertexCount; ++i) indices[i] = i;

  output.Type = 0;
  output.Vertices = vertexCount;
  output.VertexSize = sizeof(ColouredVertex);
  output.FVF = 66;  // position and diffuse colour
  output.VertexData = vertices;
  output.Indices = vertexCount;
  output.IndexSize = 4;
  output.IndexData = copyIndices(indices);
  output.numDegen = 0;

  // The strip it would make gives the statistics and the cost.
  // It is freed at once, so its vertices are a copy whatever the call adopts.
  TMD scratch;
  const bool adopt = m_adoptVertices;
  m_adoptVertices = false;
  // Must follow the loop above, because it reverses strips in m_order and would change the order
  // of the coloured faces.
  outputSingleStrip(mesh, scratch, options);
  m_adoptVertices = adopt;
  scratch.FreeData();
}
