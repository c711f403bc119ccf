#pragma once
// A resource manager for made-up kinds, for tests and benchmarks: one manager id, a fixed slot
// table and a list of definitions, each made by a factory. It counts what the object manager
// asks of it (initialise order, resets, updates) so tests can see the calls.
#include "GameManagement/ResourceManager.h"
#include "GameObjects/InertGameObject.h"  // the test kinds built on it include it from here

#include <cstdint>
#include <vector>

class CResource;

// ---------------------------------------------------------------------------
// Resource managers.

class CTestResourceManager : public CResourceManager {
 public:
  // Makes the object of a definition; null when it cannot.
  using Factory = CResource* (*)(std::uint32_t typeId);

  CTestResourceManager(std::uint32_t managerId, std::uint32_t tableSize, bool noneIndexIsEmpty);
  ~CTestResourceManager() override;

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
  // Counts initialise calls of every test manager, so tests can see their order.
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
