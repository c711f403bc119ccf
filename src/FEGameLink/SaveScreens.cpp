// The save, load and name-entry screens: the slot texts and where each slot button leads in
// each mode, the handlers of the game-select, load, name-entry and autosave screens, the
// typing of a new campaign's name, its length check, and the dialogue machine that waits
// for a load or save worker and for the confirm press after a failure.
#include "FEGameLink/FEGameLink.h"

#include "FEGameLink/PadReader.h"
#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEFont.h"
#include "FrontEnd/FEText.h"
#include "WinCore/WinCore.h"
#include "platform/win32/Win32Kernel.h"
#include "utility/Assert.h"
#include "winfile/BaseFile.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr const char* LOAD = "LoadScreen";
constexpr const char* SELECT = "SelectGame";
constexpr const char* ID_ENTRY = "IDEntry";
constexpr const char* AUTOSAVE = "AutoSaveScreen";
// No case of UpdateSaveDialogue handles this value, so the machine stands still while the script's
// load sequence runs. It lasts until LoadExit is selected, where StartChosenLoadOrSave replaces it
// with 4 or 8.
constexpr std::int32_t LOAD_SEQUENCE = 1000;
constexpr std::int32_t OK_GREYED = 3;
// An exclusive limit: TextFitsCallback accepts a width of 200 and refuses 201.
constexpr std::int32_t NAME_WIDTH_LIMIT = 201;
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::int32_t CONFIRM_BUTTONS[] = {0, 8};
constexpr std::int32_t ESCAPE_BUTTON = 1;
// Paired by index with DIALOGUE_OF_PANEL: OnLoadScreenMessage loops over this table's size and
// indexes the other, so a panel added here needs its number at the same place there.
constexpr const char* DIALOGUE_PANELS[] = {"SlotToDelete", "SlotToOverwrite", "SlotToOverwriteManualSave",
                                           "SlotToMoreSpaceHD", "SlotToMoreSpaceMU", "LocationToNoSaves",
                                           "LocationToFull", "LocationToDamaged"};
// The numbers the Yes and OK handlers branch on: 1 deletes, 2 overwrites by way of name entry, 3
// overwrites at once, and 4 and 5 are notices answered with OK.
constexpr std::int32_t DIALOGUE_OF_PANEL[] = {1, 2, 3, 4, 4, 5, 5, 5};

// Saves count from 0 and the script's buttons from 1: save 2 gives Slot3Button.
std::string slotButton(std::int32_t save) { return numbered("Slot%dButton", save + 1); }

// Each byte becomes the unit of the same value. The cast through unsigned char keeps 0xE9 at
// 0x00E9 where a signed char would extend it to 0xFFE9. Null gives an empty string.
std::u16string widened(const char* text) {
  std::u16string out;
  for (const char* p = text; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}

// A name into a save-name buffer: at most SAVE_NAME_UNITS - 1 units and the terminator.
void saveScreensCopyName(const std::u16string& text, char16_t (&out)[SAVE_NAME_UNITS]) {
  // Clearing the whole buffer first leaves no tail of a longer earlier name, and since the copy
  // stops one unit short, the last unit stays the terminator.
  std::fill(std::begin(out), std::end(out), u'\0');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), SAVE_NAME_UNITS - 1), out);
}

// Only the blank character at the two ends goes: "  a b " becomes "a b". A text of blanks alone is
// emptied by the first loop.
template <typename Char>
std::basic_string<Char> trimmedBlanks(std::basic_string<Char> text) {
  while (!text.empty() && text.back() == Char(' ')) text.pop_back();
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == Char(' ')) ++lead;
  return text.substr(lead);
}

}  // namespace

// The save cell the screen's Port and Slot show; the disk's when they name no cell.
static std::uint32_t cellOf(const CFEGameLink& link, std::int32_t save) {
  // Port and Slot come from the script's states, so both are range-checked before they take part
  // in an index. The save number is not checked here: callers pass one within 0..SAVES_PER_SLOT -
  // 1.
  const bool valid = link.CurrentPort >= 0 && link.CurrentPort < static_cast<std::int32_t>(SAVE_PORTS) &&
                     link.CurrentSlot >= 0 && link.CurrentSlot < static_cast<std::int32_t>(SAVE_SLOTS);
  return valid ? saveCell(link.CurrentPort, link.CurrentSlot, save) : saveCell(DISK_PORT, 0, save);
}

