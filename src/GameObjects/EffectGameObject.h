#pragma once
// CEffectGameObject: the "Effect" a level's instantiation script places (factory row
// 0x01000006). It holds one effect object of a named definition, started at its own place,
// can follow another object by instance name (100 units above it), can restart its effect
// after a period, and is switched on and off by events 2 and 3 of the level logic. It draws
// nothing (the effect manager draws the live effect), takes part in no contacts and sends no
// network messages; code and network messages cannot create it.
#include "GameObjects/LocalGameObject.h"

#include <cstdint>

class CParticleSystemEffect;

class CEffectGameObject final : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000006;
  static constexpr std::uint32_t NAME_LENGTH = 32;  // with the terminator
  static constexpr float PARENT_CLEARANCE = 100.0f;
  // Position_Parent for an effect that follows nothing; compared with letter case.
  static constexpr const char* NO_PARENT = "SYS_NONE";

  CEffectGameObject();
  // Stops and releases the held effect object.
  ~CEffectGameObject() override;
  // Gives the factory this class for its row (start-up, and fixtures after a reset).
  static bool registerWithFactory();

  const char* getTypeName() const override { return "Effect"; }
  void update(std::uint32_t) override {}
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  void onContact(CGameObject*) override {}
  // The periodic restart and the following of the parent; never reports movement.
  bool animate(std::uint32_t stepMs) override;
  void render() override {}
  bool initialise(std::uint32_t, std::va_list*) override { return false; }
  // Common keys, the inputs, the restart period, the place, the parent and the definition;
  // the answer is whether the effect started.
  bool readParameters(CBlock* block, std::uint32_t owner) override;
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override;
  bool isStatic() override { return false; }

  // The input handlers of events 2 and 3: the emitter resumes or pauses.
  void switchOn(void* data);
  void switchOff(void* data);

  CParticleSystemEffect* getEffect() const { return d_pEffect; }
  const char* getParentName() const { return d_parentName; }
  const char* getEffectName() const { return d_effectName; }
  std::uint32_t getRestartPeriod() const { return d_restartPeriod; }
  std::uint32_t getLastRestartTime() const { return d_lastRestartTime; }

  Vector3 d_position;
  Matrix3x3 d_orientation;
  std::uint32_t d_parentHandle = 0;

 private:
  // Takes a fresh effect object of the definition and starts it at the object's place.
  bool startEffect();
  void dropEffect();

  CParticleSystemEffect* d_pEffect = nullptr;
  char d_parentName[NAME_LENGTH] = "";
  char d_effectName[NAME_LENGTH] = "";
  std::uint32_t d_restartPeriod = 0;
  std::uint32_t d_lastRestartTime = 0;
};
