#pragma once
// CPickup: a spinning model above the ground that the player machine collects by touching
// it (factory type 0x0100000b, "Pickup"). Only code makes pickups:
//
//   weapon pickup (the multiplayer rules, at each pickup point):
//     createObjectOfType(0x0100000b, 0, pickupType, &position, &orientation)
//     collected: the player gets the type's weapon; the pickup is away for the respawn time
//   ammo pickup (the animal manager, where a destroyed object carried one):
//     createObjectOfType(0x0100000b, ownerHandle, &position, &orientation, team)
//     collected by a machine whose weapons are not full: half a refill; the pickup goes
//
// The model stands 100 units above the given point plus the ground there, is drawn turning
// about z by the game time (the pickup itself keeps its placed orientation) and plays its
// pickup type's animation in a loop.
#include "GameObjects/LocalGameObject.h"
#include "utility/vectormath.h"

#include <cstdint>

class CModelAnim;
class CModelInst;

class CPickup : public CLocalGameObject {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x0100000b;
  static constexpr float HEIGHT_ABOVE_GROUND = 100.0f;
  static constexpr float SPIN_RATE = 0.5f;  // turns per second
  static constexpr float AMMO_REFILL = 0.5f;
  // Radians per ms per unit of spin rate: a turn per second.
  static constexpr float SPIN_RADIANS_PER_MS = 0.0062831854f;

  CPickup() { d_typeId = TYPE_ID; }
  // Gives back the collision object and the model instance and deletes the animation.
  ~CPickup() override;

  // Gives the game-object factory the pickup's constructor and block size.
  static bool registerWithFactory();
  // The ammo pickups' rotating pickup type back to its program-start value (fixtures).
  static void resetAmmoPickupIndex();

  const char* getTypeName() const override { return "Pickup"; }
  // False, with the reason reported, when the model or its collision cannot be made or an
  // ammo pickup meets a level without pickup types: the object manager gives it back.
  bool initialise(std::uint32_t ownerHandle, std::va_list* args) override;
  // Only code makes pickups.
  bool readParameters(CBlock*, std::uint32_t) override { return false; }
  // Counts down the respawn time of a collected weapon pickup.
  void update(std::uint32_t stepMs) override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  // Plays the animation while available; the pickup never moves (false).
  bool animate(std::uint32_t stepMs) override;
  // Draws the model turned by the spin at the game time; the pickup itself does not turn.
  void render() override;
  // The drawn turn about z at a game time (ms).
  Matrix3x3 spinAt(std::uint32_t timeMs) const;
  void initialiseForNetwork() override {}
  bool GetCurrentPosition(Vector3& out) override;
  bool getOrientation(const Matrix3x3** out) override;
  bool isStatic() override { return true; }

  bool isAvailable() const { return d_available != 0; }
  bool isAmmoPickup() const { return d_ammoPickup != 0; }

  CModelInst* d_pModelInst = nullptr;
  float d_fadeDistance = -1.0f;
  float d_drawDistance = -1.0f;
  std::uint32_t d_modelTypeId = 0;
  std::int32_t d_respawnCountdown = 0;
  std::uint32_t d_available = 1;
  std::uint32_t d_pickupType = 0;
  CModelAnim* d_pAnim = nullptr;
  std::uint8_t d_ammoPickup = 0;
  float d_spinRate = SPIN_RATE;
  float d_heightAboveGround = HEIGHT_ABOVE_GROUND;

 private:
  bool setUpModel(std::uint32_t pickupType, const Vector3& position, const Matrix3x3& orientation);
  void attachAnimation(const char* animFile);
  bool setUpCollision();
  void collect(CGameObject* machine);

  std::uint32_t d_modelHandle = 0;
  std::uint32_t d_collisionHandle = 0;
};