// The script keeps the player's choice in element states, and this copies it into the members.
// Without withSave, CurrentSaveSlot keeps its value, so redrawing the list does not disturb a
// choice already taken.
void CFEGameLink::ReadSaveLocation(CFrontEnd* engine, bool withSave) {
  CurrentPort = MainState(engine, LOAD, "Port", DISK_PORT);
  CurrentSlot = MainState(engine, LOAD, "Slot", 0);
  if (withSave) CurrentSaveSlot = MainState(engine, LOAD, "SaveSlot", -1);
}

// Gives the lowest listed save on the disk, or -1 when there is none. Callers test the sign before
// building a button name from it.
std::int32_t CFEGameLink::FirstListedSave() const {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(SAVES_PER_SLOT); ++i)
    if (SaveListed[saveCell(DISK_PORT, 0, i)]) return i;
  return -1;
}

// Unlike FirstListedSave this has no failure value: with saves 0 and 1 listed it gives 2, and with
// every slot taken it gives 0, whose button then leads to the overwrite question.
std::int32_t CFEGameLink::FirstFreeSave() const {
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(SAVES_PER_SLOT); ++i)
    if (!SaveListed[saveCell(DISK_PORT, 0, i)]) return i;
  return 0;
}

// Shows what the save arrays hold and does not read the folder itself. A caller that needs the
// folder's present contents calls RefreshSaves first, as the game-select handler and
// DeleteChosenSave do.
void CFEGameLink::ShowSaveSlots(CFrontEnd* engine) {
  ReadSaveLocation(engine, false);
  ASSERT_TEXT(CurrentPort == DISK_PORT, "CurrentPort == 4");
  ASSERT_TEXT(CurrentSlot == 0, "CurrentSlot == 0");
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(SAVES_PER_SLOT); ++i) {
    const std::uint32_t cell = cellOf(*this, i);
    const std::string text = numbered("Slot%dText", i + 1), time = numbered("Slot%dTime", i + 1);
    if (SaveListed[cell]) {
      SetMainState(engine, LOAD, text, 0);
      // A listed save can have a null name, which a string must not be built from, so it is shown
      // as an empty text.
      SetMainText(engine, LOAD, text, SaveName[cell] ? std::u16string(SaveName[cell]) : std::u16string());
      SetMainState(engine, LOAD, time, 0);
      SetMainText(engine, LOAD, time, widened(SaveTimeText[cell]));
    } else {
      SetMainState(engine, LOAD, text, 1);
      SetMainText(engine, LOAD, text, EmptySlotText);
      // An empty slot has no time, so the line is disabled instead of keeping the text of a save
      // that stood there before.
      SetMainState(engine, LOAD, time, STATE_DISABLED);
    }
  }
}

