// Type filters and stop-go objects (see the header).
#include "GameObjects/ScriptFilterObjects.h"

#include "ai/WorldMgr.h"
#include "utility/blockFile.h"

#include <string>

namespace {

// Turns a level block's settings into event wiring, then answers default events with one chosen
// command. Loading reads the input counts, picks an output kind or a brain limit, registers
// handlers and recipients in d_pEvents, and sets d_active once that wiring has succeeded. From
// then on the handlers work from the state that loading left: a filter sends d_outputKind or calls
// the world manager, while a stop-go sends ON_STOP or ON_GO. The small data callbacks fetch an
// event's payload from the sending object itself, so the payload has to stay in its members.
struct TFilterKind {
  const char* block;
  std::uint32_t eventId;
};
// Searched in this order: the first block present chooses the kind.
constexpr TFilterKind FILTER_KINDS[] = {
    {"OnDeath", CEvents::ON_DIED},         {"OnDamaged", CEvents::ON_DAMAGED},
    {"OnHidden", CEvents::ON_HIDDEN},      {"OnRevealed", CEvents::ON_REVEALED},
    {"OnOn", CEvents::ON_ON},              {"OnOff", CEvents::ON_OFF},
    {"OnReset", CEvents::ON_RESET},        {"OnGotosleep", CEvents::ON_GOTOSLEEP},
    {"OnWakeup", CEvents::ON_WAKEUP},      {"OnInvulnerable", CEvents::ON_INVULNERABLE},
    {"OnDefault", CEvents::ON_DEFAULT},
};

void* invulnerableData(CGameObject* sender) { return &static_cast<CScriptTypeFilter*>(sender)->d_invulnerable; }

// Fills a record held inside the sender and returns its address, so the storage outlives this
// call. The cast is unchecked: the sender must be a CScriptTypeFilter.
void* filterMessageData(CGameObject* sender) {
  auto* filter = static_cast<CScriptTypeFilter*>(sender);
  filter->d_message.typeId = CScriptObjectResourceManager::SCRIPT_TYPE_FILTER;
  filter->d_message.turnOn = filter->d_turnOn;
  return &filter->d_message;
}

// Returns the address of the first of two adjacent bytes. d_preventTurning is reached through the
// same pointer, so the two fields must stay side by side in this order.
void* stopData(CGameObject* sender) { return &static_cast<CScriptStopGo*>(sender)->d_atNextWaypoint; }

bool hasOutputOf(const CEvents* events, std::uint32_t eventId) {
  for (std::uint32_t i = 0; i < events->getNumOutProcesses(); ++i)
    if (events->getOutProcess(i)->eventId == eventId) return true;
  return false;
}

// A null name becomes an empty string first, because adding a null char pointer to a std::string
// is undefined.
std::string objectText(const char* name, const char* text) {
  return std::string("object <") + (name ? name : "") + text;
}

}  // namespace

// --- type filter ---

bool CScriptTypeFilter::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t onDefault = 0, onOn = 0, onOff = 0, count = 0;
  if (!readInt(block, "Input_Default", &onDefault) || !readInt(block, "Input_OnOn", &onOn) ||
      !readInt(block, "Input_OnOff", &onOff))
    return false;
  CBlock* output = nullptr;
  const char* outputName = nullptr;
  // With a readable "Limit" the output blocks are not searched: count stays 0, so no output is
  // added below, and d_outputKind keeps its 0.
  if (readInt(block, "Limit", &d_setBrainLimit)) {
    d_hasLimit = true;
    ASSERT_TEXT(d_setBrainLimit > 0, "setBrainLimit>0");
  } else {
    for (const TFilterKind& kind : FILTER_KINDS) {
      // A block holding both "OnDamaged" and "OnOff" becomes an ON_DAMAGED filter, because the
      // loop breaks before it reaches the later entry.
      if (!block->findSubBlock(kind.block, &output)) continue;
      d_outputKind = kind.eventId;
      outputName = kind.block;
      break;
    }
    if (!outputName) {
      // A filter with nothing to send and no limit to set is a broken level block.
      ASSERT_TEXT(false, "0");
      return false;
    }
    if (!output->parseInt("num_array_items", &count)) return false;
  }
  // On and off inputs alone do not justify wiring, as they would only switch a filter that has no
  // default input and no recipients. This exit leaves d_active at 0 and reads neither
  // "Is_invulnerable" nor "Turn_on".
  if (!d_pEvents && count <= 0 && onDefault <= 0) return true;
  if (!takeEvents()) return false;
  using F = CScriptTypeFilter;
  if (onDefault > 0) d_pEvents->addInProcess(CEvents::ON_DEFAULT, &inProcess<F, &F::handleOnDefault>);
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<F, &F::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<F, &F::handleOnOff>);
  if (count > 0) {
    // "OnDeath", "OnHidden" and "OnRevealed" are also common outputs, already wired with
    // these same recipients: adding them again would deliver each event twice.
    if (!hasOutputOf(d_pEvents, d_outputKind)) {
      // Just these two kinds carry data; the rest are registered with a null callback.
      EventValueFn data = d_outputKind == CEvents::ON_INVULNERABLE ? &invulnerableData
                          : d_outputKind == CEvents::ON_DEFAULT    ? &filterMessageData
                                                                   : nullptr;
      d_pEvents->addOutProcess(d_outputKind, data, false);
      if (!addRecipients(output, outputName, d_outputKind, count, false)) return false;
    }
  }
  d_active = 1;
  std::int32_t flag = 0;
  // Reading the flag after the wiring works because the callback keeps no copy: it finds the
  // member through the sender when it is called. Any nonzero value counts as true, and a failed
  // read rejects the object.
  if (!d_hasLimit && d_outputKind == CEvents::ON_INVULNERABLE) {
    if (!readInt(block, "Is_invulnerable", &flag)) return false;
    d_invulnerable = flag != 0;
  }
  if (!d_hasLimit && d_outputKind == CEvents::ON_DEFAULT) {
    if (!readInt(block, "Turn_on", &flag)) return false;
    d_turnOn = flag != 0;
  }
  return true;
}

