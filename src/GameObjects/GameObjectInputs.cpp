/*
 * Stamps out one plain function per script input, each forwarding to a virtual operation so that
 * the kind's own override decides what happens; the damage test likewise asks the virtual
 * checkHealth and answers false for a null object.
 */
#include "GameObjects/GameObjectInputs.h"

#include "GameObjects/GameObjectBase.h"

// A null object is reported and ignored rather than called through.
#define INPUT_HANDLER(name, operation)          \
  void name(void* data, CGameObject* pThis) {   \
    ASSERT(pThis);                              \
    if (pThis) pThis->operation(data);          \
  }

INPUT_HANDLER(onDeathInput, die)
INPUT_HANDLER(onHiddenInput, hide)
INPUT_HANDLER(onRevealedInput, reveal)
INPUT_HANDLER(onStopInput, stop)
INPUT_HANDLER(onGoInput, go)
INPUT_HANDLER(onWakeupInput, wakeUp)
INPUT_HANDLER(onGotosleepInput, goToSleep)
INPUT_HANDLER(onDefaultInput, onDefault)

#undef INPUT_HANDLER

bool damageTrigger(CGameObject* pThis) {
  ASSERT(pThis);
  return pThis && pThis->checkHealth();
}
