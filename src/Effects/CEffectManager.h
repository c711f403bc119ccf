#pragma once
// The one owner of visual effects. It precaches effect definitions by name from an open
// definition file, creates live effects from them by name within each definition's
// instance limit, updates them once per logic step (distance fade, kill fade, the effect's
// own step), sorts them nearest the viewer first and draws them in five passes: pass 0
// when the effect objects draw, passes 3 and 4 at the end of the scene before the render
// core's delayed sorted objects and passes 1 and 2 after them.
//
//   pTheEffectManager->OpenDefinitions("data\\effects\\weapons.txt");
//   pTheEffectManager->PrecacheEffect("sparks");
//   pTheEffectManager->CloseDefinitions();
//   CEffect* e = pTheEffectManager->CreateEffect("sparks", &pos, &turn, nullptr, onGone, 7);
#include "D3DCore8/D3DCore.h"
#include "Effects/CEffect.h"
#include "Effects/EffectData.h"
#include "Effects/EffectSort.h"
#include "Effects/EffectSphere.h"
#include "Effects/EffectTypes.h"
#include "utility/LList.h"
#include "utility/SimpleList.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CBlock;

// Called once just before a live effect is deleted by the manager's own operations.
using EffectDestroyCallback = void (*)(CEffect* effect, std::uint32_t user);

struct EffectDefinition {
  char name[EFFECTNAMELEN] = {};
  EffectData* data = nullptr;  // owned
  EffectCreator creator = nullptr;
};

struct LiveEffect {
  CEffect* effect = nullptr;  // owned; null once destroyed while an update pass still lists it
  EffectDestroyCallback destroyCallback = nullptr;
  std::uint32_t user = 0;
  LListElement* node = nullptr;  // its element of m_effects
  std::uint32_t sortIndex = 0;   // its entry of the sort array
};

class CEffectManager {
 public:
  static constexpr std::uint32_t INITIAL_SORT_CAPACITY = 50;
  static constexpr std::uint32_t SORT_GROWTH = 10;
  static constexpr std::uint32_t DEFINITION_NESTING_LIMIT = 64;

  CEffectManager();
  ~CEffectManager();
  CEffectManager(const CEffectManager&) = delete;
  CEffectManager& operator=(const CEffectManager&) = delete;

  // Closes an open file first. False when the block file cannot be loaded.
  bool OpenDefinitions(const char* path);
  // Precached definitions stay.
  void CloseDefinitions();
  // True when the definition is precached (now or before); false when the open file has no
  // block of that name or its block cannot be loaded.
  bool PrecacheEffect(const char* name);
  // Live effects of the definition must be gone first.
  void ReleaseDefinition(const char* name);
  // Null when the name is not precached, the definition refuses a further instance or the
  // effect cannot be allocated. The effect copies position and orientation.
  CEffect* CreateEffect(const char* name, const Vector3* position, const Matrix3x3* orientation, void* extra,
                        EffectDestroyCallback destroyCallback, std::uint32_t user);
  void DestroyEffect(CEffect* effect);
  // Once per logic step.
  void Update();
  // Once per drawn view: t is the fraction between the previous and the current logic step.
  void Render(float t);
  void RenderPass(std::int32_t pass);
  // While on, each pass also draws every precached definition's particles once, unseen, in
  // the state the pass runs in: the level's load turns it on around its off-screen draws so
  // that effects first started in play find what their draws need already made.
  void SetWarmingUp(bool on) { m_warmingUp = on; }

  // What tests and the benchmark look at.
  std::uint32_t GetLiveEffectCount() const { return sortCount; }
  std::uint32_t GetSortCapacity() const { return sortCapacity; }
  const EffectSortEntry* GetSortArray() const { return sortArray; }
  bool IsSorted() const { return sorted; }
  bool AreDefinitionsOpen() const { return m_readBlocks; }
  const EffectDefinition* FindDefinition(const char* name) const;
  bool ShowsCullSpheres() const { return showCullSpheres; }
  const EffectSphere& GetCullSphere() const { return sphere; }

 private:
  static void RenderAfterSorted();
  static void RenderBeforeSorted();

  LiveEffect* FindLive(const CEffect* effect) const;
  // Applies the instance limit; false when no effect may be created.
  bool MakeRoomFor(const EffectDefinition* definition);
  void AppendSortEntry(LiveEffect* record);
  void RemoveSortEntry(std::uint32_t index);
  void Sort();
  // Distance fade and kill fade of one effect after its update; false when it was destroyed.
  bool FadeEffect(CEffect* effect);
  void DrawCullSpheres();
  void WarmUpPass(std::int32_t pass);
  float DistanceFromViewer(CEffect* effect) const;

  EffectSphere sphere;  // the debug cull sphere: a model and one instance
  std::uint32_t sortCapacity = INITIAL_SORT_CAPACITY;
  std::uint32_t sortCount = 0;
  float renderArgument = 0.0f;
  SimpleList<CBlock*> definitionBlocks;
  bool m_readBlocks = false;
  D3DCoreHandle deviceCallbacks[2];
  bool sorted = false;
  EffectSortEntry* sortArray = nullptr;
  LList m_definitions;  // EffectDefinition*
  LList m_effects;      // LiveEffect*, in update order
  bool showCullSpheres = false;
  bool m_warmingUp = false;

  // Records destroyed while an update pass lists them: freed when the pass ends, so that
  // the pass can tell them from live ones.
  bool m_updating = false;
  std::vector<LiveEffect*> m_visiting;
  std::vector<LiveEffect*> m_deadRecords;
  std::unordered_map<const CEffect*, LiveEffect*> m_byEffect;
  std::vector<const char*> m_precaching;  // names whose loaders are running
};

// The one manager while it exists.
extern CEffectManager* pTheEffectManager;
