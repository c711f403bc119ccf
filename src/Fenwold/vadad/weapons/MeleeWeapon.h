#pragma once
// ===========================================================================================
// MeleeWeapon: the player machine's melee weapon, a game object of its own (factory type
// 0x01000005, "MeleeWeapon"). It carries a collision cylinder from the machine's hand to the
// weapon's tip and the attack sequencer of its combination of blows. The machine's weapon
// control creates it with the machine as owner, gives it the mech data's melee times,
// presses it when the player attacks and moves it every frame; objects its cylinder touches
// are told of the hit, the owner never.
//
//   weapon->setTimings(mechData);
//   weapon->press();
//   weapon->update(stepMs, hand, tip, attackHeld);
// ===========================================================================================
#include "Fenwold/vadad/weapons/MeleeAttackSequencer.h"
#include "GameObjects/LocalGameObject.h"
#include "utility/vectormath.h"

#include <cstdint>

class CCollisionCylinder;
class CMechData;

class MeleeWeapon : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000005;
  static constexpr float CYLINDER_RADIUS = 50.0f;
  static constexpr float CYLINDER_LENGTH = 100.0f;

  MeleeWeapon();
  // Gives the cylinder back.
  ~MeleeWeapon() override;
  // Gives the game-object factory this class for its row.
  static bool registerWithFactory();

  const char* getTypeName() const override { return "MeleeWeapon"; }
  // Keeps the owner and makes the cylinder; a missing cylinder leaves a weapon that hits
  // nothing.
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override;
  // Moved by its owner's weapon control, not by the object manager's step.
  void update(std::uint32_t) override {}
  void onCollision(CGameObject*, const Vector3&, const Vector3&, LList*) override {}
  // Tells another object it was hit when the cylinder touches it; never the owner.
  void onContact(CGameObject* other) override;
  bool animate(std::uint32_t) override { return false; }
  void render() override {}
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override {
    out = base;
    return true;
  }
  bool isStatic() override { return false; }

  void setTimings(const CMechData& data) { sequencer.setTimings(data); }
  void press() { sequencer.press(); }
  // One frame: the hand and tip in the world and whether the attack button is held.
  void update(std::int32_t elapsedMs, const Vector3& hand, const Vector3& tip, bool held);

  std::uint32_t owner = 0;
  // What one touch of the blade takes from a player machine: the weapon set gives it the
  // impact damage of its hand weapon's file (0 while it has none).
  std::int32_t damage = 0;
  CMeleeAttackSequencer sequencer;
  // Set by the weapon set while the melee weapon is in hand.
  std::uint8_t active = 0;
  Vector3 base{15000.0f, 14000.0f, 600.0f};
  Vector3 direction{1.0f, 0.0f, 0.0f};
  Matrix3x3 orientation;
  Vector3 cylinderOffset{0.0f, 0.0f, 0.0f};
  Matrix3x3 cylinderOrientation;
  float length = 0.0f;
  std::uint32_t cylinderHandle = 0;
  CCollisionCylinder* cylinder = nullptr;
};
