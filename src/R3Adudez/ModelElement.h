#pragma once
// One node of a model's level-of-detail tree: a local transform, the world transform of
// the last update, an optional hardware mesh object (shared by reference), an optional
// animation node that lets an instance override the local transform, bounds and flags.
// Created and destroyed only through the model manager (ModelManager.h).
#include "R3Adudez/CascadedNode.h"

#include <cstdint>

class CModelElement;
class CModelExtensionChunks;
class CModelInst;
class CSceneLight;
class HWBaseObject;

// Kept in the model manager's fourth list; cloned with its element.
struct TElementExtension {
  std::uint32_t id = 0;
  std::uint32_t value = 0;
  CModelElement* owner = nullptr;
};

class CModelElement {
 public:
  static constexpr std::uint32_t LIT = 1;
  static constexpr std::uint32_t DYNAMIC = 2;
  static constexpr std::uint32_t TRANSPARENCY = 4;
  static constexpr std::uint32_t TOOL = 8;
  static constexpr std::uint32_t VSLIT = 16;
  static constexpr std::uint32_t NO_ANIM_NODE = 0x7FFFFFFF;

  CModelElement() = default;
  CModelElement(const CModelElement&) = delete;
  CModelElement& operator=(const CModelElement&) = delete;

  // The child goes to the front of the chain: children end up in reverse order of adding.
  void AddChild(CModelElement* pNewChild);
  // Null when an element cannot be created. With recurse, children, following siblings
  // and the extension record are cloned too.
  CModelElement* Clone(CModelElement* pParent, bool recurse);
  // Pre-order: this element, its subtree, then its following siblings' subtrees.
  CModelElement* FindByAnimNode(std::uint32_t animNode);
  // The element whose child chain holds pSearchElement, within this element's subtree.
  CModelElement* FindParent(CModelElement* pSearchElement);
  void CommitDynamicMeshes(bool recurse);

  // Updates `world` from the parent record (and, with recurse, following siblings and children).
  void UpdateAnimNodes(CModelInst* pInst, const TCascadedNode* pParent, bool recurse);
  void RenderTree(CModelInst* pInst, const TCascadedNode* pParent, CSceneLight** ppLights, std::uint32_t numLights,
                  bool recurse);
  void RenderTreeNoUpdate(CModelInst* pInst, CSceneLight** ppLights, std::uint32_t numLights, bool recurse);
  // Vertex-shader registers 5 on: the first light's ambient, then a direction and colour
  // pair for each of up to two lights, in the element's own space.
  void SetShaderLights(std::uint32_t numLights, CSceneLight** ppLights, const Vector3& objectPosition,
                       const Matrix3x3& inverseRotation);

  void SelectMaterial(std::int32_t number, bool recurse);
  void SetMaterialValue(float value, bool recurse);

  void SetExtensionChunks(CModelExtensionChunks* pChunks);
  void ReleaseExtensionChunks();
  CModelExtensionChunks* GetExtensionChunks() const { return pExtensionChunks; }

  TCascadedNode local;
  TCascadedNode world;
  std::uint32_t id = 0;
  CModelElement* parent = nullptr;
  CModelElement* firstChild = nullptr;
  CModelElement* nextSibling = nullptr;
  TElementExtension* extension = nullptr;
  HWBaseObject* meshObject = nullptr;
  std::uint32_t animNodeId = NO_ANIM_NODE;
  Vector3 boundsCentre{0.0f, 0.0f, 0.0f};
  float boundsRadius = 0.0f;
  std::uint32_t flags = 0;
  CModelExtensionChunks* pExtensionChunks = nullptr;

 private:
  // This element alone: `world` from the parent record, then its mesh drawn.
  void drawSelf(CModelInst* pInst, CSceneLight** ppLights, std::uint32_t numLights);
};