// Derives every slot button's destination from LoadScreenMode and SaveListed, then sets the
// picture for the highlighted save. It must run again after either of them changes.
void CFEGameLink::UpdateLoadScreen(CFrontEnd* engine) {
  ReadSaveLocation(engine, false);
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(SAVES_PER_SLOT); ++i) {
    const bool listed = SaveListed[cellOf(*this, i)];
    const char* target = nullptr;
    // Mode 0 loads, 1 saves a running campaign, 2 starts a new one and 3 deletes. A null target
    // means the slot has no use in that mode: a free slot is dead in modes 0 and 3, but leads to
    // name entry in mode 2.
    switch (LoadScreenMode) {
      case 0: target = listed ? "ImmediateLoad" : nullptr; break;
      case 1: target = listed ? "SlotToOverwriteManualSave" : "ImmediateLoad"; break;
      case 2: target = listed ? "SlotToOverwrite" : "SlotToID"; break;
      case 3: target = listed ? "SlotToDelete" : nullptr; break;
      default: break;
    }
    if (target) RetargetMain(engine, LOAD, slotButton(i), FE_PRESS, target);
    EnableMainButton(engine, LOAD, slotButton(i), target != nullptr);
  }
  InhibitMainEvent(engine, LOAD, "HDButton", FE_PRESS, false);
  // Loading and deleting need an existing save, so with none the location button goes to the
  // notice panel. The saving modes can use any slot and open on the first.
  if (LoadScreenMode == 0 || LoadScreenMode == 3) {
    const std::int32_t first = FirstListedSave();
    RetargetMain(engine, LOAD, "HDButton", FE_PRESS, first >= 0 ? slotButton(first) : "LocationToNoSaves");
  } else {
    RetargetMain(engine, LOAD, "HDButton", FE_PRESS, slotButton(0));
  }
  // While a worker, a failure panel or the load sequence is under way the picture stays as it is;
  // only the buttons above are kept current.
  if (SaveDialogueState != 0) return;
  const std::int32_t highlighted = MainState(engine, LOAD, "SaveSlot", -1);
  // The range test has to come first, because cellOf turns the number into an array index without
  // checking it.
  if (highlighted < 0 || highlighted >= static_cast<std::int32_t>(SAVES_PER_SLOT) ||
      SaveUnusable[cellOf(*this, highlighted)]) {
    ShowMainElement(engine, LOAD, "SaveGameImage", false);
    return;
  }
  const std::uint32_t cell = cellOf(*this, highlighted);
  ShowMainElement(engine, LOAD, "SaveGameImage", true);
  // A free slot shows state 0, the same picture as a save with no missions complete.
  if (!SaveListed[cell]) {
    SetMainState(engine, LOAD, "SaveGameImage", 0);
    return;
  }
  const std::int32_t complete = SaveMissionsComplete[cell];
  ASSERT_TEXT(complete >= 0 && complete <= Semi.TotalMissions, "SaveMissionsComplete in 0..TotalMissions");
  // The picture's state is the count of completed missions, held to the range of states: with a
  // total of 20, a count of 25 shows state 20.
  SetMainState(engine, LOAD, "SaveGameImage", std::clamp(complete, 0, Semi.TotalMissions));
}

// Sets the load screen's look for a mode but does not store it: LoadScreenMode, which
// UpdateLoadScreen goes by, is set by the caller. Outside mode 0 the erase button is off and
// LoadButton does not answer Up or Down.
void CFEGameLink::SetLoadScreenMode(CFrontEnd* engine, std::int32_t mode) {
  const bool load = mode == 0;
  SetMainState(engine, LOAD, "TopText", load ? 0 : mode);
  SetMainState(engine, LOAD, "Indirector", mode == 1 ? 1 : 0);
  EnableMainButton(engine, LOAD, "EraseButton", load);
  InhibitMainEvent(engine, LOAD, "LoadButton", FE_UP, !load);
  InhibitMainEvent(engine, LOAD, "LoadButton", FE_DOWN, !load);
}

void CFEGameLink::OnSelectGameMessage(CFrontEnd* engine, const FEGameMessage& m) {
  auto is = [this, &m](const char* element) { return m.ElementID == Main.Element(SELECT, element) && m.Code == FE_PRESS; };
  // The slot list is read as it opens: saves put into the folder or taken out of it while the
  // game runs are shown, and the way into the list goes by what is there now.
  if (is("LoadGameButton") || is("NewGameButton") || is("DeleteGameButton")) {
    RefreshSaves(DISK_PORT, 0, engine);
    ShowSaveSlots(engine);
  }
  const std::int32_t first = FirstListedSave();
  if (is("LoadGameButton") || is("DeleteGameButton")) {
    const bool load = is("LoadGameButton");
    const char* button = load ? "LoadGameButton" : "DeleteGameButton";
    LoadScreenMode = load ? 0 : 3;
    // With a save present, the list opens on the first one. With none, the button leads to the
    // NoSaves panel, whose OK is pointed back at the button that was pressed.
    if (first >= 0) {
      RetargetMain(engine, LOAD, "PreStartButton", FE_SELECT, slotButton(first));
      RetargetMain(engine, SELECT, button, FE_PRESS, load ? "LoadDummy1" : "DeleteDummy1");
    } else {
      RetargetMain(engine, SELECT, button, FE_PRESS, "NoSaves");
      RetargetMain(engine, SELECT, "OKButton", FE_PRESS, button);
    }
  }
  if (is("NewGameButton")) {
    LoadScreenMode = 2;
    RetargetMain(engine, LOAD, "PreStartButton", FE_SELECT, slotButton(FirstFreeSave()));
  }
  // Backing out gives up the active controller, restarts the idle clock from now and drops pad
  // input still waiting.
  if (is("SysBackButton")) {
    ActiveController = -1;
    IdleStartTime = timeGetTime();
    ResetPadInput();
  }
}

