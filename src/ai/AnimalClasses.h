#pragma once
// The AI unit classes built on CAnimal. Five families decide how a body is set up and
// moved, how it answers contacts, hits and damage and what it leaves when it dies:
//
//   CAnimalWalker       walking bodies with their own knock-back (herd animals, infantry)
//     CAnimalSteg       herd animal, team 2
//     CAnimalBloke      infantry and civilians on foot: CAnimalBlokeISC, CAnimalBlokeEF, CAnimalCivilian
//   CAnimalMachine      bodies that answer contacts as vehicles
//     CAnimalLandVehicle  CAnimalLandVehicleEF, CAnimalLandVehicleISC, CAnimalCivilianCar
//     CAnimalAirVehicle   CAnimalAirVehicleEF, CAnimalAirVehicleISC
//     CAnimalDoodlebug    flying creature, team 0
//
// A concrete class decides only its type name and team; the team is stored before anything
// else at initialisation, because the common part counts team-0 units.
#include "ai/Animal.h"

#include <cstdint>

// The shared form of the walking families.
class CAnimalWalker : public CAnimal {
 public:
  CAnimalWalker(std::int32_t team, const char* typeName) : d_classTeam(team), d_typeName(typeName) {}
  const char* getTypeName() const override { return d_typeName; }

  bool initialise(std::uint32_t creator, std::va_list* args) override;
  bool readParameters(CBlock* block, std::uint32_t creator) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  void render() override;
  bool GetCurrentDirection(Vector3& out) override;
  bool GetCurrentSpeed(float& out) override;
  // The motion of one logic step, as the contacts sweep it: the walking controller's speed is
  // per second, the knock-back per step.
  bool GetCurrentVelocity(Vector3& out) override;
  void postLoad() override;
  std::uint32_t getRemovalDelay() override { return CORPSE_DELAY_MS; }
  bool skipRemovalDelay() override { return d_gibbed != 0; }
  void onRemoval() override;  // leaves the corpse
  void setVelocity(float* velocity) override;
  void takeDamage(float amount, CGameObject* source) override;
  std::int32_t getDebugText(std::int32_t x, std::int32_t y) override;

  // Where the collision shapes sit relative to the body, taken once after the set-up.
  void captureShapeOffsets();
  // Moves the collision shapes to the body (they are moved, never turned).
  void placeShapes();

  std::uint8_t d_gibbed = 0;
  Vector3 d_rootShapeOffset;
  Vector3 d_childShapeOffset;

 protected:
  // What the family adds after the common steps: the speed limit and its knock-back.
  virtual void classPart();
  // Infantry does not stop for tree clumps.
  virtual bool ignoresTreeClumps() const { return false; }

 private:
  std::int32_t d_classTeam;
  const char* d_typeName;
};

class CAnimalSteg : public CAnimalWalker {
 public:
  CAnimalSteg() : CAnimalWalker(UNIT_TEAM_NEUTRAL, "AnimalSteg") { d_typeId = ANIMAL_STEG; }

 protected:
  void classPart() override;
};

class CAnimalBloke : public CAnimalWalker {
 public:
  using CAnimalWalker::CAnimalWalker;
  void setVelocity(float* velocity) override;

 protected:
  bool ignoresTreeClumps() const override { return true; }
};

class CAnimalBlokeISC : public CAnimalBloke {
 public:
  CAnimalBlokeISC() : CAnimalBloke(UNIT_TEAM_ISC, "Animal_Bloke_ISC") {}
};
class CAnimalBlokeEF : public CAnimalBloke {
 public:
  CAnimalBlokeEF() : CAnimalBloke(UNIT_TEAM_EF, "Animal_Bloke_EF") {}
};
class CAnimalCivilian : public CAnimalBloke {
 public:
  CAnimalCivilian() : CAnimalBloke(UNIT_TEAM_CIVILIAN, "Animal_Civilian") {}
};

// The shared vehicle form of contacts and the team-first initialisation.
class CAnimalMachine : public CAnimal {
 public:
  CAnimalMachine(std::int32_t team, const char* typeName) : d_classTeam(team), d_typeName(typeName) {}
  const char* getTypeName() const override { return d_typeName; }

  bool initialise(std::uint32_t creator, std::va_list* args) override;
  bool readParameters(CBlock* block, std::uint32_t creator) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  void postLoad() override;
  std::int32_t getDebugText(std::int32_t, std::int32_t y) override { return y; }

  // The highlight a player's shot asks of an enemy machine that shows its energy bar.
  void requestHitFlash(CGameObject* element);

 protected:
  virtual void classPart() = 0;
  // The body's own set-up after the common post-create steps.
  virtual void setUpBody() {}
  // The allied vehicles of the ninth campaign mission are weaker.
  void applyCampaignHealth();

 private:
  std::int32_t d_classTeam;
  const char* d_typeName;
};

class CAnimalLandVehicle : public CAnimalMachine {
 public:
  using CAnimalMachine::CAnimalMachine;

 protected:
  void classPart() override;
  void setUpBody() override;
};
class CAnimalLandVehicleEF : public CAnimalLandVehicle {
 public:
  CAnimalLandVehicleEF() : CAnimalLandVehicle(UNIT_TEAM_EF, "Animal_Landvehicle_EF") {}
};
class CAnimalLandVehicleISC : public CAnimalLandVehicle {
 public:
  CAnimalLandVehicleISC() : CAnimalLandVehicle(UNIT_TEAM_ISC, "Animal_Landvehicle_ISC") {}

 protected:
  void classPart() override;
};
class CAnimalCivilianCar : public CAnimalLandVehicle {
 public:
  CAnimalCivilianCar() : CAnimalLandVehicle(UNIT_TEAM_CIVILIAN, "Animal_Civilian_Car") {}
};

class CAnimalAirVehicle : public CAnimalMachine {
 public:
  using CAnimalMachine::CAnimalMachine;
  bool GetCurrentDirection(Vector3& out) override;
  bool GetCurrentSpeed(float& out) override;
  std::int32_t getDebugText(std::int32_t x, std::int32_t y) override;
  // Horizontal speed x direction, the vertical speed, plus the knock-back while active.
  Vector3 airVelocity() const;

 protected:
  void classPart() override;
  void setUpBody() override;
};
class CAnimalAirVehicleEF : public CAnimalAirVehicle {
 public:
  CAnimalAirVehicleEF() : CAnimalAirVehicle(UNIT_TEAM_EF, "Animal_Airvehicle_EF") {}
};
class CAnimalAirVehicleISC : public CAnimalAirVehicle {
 public:
  CAnimalAirVehicleISC() : CAnimalAirVehicle(UNIT_TEAM_ISC, "Animal_Airvehicle_ISC") {}

 protected:
  void classPart() override;
};

class CAnimalDoodlebug : public CAnimalMachine {
 public:
  CAnimalDoodlebug() : CAnimalMachine(UNIT_TEAM_EF, "Animal_Doodlebug") { d_typeId = ANIMAL_DOODLEBUG; }
  bool animate(std::uint32_t stepMs) override;
  void addVelocity(float* velocity) override;
  void setVelocity(float* velocity) override;
  void takeDamage(float amount, CGameObject* source) override;

  // Whether the first player's camera rig lies within the senses' sight range.
  bool playerWithinSight();

 protected:
  void classPart() override;
  void setUpBody() override;
  // The new velocity becomes the speed and direction.
  void takeVelocity(const Vector3& v);
};
