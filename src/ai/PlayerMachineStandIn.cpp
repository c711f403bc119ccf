// Stand-in player machine (see the header).
#include "ai/PlayerMachineStandIn.h"

#include "ai/AnimScriptDef.h"
#include "ai/AnimalMgr.h"
#include "ai/ObjAnim.h"
#include "ai/WalkerActuator.h"

bool AnimalVadadUnit::initialise(std::uint32_t creator, std::va_list* args) {
  const std::int32_t team = d_team;  // the factory may have set the side of an AI-driven machine
  if (!CAnimal::initialise(creator, args)) return false;
  d_team = team;
  if (!args) return true;
  const auto* record = va_arg(*args, const TVadadCreationRecord*);
  if (!record) return false;
  d_position = record->position;
  // A null player leaves d_player at -1, the mark of an AI-driven machine.
  if (record->player) d_player = *record->player;
  if (record->animalMgr && record->defIndex < CAnimScriptDef::MAX_DEFS)
    d_pDef = &record->animalMgr->d_def.d_animalDef[record->defIndex];
  return true;
}

void AnimalVadadUnit::postLoad() {
  if (d_postCreated) return;
  d_postCreated = true;
}

Vector3 AnimalVadadUnit::getAimPoint() {
  CObjAnimInstance* m = motion();
  if (!m) return d_position;
  // The aim point lies 1000 times the heading vector from the body's position, which is used here
  // in place of d_position.
  return m->d_physical.position + m->d_physical.heading * 1000.0f;
}

const CInputMap* CVadadBrain::aiInputMap() const {
  // The cast yields null for any other kind of actuator as well as for none. The returned map
  // lives inside the actuator, so it must not be kept beyond the actuator's life.
  const auto* actuator = pMechAIBrain ? dynamic_cast<const CMechActuator*>(pMechAIBrain->d_pActuator) : nullptr;
  return actuator ? &actuator->d_inputMap : nullptr;
}