// Runs on Yes in dialogue 1. The choice is read afresh from the script, the file removed, and the
// list built again from the folder, so the slots shown match what is there afterwards.
void CFEGameLink::DeleteChosenSave(CFrontEnd* engine) {
  SetMainStart(engine, SELECT, "PreStartButtonDelete");
  RetargetMain(engine, LOAD, "YesButton", FE_PRESS, "SlotToMUSequence");
  RetargetMain(engine, LOAD, "SlotToMUSequence", FE_SELECT, "SysBackButton2");
  ReadSaveLocation(engine, true);
  // Only the seven save files are ever deleted, whatever the script's slot state says.
  if (CurrentSaveSlot >= 0 && CurrentSaveSlot < static_cast<std::int32_t>(SAVES_PER_SLOT)) {
    char name[FILE_NAME_SIZE];
    // Files are numbered from 0 like the saves, not like the buttons: Slot3Button's save is the
    // file named 2.
    std::snprintf(name, sizeof name, "data\\savedgames\\%d", CurrentSaveSlot);
    CBaseFile::RemoveFile(name);
  } else {
    assertFailedMsg("No save chosen to delete", "CurrentSaveSlot >= 0", __FILE__, __LINE__);
  }
  RefreshSaves(DISK_PORT, 0, engine);
  ShowSaveSlots(engine);
  // The last save gone, the way back opens on the new game's row, not on rows with nothing left.
  if (FirstListedSave() < 0) SetMainStart(engine, SELECT, "PreStartButtonNew");
}

// Runs when LoadExit is selected. SaveToSlotMode decides the direction: zero loads the chosen
// slot, anything else saves to it. UpdateSaveDialogue then polls the worker started here.
void CFEGameLink::StartChosenLoadOrSave(CFrontEnd* engine) {
  ReadSaveLocation(engine, true);
  ASSERT_TEXT(CurrentPort >= 0 && CurrentSlot >= 0 && CurrentSaveSlot >= 0, "CurrentSaveSlot >= 0");
  if (CurrentSaveSlot < 0 || CurrentSaveSlot >= static_cast<std::int32_t>(SAVES_PER_SLOT)) return;
  // The target is kept apart from the Current members, which change whenever the screen's states
  // are read again. Later autosaves write to this target.
  SaveTargetPort = CurrentPort;
  SaveTargetSlot = CurrentSlot;
  SaveTargetNumber = CurrentSaveSlot;
  const bool disk = CurrentPort == DISK_PORT;
  if (!SaveToSlotMode) {
    RetargetMain(engine, LOAD, "LoadExit", FE_SELECT, disk ? "LoadHD" : "LoadMU");
    // The campaign takes over the name of the slot it is loaded from; a null name becomes an empty
    // one.
    const char16_t* name = SaveName[cellOf(*this, CurrentSaveSlot)];
    saveScreensCopyName(name ? std::u16string(name) : std::u16string(), SaveGameName);
    // State 4 polls the load status and state 8 the save status, so the state has to match the
    // worker that is started.
    SaveDialogueState = 4;
    StartAsyncLoad(engine, SaveTargetPort, SaveTargetSlot, SaveTargetNumber);
  } else {
    RetargetMain(engine, LOAD, "LoadExit", FE_SELECT, disk ? "SaveHD" : "SaveMU");
    SaveDialogueState = 8;
    ResetPadInput();
    StartAsyncSave(engine, SaveTargetPort, SaveTargetSlot, SaveTargetNumber, false);
  }
}

