/*
 * Finds the screens and the element by name in DoorsFE on each call, so no index is kept between
 * scripts.
 */
#include "Fenwold/flow/DoorsMovieSteps.h"

#include "FEGameLink/FEGameLink.h"
#include "FrontEnd/FrontEnd.h"

namespace {

frontendelement* continueElement() {
  std::int32_t screen = -1, element = -1;
  // A screen is looked up only in an initialised engine, and its index is used only once found.
  if (!DoorsFE.IsInitialised() || !DoorsFE.FindScreen("Doors", &screen)) return nullptr;
  if (!DoorsFE.GetScreen(screen)->FindElement("Continue", &element)) return nullptr;
  return DoorsFE.GetScreen(screen)->GetElement(element);
}

}  // namespace

void doorsGotoMovieScreen() {
  std::int32_t screen = -1;
  if (DoorsFE.IsInitialised() && DoorsFE.FindScreen("Movie", &screen)) DoorsFE.GotoScreen(screen);
}

void doorsCloseContinue() { doorsSetContinue(-1); }

void doorsSetContinue(std::int32_t value) {
  if (frontendelement* e = continueElement()) e->Message(FE_SET, -1, -1, static_cast<float>(value), 0);
}
