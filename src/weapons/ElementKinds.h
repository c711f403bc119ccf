#pragma once
// The two element kinds: Element_INSTANT (beams and instant hits: a ray or cylinder from the
// launch point that lives for a fixed burst) and Element_PROJECTILE (moving bodies driven by
// their controller that end by time, distance, target hit or contact and then play their
// expire effect), each from the weapon pool under its own record type. Their operations on
// a fired element live in InstantElement.cpp and ProjectileElement.cpp.
#include "weapons/WeaponElementDef.h"
#include "weapons/WeaponMemory.h"

class Element_INSTANT final : public WeaponElementDef {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::INSTANT_ELEMENT)
  Element_INSTANT() : WeaponElementDef(WeaponElementDef::Element_INSTANT) { collisionPrimitive = PRIMITIVE_RAY; }

  // A block of the medium pool (type 0); false when it is full.
  bool createDrawData(ElementDrawData** out) override;
  void destroyDrawData(ElementDrawData* d) override;
  bool initialiseElement(ElementDrawData* d, const Vector3* angles, const float* launcherSpeed, WeaponElement* e,
                         const float* shotSpeed) override;
  void renderElement(ElementDrawData* d) override;
  void moveElement(ElementDrawData* d, std::uint32_t age, CCollisionObject* collision) override;
  // Over once the age passes both BurstDuration and CollisionDuration.
  bool isExpired(std::uint32_t age, ElementDrawData* d) override;
  bool stopsOnContact() override { return StopCollisionAtGround; }
  void limitCollision(ElementDrawData* d, std::uint8_t* collisionEnabled) override;
  // The ground test, then the object test, shortening the ray to what it meets.
  void checkCollisions(ElementDrawData* d, std::uint32_t stepMs) override;
  // The beam's fade: 0 until BeginFadeOutDuration, then rising to 1 at BurstDuration.
  float fadeAt(std::uint32_t age) const;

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
  void destroyDrawData(ElementDrawData* d) override;
  bool initialiseElement(ElementDrawData* d, const Vector3* angles, const float* launcherSpeed, WeaponElement* e,
                         const float* shotSpeed) override;
  void renderElement(ElementDrawData* d) override;
  void moveElement(ElementDrawData* d, std::uint32_t age, CCollisionObject* collision) override;
  // The expiry sequence: decides expiry, starts and runs the expire effect; true once it is over.
  bool isExpired(std::uint32_t age, ElementDrawData* d) override;
  bool getExpiryDamage(ElementDrawData* d, std::uint32_t age, float* damage) override;
  bool stopsOnContact() override;
  void checkCollisions(ElementDrawData* d, std::uint32_t stepMs) override;
  // The model's alpha at an age: 255 until BeginFadeOut, then falling to 0 over FadeOutDuration.
  std::int32_t modelAlphaAt(std::uint32_t age) const;
  // With VisibleBeforeLaunch: the shots still to come show their models at the weapon.
  void placeShotModels(const TCascadedNode& weaponTransform) override;

  float CollisionRadius = 0.0f;
  float CollisionMinLength = 0.0f;
  Vector3 CollisionCylinderOffset;
};
