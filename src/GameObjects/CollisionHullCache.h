#pragma once
// The hull cache: the face data of each convex-hull chunk of a model's elements, made once
// and shared by every hull built from that chunk for any instance of the model. The
// collision manager keeps one CHullCacheNode per model for as long as it lives; hulls made
// from it never free the shared arrays.
#include "utility/vectormath.h"

#include <cstdint>
#include <vector>

struct DisplayList;

// One hull chunk of a model's element; keyed by the chunk's data.
struct HullElementNode {
  const std::uint8_t* pHullData = nullptr;
  std::uint32_t numPlanes = 0;
  Vector3* pNormals = nullptr;  // owned
  float* pD = nullptr;          // owned
  float radius = 0.0f;
  Vector3 centre{0.0f, 0.0f, 0.0f};  // the chunk centre in the model's space
  DisplayList* debugMesh = nullptr;  // made only while the collision debug display is on
};

// Frees the arrays and the debug mesh, then the record.
void releaseHullElementNode(HullElementNode* node);

class CHullCacheNode {
 public:
  CHullCacheNode() = default;
  ~CHullCacheNode();
  CHullCacheNode(const CHullCacheNode&) = delete;
  CHullCacheNode& operator=(const CHullCacheNode&) = delete;

  void addElementNode(HullElementNode* node) { m_elements.push_back(node); }
  // The first record made from that chunk.
  bool getElementNode(const std::uint8_t* pHullData, HullElementNode** out) const;
  std::uint32_t getNumElementNodes() const { return static_cast<std::uint32_t>(m_elements.size()); }

 private:
  std::vector<HullElementNode*> m_elements;
};
