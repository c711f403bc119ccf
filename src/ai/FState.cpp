// The finite-state machine (see the header).
#include "ai/FState.h"

#include "global/ProjectData.h"
#include "global/DebugText.h"
#include "utility/Assert.h"
#include "utility/FatalStop.h"

#include <cstdio>

std::int32_t CFState::debugText(std::int32_t x, std::int32_t y) {
  drawDebugText("CFState - no debug data available", x, y);
  return y + 10;
}

CFStateMgr::~CFStateMgr() {
  if (d_ownsStates)
    for (LListElement* e = d_states.pHead; e; e = e->next) delete static_cast<CFState*>(e->pData);
  d_states.removeAllListElements();
}

void CFStateMgr::addState(CFState* pState, bool isDefault) {
  ASSERT(pState);
  // Appended even when null, as callers expect their states at their registration places;
  // the walk skips it.
  d_states.pCurrent = d_states.pTail;
  d_states.insertAfterCurrent(pState);
  if (isDefault) d_pDefaultState = pState;
}

void CFStateMgr::update() {
  if (!d_pStateData || d_states.Empty()) return;
  d_inDefault = false;
  for (std::uint32_t pass = 1; !d_inDefault; ++pass) {
    if (pass >= MAX_PASSES) {
      // The states keep handing on without one answering true: end this update rather
      // than spin; the next update goes on from the type they left.
      assertFailed("0", __FILE__, __LINE__);
      return;
    }
    bool stop = false;
    const std::int32_t type = d_pStateData->getStateType();
    switch (type) {
      case CFStateData::SELECT:
        selectState();
        break;
      case CFStateData::BEGIN:
      case CFStateData::DURING:
      case CFStateData::END:
        // An owner that sets a running type before any state was chosen has nothing to run.
        if (!d_pCurrent) {
          ASSERT(d_pCurrent);
          return;
        }
        if (type == CFStateData::BEGIN)
          stop = d_pCurrent->begin(d_pStateData);
        else if (type == CFStateData::DURING)
          stop = d_pCurrent->during(d_pStateData);
        else
          stop = d_pCurrent->end(d_pStateData);
        break;
      default:
        assertFailed("0", __FILE__, __LINE__);
        break;
    }
    if (stop) return;
  }
}

void CFStateMgr::selectState() {
  for (LListElement* e = d_states.pHead; e; e = e->next) {
    auto* pS = static_cast<CFState*>(e->pData);
    ASSERT(pS);
    if (!pS || !pS->test(d_pStateData)) continue;
    d_pCurrent = pS;
    d_pStateData->type = CFStateData::BEGIN;
    return;
  }
  if (!d_pDefaultState) {
    assertFailed("0", __FILE__, __LINE__);
    fatalStop("CFStateMgr: no state accepts and there is no default state");
  }
  d_pCurrent = d_pDefaultState;
  d_inDefault = true;
  d_pStateData->type = CFStateData::BEGIN;
  d_pCurrent->begin(d_pStateData);
  d_pCurrent->during(d_pStateData);
}

std::int32_t CFStateMgr::dump(std::int32_t x, std::int32_t y) {
  char line[64];
  std::snprintf(line, sizeof line, "CFStateMgr - %i states registered", static_cast<int>(getNumStates()));
  drawDebugText(line, x, y);
  if (d_pCurrent) return d_pCurrent->debugText(x + 4, y + 10);
  return y + 10;
}
