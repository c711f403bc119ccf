// The per-model hull cache records.
#include "GameObjects/CollisionHullCache.h"

#include "D3DCore8/D3DCore.h"

// Looks up a model's hull records by the address of their chunk data, and frees each record's
// arrays and debug mesh with it.
void releaseHullElementNode(HullElementNode* node) {
  if (!node) return;
  if (node->debugMesh) D3DCore.DeleteDisplayList(node->debugMesh);
  delete[] node->pNormals;
  delete[] node->pD;
  delete node;
}

CHullCacheNode::~CHullCacheNode() {
  for (HullElementNode* node : m_elements) releaseHullElementNode(node);
  m_elements.clear();
}

// Addresses are compared, not contents; out may be null to ask only whether a record exists.
bool CHullCacheNode::getElementNode(const std::uint8_t* pHullData, HullElementNode** out) const {
  for (HullElementNode* node : m_elements) {
    if (node->pHullData != pHullData) continue;
    if (out) *out = node;
    return true;
  }
  return false;
}
