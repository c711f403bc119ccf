#pragma once
// CEvents: the numbered events that connect the game objects of a level. An object
// declares which events it reacts to (in-processes: one handler per event id), which it
// sends and to whom (out-processes: recipients named by instance name), and which it sends
// by itself when a polled test comes true (timed out-processes). Every record of a level
// lives in the one table s_handlers, set up by initialise before the level's objects are
// created and freed as a whole by clearAll at unload or restart.
//
//   CEvents* events = CEvents::allocate(object->getResourceHandle());
//   events->addOutProcess(CEvents::ON_DIED, nullptr, false);
//   events->addOutRecipient(CEvents::ON_DIED, "gate01");
//   ...
//   events->triggerEvent(CEvents::ON_DIED);   // gate01's ON_DIED (or ON_DEFAULT) handler runs
//
// Recipient names are looked up in the object manager at the first send that finds them
// and the handles kept from then on. Names come from level files, so additions beyond the
// fixed limits are reported and refused.
#include <cstdint>

class CGameObject;

// The handler of an event: (the value the sender's process computed, the receiving object).
using EventInHandler = void (*)(void* data, CGameObject* recipient);
// The value an out-process carries, computed from the sending object for each recipient.
using EventValueFn = void* (*)(CGameObject* sender);
// The polled test of a timed out-process, asked with the owning object.
using EventShouldTrigger = bool (*)(CGameObject* owner);

class CEvents {
 public:
  // Event ids, one number space for inputs and outputs.
  enum : std::uint32_t {
    ON_DIED = 0,
    ON_DAMAGED = 1,
    ON_ON = 2,
    ON_OFF = 3,
    ON_HIDDEN = 4,
    ON_REVEALED = 5,
    ON_RESET = 6,
    ON_FINISHED = 7,
    ON_DEFAULT = 8,  // also taken by a recipient without a handler for the sent id
    ON_CONTAINS = 9,
    ON_EMPTY_OF = 10,
    ON_STOP = 11,
    ON_GO = 12,
    ON_WAKEUP = 13,
    ON_GOTOSLEEP = 14,
    ON_INVULNERABLE = 15,
  };

  static constexpr std::uint32_t MAX_EVENTS = 16;  // ids, and out-processes of each kind per record
  static constexpr std::uint32_t MAX_RECIPIENTS = 15;
  static constexpr std::uint32_t MAX_NAME_LENGTH = 32;  // a name has at most 31 characters
  static constexpr std::uint32_t DEFAULT_MAX_HANDLERS = 620;

  struct TInProcess {
    std::uint32_t eventId;
    EventInHandler handler;
  };

  struct TOutProcess {
    std::uint32_t eventId;
    EventValueFn valueFn;
    std::uint32_t recipients[MAX_RECIPIENTS];  // 0 until the name is resolved
    char recipientNames[MAX_RECIPIENTS][MAX_NAME_LENGTH];
    std::uint32_t numRecipients;
    bool repeat;  // sent again every step once it reached someone
    bool fired;
  };

  struct TTimedOutProcess {
    std::uint32_t eventId;
    EventShouldTrigger shouldTrigger;
    std::uint32_t period;  // ms of game time between tests
    EventValueFn valueFn;
    std::uint32_t recipients[MAX_RECIPIENTS];
    char recipientNames[MAX_RECIPIENTS][MAX_NAME_LENGTH];
    std::uint32_t numRecipients;
    std::uint32_t lastTestTime;  // game time of the last test, 0 at creation
    bool repeat;  // sent again every step after firing, until the test answers false once
    bool fired;
  };

  // --- the table (main thread) ---
  // A fresh table of `size` records (0 keeps the last size; 620 at program start).
  static void initialise(std::uint32_t size);
  // Frees every record's processes and the table.
  static void clearAll();
  // Once per logic step after the world update: the repeats and timed processes of every
  // record in use, in table order.
  static void updateTimed();
  // A free record bound to the owner; null (reported) when the table is full or missing.
  static CEvents* allocate(std::uint32_t ownerHandle);

  static CEvents* s_handlers;
  static std::uint32_t s_numHandlers;
  static std::uint32_t s_maxHandlers;

  CEvents() = default;
  ~CEvents() { release(); }
  CEvents(const CEvents&) = delete;
  CEvents& operator=(const CEvents&) = delete;

  // --- building a record (while the owner reads its parameters) ---
  // Each returns the new count of that kind, or 0 when the addition is refused.
  std::uint32_t addInProcess(std::uint32_t eventId, EventInHandler handler);
  std::uint32_t addOutProcess(std::uint32_t eventId, EventValueFn valueFn, bool repeat);
  std::uint32_t addTimedOutProcess(std::uint32_t eventId, EventShouldTrigger pShouldTriggerFn, std::uint32_t period,
                                   EventValueFn valueFn, bool repeat);
  // Adds the name to the first process of that id; false when refused.
  bool addOutRecipient(std::uint32_t eventId, const char* pInstanceName);
  bool addTimedOutRecipient(std::uint32_t eventId, const char* pInstanceName);

  // --- sending ---
  // Sends through the first out-process of that id that reaches anyone; true when one did.
  bool triggerEvent(std::uint32_t eventId);
  // Delivery to this record's owner pThis: the handler of the id, else the ON_DEFAULT
  // handler, called with the value; true when one ran.
  bool handleEvent(std::uint32_t eventId, void* value, CGameObject* pThis);

  std::uint32_t getOwnerHandle() const { return d_ownerHandle; }
  std::uint32_t getNumInProcesses() const { return d_numInProcesses; }
  // The entry of an event id; null when none was registered.
  const TInProcess* getInProcess(std::uint32_t eventId) const;
  std::uint32_t getNumOutProcesses() const { return d_numOutProcesses; }
  const TOutProcess* getOutProcess(std::uint32_t i) const;
  std::uint32_t getNumTimedOutProcesses() const { return d_numTimedOutProcesses; }
  const TTimedOutProcess* getTimedOutProcess(std::uint32_t i) const;

 private:
  // Frees the processes; the record is free again.
  void release();
  // The per-step check of one record.
  void updateRecord(std::uint32_t now);
  // The owner as a game object; null when it is gone.
  CGameObject* acquireOwner();
  // Sends to every recipient slot of a process; true when at least one handler ran.
  static bool deliver(std::uint32_t eventId, EventValueFn valueFn, std::uint32_t* recipients,
                      char (*recipientNames)[MAX_NAME_LENGTH], std::uint32_t numRecipients, CGameObject* sender,
                      bool skipSpawned);
  static bool checkRecipient(std::uint32_t numRecipients, const char* pInstanceName, const char* expression);

  std::uint32_t d_ownerHandle = 0;  // 0: the record is free
  TOutProcess** d_pOutProcesses = nullptr;
  TInProcess* d_pInProcesses = nullptr;  // MAX_EVENTS entries, by event id
  TTimedOutProcess** d_pTimedOutProcesses = nullptr;
  std::uint8_t d_numOutProcesses = 0;
  std::uint8_t d_numInProcesses = 0;
  std::uint8_t d_numTimedOutProcesses = 0;
};
