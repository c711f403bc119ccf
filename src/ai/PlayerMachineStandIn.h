#pragma once
// ===========================================================================================
// STAND-IN for the player machine's game object and brain (replaced by the player machine's
// own issue). It holds what the AI units and the animal manager use of them: the machine on
// CAnimal with its creation records and aim point, and CVadadBrain with the mech AI brain an
// AI-driven machine is given, its gun actuator and its 32-bit state field. Nothing here
// moves, aims or fires. The weapons' stand-in machine (Fenwold/AnimalVadadStandIn.h)
// already holds the class name AnimalVadad, so this one is AnimalVadadUnit until the player
// machine's issue makes the two one class.
// ===========================================================================================
#include "ai/Animal.h"

#include <cstdint>

class CActuatorBase;
class CInputMap;
class Weapon;

class CVadadBrain : public CBrain {
 public:
  explicit CVadadBrain(CGameObject* body) : CBrain(body) {}
  ~CVadadBrain() override { delete pMechAIBrain; }

  // The input the driving AI wrote this step, which the machine's controls read as a player's;
  // null for a player's machine or an AI without its walker actuator.
  const CInputMap* aiInputMap() const;

  CBrain* pMechAIBrain = nullptr;          // owned: the AI that drives an AI-driven machine
  CActuatorBase* d_pGunActuator = nullptr;  // not owned
  // The weapon the gun actuator holds now (not owned; set by tests until the actuator has one).
  Weapon* d_pGunWeapon = nullptr;
  std::uint32_t d_state = 0;
};

// The weapon a machine's gun actuator holds now, which its driving AI borrows; null without one.
inline Weapon* gunActuatorWeapon(const CVadadBrain* brain) { return brain->d_pGunActuator ? brain->d_pGunWeapon : nullptr; }

// The creation record of a player machine, passed by pointer as the single creation argument.
struct TVadadCreationRecord {
  CAnimalMgr* animalMgr = nullptr;
  Vector3 position;
  const std::int32_t* player = nullptr;  // null for an AI-driven machine
  std::uint32_t defIndex = 0;
};

class AnimalVadadUnit : public CAnimal {
 public:
  AnimalVadadUnit() {
    d_typeId = ANIMAL_VADAD;
    d_team = UNIT_TEAM_PLAYER;
  }
  const char* getTypeName() const override { return "AnimalVadad"; }
  bool initialise(std::uint32_t creator, std::va_list* args) override;
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  void postLoad() override;
  std::int32_t getDebugText(std::int32_t, std::int32_t y) override { return y; }
  // Where the machine aims: ahead of it along its heading, or its position without a body.
  Vector3 getAimPoint();

  std::int32_t d_player = -1;  // -1: AI-driven
};
