#pragma once
// WeaponElement: the game object of one fired shot (a bullet, rocket, grenade or beam pulse).
// Its definition (the WeaponElementDef that fired it) moves it, tests its collisions, draws it
// and decides when it ends; the object holds the flight state (ElementDrawData, from the
// weapon medium pool), runs the element effects, lights, trail and flight sound, registers
// hits and carries the contact damage that what it touches takes.
//
//   theObjectManager->createObjectOfType(0x01000004, owner, definition, &launch, &direction,
//                                        &angles, &offset, &launcherSpeed, &shotSpeed);
//   ... every step the object manager runs update, contacts, animate; animate queues the
//   element for deletion once its definition says it has finished.
//
// Lives in a slot of the game-object factory's pool; registerWithFactory installs its row.
#include "GameObjects/LocalGameObject.h"

#include <cstdint>

class WeaponElementDef;
struct DamageRecord;
struct ElementDrawData;

class WeaponElement : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x01000004;

  WeaponElement();
  // Gives back everything the flight held: lights, effects, trail buffer, model, draw data,
  // collision and physics objects, the resource cost and the reference on the definition.
  ~WeaponElement() override;

  // The factory's row of type 0x01000004.
  static bool registerWithFactory();

  const char* getTypeName() const override { return "WeaponElement"; }
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  bool animate(std::uint32_t stepMs) override;
  void render() override;
  void reportKill(CGameObject* victim) override;
  // (definition, launch position, direction, angles, shot offset, launcher speed, shot speed);
  // false when the flight state cannot be had, so the element is never entered.
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override;
  // Elements are never made from a network message.
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override;
  bool GetCurrentDirection(Vector3& out) override;
  bool GetCurrentSpeed(float& out) override;
  // Its flight over the step about to be made: the speed is per second (per step for a
  // physics-driven element).
  Vector3 getStepMotion() override;
  bool isStatic() override { return false; }
  // The definition's Damage block while the world's damage is on.
  bool getDamageRecord(DamageRecord* out) override;

  // Whether this element may hurt the object of this handle (owner and team rules).
  bool canDamage(std::uint32_t handle);
  // What one contact with this element costs the object touched (0 with damage off).
  std::int32_t getContactDamage() const { return contactDamage; }
  // The element hit something that stops it.
  bool isStopped() const;

  ElementDrawData* getDrawData() const { return drawData; }
  WeaponElementDef* getDefinition() const { return definition; }
  // Whether radars show this element (its definition's radar flag).
  bool showsOnRadar() const;
  std::uint32_t getAge() const { return age; }

  // The object types whose contacts register as hits.
  static bool registersHitsOn(std::uint32_t typeId);

 private:
  void registerHit(CGameObject* other, const Vector3& normal, const Vector3& point);
  void startElementEffects();
  void updateElementEffects();
  void stopElementEffect(std::int32_t i);
  void updateTrailPoints();
  // Where effect i of the table sits and how it is turned, following the element.
  void placeEffect(std::int32_t i, Vector3* position, Matrix3x3* orientation) const;

 protected:
  // Test kinds that stand for a fired element set these directly.
  ElementDrawData* drawData = nullptr;
  std::uint32_t age = 0;
  WeaponElementDef* definition = nullptr;
  std::int32_t contactDamage = 0;
  std::int32_t resourceCost = 0;
};
