/*
 * Holds a state number and hands it to one material each time the image is drawn. Load sets the
 * range and the default, and Message then steps, sets, clones or disables the state, restarting
 * the animation and queueing the change list where the command calls for it. Values from Set,
 * Clone and Disable pass through InMap before they are checked. SetState and the settings methods
 * work with the unmapped state.
 */
#include "FrontEnd/FEValueImage.h"

#include "D3DCore8/D3DCore.h"
#include "D3DCore8/StateBlocks.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FEStateElement.h"
#include "utility/blockFile.h"

void frontendelement_valueimage::Load(CBlock* block, std::int32_t pass) {
  // The change list is read in pass 1, after pass 0 has filled in the rest of the element.
  if (pass == 1) {
    LoadCommandList(block, "change", &CommandList);
    return;
  }
  if (pass != 0) return;
  FEStateRange range;
  LoadStateRange(this, block, "default", true, &range);
  NumStates = range.NumStates;
  DefaultState = CurrentState = range.DefaultState;
  MinClamp = range.MinClamp;
  MaxClamp = range.MaxClamp;
  // Clamp starts as true, and a text other than true or false is reported and leaves it so.
  ReadTrueFalse(this, block, "clamp", "FrontEnd Script: Error in clamp command", &Clamp);
  // An invisible value image is a state without a picture: no record, no material.
  if (!Invisible) LoadImageAtom(this, block, &Atom, nullptr, false);
  ReadSettingsKey(this, block, "savestateindex", &SaveStateIndex);
  ReadSettingsKey(this, block, "loadstateindex", &LoadStateIndex);
  ParseMapList(this, block, "inmap", &InMap);
  ParseMapList(this, block, "outmap", &OutMap);
}

void frontendelement_valueimage::Render() {
  if (CurrentState == STATE_DISABLED || Invisible) return;
  if (CurrentState < 0 || CurrentState >= NumStates) {
    feReportCheck("FrontEnd: value image state out of range", "CurrentState >= 0 && CurrentState < NumStates");
    return;
  }
  if (Atom.Material < 0) return;  // its fault was reported at load
  StateBlock* sb = GetSB(static_cast<std::uint32_t>(Atom.Material));
  // The state is written right before the draw because the material is looked up by index and may
  // serve other images, which write their own state into it.
  if (sb && sb->GMaterial) sb->GMaterial->FEState = CurrentState;
  Atom.Draw(GetFrontEnd());
}

// Changes the state silently: unlike Message, it restarts no animation, posts nothing and queues
// no change list.
void frontendelement_valueimage::SetState(std::int32_t state) {
  if (AcceptState(state, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
    CurrentState = state;
}

std::int32_t frontendelement_valueimage::MapIn(std::int32_t value) { return MapThrough(InMap, value); }
std::int32_t frontendelement_valueimage::MapOut(std::int32_t value) { return MapThrough(OutMap, value); }

void frontendelement_valueimage::RestartAnimation() {
  // Load gives an invisible element no image record, so there is no material to restart.
  if (!Invisible && Atom.Material >= 0) RestartMaterial(Atom.Material);
}

void frontendelement_valueimage::Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement,
                                         float value, std::int32_t) {
  static const char* const SET_CHECK =
      "NewState == STATE_DISABLED || NewState == STATE_LEAVE || (NewState >= 0 && NewState < NumStates)";
  // Kept for the posted message, which reports both the old and the new state.
  const std::int32_t oldState = CurrentState;
  bool changed = false;
  // Set, Clone and Disable: nothing for "leave" or the current state.
  auto setTo = [&](std::int32_t s, bool restart) {
    if (s == STATE_LEAVE || s == CurrentState) return;
    CurrentState = s;
    if (restart && s != STATE_DISABLED) RestartAnimation();
    changed = true;
  };
  switch (code) {
    case FE_INCREMENT:
    case FE_DECREMENT: {
      std::int32_t lo = 0, hi = 0;
      // The ends are worked out afresh for each step, because MaxClamp can be changed from outside
      // after loading.
      ClampRange(NumStates, MinClamp, MaxClamp, &lo, &hi);
      // With ends 0 and 2, an Inc at 2 stays at 2 with Clamp and goes to 0 without it. Either way
      // the animation restarts and the change list runs.
      CurrentState = StepStateByMessage(this, code, CurrentState, lo, hi, Clamp);
      RestartAnimation();
      changed = true;
      break;
    }
    case FE_CHANGE: changed = true; break;
    case FE_SET:
    case FE_FORCESET: {
      const std::int32_t s = MapIn(feTruncate(value));
      // The check follows the map, so it is the mapped number that must be a valid state, -1 or
      // -2. A refused value only leaves the switch and still reaches the message post below.
      if (!AcceptState(s, NumStates, true, SET_CHECK)) break;
      setTo(s, true);
      if (code == FE_FORCESET) changed = true;  // the list runs even when the state stays
      break;
    }
    case FE_CLONE: {
      frontendelement* source = CloneSource(this, fromScreen, fromElement);
      if (!source) break;
      // Two maps apply in turn: the source's MapOut, then this element's MapIn.
      const std::int32_t s = MapIn(source->MapOut(source->GetState()));
      if (AcceptState(s, NumStates, true, "NewState >= -2 && NewState < NumStates")) setTo(s, true);
      break;
    }
    case FE_DISABLE: {
      // Disabling goes through InMap too, so the map decides which state a Disable leads to.
      const std::int32_t s = MapIn(STATE_DISABLED);
      if (AcceptState(s, NumStates, true, "NewState < NumStates")) setTo(s, false);
      break;
    }
    default: feReportCheck("FrontEnd: value image message not supported", "false");
  }
  // Posted for each message when the flag is set, even if the state stayed the same; old and new
  // are then equal.
  if (MessageFlag) PostStateMessage(this, code, oldState, CurrentState);
  // The queue gets a pointer to this element's own list, not a temporary one.
  if (changed && CommandList.NumCommands) GetFrontEnd()->QueueCommandList(&CommandList);
}

void frontendelement_valueimage::ExportValue(CBlock* settings) {
  if (SaveStateIndex.empty()) return;
  std::string key;
  // The raw state is written, -1 for disabled included, which matches ImportValue reading it back
  // without a map.
  if (CBlock* sub = ExportBlock(SaveStateIndex, settings, &key)) sub->setInt(key.c_str(), CurrentState);
}

void frontendelement_valueimage::ImportValue(CBlock* settings) {
  if (LoadStateIndex.empty()) return;
  std::int32_t s = 0;
  if (!ImportStateIndex(LoadStateIndex, settings, &s)) return;
  // The settings file is the user's: a state the element does not have is refused.
  if (!AcceptState(s, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
    return;
  CurrentState = s;
  // The list runs even when the imported state equals the current one, so whatever depends on it
  // is brought into line.
  if (CommandList.NumCommands) GetFrontEnd()->QueueCommandList(&CommandList);
}
