#pragma once
// CEffectObjectResourceManager: the resource manager (id 0x05) of effect objects. It owns the
// level's effect manager (published in pTheEffectManager) and the particle systems' vertex-
// buffer manager, and decides which effect definitions the level has: the definitions named
// by the precache lists "particles\particlesystem_precache.psp" of the level folder, the
// world folder and "data\" (in that order), and single ones added on request from
// "data\particles\" + name + ".ps_".
//
// Type ids: 0x05000000 | row of the definition table; 0x05FFFFFF is "blankeffect".
// Handles:  0x05000000 | generation << 20 | entry, the generation (0..15) advancing each
//           time the entry is released, so a handle kept past its release is refused;
//           0x05FFFFFF is the blank object, which has no definition and shows nothing.
#include "GameManagement/ResourceManager.h"

#include <cstdint>

class CEffectManager;
class CGameMemoryManager;
class CParticleSystemEffect;

class CEffectObjectResourceManager : public CResourceManager {
 public:
  static constexpr std::uint32_t MANAGER_ID = 0x05000000;
  static constexpr std::uint32_t MAX_EFFECT_OBJECTS = 20000;
  static constexpr std::uint32_t MAX_EFFECT_DEFINITIONS = 220;
  static constexpr std::uint32_t BLANK_HANDLE = 0x05FFFFFF;
  static constexpr std::uint32_t HANDLE_INDEX_MASK = 0x000FFFFF;
  static constexpr std::uint32_t GENERATION_SHIFT = 20;
  static constexpr std::uint32_t GENERATION_MASK = 0x0F;

  CEffectObjectResourceManager();
  ~CEffectObjectResourceManager() override;

  // False for an empty name, a full table or a definition that cannot be read.
  bool addDefinition(const char* name, TObjectDefinition* out) override;
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  // Stops the object's live effect and deletes it. A stale handle is ignored (true); a
  // handle of no entry is refused.
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  // The rows and "blankeffect" (index 0).
  std::uint32_t getNumDefinitions() override { return m_numEffectDefinitions + 1; }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return MANAGER_ID; }
  void initialise(CGameObjectManager*) override {}
  // Reloads every definition and restarts the live effects (except those started with a
  // non-zero extra value) at their places.
  void reset() override;
  void update(CGameObjectManager* objectManager) override;
  void render(CGameObjectManager* objectManager, float stepFraction) override;
  void deleteSelf() override { delete this; }
  void releaseAll() override;

  std::uint32_t getNumLive() const { return m_numLive; }
  std::uint32_t getNumRows() const { return m_numEffectDefinitions; }
  CParticleSystemEffect* getBlankEffect() const { return m_pBlankEffect; }
  // The generation an entry's next object will carry.
  std::uint32_t getGeneration(std::uint32_t entry) const { return m_pCurrentKey[entry]; }
  float getLastStepFraction() const { return m_lastStepFraction; }

 private:
  struct TEntryIndex {
    std::uint32_t entry;
    std::uint32_t generation;
  };
  // Splits an object handle; reports a handle of another manager and refuses an entry
  // beyond the table.
  bool entryOf(std::uint32_t handle, TEntryIndex* out) const;
  // The object behind a handle of the current generation, or null.
  CParticleSystemEffect* objectOf(std::uint32_t handle) const;
  void destroyEntry(std::uint32_t entry);
  void createEffectManager();
  void destroyEffectManager();
  // The precache lists of the level, world and data folders; reports when none loads.
  void loadPrecacheLists();
  bool loadPrecacheList(const char* folder);
  bool precache(const char* name, const char* fileName);
  bool appendRow(const char* name, TObjectDefinition* out);
  // The row of that name (case ignored), or null.
  TObjectDefinition* findRow(const char* name);

  CEffectManager* m_pEffectManager = nullptr;
  CGameMemoryManager* m_pool;
  CParticleSystemEffect** m_pEffects;
  std::uint8_t* m_pCurrentKey;
  TObjectDefinition* m_pEffectDefinitions;
  std::uint32_t m_numEffectDefinitions = 0;
  std::uint32_t m_numLive = 0;
  float m_lastStepFraction = 0.0f;
  bool m_effectsWereHidden = false;
  // The lowest entry that may be empty: a level fills many in a row.
  std::uint32_t m_lowestFree = 0;
  CParticleSystemEffect* m_pBlankEffect;
};

// The live manager (null without one): the effect objects release themselves through it.
extern CEffectObjectResourceManager* pTheEffectObjectManager;
// Its pool (null without one).
extern CGameMemoryManager* effectsObjectMemory;
