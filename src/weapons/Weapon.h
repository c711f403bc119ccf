#pragma once
// Weapon: the run-time object behind one weapons file: up to five elements that share a
// launch position and orientation, an angle value, an owner and a gun model. AI units,
// turrets, scenery objects and clumps hold plain weapons (record type 7 of the weapon pools,
// in the element pool); player weapons derive from it. Callers aim and fire through the
// operations below and read the ammunition and timing state for their decisions and the HUD.
//
// The weapon system (the three pools and one shared immovable physics object) is started
// when the game logic is created and stopped at its shut-down; weapons exist only between.
#include "MatCore8/HWBaseObject.h"
#include "utility/vectormath.h"
#include "weapons/WeaponElementDef.h"
#include "weapons/WeaponLimits.h"

#include <cstddef>
#include <cstdint>

class CModelInst;

class Weapon {
 public:
  static constexpr std::size_t MAX_NAME_LENGTH = 30;

  Weapon();
  virtual ~Weapon();
  Weapon(const Weapon&) = delete;
  Weapon& operator=(const Weapon&) = delete;

  // --- set-up ---
  // False (no change) for a text longer than 30 characters.
  bool setName(const char* text);
  bool setGunModel(const char* modelName);
  void setOwner(std::uint32_t ownerHandle);
  void setElementsPhysicsHandle();
  void setElementsOwner(RecoilCallback callback, std::uint32_t value);
  void setElementsLaunchPosition(const Vector3& position);
  // Drawing only: the elements' waiting shot models at the weapon's transform moved to the
  // muzzle (where they will leave) and the gun model at the gun's. Nothing the logic reads changes (the launch orientation is the
  // logic step's, setLaunchTransform), so a pass that is not drawn leaves the same world.
  void setTransform(const TCascadedNode& weaponTransform, const TCascadedNode& gunTransform);
  // The launch orientation (the muzzle dummy turns with it) from the gun's transform, in the
  // logic step; nothing without a gun model.
  void setLaunchTransform(const TCascadedNode& gunTransform);

  // --- aiming and firing (always true) ---
  bool triggerElement(const Vector3& launchPosition, const Vector3& targetPosition, float angle, float launchSpeed,
                      std::int32_t i);
  bool triggerNoAngle(const Vector3& launchPosition, const Vector3& targetPosition, float launchSpeed, std::int32_t i);
  // targetPosition receives the target object's position when its handle resolves.
  bool fireAtObject(const Vector3& launchPosition, Vector3& targetPosition, float launchSpeed, std::int32_t i,
                    std::uint32_t targetHandle, const Matrix3x3* launchOrientation);
  void update(std::uint32_t frameTimeMs);
  void stopEffects();
  void resetElementStates();

  // --- queries (false, 0 or null without the element) ---
  WeaponElementDef* getElement(std::int32_t i) const;
  WeaponElementDef* getCurrentElement() const;
  std::int32_t getNumElements() const;
  bool getShotsLeft(std::int32_t* out) const;
  bool getShotsLeftForDisplay(std::int32_t* out) const;
  bool getShotsPerMagazine(std::int32_t* out) const;
  bool getShotsPerMagazineForDisplay(std::int32_t* out) const;
  bool getTotalMagazines(std::int32_t* out) const;
  bool getSpareMagazines(std::int32_t* out) const;
  bool getAccuracy(float* out) const;
  bool isAmmoFull() const;
  bool getElementShotsLeft(std::int32_t* out, std::int32_t i) const;
  bool getElementSpareMagazines(std::int32_t* out, std::int32_t i) const;
  bool getElementRecoilTime(std::uint32_t* out, std::int32_t i) const;
  bool getElementReloadTime(std::uint32_t* out, std::int32_t i) const;
  bool elementChecksLineOfSight(std::int32_t i) const;
  bool canElementFire(bool* out, std::int32_t i) const;
  bool isElementRecoiling(std::int32_t i) const;
  bool isElementReloading(std::int32_t i) const;
  bool getElementMaxRange(float* out, std::int32_t i) const;
  bool getElementMinRange(float* out, std::int32_t i) const;
  bool getElementCharge(float* out, std::int32_t i) const;
  bool getChargeFraction(float* out) const;

  // --- changes ---
  void addAmmo(float fraction);
  void setShotsPerMagazine(std::int32_t count);
  void setAccuracy(float accuracy);
  bool setElementAccuracy(float accuracy, std::int32_t i);

  char name[32];
  std::int32_t currentElement = 0;
  Vector3 launchPosition;
  WeaponElementDef* elements[MAX_WEAPON_ELEMENTS] = {};
  std::uint32_t owner = 0;
  float angleValue = 0.0f;
  // Handed to every fire; set by the clumps, generic static objects and AI units.
  std::uint8_t infiniteAmmo = 0;
  Vector3 muzzleOffset;
  Matrix3x3 launchOrientation;
  std::uint8_t chargingMultiElement = 0;
  Vector3 aimDirection;
  CModelInst* gunModel = nullptr;
  std::uint32_t gunModelHandle = 0;
};

// The memory of a Weapon from the element pool and back.
void* allocateWeapon(std::size_t size);
bool freeWeapon(Weapon* weapon);

// Creates the weapon pools and the shared "PhysicsImmovable" handle; false when either fails.
bool startWeaponSystem();
// Releases the pools (every weapon must be gone).
void stopWeaponSystem();
// The shared immovable physics object every element receives after reading (0: none).
std::uint32_t weaponSystemPhysicsHandle();
// The stagger counter of player weapons back to 0.
void resetWeaponStagger();
std::uint32_t weaponStagger();
// A new player weapon's refresh offset: the counter's value, which then grows by 150 ms.
std::uint32_t takeWeaponStagger();
