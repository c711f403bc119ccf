/*
 * Turns a script block into a working menu button and answers the messages sent to it. Loading
 * takes place in passes, first the initial enabled state and later the command lists, whose
 * presence decides which sounds the button gets. Message() then plays a list's sound and hands the
 * list to the front end's queue, after asking FindEnabledTarget() whether a navigation list can
 * still reach an enabled target. That walk also reads the lists and the disabled state of other
 * buttons on the screen. Two free functions at the end parse value maps from the script and apply
 * them to a value.
 */
#include "FrontEnd/FEButton.h"

#include "FrontEnd/FEReport.h"
#include "platform/crt/Crt.h"
#include "utility/blockFile.h"

#include <cstring>

namespace {

// The order must match the FE_ event codes, since Load stores the list named by entry e in
// Event[e] and Message picks Event[code].
const char* const EVENT_NAMES[FE_BUTTON_EVENTS] = {"Select", "Deselect", "Press", "Left", "Right",
                                                   "LeftT",  "RightT",   "Up",    "Down"};

// LeftT and RightT do not count as directions, so Load sets no Direction on their lists.
bool isDirection(std::int32_t code) { return code == FE_LEFT || code == FE_RIGHT || code == FE_UP || code == FE_DOWN; }

}  // namespace

void frontendelement_button::Load(CBlock* block, std::int32_t pass) {
  CFrontEnd* fe = GetFrontEnd();
  if (pass == 0) {
    char value[MAX_PARAMETER_VALUE_LENGTH + 1];
    if (block->parseString("default", value, sizeof value)) {
      if (crt::stricmp(value, "disabled") == 0)
        Disabled = true;
      else if (std::strcmp(value, "0") == 0)
        Disabled = false;
      else
        feReport("FrontEnd Script: Error in Default. Buttons can only have 2 states" + fe->WhereText(false));
    }
    return;
  }
  // The lists are left for a later pass because their commands name elements that must already be
  // on the screen.
  for (std::int32_t e = 0; e < FE_BUTTON_EVENTS; ++e) {
    FECommandList& list = Event[e];
    if (!LoadCommandList(block, EVENT_NAMES[e], &list)) continue;
    list.FromButton = true;
    list.Sample = -1;
    if (isDirection(e)) list.Direction = e;
  }
  // A copy, so the silenced entries below affect this button and not the screen. A direction
  // without commands gets -1, which Message treats as no sound.
  FESampleSet samples = GetScreen()->Samples;
  const bool hasPress = Event[FE_PRESS].NumCommands > 0;
  const char* name = GetName();
  if (name && crt::stricmp(name, "sysbackbutton") == 0) {
    samples.PressSample = hasPress ? samples.BackSample : samples.ErrorSample;
  } else {
    if (!Event[FE_LEFT].NumCommands) samples.LeftSample = -1;
    if (!Event[FE_RIGHT].NumCommands) samples.RightSample = -1;
    if (!Event[FE_UP].NumCommands) samples.UpSample = -1;
    if (!Event[FE_DOWN].NumCommands) samples.DownSample = -1;
    if (!hasPress) samples.PressSample = samples.ErrorSample;
  }
  // Read after the defaults, so that samples named in the block can replace them.
  fe->ReadSampleSet(block, &samples);
  Event[FE_LEFT].Sample = samples.LeftSample;
  Event[FE_RIGHT].Sample = samples.RightSample;
  Event[FE_UP].Sample = samples.UpSample;
  Event[FE_DOWN].Sample = samples.DownSample;
  Event[FE_PRESS].Sample = samples.PressSample;
  ErrorSample = samples.ErrorSample;
}

void frontendelement_button::SetState(std::int32_t) { feReport("Can't set state for button"); }

void frontendelement_button::SetEventInhibit(std::int32_t event, bool inhibit) {
  if (event >= 0 && event < FE_BUTTON_EVENTS) EventInhibit[event] = inhibit;
}

bool frontendelement_button::SetGotoTarget(std::int32_t event, std::int32_t destination) {
  const frontendelement* target = GetScreen() ? GetScreen()->GetElement(destination) : nullptr;
  if (event < 0 || event >= FE_BUTTON_EVENTS || !target || target->GetType() != ET_BUTTON) {
    feReportCheck("FrontEnd: SetGotoTarget to something that is not a button of the screen",
                  "GetScreen()->GetElement(Dest)->GetType() == ET_BUTTON");
    return false;
  }
  bool changed = false;
  FECommandList& list = Event[event];
  for (std::int32_t i = 0; i < list.NumCommands; ++i) {
    FECommand& c = list.Command[i];
    if (c.Code == FE_GOTO || c.Code == FE_SWITCH) {
      c.ID = destination;
      changed = true;
    }
  }
  return changed;
}

