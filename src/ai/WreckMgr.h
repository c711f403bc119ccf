#pragma once
// CWreckMgr: the singleton that leaves wreckage behind in a level: burnt-out models of
// destroyed vehicles, units and static objects (wreck game objects), the smoke that rises
// from them, fading corpses and gib effects. It decides whether a wreck may be placed at all
// (priority limits, a clear area, not on a used path, not hanging in the air), drops it to the
// ground, owns the handles of every wreck it placed, makes sure wreck models are loaded while
// the level loads (the precache script written in one run and read in the next), and saves
// and restores the wrecks that belong to a level's saved state.
//
// Created by the level load, configured from the WRECKS section, reset on a level restart and
// destroyed at level unload. It has no per-frame work: wrecks and effects run as objects.
#include "GameObjects/InertGameObject.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class CBlock;
class CIniManager;

// Wreck flags as far as the manager uses them; the wreck object gives them further meaning.
constexpr std::uint32_t WRECK_SETTLE = 0x01;
constexpr std::uint32_t WRECK_FORCED = 0x02;
constexpr std::uint32_t WRECK_WITH_EFFECT = 0x04;
constexpr std::uint32_t WRECK_OWN_DISTANCES = 0x08;
constexpr std::uint32_t WRECK_SAVED = 0x10;
constexpr std::uint32_t WRECK_SAVE_UNFORCED = 0x20;
constexpr std::uint32_t WRECK_CORPSE = 0x40;
constexpr std::uint32_t WRECK_KEEP_HEIGHT = 0x80;
constexpr std::uint32_t WRECK_GENERIC_STATIC = 0x100;

// What a death weapon's first element hands its callback when it expires.
struct TDeathWreckRecord {
  Vector3 position;
  Matrix3x3 orientation;
  std::uint32_t modelTypeId = 0;
  std::uint32_t flags = 0;      // the wreck flags the weapon was given
  std::uint8_t leaveWreck = 0;  // non-zero: the record asks for a wreck
};

class CWreckMgr {
 public:
  static constexpr std::uint32_t MAX_WRECK_PRIORITIES = 3;
  static constexpr std::uint32_t MAX_WRECK_EFFECTS = 8;
  static constexpr std::uint32_t MAX_CORPSE_TYPES = 32;
  static constexpr float PLACEMENT_RADIUS = 300.0f;
  static constexpr float HEIGHT_LIMIT = 150.0f;
  static constexpr float GROUND_PROBE_HEIGHT = 10000.0f;
  static constexpr std::uint32_t NO_CORPSE = 0x7fffffff;
  static constexpr std::uint32_t WRECK_TYPE_ID = 0x01000009;
  static constexpr std::uint32_t EFFECT_MANAGER_ID = 0x05000000;
  static constexpr std::uint32_t MODEL_MANAGER_ID = 0x83000000;

  // Created on first use.
  static CWreckMgr* Instance();
  static bool create();
  // Deletes the singleton (level unload; test fixtures).
  static void destroyInstance();
  static bool registerItems(CIniManager* pIniManager);
  static float getDefaultFadeDistance() { return s_defaultFadeDistance; }
  static float getDefaultDrawDistance() { return s_defaultDrawDistance; }
  // The WRECKS values back to unset (-1.0), as at program start (fixtures).
  static void resetDefaults();

  ~CWreckMgr();
  CWreckMgr(const CWreckMgr&) = delete;
  CWreckMgr& operator=(const CWreckMgr&) = delete;

  // --- precache script ---
  // Starts a new script (null: stop writing); writing is on afterwards either way.
  void writeCacheFile(const char* name);
  void finishCacheFile();
  bool readCacheFile(const char* name);
  bool precacheWreck(const char* pModelFile, std::uint32_t* outTypeId);

  // --- wrecks and effects ---
  bool spawnWreck(const Vector3& position, const Matrix3x3& orientation, std::uint32_t modelTypeId,
                  const char* effectName, std::uint32_t flags, float fade, float draw, std::uint32_t priority);
  bool canPlaceWreck(const Vector3& position, std::uint32_t priority);
  bool spawnWreckEffect(const char* name, const Vector3& position, const Matrix3x3& orientation);
  bool spawnDamageEffect(std::uint32_t effectTypeId, const Vector3& position, const Matrix3x3* orientation,
                         float value);

