/*
 * Keeps a numbered state and draws the image record stored under that number. In pass 0 Load sizes
 * the record array from the state range and fills it from the state blocks; in pass 1 it reads the
 * change list. Message turns a command into a new CurrentState, then posts a game message if the
 * element asks for one and queues the change list after a change. Render and RestartImage use
 * CurrentState as an index, so both test it against NumStates first.
 */
#include "FrontEnd/FEMultiImage.h"

#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FEStateElement.h"
#include "utility/blockFile.h"

#include <cstdio>

void frontendelement_multiimage::Load(CBlock* block, std::int32_t pass) {
  CFrontEnd* fe = GetFrontEnd();
  if (pass == 1) {
    LoadCommandList(block, "change", &CommandList);
    return;
  }
  if (pass != 0) return;
  FEStateRange range;
  LoadStateRange(this, block, "default", false, &range);
  NumStates = range.NumStates;
  DefaultState = CurrentState = range.DefaultState;
  ReadTrueFalse(this, block, "clamp", "FrontEnd Script: Error in clamp command", &Clamp);
  Image = std::make_unique<FEImageAtom[]>(static_cast<std::size_t>(NumStates));
  for (std::int32_t i = 0; i < NumStates; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "state%d", static_cast<int>(i));
    CBlock* state = nullptr;
    if (!block->findSubBlock(name, &state) || !state) {
      // A missing state leaves its record as constructed and later states keep their numbers. The
      // skip comes before PushLoadPath, so pushes and pops stay paired.
      feReport("FrontEnd Script: Failed to find state" + std::to_string(i) + fe->WhereText(false));
      continue;
    }
    fe->PushLoadPath(name);
    LoadImageAtom(this, state, &Image[static_cast<std::size_t>(i)], block, false);
    fe->PopLoadPath();
  }
  ParseMapList(this, block, "inmap", &InMap);
  ParseMapList(this, block, "outmap", &OutMap);
}

void frontendelement_multiimage::Render() {
  if (CurrentState == STATE_DISABLED || Invisible) return;
  if (CurrentState < 0 || CurrentState >= NumStates || !Image) {
    feReportCheck("FrontEnd: multi-image state out of range", "CurrentState >= 0 && CurrentState < NumStates");
    return;
  }
  Image[static_cast<std::size_t>(CurrentState)].Draw(GetFrontEnd());
}

// Writes the state alone: no map, material restart, game message or change list, unlike a set
// through Message.
void frontendelement_multiimage::SetState(std::int32_t state) {
  if (AcceptState(state, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
    CurrentState = state;
}

std::int32_t frontendelement_multiimage::MapIn(std::int32_t value) { return MapThrough(InMap, value); }
std::int32_t frontendelement_multiimage::MapOut(std::int32_t value) { return MapThrough(OutMap, value); }

void frontendelement_multiimage::RestartImage() {
  if (Invisible || !Image || CurrentState < 0 || CurrentState >= NumStates) return;
  RestartMaterial(Image[static_cast<std::size_t>(CurrentState)].Material);
}

void frontendelement_multiimage::Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement,
                                         float value, std::int32_t) {
  const std::int32_t oldState = CurrentState;
  bool changed = false;
  // STATE_LEAVE and the present state drop out before changed is set, so setting 2 while in 2 does
  // not queue the change list. CurrentState is written before RestartImage, which works on
  // whatever state is current.
  auto setTo = [&](std::int32_t s) {
    if (s == STATE_LEAVE || s == CurrentState) return;
    CurrentState = s;
    if (s != STATE_DISABLED) RestartImage();
    changed = true;
  };
  switch (code) {
    case FE_INCREMENT:
    case FE_DECREMENT:
      CurrentState = StepStateByMessage(this, code, CurrentState, 0, NumStates - 1, Clamp);
      RestartImage();
      changed = true;
      break;
    case FE_CHANGE: break;
    case FE_SET: {
      const std::int32_t s = MapIn(feTruncate(value));
      if (AcceptState(s, NumStates, true,
                      "NewState == STATE_DISABLED || NewState == STATE_LEAVE || (NewState >= 0 && NewState < NumStates)"))
        setTo(s);
      break;
    }
    case FE_CLONE: {
      frontendelement* source = CloneSource(this, fromScreen, fromElement);
      if (!source) break;
      // The value passes the source's outmap, then this element's inmap: if the source is in 1,
      // its MapOut gives 3 and MapIn turns 3 into 0, the state becomes 0.
      const std::int32_t s = MapIn(source->MapOut(source->GetState()));
      if (AcceptState(s, NumStates, true, "NewState >= -2 && NewState < NumStates")) setTo(s);
      break;
    }
    case FE_DISABLE: {
      const std::int32_t s = MapIn(STATE_DISABLED);
      if (s != STATE_LEAVE && s != CurrentState && AcceptState(s, NumStates, true, "NewState < NumStates")) {
        CurrentState = s;
        changed = true;
      }
      break;
    }
    case FE_WIDESCREEN: {
      if (!WideScreenSelect) break;
      const std::int32_t s = feTruncate(value);
      if (s != 0 && s != 1) {
        feReportCheck("FrontEnd: wide-screen selection other than 0 or 1", "NewState == 0 || NewState == 1");
        break;
      }
      // The value is the state number itself and skips MapIn; an element with a single state
      // refuses 1 here.
      if (!AcceptState(s, NumStates, false, "NewState < NumStates")) break;
      if (s != CurrentState) {
        CurrentState = s;
        changed = true;
      }
      break;
    }
    default: feReportCheck("FrontEnd: multi-image message not supported", "false");
  }
  // Posted even if the state stayed the same or the message was refused; OldState and NewState are
  // then equal.
  if (MessageFlag) PostStateMessage(this, code, oldState, CurrentState);
  if (changed && CommandList.NumCommands) GetFrontEnd()->QueueCommandList(&CommandList);
}
