/*
 * Keeps a current state that messages step, set, copy or disable, and answers which screen that
 * state names. Loading takes two passes in order: pass 0 reads the state count, and pass 1 sizes
 * the screen table by it and resolves the names. Accepted changes by message pass through Change,
 * which also queues the change list; SetState and loading alter the state without it.
 */
#include "FrontEnd/FEIndirector.h"

#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FEStateElement.h"
#include "utility/blockFile.h"

#include <cstdio>

void frontendelement_indirector::Load(CBlock* block, std::int32_t pass) {
  CFrontEnd* fe = GetFrontEnd();
  if (pass == 0) {
    FEStateRange range;
    LoadStateRange(this, block, "defaultstate", false, &range);
    NumStates = range.NumStates;
    DefaultState = CurrentState = range.DefaultState;
    ReadTrueFalse(this, block, "clamp", "FrontEnd Script: Error in clamp command", &Clamp);
    ParseMapList(this, block, "inmap", &InMap);
    ParseMapList(this, block, "outmap", &OutMap);
    return;
  }
  if (pass != 1) return;
  LoadCommandList(block, "change", &CommandList);
  // Filled with -1 first, so a state whose name is absent or unknown still has an entry and the
  // indices match the states.
  Value.assign(static_cast<std::size_t>(NumStates), -1);
  for (std::int32_t i = 0; i < NumStates; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "ScreenID%d", static_cast<int>(i));
    char name[MAX_PARAMETER_VALUE_LENGTH + 1];
    if (!block->parseString(key, name, sizeof name)) {
      feReport("FrontEnd Script: Error in indirector state" + fe->WhereText(false));
      continue;
    }
    std::int32_t screen = -1;
    if (fe->FindScreen(name, &screen))
      Value[static_cast<std::size_t>(i)] = screen;
    else
      feReport(std::string("FrontEnd Script: Error in indirector. Screen <") + name + "> not found" +
               fe->WhereText(false));
  }
}

void frontendelement_indirector::SetState(std::int32_t state) {
  if (AcceptState(state, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
    CurrentState = state;
}

std::int32_t frontendelement_indirector::ScreenForCurrentState() const {
  // A disabled state is negative, and before pass 1 Value is empty; both give -1 rather than an
  // index out of range.
  if (CurrentState < 0 || CurrentState >= static_cast<std::int32_t>(Value.size())) return -1;
  return Value[static_cast<std::size_t>(CurrentState)];
}

void frontendelement_indirector::Change(std::int32_t state) {
  CurrentState = state;
  if (CommandList.NumCommands) GetFrontEnd()->QueueCommandList(&CommandList);
}

void frontendelement_indirector::Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement,
                                         float value, std::int32_t) {
  switch (code) {
    case FE_INCREMENT:
    case FE_DECREMENT: {
      // Not compared with the old state, unlike the other messages: a step that clamps at an end
      // still queues the list.
      Change(StepStateByMessage(this, code, CurrentState, 0, NumStates - 1, Clamp));
      return;
    }
    case FE_SET: {
      const std::int32_t s = MapIn(feTruncate(value));
      if (!AcceptState(s, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
        return;
      if (s != CurrentState) Change(s);
      return;
    }
    case FE_CLONE: {
      frontendelement* source = CloneSource(this, fromScreen, fromElement);
      if (!source) return;
      // The range check applies to the value after the source's MapOut and this element's MapIn,
      // not to the source's own state.
      const std::int32_t s = MapIn(source->MapOut(source->GetState()));
      if (!AcceptState(s, NumStates, false, "NewState >= -1 && NewState < NumStates")) return;
      if (s != CurrentState) Change(s);
      return;
    }
    case FE_DISABLE: {
      const std::int32_t s = MapIn(STATE_DISABLED);
      if (s != CurrentState) Change(s);
      return;
    }
    default: feReportCheck("FrontEnd: indirector message not supported", "false");
  }
}
