// Event connections between game objects (see the header).
#include "ai/Events.h"

#include "GameManagement/GameObjectManager.h"
#include "GameObjects/GameObjectBase.h"
#include "global/ProjectData.h"
#include "utility/Assert.h"

#include <cstring>
#include <new>

// The table owns its records. A record is free while its d_ownerHandle is 0, and allocate,
// updateTimed and clearAll all go by that.
CEvents* CEvents::s_handlers = nullptr;
std::uint32_t CEvents::s_numHandlers = 0;
std::uint32_t CEvents::s_maxHandlers = CEvents::DEFAULT_MAX_HANDLERS;

namespace {

template <typename Process>
void initialiseRecipients(Process* process) {
  // Handle 0 means not looked up yet; deliver resolves such a recipient by its name.
  for (std::uint32_t& handle : process->recipients) handle = 0;
  for (auto& name : process->recipientNames) name[0] = '\0';
  process->numRecipients = 0;
}

CGameObject* asGameObject(CResource* pResource) {
  ASSERT(pResource);
  if (!pResource) return nullptr;
  const bool isGameObject = pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT;
  ASSERT_TEXT(isGameObject, "pResource->getResourceType() == CResource::RESOURCETYPE_GAMEOBJECT");
  return isGameObject ? static_cast<CGameObject*>(pResource) : nullptr;
}

}  // namespace

// --- the table ---

void CEvents::initialise(std::uint32_t size) {
  ASSERT(s_handlers==NULL);
  // A second set-up without clearAll would lose the first table's records.
  if (s_handlers) clearAll();
  s_numHandlers = 0;
  // Stored only after clearAll, which walks the old table by its old size. A size of 0 keeps the
  // current maximum.
  if (size) s_maxHandlers = size;
  ASSERT(s_maxHandlers>0);
  s_handlers = new (std::nothrow) CEvents[s_maxHandlers];
  ASSERT(s_handlers);
}

// Bound records are released first because they hold separately allocated processes. Without a
// table it only resets the statics, so it can be called twice.
void CEvents::clearAll() {
  if (s_handlers) {
    for (std::uint32_t i = 0; i < s_maxHandlers; ++i)
      if (s_handlers[i].d_ownerHandle) s_handlers[i].release();
    delete[] s_handlers;
  }
  s_handlers = nullptr;
  s_numHandlers = 0;
}

// Binds the lowest free record to the owner. Returns null without a table, for handle 0, or when
// every record is bound, so callers have to check the result.
CEvents* CEvents::allocate(std::uint32_t ownerHandle) {
  ASSERT((s_numHandlers+1)<s_maxHandlers);
  if (!s_handlers) {
    ASSERT(s_handlers);
    return nullptr;
  }
  // A record bound to handle 0 would count as free.
  if (!ownerHandle) {
    ASSERT(ownerHandle!=0);
    return nullptr;
  }
  for (std::uint32_t i = 0; i < s_maxHandlers; ++i) {
    CEvents& record = s_handlers[i];
    if (record.d_ownerHandle) continue;
    ++s_numHandlers;
    record.d_ownerHandle = ownerHandle;
    return &record;
  }
  assertFailed("0", __FILE__, __LINE__);
  return nullptr;
}

void CEvents::updateTimed() {
  if (!s_handlers) return;
  // Read once, so that all records in a step are judged against the same time.
  const std::uint32_t now = getProjData()->getTime();
  for (std::uint32_t i = 0; i < s_maxHandlers; ++i)
    if (s_handlers[i].d_ownerHandle) s_handlers[i].updateRecord(now);
}

// Outgoing and timed processes are arrays of pointers, so each process is deleted before its
// array; the incoming ones are a single flat array. Clearing the owner handle last returns the
// record to allocate.
void CEvents::release() {
  if (d_pOutProcesses) {
    for (std::uint32_t i = 0; i < d_numOutProcesses; ++i) delete d_pOutProcesses[i];
    delete[] d_pOutProcesses;
  }
  delete[] d_pInProcesses;
  if (d_pTimedOutProcesses) {
    for (std::uint32_t i = 0; i < d_numTimedOutProcesses; ++i) delete d_pTimedOutProcesses[i];
    delete[] d_pTimedOutProcesses;
  }
  d_pOutProcesses = nullptr;
  d_pInProcesses = nullptr;
  d_pTimedOutProcesses = nullptr;
  d_numOutProcesses = d_numInProcesses = d_numTimedOutProcesses = 0;
  d_ownerHandle = 0;
}