  // --- corpses ---
  // Files the model as a corpse type; NO_CORPSE when it cannot be precached or the table is full.
  void registerCorpseModel(const char* pModelName, std::uint32_t* outCorpseId);
  bool spawnCorpse(std::uint32_t corpseId, const Vector3& position, const Matrix3x3& orientation, float scale,
                   float radius);
  bool spawnWreckCorpse(std::uint32_t corpseId, const Vector3& position, const Matrix3x3& orientation, float scale,
                        float radius, std::uint32_t flags);

  // --- saved level states ---
  // A new block of the wrecks flagged WRECK_SAVED (the caller names and owns it).
  CBlock* saveWrecks();
  bool loadWrecks(CBlock* pBlock);

  // Level restart: every wreck and wreck effect goes; corpse types stay.
  void reset();

  // The death weapon's expiry callback.
  static void onDeathWreck(void* record);

  // What tests and the level look at.
  std::uint32_t getWreckCount() const { return d_wreckCount; }
  std::uint32_t getNumWrecks(std::uint32_t priority) const;
  // Handles of a priority's wrecks, oldest first.
  const std::deque<std::uint32_t>& getWrecks(std::uint32_t priority) const { return d_lists[priority].handles; }
  std::uint32_t getEffectHandle(std::uint32_t slot) const { return d_effects[slot]; }
  std::uint32_t getNumCorpseTypes() const { return d_numCorpseTypes; }
  std::uint32_t getCorpseType(std::uint32_t corpseId) const { return d_corpseTypes[corpseId]; }
  std::uint32_t getFadingCorpseType() const { return d_fadingCorpseType; }
  bool isCacheWriting() const { return d_cacheWriting != 0; }

 private:
  CWreckMgr();

  // Stands in for the query position in the landscape's near-object walk; nothing else of it
  // may ever be called.
  class CProbe : public CInertGameObject {
   public:
    explicit CProbe(const Vector3* position) : m_position(position) {}
    const char* getTypeName() const override;
    void update(std::uint32_t) override;
    void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override;
    void onContact(CGameObject*) override;
    bool animate(std::uint32_t) override;
    void render() override;
    // Nothing to draw: kept out of the keyed render lists.
    std::uint32_t getRenderKey() override { return 0xFFFFFFFF; }
    bool initialise(std::uint32_t, std::va_list*) override;
    bool readParameters(CBlock*, std::uint32_t) override;
    std::uint32_t GetType() override;
    void initialiseForNetwork() override;
    bool GetCurrentPosition(Vector3& out) override {
      out = *m_position;
      return true;
    }

   private:
    const Vector3* m_position;
  };

  struct TWreckList {
    std::deque<std::uint32_t> handles;
    std::uint32_t capacity = 0;  // 0: no limit
    bool hasRoom() const { return capacity == 0 || handles.size() < capacity; }
  };

  static bool nearObjectCallback(std::uint32_t handle, std::int32_t squaredDistance, Vector3 direction,
                                 void* context);
  void findFadingCorpseType();
  void releaseEffects();
  void removeWrecks();
  bool appendToCacheScript(const char* pModelFile);
  // Creates, acquires and starts an effect of the type with its creation record (may be
  // null); its handle (0 on failure).
  std::uint32_t startEffect(std::uint32_t typeId, const Vector3& position, const Matrix3x3& orientation,
                            const char* instantiateFailure, void* extra = nullptr);

  std::uint8_t d_placeable = 1;
  Vector3 d_queryPosition{0.0f, 0.0f, 0.0f};
  std::unique_ptr<CProbe> d_pProbe;
  std::uint32_t d_wreckCount = 0;
  TWreckList d_lists[MAX_WRECK_PRIORITIES];
  std::uint32_t d_effectIndex = 0;
  std::uint32_t d_effects[MAX_WRECK_EFFECTS];
  std::uint32_t d_corpseTypes[MAX_CORPSE_TYPES] = {};
  std::uint32_t d_numCorpseTypes = 0;
  std::uint32_t d_fadingCorpseType = 0xffffffff;
  std::string d_cacheScript;  // empty: no script being written
  std::string d_cacheText;    // what the script holds so far
  bool d_hasCacheScript = false;
  std::uint8_t d_cacheWriting = 0;

  static float s_defaultFadeDistance;
  static float s_defaultDrawDistance;
};