// Yes, No and OK are shared by several panels. CurrentDialogue, noted when a panel is selected,
// tells which question a later press answers, so it has to be recorded before the button is
// handled.
void CFEGameLink::OnLoadScreenMessage(CFrontEnd* engine, const FEGameMessage& m) {
  auto is = [this, &m](const char* element) { return m.ElementID == Main.Element(LOAD, element); };
  if (is("PreStartButton")) SetLoadScreenMode(engine, LoadScreenMode);
  if (m.Code == FE_SELECT)
    for (std::size_t p = 0; p < std::size(DIALOGUE_PANELS); ++p)
      if (is(DIALOGUE_PANELS[p])) CurrentDialogue = DIALOGUE_OF_PANEL[p];
  if (is("NoButton") && m.Code == FE_PRESS) {
    CurrentSaveSlot = MainState(engine, LOAD, "SaveSlot", -1);
    ASSERT_TEXT(CurrentSaveSlot >= 0, "CurrentSaveSlot >= 0");
    // No returns the selection to the slot the question was about.
    if (CurrentSaveSlot >= 0) RetargetMain(engine, LOAD, "LoadToSlotSequence", FE_SELECT, slotButton(CurrentSaveSlot));
    CurrentDialogue = 0;
  }
  if (is("OKButton") && m.Code == FE_PRESS) {
    ASSERT_TEXT(CurrentDialogue == 4 || CurrentDialogue == 5, "CurrentDialogue == 4 || CurrentDialogue == 5");
    if (CurrentDialogue == 4)
      RetargetMain(engine, LOAD, "LoadToSlotSequence", FE_SELECT, slotButton(std::max(CurrentSaveSlot, 0)));
    else if (CurrentDialogue == 5)
      RetargetMain(engine, LOAD, "LoadToSlotSequence", FE_SELECT, "HDButton");
    CurrentDialogue = 0;
  }
  if (is("YesButton") && m.Code == FE_PRESS) {
    switch (CurrentDialogue) {
      case 1: DeleteChosenSave(engine); break;
      // A new campaign needs a name before it overwrites a save, so Yes leads to name entry. In
      // case 3 the campaign already exists and the save goes ahead directly.
      case 2:
        RetargetMain(engine, LOAD, "YesButton", FE_PRESS, "SlotToID");
        ReadSaveLocation(engine, true);
        break;
      case 3: RetargetMain(engine, LOAD, "YesButton", FE_PRESS, "ImmediateLoad"); break;
      default: ASSERT_TEXT(false, "false"); break;
    }
  }
  if (is("LoadButton") && m.Code == FE_PRESS) SaveDialogueState = LOAD_SEQUENCE;
  if (is("LoadExit") && m.Code == FE_SELECT) {
    StartChosenLoadOrSave(engine);
    CurrentDialogue = 0;
  }
  // The slot texts are redrawn on each selection within this screen, from the arrays as they
  // stand.
  if (m.Code == FE_SELECT) ShowSaveSlots(engine);
}

// Acts at two moments: on the way in it offers a default name, and at IDExit it takes the typed
// name, fixes the save target, starts the campaign and begins its first save.
void CFEGameLink::OnIDEntryMessage(CFrontEnd* engine, const FEGameMessage& m) {
  if (m.ElementID == Main.Element(ID_ENTRY, "prestartbutton")) {
    // Keys typed before the screen opened must not end up in the name.
    WinCore.clearCharCounts();
    frontendelement* box = MainElement(engine, ID_ENTRY, "TextBox");
    if (box && box->GetType() == ET_TEXT) {
      frontendelement_text* text = box->AsText();
      ASSERT_TEXT(!text->IsUnicode(), "!DestText->IsUnicode()");
      char line[SAVE_NAME_UNITS + 16];
      // The number offered matches the slot's button: for save 2 the default name ends in 3.
      std::snprintf(line, sizeof line, "%s %d", DefaultSaveNameAscii, MainState(engine, LOAD, "SaveSlot", -1) + 1);
      SetMainText(engine, ID_ENTRY, "TextBox", widened(line));
      text->ClearOnEdit = true;
    }
  }
  if (m.ElementID == Main.Element(ID_ENTRY, "IDExit") && m.Code == FE_SELECT) {
    std::u16string name;
    if (frontendelement* box = MainElement(engine, ID_ENTRY, "TextBox"); box && box->GetType() == ET_TEXT) {
      const FETextAtom& atom = box->AsText()->Atom;
      // The box holds its text in one of two arrays, chosen by its Unicode flag. Only the first
      // line is the name, and a box without lines gives an empty one.
      if (atom.NumLines() > 0) name = atom.Unicode ? std::u16string(atom.WText[0].c_str()) : widened(atom.Text[0].c_str());
    }
    ReadSaveLocation(engine, true);
    ASSERT_TEXT(CurrentPort >= 0 && CurrentSlot >= 0 && CurrentSaveSlot >= 0, "CurrentSaveSlot >= 0");
    if (CurrentSaveSlot < 0 || CurrentSaveSlot >= static_cast<std::int32_t>(SAVES_PER_SLOT)) return;
    saveScreensCopyName(name, SaveGameName);
    SaveTargetPort = CurrentPort;
    SaveTargetSlot = CurrentSlot;
    SaveTargetNumber = CurrentSaveSlot;
    RetargetMain(engine, ID_ENTRY, "IDExit", FE_SELECT, CurrentPort == DISK_PORT ? "SaveHD" : "SaveMU");
    // The campaign is started before the save, so that the save is of the new campaign. The state
    // and the space-check flag are set before the worker starts.
    StartNewCampaign(engine);
    SaveDialogueState = 2;
    NewCampaignSpaceCheck = true;
    StartAsyncSave(engine, SaveTargetPort, SaveTargetSlot, SaveTargetNumber, false);
  }
}

