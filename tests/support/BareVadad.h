#pragma once
// A player machine made without its spawn (no level definition, mech data or models): its
// brain gets the parts a spawn would make, with a motion object that has no animation. For
// tests of what meets the machine: set its values through the brain and the motion object.
#include "Fenwold/vadad/AnimalVadad.h"
#include "Fenwold/vadad/VadadBrain.h"
#include "Fenwold/vadad/VadadMotion.h"

inline CVadadBrain* giveBareBrain(AnimalVadad* machine) {
  auto* brain = new CVadadBrain(machine);
  delete machine->d_pBrain;
  machine->d_pBrain = brain;
  brain->createParts(nullptr, nullptr, nullptr);
  machine->d_enabled = true;
  return brain;
}
