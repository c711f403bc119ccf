// The per-kind parts of a brain (see the header).
#include "ai/BrainKinds.h"

#include "ai/AirVehicleAI.h"
#include "ai/AirVehicleActuator.h"
#include "ai/Animal.h"
#include "ai/BehaviourStates.h"
#include "ai/Brain.h"
#include "ai/DefaultAI.h"
#include "ai/FlyingCreatureAI.h"
#include "ai/FlyingCreatureActuator.h"
#include "ai/HerdAnimalAI.h"
#include "ai/HerdAnimalActuator.h"
#include "ai/InfantryAI.h"
#include "ai/InfantryActuator.h"
#include "ai/LandVehicleAI.h"
#include "ai/LandVehicleActuator.h"
#include "ai/WalkerActuator.h"
#include "ai/WorldState.h"
#include "utility/Assert.h"

namespace {

// The senses of a kind whose own classification is not built yet: they take contacts and
// herd calls, and let every query run on.
class CUnclassifyingSenses : public CDefaultAI {
 public:
  using CDefaultAI::CDefaultAI;
  bool notice(std::uint32_t, std::uint32_t, const Vector3*) override { return true; }
};

// ANIMAL_CIVILIAN_CAR is not counted here. The two make functions add it by a separate test, so it
// shares the land vehicle parts, while registerKindStates gives it a shorter list of its own.
bool isLandVehicle(std::uint32_t t) { return t == ANIMAL_LANDVEHICLE_EF || t == ANIMAL_LANDVEHICLE_ISC; }
bool isAirVehicle(std::uint32_t t) { return t == ANIMAL_AIRVEHICLE_EF || t == ANIMAL_AIRVEHICLE_ISC; }
bool brainKindsIsPlayerMachine(std::uint32_t t) { return t == ANIMAL_EFVADAD || t == ANIMAL_ISCVADAD; }
bool isBloke(std::uint32_t t) { return t == ANIMAL_BLOKE_ISC || t == ANIMAL_BLOKE_EF; }
// CBrain::init has already built the motion controller when this test first runs; it then gives up
// before the weapon, actuator and states are made.
bool refused(std::uint32_t t) { return t == ANIMAL_VADAD || t == ANIMAL_RAPTOR; }

// The air vehicles of these definitions fly where nothing else is: they never swerve.
bool airDefinitionWithoutAvoiding(std::uint32_t defIndex) {
  // The numbers are positions in the animal manager's definition table, so moving a definition to
  // another slot changes which units swerve. An air vehicle with defIndex 33 gets no
  // CAvoidingState, one with 34 does.
  return defIndex == 31 || defIndex == 32 || defIndex == 33 || defIndex == 38;
}

}  // namespace

// Fills in the brain's world state, herd and senses, in that order, because the senses'
// constructors take the world state pointer. The brain owns the world state and senses; the herd
// is only borrowed from the unit.
bool makeKindWorldStateAndSenses(CBrain* brain, std::uint32_t typeId) {
  // Tested before anything is allocated, so a false result leaves the brain's pointers as they
  // were.
  if (refused(typeId)) {
    assertFailed("0", __FILE__, __LINE__);
    return false;
  }
  if (isLandVehicle(typeId) || typeId == ANIMAL_CIVILIAN_CAR)
    brain->d_pWorldState = new CLandVehicleWorldState;
  else if (isAirVehicle(typeId))
    brain->d_pWorldState = new CAirVehicleWorldState;
  else if (typeId == ANIMAL_STEG)
    brain->d_pWorldState = new CStegWorldState;
  else if (isBloke(typeId) || typeId == ANIMAL_CIVILIAN || brainKindsIsPlayerMachine(typeId))
    brain->d_pWorldState = new CBlokeWorldState;
  else if (typeId == ANIMAL_DOODLEBUG)
    brain->d_pWorldState = new CDoodlebugWorldState;
  else
    brain->d_pWorldState = new CWorldState;
  // A player machine's brain is given no herd here, even if its unit has one. For other units this
  // must come before registerKindStates and applySenseParameters, which both read the brain's
  // herd.
  if (!brainKindsIsPlayerMachine(typeId)) {
    auto* unit = dynamic_cast<CAnimal*>(brain->getOurGameObject());
    if (unit && unit->d_pMyHerd) brain->d_pMyHerd = unit->d_pMyHerd;
  }
  // These tests repeat the chain above and must stay in step with it, so that each kind's senses
  // receive the world state class made for that kind.
  if (isLandVehicle(typeId) || typeId == ANIMAL_CIVILIAN_CAR)
    brain->d_pSenses = new CLandVehicleAI(brain, brain->d_pWorldState);
  else if (isAirVehicle(typeId))
    brain->d_pSenses = new CAirVehicleAI(brain, brain->d_pWorldState);
  else if (typeId == ANIMAL_STEG)
    brain->d_pSenses = new CStegAI(brain, brain->d_pWorldState);
  else if (isBloke(typeId) || typeId == ANIMAL_CIVILIAN || brainKindsIsPlayerMachine(typeId))
    brain->d_pSenses = new CBlokeAI(brain, brain->d_pWorldState);
  else if (typeId == ANIMAL_DOODLEBUG)
    brain->d_pSenses = new CDoodlebugAI(brain, brain->d_pWorldState);
  else
    brain->d_pSenses = new CUnclassifyingSenses(brain, brain->d_pWorldState);
  return true;
}

