// The engine's running half: screens, input with Back, settings export and import, the
// language choice and the load path used by every script report.
#include "FrontEnd/FrontEnd.h"

#include "D3DCore8/D3DCore.h"
#include "FrontEnd/FEReport.h"
#include "platform/crt/Crt.h"
#include "utility/Log.h"
#include "utility/blockFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The unit is milliseconds: BlockInput adds a number of milliseconds to this value.
double frontEndNow() { return D3DCore.GetAnimTime(); }

void clearSampleSet(FESampleSet* set) { *set = FESampleSet{}; }

CFrontEnd::CFrontEnd() {
  SetLanguage("English");
}

CFrontEnd::~CFrontEnd() {
  // The fault is reported, but the script is still unloaded so that its screens do not outlive the
  // engine's normal teardown.
  if (Initialised || NumScreens != 0) {
    feReportCheck("FrontEnd: destroyed with a script loaded", "!Initialised && NumScreens == 0");
    Unload();
  }
}

// The queue is emptied before the target is checked, so commands still waiting are dropped even
// when the screen does not exist and the current one stays.
void CFrontEnd::GotoScreen(std::int32_t screen) {
  for (std::int32_t i = 0; i < FE_QUEUE_SLOTS; ++i) {
    QueueList[i] = nullptr;
    QueuePosition[i] = 0;
    QueueWaitUntil[i] = 0;
  }
  NextFEWrite = NextFERead = 0;
  D3DCore.UpdateAnimTime();
  // -1 stands for the script's start screen.
  const std::int32_t target = screen == -1 ? StartScreen : screen;
  if (target < 0 || target >= NumScreens) {
    feReportCheck("FrontEnd: GotoScreen to a screen that does not exist", "Screen >= 0 && Screen < NumScreens");
    return;
  }
  CurrentScreen = target;
  // Makes the next Render trace a first frame, even when the same screen is entered again.
  DrawnScreen = -1;
  // CurrentScreen is already set here, so what the start element does on FE_SELECT sees the new
  // screen as current.
  Screen[static_cast<std::size_t>(target)].Activate();
}

void CFrontEnd::Render() {
  // A lost device also holds back the command queue, which goes on with the next Render after the
  // device returns.
  if (D3DCore.DeviceLost) return;
  if (CurrentScreen < 0 || CurrentScreen >= NumScreens) {
    feReportCheck("FrontEnd: Render without a current screen", "CurrentScreen != -1");
    return;
  }
  ProcessCommandQueue(false);
  SetupView();
  // A command may have changed the screen (or unloaded it).
  if (CurrentScreen < 0 || CurrentScreen >= NumScreens) return;
  Screen[static_cast<std::size_t>(CurrentScreen)].Render();
  // A screen's first frame, for following what a key pressed in its first moment did.
  if (DrawnScreen != CurrentScreen) {
    DrawnScreen = CurrentScreen;
    trace("first frame of %s %s", ScriptName, Screen[static_cast<std::size_t>(CurrentScreen)].GetID());
  }
}

void CFrontEnd::Input(std::int32_t input, std::int32_t value) {
  // 0 means no wait. Input that arrives during a wait is dropped, not kept for later.
  if (InputWaitUntil != 0) {
    if (frontEndNow() < InputWaitUntil) {
      trace("menu input %d held back by the screen's wait", input);
      return;
    }
    InputWaitUntil = 0;
  }
  if (NoSkip && !AllowSkip) {
    trace("menu input %d on a screen that cannot be skipped", input);
    return;
  }
  // Pending commands run first because they may change the screen or the selection. The screen is
  // looked up only afterwards, so the input goes to where they lead.
  FlushCommandQueue();
  if (CurrentScreen < 0 || CurrentScreen >= NumScreens) return;
  CFEScreen& screen = Screen[static_cast<std::size_t>(CurrentScreen)];
  // Indexed by the input code itself, so the entries must stay in the order of the codes from
  // FEINPUT_LEFT to FEINPUT_RIGHTT.
  static const std::int32_t DELIVERED[] = {FE_LEFT, FE_RIGHT, FE_UP, FE_DOWN, FE_PRESS, FE_LEFTT, FE_RIGHTT};
  if (input >= FEINPUT_LEFT && input <= FEINPUT_RIGHTT) {
    frontendelement* current = screen.GetElement(screen.CurrentElement);
    if (current) current->Message(DELIVERED[input], -1, -1, static_cast<float>(value), 0);
    return;
  }
  if (input != FEINPUT_BACK || !BackEnable) return;
  if (screen.BackButton >= 0) {
    // With BackButtonSwitch set, the current element gets no FE_DESELECT before the back button
    // takes over.
    if (!screen.BackButtonSwitch) {
      frontendelement* current = screen.GetElement(screen.CurrentElement);
      if (current) current->Message(FE_DESELECT, -1, -1, 0.0f, 0);
    }
    // Set before the press, so the back button is already the current element while it handles
    // FE_PRESS. It is sent no FE_SELECT.
    screen.CurrentElement = screen.BackButton;
    frontendelement* back = screen.GetElement(screen.BackButton);
    if (back) back->Message(FE_PRESS, -1, -1, static_cast<float>(value), 0);
  } else if (screen.ErrorSample >= 0) {
    PlaySampleIndex(screen.ErrorSample);
  }
}

