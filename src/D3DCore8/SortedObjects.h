#pragma once
// The per-scene stores of the drawing code: display-list entries whose material asks to
// be sorted are kept here as delayed objects, with everything that changes between
// objects (world matrix, colour, shader constants, texture matrices), and drawn far to
// near at the end of the scene after a two-pass radix sort on a 16-bit distance key.
// Every store is a fixed table: nothing is allocated while drawing.
#include "utility/vectormath.h"

#include <cstdint>

struct DisplayListEntry;
struct VertexList;

constexpr std::uint32_t MAXDELAYEDOBJECTS = 2048;
constexpr std::uint32_t MAXDELAYEDMATBLOCKS = 100;
constexpr std::uint32_t MAXDELAYEDMATRICES = 200;
constexpr std::uint32_t MAXDELAYEDVSFLOATS = 16384;
constexpr std::uint32_t MAXDELAYEDPSFLOATS = 4096;
constexpr std::uint32_t MAXSORTEDOBJECTS = 2048;

// Saved texture matrices of one object: entry pass x 8 + stage, or none.
struct MatBlockSet {
  Matrix4x4* Matrix[24] = {};
};

struct DelayedObject {
  Matrix4x4 WorldMatrix;
  DisplayListEntry* Entry = nullptr;
  std::uint32_t Colour = 0;
  std::uint8_t Mat = 0, AutoTransparent = 0, FogEnabled = 0;
  std::uint32_t UniqueIndex = 0;
  float* VSConsts = nullptr;
  std::uint8_t VSFirst = 0, VSCount = 0;
  float* PSConsts = nullptr;
  std::uint8_t PSFirst = 0, PSCount = 0;
  MatBlockSet* MatrixSet = nullptr;
};

struct SortNode {
  DelayedObject* Object = nullptr;
  VertexList* List = nullptr;            // MATERIAL and LAST
  const std::uint8_t* Vertex[3] = {};    // POLY: the triangle's vertices in the list's copy
  std::uint32_t SortKey = 0;
  SortNode* Next = nullptr;
};

struct SortedObjectStore {
  DelayedObject Objects[MAXDELAYEDOBJECTS];
  std::uint32_t DelayedObjects = 0;
  MatBlockSet MatBlocks[MAXDELAYEDMATBLOCKS];
  std::uint32_t DelayMatBlocks = 0;
  Matrix4x4 Matrices[MAXDELAYEDMATRICES];
  std::uint32_t DelayMatrices = 0;
  float VSFloats[MAXDELAYEDVSFLOATS] = {};
  std::uint32_t VSFloatsUsed = 0;
  float PSFloats[MAXDELAYEDPSFLOATS] = {};
  std::uint32_t PSFloatsUsed = 0;
  SortNode Nodes[MAXSORTEDOBJECTS];
  std::uint32_t NextEntry = 0;
  SortNode* LowBuckets[256] = {};
  SortNode* HighBuckets[256] = {};

  // Empties the stores for a new scene.
  void Clear() { DelayedObjects = DelayMatBlocks = DelayMatrices = VSFloatsUsed = PSFloatsUsed = NextEntry = 0; }
};

// The sort's key for a distance: truncated toward zero, held to 0..65535.
std::uint32_t SortKeyFor(float distanceWithBias);

// The colour fades of a material, in place: every byte becomes the alpha byte; or red,
// green and blue are scaled by alpha / 256.
void AddFadeColour(std::uint32_t* colour);
void AddFadeModulateColour(std::uint32_t* colour);