void CScriptTypeFilter::handleOnDefault(void*) {
  if (!d_active) return;
  if (d_hasLimit) {
    // A limit of 0 or below was reported during loading and is ignored here.
    if (d_setBrainLimit > 0) getWorldMgr()->setBrainLimit(d_setBrainLimit);
    return;
  }
  if (d_pEvents) d_pEvents->triggerEvent(d_outputKind);
}

// --- stop-go ---

bool CScriptStopGo::readParameters(CBlock* block, std::uint32_t value) {
  if (!CGameObject::readParameters(block, value)) return false;
  std::int32_t setToStop = 0, atNext = 0, preventTurning = 0, onDefault = 0, onOn = 0, onOff = 0;
  std::int32_t numStop = 0, numGo = 0;
  CBlock* stopBlock = nullptr;
  CBlock* goBlock = nullptr;
  if (!readInt(block, "Set_to_stop", &setToStop) || !readInt(block, "At_next_waypoint", &atNext) ||
      !readInt(block, "Prevent_turning", &preventTurning) || !readInt(block, "Input_Default", &onDefault) ||
      !readInt(block, "Input_OnOn", &onOn) || !readInt(block, "Input_OnOff", &onOff) ||
      !readOutput(block, "OnStop", &stopBlock, &numStop) || !readOutput(block, "OnGo", &goBlock, &numGo))
    return false;
  // Only the exact value 1 means true for these three settings: a 2 gives false, unlike the
  // nonzero test used for the filter's flags.
  d_setToStop = setToStop == 1;
  d_atNextWaypoint = atNext == 1;
  d_preventTurning = preventTurning == 1;
  if (!d_pEvents && numStop <= 0 && numGo <= 0 && onOn <= 0 && onOff <= 0 && onDefault <= 0) return true;
  if (!takeEvents()) return false;
  using S = CScriptStopGo;
  if (onDefault > 0) d_pEvents->addInProcess(CEvents::ON_DEFAULT, &inProcess<S, &S::handleOnDefault>);
  if (onOn > 0) d_pEvents->addInProcess(CEvents::ON_ON, &inProcess<S, &S::handleOnOn>);
  if (onOff > 0) d_pEvents->addInProcess(CEvents::ON_OFF, &inProcess<S, &S::handleOnOff>);
  const char* name = getInstanceName();
  // Neither of these two checks returns by itself. With numStop 2 and numGo 1, both outputs are
  // still wired below once the report comes back.
  if (numStop > 0 && numGo > 0)
    assertFailedMsg(objectText(name, "A stop go object must be either stop OR go, not both").c_str(),
                    "numOnStopRecipients==0 || numOnGoRecipients==0", __FILE__, __LINE__);
  if (numStop <= 0 && numGo <= 0)
    assertFailedMsg(objectText(name, "> Can't have a stopgo script object with no recipients").c_str(),
                    "numOnStopRecipients!=0 || numOnGoRecipients!=0", __FILE__, __LINE__);
  if (numStop > 0) {
    // Stop takes its record from stopData, whereas go has nothing to add and passes a null
    // callback.
    d_pEvents->addOutProcess(CEvents::ON_STOP, &stopData, false);
    if (!addRecipients(stopBlock, "OnStop", CEvents::ON_STOP, numStop, false)) return false;
  }
  if (numGo > 0) {
    d_pEvents->addOutProcess(CEvents::ON_GO, nullptr, false);
    if (!addRecipients(goBlock, "OnGo", CEvents::ON_GO, numGo, false)) return false;
  }
  d_active = 1;
  return true;
}

// Default events that arrive while the object is off are dropped, not kept for the next ON_ON.
void CScriptStopGo::handleOnDefault(void*) {
  if (!d_active || !d_pEvents) return;
  // The kind is chosen by "Set_to_stop", not by which block has recipients.
  if (d_setToStop) {
    trace("CScriptStopGo::handleOnDefault : output event ON_STOP time %i\n", worldStep());
    d_pEvents->triggerEvent(CEvents::ON_STOP);
  } else {
    trace("CScriptStopGo::handleOnDefault : output event ON_GO time %i\n", worldStep());
    d_pEvents->triggerEvent(CEvents::ON_GO);
  }
}
