#pragma once
// The two element kinds: Element_INSTANT (beams and instant hits) and Element_PROJECTILE
// (moving projectiles), each from the weapon pool under its own record type. Here: their
// fields and defaults, their draw data and the projectile's waiting shot models; the flight
// of what they fire belongs to the fired-element files.
#include "weapons/WeaponElementDef.h"
#include "weapons/WeaponMemory.h"

class Element_INSTANT final : public WeaponElementDef {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::INSTANT_ELEMENT)
  Element_INSTANT() : WeaponElementDef(WeaponElementDef::Element_INSTANT) { collisionPrimitive = PRIMITIVE_RAY; }

  // A block of the medium pool (type 0); false when it is full.
  bool createDrawData(ElementDrawData** out) override;

  std::uint32_t BurstDuration = 0;
  std::int32_t ColourR = 255, ColourG = 255, ColourB = 255;
  float CollisionRadius = 0.0f;
  std::uint32_t CollisionDuration = 0;
  float CollisionLength = 0.0f;
  bool StopCollisionAtGround = true;
  bool StopCollisionAtObject = true;

 protected:
  std::uint32_t displayRecoilSpan() const override { return BurstDuration; }
};

class Element_PROJECTILE final : public WeaponElementDef {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::PROJECTILE_ELEMENT)
  Element_PROJECTILE() : WeaponElementDef(WeaponElementDef::Element_PROJECTILE) {}

  // A block of the medium pool (type 1); false when it is full.
  bool createDrawData(ElementDrawData** out) override;
  // With VisibleBeforeLaunch: the shots still to come show their models at the weapon.
  void placeShotModels(const TCascadedNode& weaponTransform) override;

  float CollisionRadius = 0.0f;
  float CollisionMinLength = 0.0f;
  Vector3 CollisionCylinderOffset;
};