// Returns a new actuator that CBrain::init stores in the brain, or null for a type that no branch
// matches. The weapon is not set here: init hands it over after the states are registered.
CActuatorBase* makeKindActuator(CBrain* brain, std::uint32_t typeId) {
  if (refused(typeId)) {
    assertFailed("0", __FILE__, __LINE__);
    return nullptr;
  }
  CUnitActuator* actuator = nullptr;
  if (isLandVehicle(typeId) || typeId == ANIMAL_CIVILIAN_CAR)
    actuator = new CLandVehicleActuator(brain);
  else if (isAirVehicle(typeId))
    actuator = new CAirVehicleActuator(brain);
  else if (typeId == ANIMAL_DOODLEBUG)
    actuator = new CDoodlebugActuator(brain);
  else if (isBloke(typeId) || typeId == ANIMAL_CIVILIAN)
    actuator = new CBlokeActuator(brain);
  else if (typeId == ANIMAL_STEG)
    return new CStegActuator(brain);
  else if (brainKindsIsPlayerMachine(typeId))
    actuator = new CMechActuator(brain);
  // The ANIMAL_STEG branch has already returned, so its actuator keeps the setting its constructor
  // gave it.
  if (actuator) actuator->d_useIdleAnim = false;
  return actuator;
}

// Must run after the weapon and herd are in place, since both are read once here and decide which
// states exist. For example, an armed bloke in a herd gets eight states, while one with neither
// gets five.
void registerKindStates(CBrain* brain, std::uint32_t typeId, std::uint32_t defIndex) {
  // The dynamic_cast proves the body is a CAnimal before the static_cast relies on it; any other
  // body counts as unarmed.
  const bool armed = dynamic_cast<CAnimal*>(brain->getOurGameObject()) &&
                     static_cast<CAnimal*>(brain->getOurGameObject())->getWeaponDesc() != nullptr;
  const bool herd = brain->getMyHerd() != nullptr;
  // Each kind's branch below passes true exactly once, to name its default state.
  auto add = [brain](CFState* state, bool isDefault = false) { brain->addState(state, isDefault); };

  if (typeId == ANIMAL_STEG) {
    add(new CKilledState(brain));
    add(new CPathErrorState(brain));
    add(new CRunAwayHeardState(brain));
    add(new CAvoidingState(brain));
    if (herd) add(new CHerdRouteFollowerState(brain));
    add(new CPathFollowerState(brain));
    add(new CWaitState(brain), true);
    if (herd) add(new CAdvancedLonelyState(brain));
  } else if (isBloke(typeId) || isLandVehicle(typeId) || isAirVehicle(typeId)) {
    add(new CKilledState(brain));
    // A unit going round a body on its route is not brought back into it.
    if (!isAirVehicle(typeId)) add(new CAvoidingState(brain, true));
    add(new CPathErrorState(brain, !isAirVehicle(typeId), true));
    // Ground kinds add their avoiding state before the path error state, air vehicles after it and
    // without the extra argument, so no unit in this branch gets two.
    if (isAirVehicle(typeId) && !airDefinitionWithoutAvoiding(defIndex)) add(new CAvoidingState(brain));
    if (armed) add(new CWeaponsFireState(brain));
    if (herd) add(new CHerdRouteFollowerState(brain));
    add(new CPathFollowerState(brain));
    add(new CBasicWaitState(brain), true);
    if (herd) add(new CAdvancedLonelyState(brain));
  } else if (typeId == ANIMAL_CIVILIAN) {
    add(new CKilledState(brain));
    add(new CPathErrorState(brain));
    add(new CRunAwayHeardState(brain));
    add(new CAvoidingState(brain));
    add(new CPathFollowerState(brain));
    add(new CBasicWaitState(brain), true);
  } else if (typeId == ANIMAL_CIVILIAN_CAR) {
    add(new CKilledState(brain));
    add(new CPathErrorState(brain));
    add(new CPathFollowerState(brain));
    add(new CBasicWaitState(brain), true);
  } else if (typeId == ANIMAL_DOODLEBUG) {
    add(new CKilledState(brain));
    add(new CAvoidingState(brain));
    add(new CPathFollowerState(brain));
    // The default here is chasing, and this kind has no waiting state. Neither the weapon nor the
    // herd changes its list.
    add(new CChaseState(brain), true);
  } else if (brainKindsIsPlayerMachine(typeId)) {
    // A walking machine too: the plain way round, across its heading, was led back into the
    // body on its beat by the path error state, over and over.
    add(new CAvoidingState(brain, true));
    add(new CPathErrorState(brain));
    // The weapon here is the wrapper createWeapon put round the machine's current gun; with no gun
    // at assembly, this state is left out.
    if (armed) add(new CWeaponsFireState(brain));
    add(new CPathFollowerState(brain));
    add(new CBasicWaitState(brain), true);
  } else {
    // Reached by the types that were given the plain CWorldState and CUnclassifyingSenses; no
    // state is added for them.
    assertFailed("0", __FILE__, __LINE__);
  }
}
