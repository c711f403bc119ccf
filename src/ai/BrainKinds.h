#pragma once
// What a brain's parts are for each unit type: the world state and senses, the actuator and
// the behaviour states in their order. This is the one place a unit kind's classes are
// named; a type with no kind of its own gets a plain world state, senses that classify
// nothing and no actuator (its body stands, collides and is drawn).
//
//   makeKindWorldStateAndSenses(brain, type);   // d_pWorldState, d_pSenses
//   brain->d_pActuator = makeKindActuator(brain, type);
//   registerKindStates(brain, type, defIndex);
#include <cstdint>

class CActuatorBase;
class CBrain;

// The world state and the senses of the type into the brain (the herd taken in between,
// except for the player machines). False for a type no brain is made for.
bool makeKindWorldStateAndSenses(CBrain* brain, std::uint32_t typeId);
// The type's actuator, or null for a kind that has none yet (and for the refused types).
CActuatorBase* makeKindActuator(CBrain* brain, std::uint32_t typeId);
// The type's behaviour states, registered in order with the default marked.
void registerKindStates(CBrain* brain, std::uint32_t typeId, std::uint32_t defIndex);
