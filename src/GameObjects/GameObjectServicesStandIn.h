#pragma once
// ===========================================================================================
// STAND-IN for what the game-object subsystem's later issues build. It holds the least the
// object manager, its tests and the wreck manager need:
//   - CStandInResourceManager: a manager of one id with a fixed slot table and a list of
//     definitions, each made by a factory, for kinds whose managers come later (tests use it
//     for made-up kinds);
//   - CWreck: the fields of the wreck game object the wreck manager writes and saves.
// The real managers replace this file as a whole.
// ===========================================================================================
#include "GameManagement/ResourceManager.h"
#include "GameObjects/CollisionObject.h"
#include "GameObjects/InertGameObject.h"

#include <cstdint>
#include <vector>

class CResource;

// ---------------------------------------------------------------------------
// Resource managers.

class CStandInResourceManager : public CResourceManager {
 public:
  // Makes the object of a definition; null when it cannot.
  using Factory = CResource* (*)(std::uint32_t typeId);

  CStandInResourceManager(std::uint32_t managerId, std::uint32_t tableSize, bool noneIndexIsEmpty);
  ~CStandInResourceManager() override;

  // Lists a definition of this manager: type id = manager id | typeNumber.
  void addKind(const char* name, std::uint32_t typeNumber, Factory factory);
  // Definitions named by addDefinition get this factory and the next free type number.
  void setRuntimeFactory(Factory factory) { m_runtimeFactory = factory; }

  bool addDefinition(const char* name, TObjectDefinition* out) override;
  bool instantiateResource(std::uint32_t typeId, std::uint32_t* outHandle, std::uint32_t flag) override;
  bool releaseResource(std::uint32_t resourceHandle) override;
  bool acquireResource(std::uint32_t resourceHandle, CResource** out) override;
  std::uint32_t getNumDefinitions() override { return static_cast<std::uint32_t>(m_kinds.size()); }
  TObjectDefinition* getDefinition(TObjectDefinition* out, std::uint32_t index) override;
  bool getTypeIdByName(const char* name, std::uint32_t* outTypeId) override;
  std::uint32_t getResourceManagerId() const override { return m_id; }
  void initialise(CGameObjectManager* objectManager) override;
  void reset() override { ++m_resets; }
  void update(CGameObjectManager*) override { ++m_updates; }
  void deleteSelf() override { delete this; }
  void releaseAll() override;
  // Empties the slot that holds object under that handle without deleting it: the object
  // has a new owner. False when the slot holds something else.
  bool detach(std::uint32_t resourceHandle, const CResource* object);

  // What tests look at.
  std::uint32_t getNumLive() const;
  CGameObjectManager* getInitialisedWith() const { return m_initialisedWith; }
  std::uint32_t getInitialiseOrder() const { return m_initialiseOrder; }
  std::uint32_t getResets() const { return m_resets; }
  std::uint32_t getUpdates() const { return m_updates; }
  // Counts initialise calls of every stand-in manager, so tests can see their order.
  static std::uint32_t s_initialiseCounter;

 private:
  struct TKind {
    TObjectDefinition definition;
    Factory factory;
  };
  const TKind* kindOf(std::uint32_t typeId) const;

  std::uint32_t m_id;
  bool m_noneIndexIsEmpty;
  std::vector<TKind> m_kinds;
  std::vector<CResource*> m_slots;
  Factory m_runtimeFactory = nullptr;
  CGameObjectManager* m_initialisedWith = nullptr;
  std::uint32_t m_initialiseOrder = 0;
  std::uint32_t m_resets = 0;
  std::uint32_t m_updates = 0;
};

// ---------------------------------------------------------------------------
// Wreck game objects (factory type 0x01000009). Added for the wreck manager: the fields it
// writes after creation and reads when it saves. The factory has no constructor for the type
// until the wreck's own model, collision and settling land; tests register a kind derived
// from this one.

class CWreck : public CInertGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000009;

  CWreck() : CInertGameObject(TYPE_ID) {}
  const char* getTypeName() const override { return "Wreck"; }
  // The creation record after the creator: model description id, position and orientation
  // (pointers) and flags.
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override;
  // Only code makes wrecks.
  bool readParameters(CBlock*, std::uint32_t) override { return false; }
  bool GetCurrentPosition(Vector3& out) override {
    out = d_position;
    return true;
  }
  bool getOrientation(const Matrix3x3** out) override {
    *out = &d_orientation;
    return true;
  }
  bool isStatic() override { return true; }
  float getFadeDistance() override { return d_fadeDistance; }
  float getDrawDistance() override { return d_drawDistance; }

  void setDistances(float fade, float draw) {
    d_fadeDistance = fade;
    d_drawDistance = draw;
  }
  // The wreck moves to this height (its own animation, when it lands) and is not settled.
  void setTargetHeight(float z) {
    d_targetHeight = z;
    d_settled = 0;
  }

  Vector3 d_position{0.0f, 0.0f, 0.0f};
  Matrix3x3 d_orientation;
  float d_fadeDistance = -1.0f;
  float d_drawDistance = -1.0f;
  std::uint32_t d_modelTypeId = 0;
  std::uint32_t d_flags = 0;
  float d_targetHeight = 0.0f;
  std::uint8_t d_settled = 1;
};
