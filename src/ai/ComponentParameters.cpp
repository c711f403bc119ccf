// The keys every component reads and its script events (see Component.h).
#include "ai/Component.h"

#include "GameManagement/TreeInterface.h"
#include "ai/EventRecipients.h"
#include "ai/Events.h"
#include "ai/ScriptPlace.h"
#include "ai/WorldMgr.h"
#include "utility/Assert.h"
#include "platform/crt/Crt.h"
#include "utility/Strings.h"
#include "utility/blockFile.h"

#include <string>

namespace {

// A parent name names a parent unless it is empty or "SYS_NONE".
bool componentParametersNamesSomething(const char* text) { return text[0] != '\0' && crt::strnicmp(text, "SYS_NONE", 32) != 0; }

// The event callbacks below share this check: an object that is no component yields null and the
// event is dropped.
CComponent* componentOf(CGameObject* pThis) {
  ASSERT(pThis);
  return pThis ? dynamic_cast<CComponent*>(pThis) : nullptr;
}

void onWakeupEvent(void* data, CGameObject* pThis) {
  // Called through the game-object base to reach the slot that takes the event's data, not the
  // tree's wakeUp(bool). CComponent's own version of that slot only asserts, so the kind must
  // override it.
  if (CComponent* c = componentOf(pThis)) static_cast<CGameObject*>(c)->wakeUp(data);
}
void onGotosleepEvent(void* data, CGameObject* pThis) {
  if (CComponent* c = componentOf(pThis)) static_cast<CGameObject*>(c)->goToSleep(data);
}
void onResetEvent(void* data, CGameObject* pThis) {
  if (CComponent* c = componentOf(pThis)) c->reset(data);
}
void onInvulnerableEvent(void* data, CGameObject* pThis) {
  if (CComponent* c = componentOf(pThis)) c->onInvulnerability(data);
}

struct TOutBlock {
  const char* block;
  std::uint32_t eventId;
  bool required;
};
// The order matters: readEventParameters demands the first two blocks by index and treats the
// third as optional. Its local arrays are sized for three rows.
constexpr TOutBlock kOutBlocks[] = {
    {"OnWakeup", CEvents::ON_WAKEUP, true},
    {"OnGotosleep", CEvents::ON_GOTOSLEEP, true},
    {"OnFinished", CEvents::ON_FINISHED, false},
};

}  // namespace

// Must run before linkToParents, which uses the parent name and link flags set here. The key order
// counts as well: the position link decides how Control_Parent and Position are taken. A missing
// key returns at once and leaves the fields read so far in place.
bool CComponent::readComponentParameters(CBlock* pParamBlock) {
  ASSERT(pParamBlock);
  if (!pParamBlock) return false;

  char text[MAX_PARAMETER_VALUE_LENGTH + 1] = {};
  if (!pParamBlock->parseString("Position_Parent", text, sizeof text)) return false;
  boundedCopy(d_positionParentName, sizeof d_positionParentName, text);
  d_isPositionLinked = componentParametersNamesSomething(d_positionParentName);

  if (!pParamBlock->parseString("Control_Parent", text, sizeof text)) return false;
  // Starts as self-updating; a control parent turns that off just below, and Permanently_active
  // turns it on again.
  selfUpdateFlag(*this) = true;
  if (componentParametersNamesSomething(text)) {
    d_isControlLinked = true;
    selfUpdateFlag(*this) = false;
    if (d_isPositionLinked) {
      // Compares at most 32 characters and ignores case, so "Base" and "base" agree. On a mismatch
      // the position parent's name stays, and that object becomes the parent for control too.
      if (crt::strnicmp(text, d_positionParentName, 32) != 0) {
        const std::string message = std::string("object ") + (getInstanceName() ? getInstanceName() : "") +
                                    " has different control and position parents";
        ASSERTMSG(0, message.c_str());
      }
    } else {
      // Found as the parent at link time, but not followed in position.
      boundedCopy(d_positionParentName, sizeof d_positionParentName, text);
    }
  } else {
    d_isControlLinked = false;
  }

  Vector3 position;
  if (!pParamBlock->parseVector("Position", &position)) return false;
  if (!d_isPositionLinked) {
    // z is a height above the ground for a component that stands on its own.
    if (CTreeInterface* tree = getWorldMgr()->getTree()) position.z += tree->getGroundHeight(&position, 0, nullptr);
  }
  // For a component without a position link this holds a world position, and propagateTransform
  // does not apply it.
  d_localOffset = position;

  Vector3 angles;
  if (!pParamBlock->parseVector("Orientation", &angles)) return false;
  d_orientationAngles[0] = angles.x;
  d_orientationAngles[1] = angles.y;
  d_orientationAngles[2] = angles.z;
  eulerXYZToMatrix(angles.x, angles.y, angles.z, d_localRotation);
  d_localScale = Vector3(1.0f, 1.0f, 1.0f);

  if (!pParamBlock->parseInt("Team", &d_team)) return false;

  std::int32_t permanentlyActive = 0;
  if (!pParamBlock->parseInt("Permanently_active", &permanentlyActive)) return false;
  // Only the exact value 1 counts. The wake-up is forced because an unforced one is ignored
  // without a control link. It comes before the events are read, so no wake-up event goes out
  // unless an event record already exists.
  if (permanentlyActive == 1) {
    d_keepAwake = true;
    selfUpdateFlag(*this) = true;
    wakeUp(true);
  }

  readEventParameters(pParamBlock);  // missing entries leave the events unregistered only
  return true;
}

