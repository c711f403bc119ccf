#pragma once
// CScriptObject: the base of the level-logic objects that a level's instantiation script
// places (timers, counters, gates, converters, mission end, bonuses, radio messages, spatial
// triggers, sound emitters). They are invisible and never move, collide, draw or replicate:
// they only receive numbered events from other game objects and send events to them by
// instance name, through the object's CEvents entry. Each lives in a block of the script
// manager's pool; deleting one gives its block back.
//
// Every kind's readParameters follows one pattern: the common keys, its own keys, its inputs
// ("Input_OnOn" and the like, > 0 handles the event), its output blocks with their
// "num_array_items" recipients ("OnFinished0" ...). A kind with nothing to handle or send
// (and no entry from the common keys) is created unwired; otherwise it takes an entry,
// registers the wanted inputs and adds its outputs. Every listed key is required unless
// the kind says otherwise: a missing one refuses the object.
#include "GameObjects/LocalGameObject.h"
#include "ai/Events.h"

#include <cstddef>
#include <cstdint>

class CBlock;

// Debug-output category of the script objects' trace lines.
constexpr std::uint32_t DEBUG_SCRIPT_OBJECTS = 0x800;

class CScriptObject : public CLocalGameObject {
 public:
  // Made in a block of the script objects' pool (by their manager only: there is no plain
  // new); deleting gives the block back.
  static void* operator new(std::size_t, void* block) noexcept { return block; }
  static void operator delete(void* block, std::size_t size) noexcept;

  // Script objects are never updated, collided, drawn or made through initialise: each
  // call is a fault in the caller and is reported.
  void update(std::uint32_t) override;
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override;
  void onContact(CGameObject*) override;
  bool animate(std::uint32_t) override;
  bool initialise(std::uint32_t, std::va_list*) override;
  void render() override {}
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3&) override { return false; }
  bool isStatic() override { return true; }
  // Filed in the object manager's script list.
  bool isActiveKind() override { return false; }
  bool isPartialKind() override { return false; }

  // The world step that trace lines print ("time %i").
  static std::uint32_t worldStep();

 protected:
  // Required keys: false when absent.
  static bool readInt(CBlock* block, const char* key, std::int32_t* out);
  // An output block and its recipient count; false when either is missing.
  static bool readOutput(CBlock* block, const char* name, CBlock** out, std::int32_t* count);
  // The object's CEvents entry, taken when it has none yet (null, reported, when the table is full).
  CEvents* takeEvents();
  // Adds "<name><i>" for i below count as recipients of the first output (polled or not)
  // of that event id; false at the first missing key. Recipients beyond what an output holds
  // are left out with a report (ai/EventRecipients.h).
  bool addRecipients(CBlock* output, const char* name, std::uint32_t eventId, std::int32_t count, bool polled);
  // A trace line under the script objects' category.
  static void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

  // In-process handlers that call a member handler of the recipient with the event data.
  template <typename T, void (T::*Handler)(void*)>
  static void inProcess(void* data, CGameObject* recipient) {
    ASSERT(recipient);
    if (recipient) (static_cast<T*>(recipient)->*Handler)(data);
  }
  // Polled tests that ask a member test of the owner.
  template <typename T, bool (T::*Test)()>
  static bool polled(CGameObject* owner) {
    ASSERT(owner);
    return owner && (static_cast<T*>(owner)->*Test)();
  }

  // The polling period of the timer, counter, message and stop objects (ms).
  static constexpr std::uint32_t POLL_PERIOD_MS = 500;
};