// Passes a message to the handler of the screen it came from. A screen that is not found has a
// negative number and is skipped, so a message whose ScreenID is negative cannot match it.
void CFEGameLink::OnSaveScreenMessage(CFrontEnd* engine, const FEGameMessage& m) {
  const std::int32_t select = Main.Screen(SELECT), load = Main.Screen(LOAD), id = Main.Screen(ID_ENTRY);
  const std::int32_t autosave = Main.Screen(AUTOSAVE);
  if (select >= 0 && m.ScreenID == select) OnSelectGameMessage(engine, m);
  if (load >= 0 && m.ScreenID == load) OnLoadScreenMessage(engine, m);
  if (id >= 0 && m.ScreenID == id) OnIDEntryMessage(engine, m);
  if (autosave >= 0 && m.ScreenID == autosave && m.ElementID == Main.Element(AUTOSAVE, "ReadyToSave")) {
    // No slot is chosen for an autosave: it goes to the SaveTarget members left by the last load,
    // slot save or new campaign.
    SaveDialogueState = 6;
    AutosaveKeepsProgress = true;
    StartAsyncSave(engine, SaveTargetPort, SaveTargetSlot, SaveTargetNumber, true);
  }
}

// Applies typed keys to the name box while the name-entry screen is showing. With untilMenuKey it
// stops at the first 0 and leaves that mark and what follows for a later call: from "ab", 0, "c"
// it takes a and b only. Without it the whole queue is used up.
void CFEGameLink::UpdateNameEntry(CFrontEnd* engine, bool untilMenuKey) {
  const std::int32_t screen = Main.Screen(ID_ENTRY);
  if (!engine || screen < 0 || screen >= engine->GetNumScreens() || engine->CurrentScreen != screen) return;
  CFEScreen* s = engine->GetScreen(screen);
  frontendelement* box = MainElement(engine, ID_ENTRY, "TextBox");
  if (!box || box->GetType() != ET_TEXT) return;
  frontendelement_text* text = box->AsText();
  const std::int32_t ok = Main.Element(ID_ENTRY, "OKButton"), caseButton = Main.Element(ID_ENTRY, "CaseButton");
  // OK follows the name's length only while the selection is elsewhere, so this does not disable
  // the button the selection rests on.
  if (s->CurrentElement != ok && s->CurrentElement != Main.Element(ID_ENTRY, "prestartbutton")) {
    const bool empty = text->GetTextLength() == 0;
    EnableMainButton(engine, ID_ENTRY, "OKButton", !empty);
    SetMainState(engine, ID_ENTRY, "OKImage", empty ? OK_GREYED : 0);
    SetMainState(engine, ID_ENTRY, "OKText", empty ? OK_GREYED : 0);
  }
  std::uint32_t* counts = WinCore.charCounts;
  auto erase = [&] {
    --counts[BACKSPACE];
    text->Message(FE_DELETETEXT, -1, -1, 0.0f, 0);
    const bool empty = text->GetTextLength() == 0;
    // An empty name cannot be confirmed, so erasing the last letter moves the selection off OK;
    // while letters remain, erasing brings it to OK.
    if (empty && s->CurrentElement == ok && caseButton >= 0) s->MoveSelection(caseButton);
    if (!empty && s->CurrentElement != ok && ok >= 0) s->MoveSelection(ok);
  };
  auto append = [&](std::int32_t c) {
    // The count drops whether or not the box takes the letter, so a letter refused for width is
    // not tried again.
    --counts[c];
    text->Message(FE_APPENDTEXT, -1, -1, static_cast<float>(c), 1);
    // From the typing row only: a letter typed after Return has left for OK's destination
    // does not call the selection back.
    if (s->CurrentElement == caseButton && ok >= 0) s->MoveSelection(ok);
  };
  // The keys typed since the last frame, in the order they were typed: on a slow frame a
  // whole word arrives at once. A 0 marks a menu key's press.
  std::string& typed = WinCore.typedInOrder;
  std::size_t taken = 0;
  for (; taken < typed.size(); ++taken) {
    const auto c = static_cast<std::int32_t>(static_cast<unsigned char>(typed[taken]));
    if (untilMenuKey && c == 0) break;
    // A zero count means the key was already used or cleared. Skipping it also keeps the unsigned
    // count from wrapping below zero in erase and append.
    if (counts[c] == 0) continue;
    if (c == BACKSPACE)
      erase();
    else if (c >= 32)
      append(c);
  }
  typed.erase(0, taken);
  if (untilMenuKey) return;
  // Counts left without their order (set by other means): one of each, in code order.
  if (counts[BACKSPACE] != 0) erase();
  for (std::int32_t c = 32; c <= 255; ++c)
    if (counts[c] != 0) append(c);
}