// --- building a record ---

std::uint32_t CEvents::addInProcess(std::uint32_t eventId, EventInHandler handler) {
  ASSERT(d_ownerHandle!=0);
  // The id indexes a fixed array and comes from level data.
  ASSERT(eventId<CEvents::MAX_EVENTS);
  if (!d_ownerHandle || eventId >= MAX_EVENTS) return 0;
  if (!d_pInProcesses) {
    // The trailing parentheses zero the array, so an event without a handler reads as null and
    // handleEvent can fall back to the default one.
    d_pInProcesses = new (std::nothrow) TInProcess[MAX_EVENTS]();
    ASSERT(d_pInProcesses);
    if (!d_pInProcesses) return 0;
  }
  // The event id is the index, so a second handler for the same id replaces the first.
  d_pInProcesses[eventId] = {eventId, handler};
  return ++d_numInProcesses;
}

// Returns the new number of processes, so 0 means failure. Processes are kept in the order added,
// and several may share an event id; recipients then go to the first of them.
std::uint32_t CEvents::addOutProcess(std::uint32_t eventId, EventValueFn valueFn, bool repeat) {
  if (!d_pOutProcesses) {
    d_pOutProcesses = new (std::nothrow) TOutProcess*[MAX_EVENTS]();
    ASSERT(d_pOutProcesses);
  }
  ASSERT(d_ownerHandle!=0 && d_pOutProcesses);
  ASSERT(d_numOutProcesses<CEvents::MAX_EVENTS);
  if (!d_ownerHandle || !d_pOutProcesses || d_numOutProcesses >= MAX_EVENTS) return 0;
  auto* process = new (std::nothrow) TOutProcess{};
  ASSERT(process);
  if (!process) return 0;
  process->eventId = eventId;
  process->valueFn = valueFn;
  initialiseRecipients(process);
  process->repeat = repeat;
  process->fired = false;
  d_pOutProcesses[d_numOutProcesses] = process;
  return ++d_numOutProcesses;
}

// Unlike a plain outgoing process, which waits for triggerEvent, this one is polled: updateRecord
// asks pShouldTriggerFn whenever more than the period has passed.
std::uint32_t CEvents::addTimedOutProcess(std::uint32_t eventId, EventShouldTrigger pShouldTriggerFn,
                                          std::uint32_t period, EventValueFn valueFn, bool repeat) {
  if (!d_pTimedOutProcesses) {
    d_pTimedOutProcesses = new (std::nothrow) TTimedOutProcess*[MAX_EVENTS]();
    ASSERT(d_pTimedOutProcesses);
  }
  ASSERT(d_ownerHandle!=0 && pShouldTriggerFn);
  ASSERT(d_numTimedOutProcesses<CEvents::MAX_EVENTS);
  if (!d_ownerHandle || !d_pTimedOutProcesses || d_numTimedOutProcesses >= MAX_EVENTS) return 0;
  auto* process = new (std::nothrow) TTimedOutProcess{};
  ASSERT(process);
  if (!process) return 0;
  process->eventId = eventId;
  process->shouldTrigger = pShouldTriggerFn;
  process->period = period;
  process->valueFn = valueFn;
  initialiseRecipients(process);
  // Counts from time 0, so a process added late in play is polled at the next update: at clock
  // 12000 with period 500, 12000 > 500 is already due.
  process->lastTestTime = 0;
  process->repeat = repeat;
  process->fired = false;
  d_pTimedOutProcesses[d_numTimedOutProcesses] = process;
  return ++d_numTimedOutProcesses;
}

// Shared by both recipient lists; the caller passes the expression so that the assertion names its
// own array. The length must be strictly below the limit to leave room for the terminator.
bool CEvents::checkRecipient(std::uint32_t numRecipients, const char* pInstanceName, const char* expression) {
  const bool roomLeft = numRecipients < MAX_RECIPIENTS;
  ASSERT_TEXT(roomLeft, expression);
  ASSERT(pInstanceName);
  const bool fits = pInstanceName && std::strlen(pInstanceName) < MAX_NAME_LENGTH;
  ASSERT_TEXT(!pInstanceName || fits, "strlen(pInstanceName)<CEvents::MAX_NAME_LENGTH");
  return roomLeft && fits;
}

