#pragma once
// One placed, animated copy of a model: its placement, one transform per animation node
// (written by the animation code, read when the tree is drawn) and its own id, handed to
// every mesh drawn for it. Created and destroyed only through the model manager.
#include "GameManagement/Resource.h"
#include "R3Adudez/CascadedNode.h"

#include <cstdint>

class CModel;
class CSceneLight;
class LListElement;

class CModelInst : public CResource {
 public:
  static constexpr std::uint32_t MAX_INST_LIGHTS = 4;

  CModelInst() = default;
  ~CModelInst() override;

  std::uint32_t getResourceType() const override { return RESOURCETYPE_MODEL; }
  const char* getTypeName() const override { return "Model"; }

  // Draws the model for this instance with the automatic level choice (CModel::Render).
  int Render();
  void CopyAnimBinding(const CModelInst* pSourceInst);
  CModel* GetModel() const { return model; }

  LListElement* listNode = nullptr;  // the model manager's instance-list node
  bool visible = true;               // the single-element mode's last visibility result
  CSceneLight* lights[MAX_INST_LIGHTS] = {};
  std::uint32_t lightCount = 0;
  CModel* model = nullptr;
  TCascadedNode transform;
  std::uint32_t animBinding[4] = {};  // carried from instance to instance by the boned animation
  TCascadedNode* animNodes = nullptr;  // GetNumAnimNodes records, null when none
  std::uint32_t id = 0;
  std::uint8_t alpha = 255;  // upper limit of the distance-fade alpha
  // The sunlight the level's light hook gave this instance last (1: full sun), and where.
  float sunlight = 1.0f;
  bool sunlightSet = false;
  Vector3 sunlightPosition{0.0f, 0.0f, 0.0f};
};