// Tells whether the name still fits once add is joined to current; wide says whether both are
// char16_t or char text. The context must be the CFEGameLink. Where there is no element, front end
// or valid font to measure with, the answer is true and no limit applies.
bool CFEGameLink::TextFitsCallback(void* context, frontendelement_text* element, std::int32_t, std::int32_t,
                                   const void* current, const void* add, bool wide) {
  auto* link = static_cast<CFEGameLink*>(context);
  CFrontEnd* engine = element ? element->GetFrontEnd() : nullptr;
  if (!link || !engine) return true;
  const FETextAtom& atom = element->Atom;
  if (atom.FontHandle < 0 || atom.FontHandle >= FE_MAX_FONTS) return true;
  const FontInfo& font = engine->GetFont(atom.FontHandle);
  std::int32_t width = 0, spaces = 0;
  // Blanks at either end are measured with the letter that follows them.
  if (wide) {
    // "AB" plus a blank is measured as "AB"; the blank counts once a C follows, as "AB C".
    const std::u16string joined = trimmedBlanks(std::u16string(static_cast<const char16_t*>(current)) +
                                                static_cast<const char16_t*>(add));
    measureWideLine(joined.c_str(), font, atom.Scale, atom.HGap, &width, &spaces);
  } else {
    const std::string joined = trimmedBlanks(std::string(static_cast<const char*>(current)) + static_cast<const char*>(add));
    measureLine(joined.c_str(), font, atom.Scale, atom.HGap, &width, &spaces);
  }
  return width < NAME_WIDTH_LIMIT;
}

// A confirm press is button 0 or 8, and after a failed save also Escape's button 1: that
// panel has nowhere else to go back to. Every other press is read and dropped.
static bool confirmPressed(bool escapeToo = false) {
  std::int32_t button = 0;
  // Reading stops at the first confirm. Presses queued behind it are dropped by the ResetPadInput
  // in the step that follows.
  while (ReadPad(&button, nullptr)) {
    if (escapeToo && button == ESCAPE_BUTTON) return true;
    for (std::int32_t confirm : CONFIRM_BUTTONS)
      if (button == confirm) return true;
  }
  return false;
}

