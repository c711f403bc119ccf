// Arbitrary index data and options through the stripifier. Besides crashes and sanitizer
// reports it stops on a wrong result: a refused mesh must be left as it was, and a strip
// must draw exactly the input's triangles with numDegen counting its degenerate ones.
//
// Input: 8 bytes of settings, then the index data (2 or 4 bytes per index).
#include "Stripifier/Stripifier.h"
#include "utility/Assert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Triangle = std::array<std::uint32_t, 3>;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::vector<std::uint32_t> indicesOf(const TMD& m) {
  std::vector<std::uint32_t> out(m.Indices);
  for (std::uint32_t i = 0; i < m.Indices; ++i)
    out[i] = m.IndexSize == 2 ? static_cast<const std::uint16_t*>(m.IndexData)[i]
                              : static_cast<const std::uint32_t*>(m.IndexData)[i];
  return out;
}

// The drawn triangles of a list (0), strip (1) or fan (2), degenerate ones left out,
// each rotated to start at its smallest corner, sorted.
std::vector<Triangle> drawn(std::uint32_t type, const std::vector<std::uint32_t>& x, std::uint32_t* degenerate) {
  std::vector<Triangle> out;
  std::uint32_t skipped = 0;
  auto add = [&](Triangle t) {
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) {
      ++skipped;
      return;
    }
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    out.push_back(t);
  };
  const std::size_t n = x.size();
  if (type == 0)
    for (std::size_t i = 0; i + 2 < n; i += 3) add({x[i], x[i + 1], x[i + 2]});
  if (type == 1)
    for (std::size_t i = 0; i + 2 < n; ++i) add(i & 1 ? Triangle{x[i + 1], x[i], x[i + 2]} : Triangle{x[i], x[i + 1], x[i + 2]});
  if (type == 2)
    for (std::size_t i = 0; i + 2 < n; ++i) add({x[0], x[i + 1], x[i + 2]});
  if (degenerate != nullptr) *degenerate = skipped;
  std::sort(out.begin(), out.end());
  return out;
}

void onReport(TStripReport* report) {
  if (report->kind == 1 && report->progress > 3 * static_cast<float>(report->faceCount)) report->cancel = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool setUp = [] {
    setAssertionsFatal(false);  // fan input and odd index sizes are reported, not faults
    return true;
  }();
  (void)setUp;
  if (size < 8) return 0;
  const std::uint8_t* s = data;
  data += 8;
  size -= 8;
  static const std::uint32_t VERTEX_SIZES[4] = {12, 16, 24, 104};

  TMD mesh;
  mesh.Type = s[0] & 3;
  mesh.IndexSize = (s[0] & 4) ? 4 : 2;
  if ((s[0] & 0x18) == 0x18) mesh.IndexSize = 3;  // now and then a width nobody supports
  mesh.VertexSize = VERTEX_SIZES[(s[0] >> 5) & 3];
  mesh.FVF = (s[0] & 0x80) ? 0x012 : 0;
  mesh.Vertices = s[1] | (s[2] & 0x0F) << 8;
  const std::uint32_t width = mesh.IndexSize == 3 ? 4 : mesh.IndexSize;
  mesh.Indices = static_cast<std::uint32_t>(std::min<std::size_t>(size / width, 6000));
  mesh.IndexData = std::malloc(std::size_t(mesh.Indices) * width + 1);
  std::memcpy(mesh.IndexData, data, std::size_t(mesh.Indices) * width);
  // Vertex numbers mostly below Vertices, so that most meshes are accepted.
  if ((s[2] & 0x40) && mesh.Vertices != 0 && mesh.IndexSize != 3) {
    for (std::uint32_t i = 0; i < mesh.Indices; ++i) {
      if (mesh.IndexSize == 2) {
        auto* p = static_cast<std::uint16_t*>(mesh.IndexData);
        p[i] = static_cast<std::uint16_t>(p[i] % mesh.Vertices);
      } else {
        auto* p = static_cast<std::uint32_t*>(mesh.IndexData);
        p[i] %= mesh.Vertices;
      }
    }
  }
  const std::size_t vertexBytes = std::size_t(mesh.Vertices) * mesh.VertexSize;
  mesh.VertexData = std::malloc(vertexBytes + 1);
  std::memset(mesh.VertexData, s[7], vertexBytes);

  TStripOptions options;
  options.outputType = s[3] % 5;
  options.cacheType = (s[3] & 0x80) ? 2 : 0;
  options.cacheSize = s[4];
  options.numTrials = s[5] & 3;
  options.reorderVertices = (s[5] >> 2) & 1;
  options.buildOpenEdges = (s[5] >> 3) & 1;
  options.buildNormals = (s[5] >> 4) & 1;
  options.keep32BitIndices = (s[5] >> 5) & 1;
  options.freeInput = 1;
  if (s[6] & 1)
    theStripifier.beginBatch();
  else
    theStripifier.endBatch();

  const TMD before = mesh;
  const std::vector<std::uint32_t> input = mesh.IndexSize == 3 ? std::vector<std::uint32_t>() : indicesOf(mesh);
  const bool ok = theStripifier.stripify(mesh, options, (s[6] & 2) ? &onReport : nullptr);
  if (!ok || options.outputType > 2) {
    check(std::memcmp(&before, &mesh, sizeof(TMD)) == 0);
    if (!ok) {
      bool outside = mesh.IndexSize == 3;
      for (std::uint32_t v : input) outside |= v >= mesh.Vertices;
      check(outside);
    }
  } else if (options.outputType == 0 && !options.reorderVertices) {
    std::uint32_t degenerate = 0;
    const std::vector<std::uint32_t> strip = indicesOf(mesh);
    check(mesh.Type == 1);
    check(drawn(1, strip, &degenerate) == drawn(before.Type, input, nullptr));
    check(degenerate == mesh.numDegen);
  } else if (options.outputType == 1 && !options.reorderVertices) {
    check(drawn(0, indicesOf(mesh), nullptr) == drawn(before.Type, input, nullptr));
  }
  for (TMD* lines : {options.openEdgeMesh, options.normalMesh}) {
    if (lines != nullptr) {
      lines->FreeData();
      delete lines;
    }
  }
  mesh.FreeData();
  return 0;
}