// Replaces an earlier wait, even a longer one. At clock 1000 with 500 milliseconds, input is
// dropped below 1500, and the first input from then on clears the wait.
void CFrontEnd::BlockInput(double milliseconds) { InputWaitUntil = frontEndNow() + milliseconds; }

// Ignores case and takes the first match. Without a match *index keeps its old value, so callers
// must test the result.
bool CFrontEnd::FindScreen(const char* name, std::int32_t* index) const {
  for (std::int32_t i = 0; i < NumScreens; ++i) {
    if (crt::stricmp(Screen[static_cast<std::size_t>(i)].IDString.c_str(), name) == 0) {
      *index = i;
      return true;
    }
  }
  return false;
}

CBlock* CFrontEnd::ExportSettings(CBlock* block) {
  // A block made here is handed to the caller through the return value; the engine keeps no
  // pointer to it.
  if (!block) block = new CBlock("gameconfig");
  block->setName("gameconfig");
  for (std::int32_t i = 0; i < NumScreens; ++i) Screen[static_cast<std::size_t>(i)].ExportValues(block);
  return block;
}

void CFrontEnd::ImportSettings(CBlock* block) {
  if (!block) {
    feReportCheck("FrontEnd: ImportSettings without a block", "pBlock != NULL");
    return;
  }
  for (std::int32_t i = 0; i < NumScreens; ++i) Screen[static_cast<std::size_t>(i)].ImportValues(block);
  // Elements may queue their change lists while importing. Running them now makes the new settings
  // take effect without waiting for a Render.
  FlushCommandQueue();
}

void CFrontEnd::SetLanguage(const char* name) {
  if (!name) name = "";
  German = crt::stricmp(name, "german") == 0;
  // An empty or null name selects the English folder but leaves LanguageName as it was.
  if (name[0] == 0) {
    std::snprintf(LanguageFolder, sizeof LanguageFolder, "Languages\\english");
    return;
  }
  // "Languages\" and the name must fit the 256-byte folder field.
  if (std::strlen(name) + 10 >= sizeof LanguageFolder) {
    feReport(std::string("FrontEnd: Language name too long: ") + name);
    return;
  }
  std::snprintf(LanguageName, sizeof LanguageName, "%s", name);
  std::snprintf(LanguageFolder, sizeof LanguageFolder, "Languages\\%s", name);
}

void CFrontEnd::PushLoadPath(const char* name) {
  // Reports only: a path that would not fit keeps what fits.
  std::size_t used = std::strlen(LoadPath);
  const auto append = [this, &used](const char* text) {
    // One byte is held back for the terminator, so room reaches 0 on a full path and further text
    // adds nothing.
    const std::size_t room = sizeof LoadPath - 1 - used;
    const std::size_t n = std::min(std::strlen(text), room);
    std::memcpy(LoadPath + used, text, n);
    used += n;
    LoadPath[used] = 0;
  };
  if (used) append("->");
  append(name);
}

