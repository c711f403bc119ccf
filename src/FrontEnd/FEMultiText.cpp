/*
 * Holds one text record per state and uses CurrentState to pick the one to draw, save or restart.
 * Load builds the records in pass 0 and the change list in pass 1. Message moves the state by
 * steps within the clamp range, or by set, clone and disable through the maps, then posts and
 * queues. ExportValue and ImportValue carry the state to and from a settings block without the
 * maps. The records hold font handles, which the destructor gives back to the engine noted in
 * Load, so that engine must outlive the element.
 */
#include "FrontEnd/FEMultiText.h"

#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEReport.h"
#include "FrontEnd/FEStateElement.h"
#include "utility/blockFile.h"

#include <cstdio>

// An element that was never loaded has no Engine or no records and holds no fonts. NumStates must
// still be the length of Atom here: a smaller value would leave fonts unreleased, a larger one
// would read past the array.
frontendelement_multitext::~frontendelement_multitext() {
  if (!Atom || !Engine) return;
  for (std::int32_t i = 0; i < NumStates; ++i) {
    FETextAtom& atom = Atom[static_cast<std::size_t>(i)];
    if (atom.FontHandle >= 0) Engine->ReleaseFont(atom.FontHandle);
    atom.FontHandle = -1;
  }
}

void frontendelement_multitext::Load(CBlock* block, std::int32_t pass) {
  CFrontEnd* fe = GetFrontEnd();
  Engine = fe;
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
  ReadTrueFalse(this, block, "clamp", "FrontEnd Script: Error in clamp command", &Clamp);
  Atom = std::make_unique<FETextAtom[]>(static_cast<std::size_t>(NumStates));
  for (std::int32_t i = 0; i < NumStates; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "state%d", static_cast<int>(i));
    CBlock* state = nullptr;
    if (!block->findSubBlock(name, &state) || !state) {
      feReport("FrontEnd Script: Failed to find state" + std::to_string(i) + fe->WhereText(false));
      continue;
    }
    fe->PushLoadPath(name);
    LoadTextAtom(this, state, &Atom[static_cast<std::size_t>(i)], block);
    fe->PopLoadPath();
  }
  ReadSettingsKey(this, block, "savestatetext", &SaveStateText);
  if (!SaveStateText.empty()) {
    for (std::int32_t i = 0; i < NumStates; ++i)
      if (Atom[static_cast<std::size_t>(i)].NumLines() != 1) {
        feReport("FrontEnd Script: savestatetext doesn't work with multi-line text!" + fe->WhereText(false));
        break;
      }
  }
  ReadSettingsKey(this, block, "savestateindex", &SaveStateIndex);
  ReadSettingsKey(this, block, "loadstateindex", &LoadStateIndex);
  ParseMapList(this, block, "inmap", &InMap);
  ParseMapList(this, block, "outmap", &OutMap);
}

void frontendelement_multitext::Render() {
  if (CurrentState == STATE_DISABLED || Invisible) return;
  if (CurrentState < 0 || CurrentState >= NumStates || !Atom) {
    feReportCheck("FrontEnd: multitext state out of range", "CurrentState >= 0 && CurrentState < NumStates");
    return;
  }
  Atom[static_cast<std::size_t>(CurrentState)].Draw(GetFrontEnd());
}