// Reads and checks all blocks and counts first and registers afterwards, so a missing entry found
// early leaves nothing half connected. Only a failure while reading recipients can leave earlier
// registrations behind.
bool CComponent::readEventParameters(CBlock* pParamBlock) {
  ASSERT(pParamBlock);
  if (!pParamBlock) return false;

  CBlock* blocks[3] = {};
  for (int i = 0; i < 2; ++i)
    if (!pParamBlock->findSubBlock(kOutBlocks[i].block, &blocks[i])) {
      reportScriptObject(this, std::string(kOutBlocks[i].block) + ": no such block; the object's events are not connected");
      return false;
    }
  // The result is ignored: without this block the pointer stays null, its count stays 0 and the
  // loops below pass over it.
  pParamBlock->findSubBlock(kOutBlocks[2].block, &blocks[2]);

  std::int32_t inWakeup = 0, inGotosleep = 0, inInvulnerable = 0, inReset = 0;
  if (!pParamBlock->parseInt("Input_OnWakeup", &inWakeup)) return false;
  if (!pParamBlock->parseInt("Input_OnGotosleep", &inGotosleep)) return false;
  pParamBlock->parseInt("Input_OnInvulnerable", &inInvulnerable);
  pParamBlock->parseInt("Input_OnReset", &inReset);

  std::int32_t counts[3] = {};
  for (int i = 0; i < 3; ++i)
    if (blocks[i] && !blocks[i]->parseInt("num_array_items", &counts[i])) {
      reportScriptObject(this, std::string(kOutBlocks[i].block) +
                                   " num_array_items: missing or not a whole number; the object's events are not connected");
      return false;
    }

  // A record is allocated only when some input or output is used, so a component without script
  // events keeps d_pEvents null and its wake and sleep raise nothing. An existing record is added
  // to. The handle must already be set, as the record is allocated for it.
  if (!d_pEvents) {
    bool anything = inWakeup > 0 || inGotosleep > 0 || inInvulnerable > 0 || inReset > 0;
    for (std::int32_t count : counts) anything = anything || count > 0;
    if (!anything) return true;
    CEvents* pM = CEvents::allocate(getResourceHandle());
    ASSERT(pM);
    if (!pM) return false;  // nothing registered: there is no record to hold it
    d_pEvents = pM;
  }

  // The input numbers serve as yes or no: a value of 3 registers the handler once, just as 1 does.
  if (inWakeup > 0) d_pEvents->addInProcess(CEvents::ON_WAKEUP, &onWakeupEvent);
  if (inGotosleep > 0) d_pEvents->addInProcess(CEvents::ON_GOTOSLEEP, &onGotosleepEvent);
  if (inReset > 0) d_pEvents->addInProcess(CEvents::ON_RESET, &onResetEvent);
  if (inInvulnerable > 0) d_pEvents->addInProcess(CEvents::ON_INVULNERABLE, &onInvulnerableEvent);

  for (int i = 0; i < 3; ++i) {
    if (!blocks[i] || counts[i] <= 0) continue;
    // The event is entered before its recipients are read for the same id. If a later block fails,
    // the earlier ones stay registered.
    d_pEvents->addOutProcess(kOutBlocks[i].eventId, nullptr, false);
    if (!readRecipients(this, d_pEvents, blocks[i], kOutBlocks[i].block, kOutBlocks[i].eventId, counts[i], false))
      return false;
  }
  return true;
}