// Cuts at the last "->", so "main->menu->button" becomes "main->menu", and a path with one name
// becomes empty. A name that itself contains "->" would be removed only in part.
void CFrontEnd::PopLoadPath() {
  char* last = nullptr;
  for (char* p = std::strstr(LoadPath, "->"); p; p = std::strstr(p + 2, "->")) last = p;
  if (last)
    *last = 0;
  else
    LoadPath[0] = 0;
}

void CFrontEnd::ReplaceLoadPath(const char* name) {
  PopLoadPath();
  PushLoadPath(name);
}

std::string CFrontEnd::WhereText(bool blankAfterFile) const {
  return std::string("\nBlock: ") + LoadPath + (blankAfterFile ? "\nFile: " : "\nFile:") + ScriptName;
}

// CurrentElement keeps its value; only the element is told.
void CFrontEnd::DeselectCurrent() {
  if (CurrentScreen < 0 || CurrentScreen >= NumScreens) return;
  CFEScreen& screen = Screen[static_cast<std::size_t>(CurrentScreen)];
  frontendelement* current = screen.GetElement(screen.CurrentElement);
  if (current) current->Message(FE_DESELECT, -1, -1, 0.0f, 0);
}

// ---- screens ----

frontendelement* CFEScreen::GetElement(std::int32_t index) const {
  // Callers rely on null for -1 and other bad indices, and test the result instead of the index.
  if (index < 0 || index >= static_cast<std::int32_t>(Element.size())) return nullptr;
  return Element[static_cast<std::size_t>(index)].get();
}

bool CFEScreen::FindElement(const char* name, std::int32_t* index) const {
  for (std::size_t i = 0; i < Element.size(); ++i) {
    const frontendelement* e = Element[i].get();
    // Empty slots and elements without a name are passed over.
    if (e && e->GetName() && crt::stricmp(e->GetName(), name) == 0) {
      *index = static_cast<std::int32_t>(i);
      return true;
    }
  }
  return false;
}

void CFEScreen::Activate() {
  trace("screen %s %s", Engine->GetScriptName(), IDString.c_str());
  // Set before the message, so the start element is already current while it handles FE_SELECT.
  CurrentElement = StartElement;
  frontendelement* start = GetElement(StartElement);
  if (start) start->Message(FE_SELECT, -1, -1, 0.0f, 0);
}

// Sends no FE_DESELECT to the element that was current; MoveSelection does.
void CFEScreen::SelectElement(std::int32_t index) {
  frontendelement* e = GetElement(index);
  if (!e) {
    feReportCheck("FrontEnd: SelectElement out of range", "Index >= 0 && Index < Elements");
    return;
  }
  e->Message(FE_SELECT, -1, -1, 0.0f, 0);
  // Set after the message, so the old index still holds while the element handles FE_SELECT, and
  // an index set during that handling is overwritten.
  CurrentElement = index;
}

void CFEScreen::MoveSelection(std::int32_t index) {
  frontendelement* e = GetElement(index);
  if (!e) {
    feReportCheck("FrontEnd: MoveSelection out of range", "Index >= 0 && Index < Elements");
    return;
  }
  frontendelement* current = GetElement(CurrentElement);
  // The old element is deselected first. Moving to the element that is already current therefore
  // sends it both messages, in this order.
  if (current) current->Message(FE_DESELECT, -1, -1, 0.0f, 0);
  e->Message(FE_SELECT, -1, -1, 0.0f, 0);
  CurrentElement = index;
}

void CFEScreen::Render() {
  // The colour is packed as opaque ARGB, and the masks keep each part in its byte: a red of 300
  // becomes 44 and does not spill into alpha.
  if (HasBackground)
    D3DCore.ClearScreen(0xFF000000u | (static_cast<std::uint32_t>(BackgroundR & 0xFF) << 16) |
                        (static_cast<std::uint32_t>(BackgroundG & 0xFF) << 8) |
                        static_cast<std::uint32_t>(BackgroundB & 0xFF));
  // Elements draw in the order of the array, which may hold empty slots.
  for (auto& e : Element)
    if (e) e->Render();
}

void CFEScreen::ExportValues(CBlock* block) {
  for (auto& e : Element)
    if (e) e->ExportValue(block);
}

void CFEScreen::ImportValues(CBlock* block) {
  for (auto& e : Element)
    if (e) e->ImportValue(block);
}
