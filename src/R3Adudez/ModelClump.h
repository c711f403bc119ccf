#pragma once
// Many small model instances drawn as one merged dynamic mesh. Every instance is a clump
// element; its geometry is copied into the merged mesh once, in world space. An element
// may have up to six states (models with identical vertex and index counts); switching
// state rewrites that element's part of the merged mesh. Elements can be re-posed and
// tinted, and a near clump can be drawn instance by instance instead.
#include "utility/vectormath.h"

#include <cstdint>

struct TCascadedNode;
class CModel;
class CModelElement;
class CModelInst;
class HWDynamicMeshObject;
class HWDynamicSubMesh;

constexpr std::uint32_t MAX_CLUMP_ELEMENT_STATES = 6;

class CClumpElement;

// One merged sub-mesh of an element: where its copy sits and where each state's geometry comes from.
class CClumpElementData {
 public:
  static constexpr std::uint32_t MAX_STATES = MAX_CLUMP_ELEMENT_STATES;

  HWDynamicSubMesh* GetOriginalDSM(std::uint32_t state) const { return state < MAX_STATES ? stateSources[state] : nullptr; }
  CClumpElementData* GetNext() const { return next; }
  std::uint16_t GetNumVertices() const { return numVertices; }
  std::uint16_t GetNumIndices() const { return numIndices; }

  CModelElement* pElement = nullptr;
  HWDynamicSubMesh* pMesh = nullptr;
  std::uint16_t indexOffset = 0, vertexOffset = 0, numIndices = 0, numVertices = 0;
  CClumpElementData* next = nullptr;
  HWDynamicSubMesh* stateSources[MAX_STATES] = {};
};

class CClumpElement {
 public:
  CClumpElement() = default;
  ~CClumpElement();
  CClumpElement(const CClumpElement&) = delete;
  CClumpElement& operator=(const CClumpElement&) = delete;

  // Rewrites this element's indices and vertices from the state's sources (mask: the
  // vertex parts copied, DSM_COPY_*; other bits are passed on). False when the state has no source.
  bool SetState(std::uint32_t state, std::uint32_t componentMask);
  // Recomputes the current state's vertices from the instance's transform and animation nodes.
  void UpdateGeometry(std::uint32_t componentMask);
  // Multiplies the vertex colours of the element's merged copy, rounded and clamped.
  void ScaleVertexColours(float r, float g, float b);
  std::uint8_t GetState() const { return currentState; }
  CClumpElementData* GetData() const { return pData; }

  std::uint8_t colour[3] = {255, 255, 255};  // the tint the owner applied
  CModelInst* pModelInst = nullptr;
  std::uint8_t lod = 0;
  std::uint8_t currentState = 0;
  CClumpElementData* pData = nullptr;
  CModel* pModelList[MAX_CLUMP_ELEMENT_STATES] = {};
  std::uint8_t numStates = 0;

 private:
  // World transforms of the whole level-lod tree of the instance's model.
  bool updateTree();
  void copyCurrentVertices(std::uint32_t state, std::uint32_t componentMask);
};

class CModelClump {
 public:
  CModelClump() = default;
  ~CModelClump();
  CModelClump(const CModelClump&) = delete;
  CModelClump& operator=(const CModelClump&) = delete;

  // maxVertices and maxIndices are both 0 (no merged mesh: instances drawn one by one) or
  // both non-zero and at most 0xFFFF.
  bool Create(std::uint32_t maxElements, std::uint32_t maxVertices, std::uint32_t maxIndices, bool multiState);
  void Release();
  bool AddElement(CModelInst* pModelInst, std::uint32_t lod, std::uint32_t* outIndex);
  // False only when the element could not be added; a state model that does not fit the
  // element's mesh is reported and that state alone refused.
  bool AddMultiStateElement(CModelInst* pModelInst, std::uint32_t lod, std::uint32_t numStates,
                            CModel** ppOtherStateModels, std::uint32_t* outIndex);
  // Bounding sphere, then the merged mesh's commit.
  bool Commit();
  // True when the instances were drawn one by one (or nothing was visible); false after the
  // merged path, with or without a merged mesh.
  bool Render(float animDistance, bool forceMerged, bool* outVisible);

  HWDynamicMeshObject* pMeshObject = nullptr;
  CClumpElement* pElementList = nullptr;
  std::uint32_t numElements = 0, maxElements = 0;
  Vector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  bool multiState = false;
  std::uint8_t visibilityType = 1;
  float fadeNear = -1.0f, fadeFar = -1.0f;
  bool allowAlpha = true;
  bool ownerFlag = false;
  float ownerDistances[2] = {1000.0f, 2000.0f};

 private:
  // Merges E, its children (in E's world transform) and its following siblings.
  bool mergeTree(CClumpElement* pClumpElem, CModelElement* pElement, const TCascadedNode* pParent);
};
