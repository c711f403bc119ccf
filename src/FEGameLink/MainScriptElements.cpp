// The main script's elements by the names the set-up found: what the save, mission and
// armoury screens do to them (states, visibility, enabling, retargeted Gotos, selection,
// texts). A name the script lacks gives a null element and the change is skipped; the set-up
// has reported it already.
#include "FEGameLink/FEGameLink.h"

#include "FrontEnd/FEButton.h"
#include "FrontEnd/FEMultiText.h"
#include "FrontEnd/FEText.h"

// Both names become indices through Main, and a negative index means the name was not found. The
// checks run before GetScreen and GetElement, so neither is called with a negative index or a
// screen past the end. The other helpers here build on this lookup, except those that write to the
// screen itself and repeat the same checks.
frontendelement* CFEGameLink::MainElement(CFrontEnd* engine, const char* screen, const std::string& element) const {
  const std::int32_t s = Main.Screen(screen), e = Main.Element(screen, element);
  if (!engine || s < 0 || s >= engine->GetNumScreens() || e < 0) return nullptr;
  return engine->GetScreen(s)->GetElement(e);
}

// The type is checked before AsButton, so a name that belongs to another kind of element gives
// null, just as a missing one does. Enabling, inhibiting and retargeting then do nothing.
frontendelement_button* CFEGameLink::MainButton(CFrontEnd* engine, const char* screen,
                                                const std::string& element) const {
  frontendelement* e = MainElement(engine, screen, element);
  return e && e->GetType() == ET_BUTTON ? e->AsButton() : nullptr;
}

void CFEGameLink::SetMainState(CFrontEnd* engine, const char* screen, const std::string& element,
                               std::int32_t state) {
  if (frontendelement* e = MainElement(engine, screen, element)) e->SetState(state);
}

// The fallback comes back only when the element is missing; an element that exists returns its own
// state, whatever that is.
std::int32_t CFEGameLink::MainState(CFrontEnd* engine, const char* screen, const std::string& element,
                                    std::int32_t fallback) const {
  frontendelement* e = MainElement(engine, screen, element);
  return e ? e->GetState() : fallback;
}

void CFEGameLink::ShowMainElement(CFrontEnd* engine, const char* screen, const std::string& element, bool visible) {
  if (frontendelement* e = MainElement(engine, screen, element)) e->Invisible = !visible;
}

void CFEGameLink::EnableMainButton(CFrontEnd* engine, const char* screen, const std::string& element, bool enabled) {
  if (frontendelement_button* b = MainButton(engine, screen, element)) b->Disabled = !enabled;
}

void CFEGameLink::InhibitMainEvent(CFrontEnd* engine, const char* screen, const std::string& element,
                                   std::int32_t event, bool inhibit) {
  if (frontendelement_button* b = MainButton(engine, screen, element)) b->SetEventInhibit(event, inhibit);
}

// Button and target are both looked up on the same screen, so this cannot send a button to another
// screen's element. An unknown target keeps the button's former destination.
void CFEGameLink::RetargetMain(CFrontEnd* engine, const char* screen, const std::string& button, std::int32_t event,
                               const std::string& target) {
  const std::int32_t destination = Main.Element(screen, target);
  frontendelement_button* b = MainButton(engine, screen, button);
  if (b && destination >= 0) b->SetGotoTarget(event, destination);
}

// Only the screen's StartElement is written; unlike SelectMainElement, this neither flushes the
// queue nor selects anything now.
void CFEGameLink::SetMainStart(CFrontEnd* engine, const char* screen, const std::string& element) {
  const std::int32_t s = Main.Screen(screen), e = Main.Element(screen, element);
  if (engine && s >= 0 && s < engine->GetNumScreens() && e >= 0) engine->GetScreen(s)->StartElement = e;
}

void CFEGameLink::SelectMainElement(CFrontEnd* engine, const char* screen, const std::string& element) {
  const std::int32_t s = Main.Screen(screen), e = Main.Element(screen, element);
  if (!engine || s < 0 || s >= engine->GetNumScreens() || e < 0) return;
  // Commands still queued belong to the screen as it was; the selection starts afresh.
  engine->FlushCommandQueue();
  engine->GetScreen(s)->SelectElement(e);
}

void CFEGameLink::SetMainText(CFrontEnd* engine, const char* screen, const std::string& element,
                              const std::u16string& text) {
  frontendelement* e = MainElement(engine, screen, element);
  if (!e) return;
  FETextAtom* atom = nullptr;
  // A multitext holds one atom per state and only the current state's is rewritten, so set the
  // state before the text.
  if (e->GetType() == ET_TEXT) atom = &e->AsText()->Atom;
  else if (e->GetType() == ET_MULTITEXT) atom = e->AsMultiText()->GetStateAtom(e->GetState());
  if (!atom) return;
  // The record takes the text at its own length, whatever the script's text was.
  if (atom->Unicode) {
    atom->SetWideText(text.c_str());
  } else {
    std::string ascii;
    // Characters below 256 keep their value as a single byte; anything higher becomes a question
    // mark, so the length stays the same.
    for (char16_t c : text) ascii.push_back(c < 256 ? static_cast<char>(c) : '?');
    atom->SetText(ascii.c_str());
  }
  // The layout was worked out for the old text, so it is computed again after either branch.
  atom->ComputeLayout(engine);
}

// The format must hold exactly one integer conversion: "Armoury%dLeft" with 3 gives
// "Armoury3Left". A result longer than 63 characters is cut to fit the buffer.
std::string numbered(const char* format, std::int32_t n) {
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}
