#pragma once
// The shared, loaded shape of something drawable: up to MAX_LODS levels of detail, each a
// tree of model elements, with its bounding sphere, model class, visibility type and fade
// distances, flags gathered from its meshes, and optional extension chunks. Created and
// destroyed only through the model manager; loaded from files by CModelUtil.
#include "R3Adudez/SceneCore.h"
#include "utility/vectormath.h"

#include <cstdint>

class CModelElement;
class CModelExtensionChunks;
class CModelInst;

class CModel {
 public:
  static constexpr std::uint32_t MAX_LODS = 8;

  // flags
  static constexpr std::uint32_t UNBOUNDED = 1;  // no element bounds in the file: never culled
  static constexpr std::uint32_t LIT = 2;
  static constexpr std::uint32_t TRANSPARENCY = 4;  // every mesh can be drawn with a global alpha
  static constexpr std::uint32_t TOOL = 8;
  static constexpr std::uint32_t VSLIT = 16;

  static constexpr std::uint32_t VISIBLE_ALWAYS = ModelVisibility::VISIBLE_ALWAYS;
  static constexpr std::uint32_t VISIBLE_FADE_BAND = ModelVisibility::VISIBLE_FADE_BAND;
  static constexpr std::uint32_t VISIBLE_NEAR_ONLY = ModelVisibility::VISIBLE_NEAR_ONLY;
  static constexpr std::uint32_t VISIBLE_CUSTOM = ModelVisibility::VISIBLE_CUSTOM;
  static constexpr std::uint32_t NUM_VISIBILITY_TYPES = ModelVisibility::NUM_VISIBILITY_TYPES;

  // Render results besides a level number.
  static constexpr int NO_LEVEL = -1;
  static constexpr int NOT_VISIBLE = -2;

  CModel() = default;
  CModel(const CModel&) = delete;
  CModel& operator=(const CModel&) = delete;

  void SetLodModel(std::uint32_t lodNumber, CModelElement* pRoot, float switchValue);
  CModelElement* GetRootLodModel(std::uint32_t lodNumber) const;
  CModelElement* FindElementById(std::uint32_t animNodeId, std::uint32_t lod) const;
  CModelElement* FindParentElement(CModelElement* pElement, std::uint32_t lod) const;
  // A new model with the same settings, the same extension chunks and clones of every tree.
  CModel* Clone() const;
  void SelectMaterial(std::int32_t number);
  void SetMaterialValue(float value);
  void CalcBoundingSphere();
  void SetExtensionChunks(CModelExtensionChunks* pChunks);
  void ReleaseExtensionChunks();
  CModelExtensionChunks* GetExtensionChunks() const { return pExtensionChunks; }

  // The level drawn, NO_LEVEL when none qualifies, NOT_VISIBLE when culled or faded out;
  // 0 in the single-element mode. lod -1 chooses the level by distance.
  int Render(CModelInst* pModelInst, int lod);
  // The level the measure picks: the first with a root whose switch value the measure reaches.
  int ChooseLod(float measure) const;

  std::uint32_t GetNumAnimNodes() const { return numAnimNodes; }
  std::uint32_t GetVisibilityType() const { return visibilityType; }
  std::uint32_t GetFlags() const { return flags; }

  std::uint8_t meshElementCount = 0;
  std::uint32_t id = 0;
  std::uint32_t classId = 0xFFFFFFFF;
  float radius = 0.0f;
  Vector3 centre{0.0f, 0.0f, 0.0f};
  std::uint32_t numLods = 0;
  CModelElement* pRootLodModel[MAX_LODS] = {};
  float lodSwitch[MAX_LODS] = {};
  bool hierarchical = true;
  std::uint32_t numAnimNodes = 0;
  std::uint32_t flags = 0;
  std::uint8_t visibilityType = VISIBLE_ALWAYS;
  float fadeNear = -1.0f, fadeFar = -1.0f;
  CModelExtensionChunks* pExtensionChunks = nullptr;
  CModelElement* singleElement = nullptr;  // drawn alone when set
  bool keepVisibility = false;

 private:
  int renderSingleElement(CModelInst* pModelInst);
  // Steps shared by both modes: the world sphere against the view and the fade.
  bool instanceVisible(const CModelInst* pModelInst) const;
};

// The distance fade of the model's visibility type, with its fade distances; the global
// alpha only for models whose every mesh allows it.
bool ApplyModelDistanceFade(const CModel* pModel, float depth, float maxAlpha);