bool CEvents::addOutRecipient(std::uint32_t eventId, const char* pInstanceName) {
  ASSERT(d_numOutProcesses>0);
  for (std::uint32_t i = 0; i < d_numOutProcesses; ++i) {
    TOutProcess* process = d_pOutProcesses[i];
    if (process->eventId != eventId) continue;
    if (!checkRecipient(process->numRecipients, pInstanceName,
                        "d_pOutProcesses[i]->numRecipients<CEvents::MAX_RECIPIENTS"))
      return false;
    // The copy has no bound of its own and depends on checkRecipient having passed.
    std::strcpy(process->recipientNames[process->numRecipients], pInstanceName);
    process->recipients[process->numRecipients++] = 0;
    return true;
  }
  // Reached when processes exist but none has this event id; the empty case was already reported
  // at the top.
  if (d_numOutProcesses > 0) assertFailed("0", __FILE__, __LINE__);
  return false;
}

bool CEvents::addTimedOutRecipient(std::uint32_t eventId, const char* pInstanceName) {
  ASSERT(d_numTimedOutProcesses>0);
  for (std::uint32_t i = 0; i < d_numTimedOutProcesses; ++i) {
    TTimedOutProcess* process = d_pTimedOutProcesses[i];
    if (process->eventId != eventId) continue;
    if (!checkRecipient(process->numRecipients, pInstanceName,
                        "d_pTimedOutProcesses[i]->numRecipients<CEvents::MAX_RECIPIENTS"))
      return false;
    std::strcpy(process->recipientNames[process->numRecipients], pInstanceName);
    process->recipients[process->numRecipients++] = 0;
    return true;
  }
  if (d_numTimedOutProcesses > 0) assertFailed("0", __FILE__, __LINE__);
  return false;
}

// --- sending ---

CGameObject* CEvents::acquireOwner() {
  CResource* pResource = nullptr;
  std::uint32_t handle = d_ownerHandle;
  if (!theObjectManager || !theObjectManager->acquireResource(handle, &pResource)) return nullptr;
  return asGameObject(pResource);
}

// Sends to each recipient in turn and returns true when at least one handler ran. One that cannot
// be reached is skipped and does not stop the others.
bool CEvents::deliver(std::uint32_t eventId, EventValueFn valueFn, std::uint32_t* recipients,
                      char (*recipientNames)[MAX_NAME_LENGTH], std::uint32_t numRecipients, CGameObject* sender,
                      bool skipSpawned) {
  if (!theObjectManager) return false;
  bool reached = false;
  for (std::uint32_t i = 0; i < numRecipients; ++i) {
    if (recipients[i] == 0) {
      if (recipientNames[i][0] == '\0') {
        ASSERT(recipients[i]!=0);
        continue;
      }
      // Not created yet (or gone): looked up again at the next send.
      std::uint32_t handle = 0;
      if (!theObjectManager->findHandleByName(recipientNames[i], &handle)) continue;
      // The handle is written back into the process, so later sends skip the search by name.
      recipients[i] = handle;
    }
    CResource* pResource = nullptr;
    std::uint32_t handle = recipients[i];
    if (!theObjectManager->acquireResource(handle, &pResource)) continue;  // died since
    CGameObject* pObj = asGameObject(pResource);
    ASSERT(pObj);
    if (!pObj) continue;
    const char* name = pObj->getInstanceName();
    if (!name || name[0] == '\0') continue;
    // Units spawned during play ("sp-" in their names) take only polled events.
    if (skipSpawned && std::strstr(name, "sp-")) continue;
    CEvents* target = pObj->getMssgHandler();
    if (!target) {
      assertFailedMsg(name, "pObj->getMssgHandler()!=NULL", __FILE__, __LINE__);
      continue;
    }
    // The value is fetched anew for each recipient, from the sender, while the handler runs on the
    // recipient.
    if (target->handleEvent(eventId, valueFn ? valueFn(sender) : nullptr, pObj)) reached = true;
  }
  return reached;
}

bool CEvents::triggerEvent(std::uint32_t eventId) {
  ASSERT(d_ownerHandle!=0);
  if (d_numOutProcesses == 0) return false;
  CGameObject* pThis = acquireOwner();
  if (!pThis) return false;
  for (std::uint32_t i = 0; i < d_numOutProcesses; ++i) {
    TOutProcess* process = d_pOutProcesses[i];
    ASSERT(d_pOutProcesses[i]);
    if (!process || process->eventId != eventId) continue;
    // Stops at the first process that reaches someone; a later one with the same id is tried only
    // if the earlier ones reached nobody. Setting fired is what lets updateRecord repeat a process
    // marked for repeating.
    if (deliver(eventId, process->valueFn, process->recipients, process->recipientNames, process->numRecipients,
                pThis, true)) {
      process->fired = true;
      return true;
    }
  }
  return false;
}

