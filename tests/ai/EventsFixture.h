#pragma once
// A level for event tests: an object manager with one kind of named object, a fresh event
// table, and handlers that write what they receive to a trace:
//   "recv <label> <handler's event id> <value>", "test <label>" for each polled test.
// The value function of a sender counts up from 1 on each call.
#include "GameManagement/GameObjectManager.h"
#include "support/TestResourceManager.h"
#include "GameObjects/InertGameObject.h"
#include "ai/Events.h"
#include "global/ProjectData.h"
#include "support/ScratchDir.h"
#include "utility/LList.h"
#include "utility/blockFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace events_test {

constexpr std::uint32_t EVENT_OBJECT = 0x01000001;

class EventObject : public CInertGameObject {
 public:
  explicit EventObject(std::uint32_t typeId) : CInertGameObject(typeId) {}
  const char* getTypeName() const override { return "EventObject"; }

  // Swaps the instance name; restoreName puts the original back (the object manager files
  // an object by the name it had when created, and takes it out by the same).
  void rename(const char* name) {
    if (!m_original) m_original = pInstanceName;
    else delete[] pInstanceName;
    pInstanceName = new char[std::strlen(name) + 1];
    std::strcpy(pInstanceName, name);
  }
  void restoreName() {
    if (!m_original) return;
    delete[] pInstanceName;
    pInstanceName = m_original;
    m_original = nullptr;
  }
  ~EventObject() override { restoreName(); }

  std::string label;
  bool answer = false;
  std::uintptr_t values = 0;

 private:
  char* m_original = nullptr;
};

inline std::vector<std::string>& trace() {
  static std::vector<std::string> lines;
  return lines;
}

inline std::string labelOf(CGameObject* object) { return static_cast<EventObject*>(object)->label; }

template <std::uint32_t Id>
void recordingHandler(void* value, CGameObject* recipient) {
  trace().push_back("recv " + labelOf(recipient) + " " + std::to_string(Id) + " " +
                    std::to_string(reinterpret_cast<std::uintptr_t>(value)));
}

template <std::uint32_t... Ids>
constexpr std::array<EventInHandler, sizeof...(Ids)> handlersFor(std::integer_sequence<std::uint32_t, Ids...>) {
  return {&recordingHandler<Ids>...};
}

// The recording handler of each event id.
inline EventInHandler handlerFor(std::uint32_t id) {
  static constexpr auto handlers = handlersFor(std::make_integer_sequence<std::uint32_t, CEvents::MAX_EVENTS>{});
  return id < handlers.size() ? handlers[id] : nullptr;
}

inline bool answerTest(CGameObject* owner) {
  trace().push_back("test " + labelOf(owner));
  return static_cast<EventObject*>(owner)->answer;
}

inline void* countingValue(CGameObject* sender) {
  return reinterpret_cast<void*>(++static_cast<EventObject*>(sender)->values);
}

class EventsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pElementMem) initListElementPool();
    resetProjData();
    CEvents::clearAll();
    CEvents::initialise(CEvents::DEFAULT_MAX_HANDLERS);
    trace().clear();
    manager = new CGameObjectManager;
    auto* kinds = new CTestResourceManager(EVENT_OBJECT & 0xFF000000, SLOTS, false);
    kinds->addKind("EventObject", 1, [](std::uint32_t typeId) -> CResource* { return new EventObject(typeId); });
    manager->registerResourceManager(kinds);
    manager->initialiseResourceManagers();
  }
  void TearDown() override {
    manager->releaseAllObjects();
    delete manager;
    CEvents::clearAll();
    resetProjData();
  }

  // An object with that instance name (none for an empty name), as the instance script makes it.
  EventObject* create(const std::string& label, const std::string& name) {
    CBlock block("EventObject");
    if (!name.empty()) block.addString("instancename", name.c_str());
    if (!manager->createObjectOfTypeFromBlock(EVENT_OBJECT, &block, 0)) return nullptr;
    EventObject* object = newest();
    if (object) {
      object->label = label;
      known.insert(object);
    }
    return object;
  }
  EventObject* create(const std::string& name) { return create(name, name); }

  // The record of an object, allocated on first use.
  static CEvents* record(EventObject* object) {
    if (!object->d_pEvents) object->d_pEvents = CEvents::allocate(object->getResourceHandle());
    return object->d_pEvents;
  }

  // Queued and deleted by an update of the object manager.
  void destroy(EventObject* object) {
    object->restoreName();
    known.erase(object);
    manager->queueDelete(object);
    manager->update();
  }

  // The object in the kind's slots that the test has not seen yet.
  EventObject* newest() {
    for (std::uint32_t slot = 0; slot < SLOTS; ++slot) {
      std::uint32_t handle = (EVENT_OBJECT & 0xFF000000) | slot;
      CResource* resource = nullptr;
      if (!manager->acquireResource(handle, &resource)) continue;
      auto* object = static_cast<EventObject*>(resource);
      if (!known.count(object)) return object;
    }
    return nullptr;
  }

  static constexpr std::uint32_t SLOTS = 64;
  std::set<EventObject*> known;

  testing_support::ScratchDir scratch;
  CGameObjectManager* manager = nullptr;
};

}  // namespace events_test