// Even states wait for a worker: 2 a new campaign's save, 4 a load, 6 an autosave, 8 a slot save.
// Each failure goes to the next odd state, which waits for a confirm press on the error panel and
// returns to 0. A failed load goes from 4 to 5 and then to 0, for instance. A running worker
// leaves the state alone.
void CFEGameLink::UpdateSaveDialogue(CFrontEnd* engine) {
  // Selects the element, resets the pad input and, when asked, refreshes the save list.
  auto step = [this, engine](const char* screen, const char* element, bool refresh, std::int32_t next) {
    SelectMainElement(engine, screen, element);
    ResetPadInput();
    if (refresh) RefreshSaves(DISK_PORT, 0, engine);
    SaveDialogueState = next;
  };
  // A save failed: its panel's reason line says why before the script shows the panel.
  auto saveFailed = [this, engine, &step](const char* screen, const char* element, std::int32_t next) {
    SetMainState(engine, screen, "Blue4Line2Text", LastSaveFailure);
    step(screen, element, true, next);
  };
  auto unexpected = [] { ASSERT_TEXT(false, "false"); };
  switch (SaveDialogueState) {
    case 2:
      switch (GetAsyncSaveStatus()) {
        case AL_RUNNING: break;
        case AL_DONE:
          SetMainStart(engine, SELECT, "PreStartButtonLoad");
          FirstRun = false;
          // The list is refreshed after a save because the files have changed; a finished load
          // passes false, since it changes none.
          step(ID_ENTRY, "ToMainMenu", true, 0);
          break;
        case AL_FAILED: saveFailed(ID_ENTRY, "ToSaveError", 3); break;
        case AL_NOSPACE: saveFailed(ID_ENTRY, "ToSaveErrorMissing", 3); break;
        default: unexpected(); break;
      }
      break;
    case 4:
      switch (GetAsyncLoadStatus()) {
        case AL_RUNNING: break;
        case AL_DONE:
          // The campaign's screens are brought up to date before the script moves on to them.
          RefreshCampaignScreens(engine);
          FirstRun = false;
          SetMainStart(engine, SELECT, "PreStartButtonLoad");
          step(LOAD, "ToNextScreen", false, 0);
          break;
        case AL_FAILED: step(LOAD, "ToLoadError", false, 5); break;
        case AL_UNUSABLE: step(LOAD, "ToLoadErrorCorrupt", false, 5); break;
        default: unexpected(); break;
      }
      break;
    case 6:
      switch (GetAsyncSaveStatus()) {
        case AL_RUNNING: break;
        case AL_DONE: step(AUTOSAVE, "ToMissionSelect", true, 0); break;
        case AL_FAILED:
          // From here the next LoadExit saves instead of loading, so the player can put the failed
          // autosave into another slot. State 8 sets this back to 0 once a save succeeds.
          SaveToSlotMode = 1;
          saveFailed(AUTOSAVE, "ToSaveError", 7);
          break;
        case AL_NOSPACE:
          SaveToSlotMode = 1;
          saveFailed(AUTOSAVE, "ToSaveErrorMissing", 7);
          break;
        default: unexpected(); break;
      }
      break;
    case 8:
      switch (GetAsyncSaveStatus()) {
        case AL_RUNNING: break;
        case AL_DONE:
          SaveToSlotMode = 0;
          step(LOAD, "ToNextScreen", true, 0);
          break;
        case AL_FAILED: saveFailed(LOAD, "ToSaveError", 9); break;
        default: unexpected(); break;
      }
      break;
    case 3:
      if (confirmPressed(true)) step(ID_ENTRY, "ToSelectGame", false, 0);
      break;
    case 5:
      if (confirmPressed()) step(LOAD, "ToSelectGame", false, 0);
      break;
    case 7:
      if (confirmPressed(true)) {
        // The list opens on a slot the save can go to, as for a new game.
        RetargetMain(engine, LOAD, "PreStartButton", FE_SELECT, slotButton(FirstFreeSave()));
        step(AUTOSAVE, "ToSave", false, 0);
        // Both are needed: the member decides where the slot buttons lead, and the call only
        // dresses the screen for saving.
        LoadScreenMode = 1;
        SetLoadScreenMode(engine, 1);
      }
      break;
    case 9:
      // Returns to the slot list with SaveToSlotMode still set, so choosing a slot tries the save
      // again.
      if (confirmPressed(true)) step(LOAD, "PreStartButton", false, 0);
      break;
    default: break;  // 1000: the script runs its load sequence
  }
}