// With Down on this button leading to button 3, which is disabled, and 3's own Down leading to the
// enabled button 4, the walk takes two hops and returns 4. The list itself is not changed.
std::int32_t frontendelement_button::FindEnabledTarget(const FECommandList& list) const {
  if (list.NumCommands <= 0 || !isDirection(list.Direction)) return -1;
  if (&list != &Event[list.Direction])
    feReportCheck("FrontEnd: FindEnabledTarget of another button's list", "&List == &Event[List.Direction]");
  const FECommandList* current = &list;
  std::int32_t hops = 0;
  for (std::int32_t i = 0; i < current->NumCommands;) {
    const FECommand& c = current->Command[i];
    if (c.Code != FE_GOTO && c.Code != FE_SWITCH) {
      ++i;
      continue;
    }
    // Two disabled buttons that point at each other would loop for ever without this count.
    if (++hops > FE_MAX_TARGET_HOPS) {
      feReport("Too much recursion while finding non-disabled button!");
      return -2;
    }
    frontendelement* target = GetScreen()->GetElement(c.ID);
    if (!target) {
      ++i;
      continue;
    }
    const auto* button = dynamic_cast<const frontendelement_button*>(target);
    // An element that is not a button counts as enabled. A disabled button's list is read from its
    // first command, and what is left of the earlier list is not tried.
    if (!button || !button->Disabled) return c.ID;
    current = &button->Event[list.Direction];
    i = 0;
  }
  return hops > 0 ? -2 : -1;
}

void frontendelement_button::Message(std::int32_t code, std::int32_t fromScreen, std::int32_t fromElement, float value,
                                     std::int32_t) {
  CFrontEnd* fe = GetFrontEnd();
  // The game is told before the event is handled, so it also hears of inhibited events.
  if (MessageFlag) {
    FEGameMessage m;
    m.Code = code;
    m.ElementID = Index;
    m.ScreenID = GetScreen()->Index;
    m.Value = feTruncate(value);
    fe->WriteGameMessage(m);
  }
  switch (code) {
    case FE_SELECT:
    case FE_DESELECT:
      if (Event[code].NumCommands) fe->QueueCommandList(&Event[code]);
      return;
    case FE_PRESS: {
      const FECommandList& press = Event[FE_PRESS];
      fe->PlaySampleIndex(EventInhibit[FE_PRESS] ? ErrorSample : press.Sample);
      if (press.NumCommands && !EventInhibit[FE_PRESS]) fe->QueueCommandList(&Event[FE_PRESS]);
      return;
    }
    case FE_LEFT:
    case FE_RIGHT:
    case FE_LEFTT:
    case FE_RIGHTT:
    case FE_UP:
    case FE_DOWN: {
      FECommandList& list = Event[code];
      if (!EventInhibit[code] && list.Sample != -1) fe->PlaySampleIndex(list.Sample);
      // Only -2 stops here: a list without a Goto gives -1 and may still hold other commands to
      // queue.
      if (FindEnabledTarget(list) == -2) return;
      if (!list.NumCommands || EventInhibit[code]) return;
      fe->QueueCommandList(&list);
      return;
    }
    case FE_CLONE: {
      const CFEScreen* screen = fromScreen == -1 ? GetScreen() : fe->GetScreen(fromScreen);
      frontendelement* source = screen ? screen->GetElement(fromElement) : nullptr;
      if (!source) return;
      const std::int32_t v = source->MapOut(source->GetState());
      if (v < -1) feReportCheck("FrontEnd: cloned state below -1", "NewState >= -1");
      Disabled = v == STATE_DISABLED;
      return;
    }
    default: feReportCheck("FrontEnd: button message not supported", "false");
  }
}

frontendelement_button* frontendelement::AsButton() {
  auto* button = dynamic_cast<frontendelement_button*>(this);
  if (GetType() != ET_BUTTON || !button) {
    feReportCheck("FrontEnd: element is not a button", "GetType() == ET_BUTTON");
    return nullptr;
  }
  return button;
}

// ---- mapping lists ----

void ParseMapList(frontendelement* element, CBlock* block, const char* key, std::vector<std::int32_t>* out) {
  out->clear();
  char value[MAX_PARAMETER_VALUE_LENGTH + 1];
  if (!block->parseString(key, value, sizeof value)) return;
  CFrontEnd* fe = element->GetFrontEnd();
  char* cursor = nullptr;
  for (char* token = strtok_r(value, " ()\n\t\r;,", &cursor); token; token = strtok_r(nullptr, " ()\n\t\r;,", &cursor)) {
    std::int32_t v;
    if (crt::stricmp(token, "disable") == 0) {
      v = STATE_DISABLED;
    } else if (crt::stricmp(token, "leave") == 0) {
      v = STATE_LEAVE;
    } else {
      v = static_cast<std::int32_t>(crt::atoi(token));
      if (v < 0) feReport(std::string("FrontEnd Script: Invalid map value ") + token + fe->WhereText(false));
    }
    // Checked before adding, so a seventeenth value is reported and the rest of the text ignored.
    if (out->size() >= 16) {
      feReport(std::string("FrontEnd Script: More than 16 map values in ") + key + fe->WhereText(false));
      break;
    }
    out->push_back(v);
  }
  if (out->empty()) feReport("FrontEnd Script: No mapping values" + fe->WhereText(false));
}

// With the map {5, -1, 7}, -1 becomes 5, 0 becomes -1, 1 becomes 7 and 2 stays 2. The shift by one
// leaves entry 0 for the value -1.
std::int32_t MapThrough(const std::vector<std::int32_t>& map, std::int32_t value) {
  if (value < -1) {
    feReportCheck("FrontEnd: mapped value below -1", "Value >= -1");
    return value;
  }
  const std::size_t at = static_cast<std::size_t>(value + 1);
  return at < map.size() ? map[at] : value;
}
