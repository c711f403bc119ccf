/*
 * Looks up screens and elements by name and lets callers change them by index: the setters go
 * through scriptElement, which checks both indexes again, so the -1 of a failed lookup leaves the
 * script unchanged.
 */
#include "Fenwold/flow/FEScriptLookup.h"

#include "FrontEnd/FEText.h"
#include "FrontEnd/FrontEnd.h"
#include "utility/Assert.h"

#include <string>

std::int32_t lookUpScreen(CFrontEnd& engine, const char* name) {
  std::int32_t index = -1;
  if (engine.IsInitialised() && engine.FindScreen(name, &index)) return index;
  assertFailedMsg((std::string("Missing screen ") + name).c_str(), "0", __FILE__, __LINE__);
  return -1;
}

// A screen of -1 from a failed lookUpScreen is reported here as a missing element too, without
// GetScreen being asked for it.
std::int32_t lookUpElement(CFrontEnd& engine, std::int32_t screen, const char* name) {
  std::int32_t index = -1;
  if (engine.IsInitialised() && screen >= 0 && screen < engine.GetNumScreens() &&
      engine.GetScreen(screen)->FindElement(name, &index))
    return index;
  assertFailedMsg((std::string("Missing element ") + name).c_str(), "0", __FILE__, __LINE__);
  return -1;
}

frontendelement* scriptElement(CFrontEnd& engine, std::int32_t screen, std::int32_t element) {
  if (!engine.IsInitialised() || screen < 0 || screen >= engine.GetNumScreens() || element < 0) return nullptr;
  CFEScreen* s = engine.GetScreen(screen);
  // The element count belongs to the screen, so it can be compared only once the screen index has
  // passed.
  return element < s->GetNumElements() ? s->GetElement(element) : nullptr;
}

void setElementState(CFrontEnd& engine, std::int32_t screen, std::int32_t element, std::int32_t state) {
  if (frontendelement* e = scriptElement(engine, screen, element)) e->SetState(state);
}

void showElement(CFrontEnd& engine, std::int32_t screen, std::int32_t element, bool visible) {
  if (frontendelement* e = scriptElement(engine, screen, element)) e->Invisible = !visible;
}

void setElementText(CFrontEnd& engine, std::int32_t screen, std::int32_t element, const char* text) {
  frontendelement* e = scriptElement(engine, screen, element);
  // Other element types are left alone; only a text element goes on to AsText.
  if (!e || e->GetType() != ET_TEXT) return;
  frontendelement_text* t = e->AsText();
  // The record takes a buffer of the text's own size, whatever the script's text held.
  if (t->Atom.Unicode) {
    std::u16string wide(text, text + std::char_traits<char>::length(text));
    t->Atom.SetWideText(wide.c_str());
  } else {
    t->Atom.SetText(text);
  }
  // The layout depends on the new text and so comes after either branch.
  t->Atom.ComputeLayout(&engine);
}