bool CEvents::handleEvent(std::uint32_t eventId, void* value, CGameObject* pThis) {
  ASSERT(d_ownerHandle!=0);
  ASSERT(d_pInProcesses);
  ASSERT(pThis);
  if (!d_pInProcesses) return false;
  // An id beyond the array is not refused here; like an id without a handler, it goes to the
  // ON_DEFAULT handler. False means that neither exists, and deliver then does not count the
  // recipient as reached.
  EventInHandler handler = eventId < MAX_EVENTS ? d_pInProcesses[eventId].handler : nullptr;
  if (!handler) handler = d_pInProcesses[ON_DEFAULT].handler;
  if (!handler) return false;
  handler(value, pThis);
  return true;
}

// Handles the plain processes first, then the timed ones. The lambda looks the owner up at most
// once per call and shares the result between both loops.
void CEvents::updateRecord(std::uint32_t now) {
  // Most records have nothing due in a step: the owner is acquired only when something is.
  CGameObject* pThisOwner = nullptr;
  bool ownerLooked = false;
  auto owner = [&]() {
    if (!ownerLooked) {
      ownerLooked = true;
      pThisOwner = acquireOwner();
    }
    return pThisOwner;
  };

  for (std::uint32_t i = 0; i < d_numOutProcesses; ++i) {
    TOutProcess* process = d_pOutProcesses[i];
    // Resends in each update, with no period, once a first send has reached a recipient.
    if (process->numRecipients && process->repeat && process->fired) {
      if (!owner()) return;
      deliver(process->eventId, process->valueFn, process->recipients, process->recipientNames,
              process->numRecipients, pThisOwner, true);
    }
  }

  for (std::uint32_t i = 0; i < d_numTimedOutProcesses; ++i) {
    TTimedOutProcess* process = d_pTimedOutProcesses[i];
    if (!process->numRecipients || !process->shouldTrigger) continue;
    // The subtraction stays right across a wrap: last test 0xFFFFFF00 and now 0x100 give 0x200,
    // that is 512, which is due for a period of 500.
    const bool due = now - process->lastTestTime > process->period;  // unsigned: the game clock may wrap
    // Between polls, a repeating process that has fired still sends in each update.
    if (!due && !(process->repeat && process->fired)) continue;
    // A record whose owner is gone does nothing, its polls included.
    if (!owner()) return;
    if (due) {
      process->lastTestTime = now;
      if (process->shouldTrigger(pThisOwner)) {
        if (deliver(process->eventId, process->valueFn, process->recipients, process->recipientNames,
                    process->numRecipients, pThisOwner, false))
          process->fired = true;
        // Skips the resend below, so a process sends at most once per update. If nobody was
        // reached, fired keeps its value.
        continue;
      }
      // One false answer ends the repeating for good.
      process->fired = false;
      // Polling itself goes on: a later true answer sends again, but once per due poll and no
      // longer in every update.
      process->repeat = false;
    }
    // Only a process that was not due can get in here, since a due one has either continued or
    // just lost both flags.
    if (process->repeat && process->fired &&
        deliver(process->eventId, process->valueFn, process->recipients, process->recipientNames,
                process->numRecipients, pThisOwner, false))
      process->fired = true;
  }
}

// Returns null for an id without a handler of its own, even where handleEvent would use the
// default one.
const CEvents::TInProcess* CEvents::getInProcess(std::uint32_t eventId) const {
  if (!d_pInProcesses || eventId >= MAX_EVENTS || !d_pInProcesses[eventId].handler) return nullptr;
  return &d_pInProcesses[eventId];
}

// The process still belongs to the record, so the pointer is good only until release.
const CEvents::TOutProcess* CEvents::getOutProcess(std::uint32_t i) const {
  return i < d_numOutProcesses ? d_pOutProcesses[i] : nullptr;
}

const CEvents::TTimedOutProcess* CEvents::getTimedOutProcess(std::uint32_t i) const {
  return i < d_numTimedOutProcesses ? d_pTimedOutProcesses[i] : nullptr;
}
