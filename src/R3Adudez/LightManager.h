#pragma once
// The scene's light manager: owns the dynamic lights, keeps which take part, and before a
// model is drawn chooses the lights that reach it and switches exactly those on in the
// render core's hardware light table.
//
//   CLightManager* lm = CLightManager::GetInstance();
//   lm->Init(32, 0);
//   CSceneLight* l = lm->CreateLight(); l->SetDesc(desc); lm->SetLightActive(l, true);
//   CSceneLight* list[8]; std::uint32_t n = 8;
//   lm->GetLightsForSphere(centre, radius, list, &n); lm->EnableLights(list, n);
#include "R3Adudez/SceneLight.h"

#include <cstdint>

class CModelInst;

class CLightManager {
 public:
  using DrawCallback = void (*)(CModelInst* pInstance);

  // Created on the first call.
  static CLightManager* GetInstance();
  // Shuts the manager down if needed and drops the instance (test fixtures).
  static void ResetInstance();

  // A second call is reported and refused: the lights and lit slots of the first stay.
  bool Init(std::uint32_t maxLights, std::uint32_t maxVisibleLights);
  void Shutdown();
  void EnableLighting(bool on);
  bool IsLightingEnabled() const { return m_lightingOn; }

  // Null when the slots are all taken (reported only when the count says there is room).
  CSceneLight* CreateLight();
  bool DestroyLight(CSceneLight* pLight);
  void SetLightActive(CSceneLight* pLight, bool active);

  // pLightListSize: the room of the list on entry, the lights written on return. With
  // lighting off the list and size are left as they were.
  bool GetLightsForSphere(const float centre[3], float radius, CSceneLight** ppLightList,
                          std::uint32_t* pLightListSize);
  // Exactly the first count listed lights (at most m_maxVisibleLights) end up on.
  bool EnableLights(CSceneLight** ppLightList, std::uint32_t count);

  // Set by the world manager when a level loads; cleared when it unloads.
  void SetDrawCallbacks(DrawCallback pre, DrawCallback post);
  // Around each lit model's draw; nothing when unset.
  void PreDraw(CModelInst* pInstance) const;
  void PostDraw(CModelInst* pInstance) const;

  std::uint32_t GetMaxLights() const { return m_maxLights; }
  std::uint32_t GetNumLights() const { return m_numLights; }
  std::uint32_t GetMaxVisibleLights() const { return m_maxVisibleLights; }

 private:
  CLightManager() = default;
  ~CLightManager();
  void insertSorted(CSceneLight* pLight, float key);

  static CLightManager* m_pInstance;

  bool m_initialised = false;
  bool m_lightingOn = false;
  std::uint32_t m_maxLights = 0;
  std::uint32_t m_numLights = 0;
  std::uint32_t m_maxVisibleLights = 0;
  DrawCallback m_preDraw = nullptr;
  DrawCallback m_postDraw = nullptr;
  CSceneLight** m_ppLights = nullptr;
  std::uint32_t* m_pLightStates = nullptr;
  // The selection, ordered by sortKey; rebuilt for each query.
  CSceneLight** m_ppSelection = nullptr;
  std::uint32_t m_numSelected = 0;
};