void frontendelement_multitext::SetState(std::int32_t state) {
  if (AcceptState(state, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
    CurrentState = state;
}

std::int32_t frontendelement_multitext::MapIn(std::int32_t value) { return MapThrough(InMap, value); }
std::int32_t frontendelement_multitext::MapOut(std::int32_t value) { return MapThrough(OutMap, value); }

void frontendelement_multitext::RestartAnimation() {
  if (Invisible || !Atom || CurrentState < 0 || CurrentState >= NumStates) return;
  const std::int32_t material = Atom[static_cast<std::size_t>(CurrentState)].Material;
  // A negative material means the record has none to restart.
  if (material >= 0) RestartMaterial(material);
}

void frontendelement_multitext::Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement,
                                        float value, std::int32_t) {
  const std::int32_t oldState = CurrentState;
  bool changed = false;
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
      // Worked out at each step because MaxClamp may be lowered after loading. The limits bind
      // steps alone: set, clone and import check against NumStates and can land outside them.
      ClampRange(NumStates, MinClamp, MaxClamp, &lo, &hi);
      CurrentState = StepStateByMessage(this, code, CurrentState, lo, hi, Clamp);
      RestartAnimation();
      // A step counts as a change even when it gives back the same state, so the change list is
      // queued for it too.
      changed = true;
      break;
    }
    // Runs the change list again without touching the state.
    case FE_CHANGE: changed = true; break;
    case FE_SET: {
      const std::int32_t s = MapIn(feTruncate(value));
      if (AcceptState(s, NumStates, true, "NewState >= -2 && NewState < NumStates")) setTo(s, true);
      break;
    }
    case FE_CLONE: {
      frontendelement* source = CloneSource(this, fromScreen, fromElement);
      if (!source) break;
      const std::int32_t s = MapIn(source->MapOut(source->GetState()));
      if (AcceptState(s, NumStates, true, "NewState >= -2 && NewState < NumStates")) setTo(s, true);
      break;
    }
    case FE_DISABLE: {
      // Disabling goes through the inmap as -1, so a map can send it to an ordinary state or to
      // STATE_LEAVE, which setTo ignores.
      const std::int32_t s = MapIn(STATE_DISABLED);
      if (AcceptState(s, NumStates, true, "NewState >= -2 && NewState < NumStates")) setTo(s, false);
      break;
    }
    default: feReportCheck("FrontEnd: multitext message not supported", "false");
  }
  if (MessageFlag) PostStateMessage(this, code, oldState, CurrentState);
  if (changed && CommandList.NumCommands) GetFrontEnd()->QueueCommandList(&CommandList);
}

// The index is written first, so a state without usable text still gets its number saved. A
// disabled element saves -1, which ImportValue accepts, but has no text and ends in the report.
void frontendelement_multitext::ExportValue(CBlock* settings) {
  std::string key;
  if (!SaveStateIndex.empty())
    if (CBlock* sub = ExportBlock(SaveStateIndex, settings, &key)) sub->setInt(key.c_str(), CurrentState);
  if (!SaveStateText.empty()) {
    const char* text = GetStateText(CurrentState);
    if (!text) {
      feReportCheck("FrontEnd: savestatetext of a state without an 8-bit line", "Atom[CurrentState].Text[0]");
      return;
    }
    if (CBlock* sub = ExportBlock(SaveStateText, settings, &key)) sub->setString(key.c_str(), text);
  }
}

void frontendelement_multitext::ImportValue(CBlock* settings) {
  if (LoadStateIndex.empty()) return;
  std::int32_t s = 0;
  if (!ImportStateIndex(LoadStateIndex, settings, &s)) return;
  // The settings file is the user's: a state the element does not have is refused.
  if (!AcceptState(s, NumStates, false, "NewState == STATE_DISABLED || (NewState >= 0 && NewState < NumStates)"))
    return;
  CurrentState = s;
  // Queued even if the imported state equals the present one, so whatever the list drives is
  // brought in line with the loaded value.
  if (CommandList.NumCommands) GetFrontEnd()->QueueCommandList(&CommandList);
}

FETextAtom* frontendelement_multitext::GetStateAtom(std::int32_t state) {
  if (!Atom || state < 0 || state >= NumStates) {
    feReportCheck("FrontEnd: multitext state out of range", "State >= 0 && State < NumStates");
    return nullptr;
  }
  return &Atom[static_cast<std::size_t>(state)];
}

// Fails quietly, unlike GetStateAtom, and leaves the report to the caller. The pointer belongs to
// the record and goes stale when its line is reassigned, as AllocStateText does.
const char* frontendelement_multitext::GetStateText(std::int32_t state) const {
  if (!Atom || state < 0 || state >= NumStates) return nullptr;
  const FETextAtom& atom = Atom[static_cast<std::size_t>(state)];
  if (atom.Unicode || atom.Text.empty()) return nullptr;
  return atom.Text[0].c_str();
}

void* frontendelement_multitext::AllocStateText(std::int32_t state, std::size_t size) {
  FETextAtom* atom = GetStateAtom(state);
  if (!atom) return nullptr;
  if (atom->NumLines() != 1) {
    feReportCheck("FrontEnd: AllocStateText of a multi-line record", "Atom[State].Lines == 1");
    return nullptr;
  }
  if (atom->Unicode) {
    // The size is in bytes, the string counts 16-bit units, and the extra unit is a terminator: 20
    // bytes give 20 / 2 + 1 = 11 zeroed units. An odd 21 also gives 11, which is 22 bytes and
    // still enough.
    atom->WText[0].assign(size / sizeof(char16_t) + 1, u'\0');
    return atom->WText[0].data();
  }
  atom->Text[0].assign(size + 1, '\0');
  return atom->Text[0].data();
}
