#pragma once
// CBrain: the brain of every computer-driven unit and of the generic static objects that
// sense and shoot. It is an AI object base that is also the finite-state machine of the
// unit's behaviour states (ai/BehaviourStates.h). init assembles the body's parts by unit
// type (animation instance, motion controller, world state, senses, AI weapon, actuator,
// states, sense parameters, activation range); every logic step updateAI switches the brain
// on or off by the players' distance, senses when the world state asks for it, aims the
// turret, advances the weapon and runs the states; actuate, from the body's animate, lets
// the actuator carry out what the states asked.
//
//   CBrain* brain = new CBrain(unit);
//   brain->init(MOTION_GROUND_VEHICLE, ANIMAL_LANDVEHICLE_EF, defIndex);
//   every logic step: brain->updateAI(); ... brain->actuate();
//   delete brain;     // states, senses, world state, actuator and motion go with it
//
// Brains that are switched on are counted in CAnimalMgr::s_numActiveBrains.
#include "ai/AIBase.h"
#include "ai/FState.h"

#include <cstdint>

class CGameObject;
class CHerd;
class CSenses;
class CTurretController;
class CWorldState;
class Weapon;

class CBrain : public CAIBase, public CFStateMgr {
 public:
  // Debug output category of the brain's activation lines.
  static constexpr std::uint32_t DEBUG_MASK = 0x1000;

  explicit CBrain(CGameObject* body);
  ~CBrain() override;

  // Reads the motion kind, type and definition index from the body (a unit) and assembles.
  void init() override;
  // The per-type assembly; false when the body cannot be built (no animation group for a
  // walking kind, an unknown kind or type).
  bool init(std::int32_t motionKind, std::uint32_t typeId, std::uint32_t defIndex);
  // The assembly of a generic static object that senses within range.
  void initForStaticObject(std::uint32_t range);
  // A test fixture may hand out a unit's parts instead of the type's assembly (null: none).
  static inline void (*s_giveParts)(CBrain* brain) = nullptr;

  void updateAI() override;
  void updateWeapon() override;
  void actuate() override;
  std::int32_t drawDebug(std::int32_t x, std::int32_t y) override;
  CWorldState* getWorldState() override;
  bool isOn() override { return d_on; }

  // Switch off (a permanent one also stops the activation test from switching it on again)
  // and on; both answer whether they changed anything.
  bool shutDown(bool permanent);
  bool restart();
  // The actuator's speeds from the definition, scaled.
  void setScale(float scaleFactor);
  // The world state re-picks its references, then the senses evaluate again: for callers
  // whose entry's object has gone.
  void reevaluate();
  // Whether a player is near enough to the object for its brain to be on.
  static bool isInActivationRange(CGameObject* pGObj, float rangeSq);
  // The largest range whose square a 32-bit unsigned holds.
  static constexpr std::uint32_t MAX_SQUARED_RANGE = 65535;
  // The whole part of a level-data distance, held to [0, limit]; not a number gives 0.
  static std::uint32_t wholeUnits(float value, std::uint32_t limit);

  CSenses* getSenses() const { return d_pSenses; }
  CHerd* getMyHerd() const { return d_pMyHerd; }

  CSenses* d_pSenses = nullptr;          // owned
  CWorldState* d_pWorldState = nullptr;  // owned
  CHerd* d_pMyHerd = nullptr;            // not owned; null outside a herd
  bool d_on = false;
  bool d_leaveMech = false;
  bool d_collisionOffByBrain = false;
  bool d_restartable = true;
  std::uint32_t d_activationRangeSq = 0;
  // Never shut down for being out of range (the unit's Permanently_active key).
  bool d_permanentlyActive = false;
  bool d_aiDriven = false;  // a player machine's AI brain drives it
  // init gave the body its parts; false leaves a body that cannot be built.
  bool d_assembled = false;

 private:
  // The turret follows the closest enemy, for the bodies that aim one.
  void updateTurret();
  // The bodies whose turret and weapon the brain drives.
  bool drivesWeapon() const;
  // The body's turret and weapon when the brain drives them (null otherwise).
  void bodyTurretAndWeapon(CTurretController** turret, Weapon** weapon) const;
  // Sense parameters from the definition (or the player machine's fixed ones).
  void applySenseParameters(std::uint32_t typeId, std::uint32_t defIndex);
  // The AI weapon of the body, made from the definition's file for the armed kinds.
  void createWeapon(std::uint32_t typeId, std::uint32_t defIndex);
  void takeActivationRange(std::uint32_t atLeast);
};

// An AI unit that has a brain.
class CBrainOwner {
 public:
  virtual ~CBrainOwner() = default;
  virtual CBrain* getBrain() = 0;
};
