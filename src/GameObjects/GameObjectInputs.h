#pragma once
// The script inputs of a game object: each handler is registered with the
// object's CEvents entry and passes the event data to the matching operation.
#include "ai/Events.h"

class CGameObject;

void onDeathInput(void* data, CGameObject* pThis);        // die
void onHiddenInput(void* data, CGameObject* pThis);       // hide
void onRevealedInput(void* data, CGameObject* pThis);     // reveal
void onStopInput(void* data, CGameObject* pThis);         // stop
void onGoInput(void* data, CGameObject* pThis);           // go
void onWakeupInput(void* data, CGameObject* pThis);       // wakeUp
void onGotosleepInput(void* data, CGameObject* pThis);    // goToSleep
void onDefaultInput(void* data, CGameObject* pThis);      // onDefault
// The OnDamaged output's test, run by the event system's timed check.
bool damageTrigger(CGameObject* pThis);
