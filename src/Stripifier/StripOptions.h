#pragma once
// The caller's record for one stripifier call: options in, statistics out.
#include <cstdint>

struct TMD;

struct TStripOptions {
  std::uint8_t freeInput;  // free the input's index and vertex data after the run
  std::uint32_t cacheType;  // 2: strips unlimited; any other value limits strips to cacheSize faces
  std::uint32_t cacheSize;  // the strip limit in faces
  std::uint32_t numTrials;  // trial runs; the cheapest one's random sequence makes the result
  std::uint32_t outputType;  // 0 single strip, 1 triangle list, 2 coloured list; others: no output
  std::uint8_t reorderVertices;  // renumber the vertices in order of first use
  std::uint8_t buildOpenEdges;  // build openEdgeMesh
  std::uint8_t buildNormals;  // build normalMesh
  std::uint8_t unreadFlags[3];  // kept for the record's layout; nothing reads them

  std::uint32_t stripLengthCount[21];  // entry n counts the strips of n faces
  std::uint32_t longStrips;  // strips longer than 20 faces
  std::uint32_t longStripFaces;  // the faces in those strips
  std::uint32_t numStrips;
  std::uint32_t stripFaces;  // faces in all strips plus the cost of the single-strip output
  std::uint32_t isolatedFaces;  // faces without any neighbour
  std::uint32_t flippedFaces;
  std::uint32_t cost;  // degenerate triangles added by the single-strip output

  TMD* openEdgeMesh = nullptr;  // line mesh of the edges without a partner; the caller owns it
  TMD* normalMesh = nullptr;  // line mesh of the vertex normals; the caller owns it
  std::uint8_t keep32BitIndices;

  TStripOptions() { setDefaults(); }
  // Every field but the two mesh pointers.
  void setDefaults();
};
