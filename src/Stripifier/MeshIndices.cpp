/*
 * Rewrites a mesh's index and vertex data and sorts fixed-size records by a byte key. The mesh
 * functions build a new malloc or calloc block, free the old one and store the new pointer in the
 * record, so pointers taken earlier into replaced data become stale. reorderVertices works with
 * either index width and leaves that width alone. The sort alternates between two blocks and hands
 * back whichever holds the result.
 */
#include "Stripifier/MeshIndices.h"

#include "MatCore8/TMD.h"
#include "utility/Assert.h"

#include <cstdlib>
#include <cstring>
#include <vector>

void indicesTo32(TMD& mesh) {
  TMD* MeshData = &mesh;
  if (MeshData->IndexSize == 4) return;
  ASSERTMSG(MeshData->IndexSize == 2, "Invalid indexsize");
  // Any other width leaves the record untouched when the assertion does not stop the program.
  if (mesh.IndexSize != 2) return;
  const auto* from = static_cast<const std::uint16_t*>(mesh.IndexData);
  // The extra byte keeps the request above zero for an empty mesh, where malloc could otherwise
  // return null.
  auto* to = static_cast<std::uint32_t*>(std::malloc(std::size_t(mesh.Indices) * 4 + 1));
  for (std::uint32_t i = 0; i < mesh.Indices; ++i) to[i] = from[i];
  std::free(mesh.IndexData);
  mesh.IndexData = to;
  mesh.IndexSize = 4;
}

bool indicesTo16(TMD& mesh) {
  TMD* MeshData = &mesh;
  if (MeshData->IndexSize == 2) return true;
  ASSERTMSG(MeshData->IndexSize == 4, "Invalid indexsize");
  if (mesh.IndexSize != 4) return false;
  // All values are checked before anything is allocated or changed, so a refusal leaves the record
  // whole.
  const auto* from = static_cast<const std::uint32_t*>(mesh.IndexData);
  // A value above 0xFFFF would lose its high bits: such data stays 32-bit.
  for (std::uint32_t i = 0; i < mesh.Indices; ++i)
    if (from[i] > 0xFFFFu) return false;
  auto* to = static_cast<std::uint16_t*>(std::malloc(std::size_t(mesh.Indices) * 2 + 1));
  for (std::uint32_t i = 0; i < mesh.Indices; ++i) to[i] = static_cast<std::uint16_t>(from[i]);
  std::free(mesh.IndexData);
  mesh.IndexData = to;
  mesh.IndexSize = 2;
  return true;
}

namespace {

std::uint32_t readIndex(const TMD& mesh, std::uint32_t i) {
  if (mesh.IndexSize == 2) return static_cast<const std::uint16_t*>(mesh.IndexData)[i];
  return static_cast<const std::uint32_t*>(mesh.IndexData)[i];
}

void writeIndex(TMD& mesh, std::uint32_t i, std::uint32_t value) {
  if (mesh.IndexSize == 2)
    static_cast<std::uint16_t*>(mesh.IndexData)[i] = static_cast<std::uint16_t>(value);
  else
    static_cast<std::uint32_t*>(mesh.IndexData)[i] = value;
}

}  // namespace

// Gives each vertex the next free number when an index first names it: indices 5, 2, 5, 7 become
// 0, 1, 0, 2, and vertex 5 moves to slot 0.
void reorderVertices(TMD& MeshData) {
  constexpr std::uint32_t UNSEEN = 0xFFFFFFFFu;
  std::vector<std::uint32_t> newNumber(MeshData.Vertices, UNSEEN);
  const std::size_t bytes = std::size_t(MeshData.Vertices) * MeshData.VertexSize;
  // Zero-filled, so slots left over by unused vertices hold zeros.
  auto* rebuilt = static_cast<unsigned char*>(std::calloc(bytes + 1, 1));
  const auto* old = static_cast<const unsigned char*>(MeshData.VertexData);
  std::uint32_t next = 0;
  for (std::uint32_t i = 0; i < MeshData.Indices; ++i) {
    const std::uint32_t v = readIndex(MeshData, i);
    if (newNumber[v] == UNSEEN) {
      newNumber[v] = next;
      if (MeshData.VertexSize != 0)
        std::memcpy(rebuilt + std::size_t(next) * MeshData.VertexSize, old + std::size_t(v) * MeshData.VertexSize,
                    MeshData.VertexSize);
      ++next;
    }
    // Each index is read once before being overwritten, so no new number is ever mapped again. It
    // fits the old width, as the new numbers cannot outnumber the distinct old ones.
    writeIndex(MeshData, i, newNumber[v]);
  }
  std::free(MeshData.VertexData);
  MeshData.VertexData = rebuilt;
}

void* radixSortRecords(void* records, std::size_t recordSize, std::size_t count, std::size_t keyOffset,
                       std::size_t keyBytes) {
  auto* from = static_cast<unsigned char*>(records);
  auto* to = static_cast<unsigned char*>(std::malloc(recordSize * count + 1));
  std::vector<std::size_t> start(256);
  for (std::size_t b = 0; b < keyBytes; ++b) {
    std::fill(start.begin(), start.end(), 0);
    const std::size_t at = keyOffset + b;
    for (std::size_t i = 0; i < count; ++i) ++start[from[i * recordSize + at]];
    // A byte every key shares leaves the order as it is: the pass is skipped.
    if (count != 0 && start[from[at]] == count) continue;
    // Turns counts into first positions: counts 2, 0, 3 become 0, 2, 2.
    std::size_t sum = 0;
    for (std::size_t& s : start) {
      const std::size_t n = s;
      s = sum;
      sum += n;
    }
    // Going forwards keeps equal bytes in their present order, which preserves the work of the
    // earlier, less significant passes.
    for (std::size_t i = 0; i < count; ++i)
      std::memcpy(to + start[from[i * recordSize + at]]++ * recordSize, from + i * recordSize, recordSize);
    std::swap(from, to);
  }
  // After the last swap this is the spare block. It may be the caller's own, so only the returned
  // pointer may be used afterwards.
  std::free(to);
  return from;
}
