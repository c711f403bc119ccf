#pragma once
// WeaponElementDef: one element of a weapon (one ElementOne..ElementFive block of a weapons
// file): the parameters read from the file and, in the same object, its firing state
// (ammunition, recoil and reload timers, the shots of the current burst, launch effects and
// sounds). Firing launches one WeaponElement game object per shot; each holds a counted
// reference to the element and calls its per-kind operations while it flies, so an element
// outlives its weapon while its shots fly.
//
// A frame of the owning weapon: updateTimers, the launch effects, the trigger's update; when
// the trigger signals and no request stands, the weapon sets fireRequested and zeroes shot
// 0's timer; then, while the signal or the request stands, fire.
#include "Fenwold/kinematics/Orientation.h"
#include "Fenwold/vadad/Rumble.h"
#include "utility/vectormath.h"
#include "weapons/ElementTrigger.h"
#include "weapons/WeaponLimits.h"
#include "weapons/WeaponParticles.h"
#include "weapons/WeaponSoundHolder.h"

#include <cstdint>

class CCollisionObject;
class ElementController;
class ElementTargeting;
class ExpireEffect;
class WeaponElement;
struct ElementDrawData;
struct ShotRecord;
struct TCascadedNode;

// What the recoil callback is told at the first shot of every burst.
struct RecoilRecord {
  std::uint32_t userValue = 0;
  std::uint32_t RecoilTime = 0;
  std::int32_t RecoilAnimType = 0;
};
using RecoilCallback = void (*)(RecoilRecord* record);
// Told with the record an expiring projectile fills; its 32-bit value travels with it.
using ExpiryCallback = void (*)(void* record);
// What the first element of a weapon hands its expiry callback.
struct ExpiryRecord {
  Vector3 position;
  float orientation[9];
  std::uint32_t modelTypeId;
  std::uint32_t value;
  std::uint32_t groundContact;
};

// The contact surfaces a fired element can touch; each picks its own contact effect.
enum ContactSurface : std::uint32_t {
  SURFACE_DEFAULT = 0,
  SURFACE_GROUND = 1,
  SURFACE_CONCRETE = 2,
  SURFACE_METAL_EF = 3,
  SURFACE_METAL_ISC = 4,
  SURFACE_ORGANIC = 5,
  SURFACE_VADAD_ISC = 6,
  SURFACE_VADAD_ISC_SHIELD = 7,
};

// Read from the Damage block; handed whole to what asks a fired element for it.
struct DamageRecord {
  float firstWord = 0.0f;
  float MaxDamageValue = 0.0f;
  float thirdWord = 0.0f;
  float ImpactDamage = 0.0f;
  float Incendiary = 0.0f;
  float Force = 0.0f;
  float PlasmaEnergy = 0.0f;
};

// The Appearance block of an element.
struct AppearanceRecord {
  const char* modelName = nullptr;
  const char* animationName = nullptr;
  const char* MaterialID = nullptr;
};

class WeaponElementDef {
 public:
  enum Kind : std::int32_t { Element_INSTANT = 0, Element_PROJECTILE = 1 };
  enum CollisionPrimitive : std::int32_t { PRIMITIVE_RAY = 0, PRIMITIVE_SPHERE = 1, PRIMITIVE_CYLINDER = 2 };
  static constexpr std::uint32_t WEAPON_ELEMENT_TYPE = 0x01000004;

  struct LiveLaunchEffect {
    std::uint32_t handle = 0;
    std::uint32_t age = 0;
    std::uint16_t light = NO_LIGHT_EFFECT;
  };

  explicit WeaponElementDef(Kind k);
  WeaponElementDef(const WeaponElementDef&) = delete;
  WeaponElementDef& operator=(const WeaponElementDef&) = delete;

  // --- per-kind operations ---
  // Always true; out fired is 1 when a shot was used.
  virtual bool fire(Vector3& launchPoint, bool infiniteAmmo, std::uint32_t owner, float angleValue, std::uint8_t* fired);
  virtual bool initialiseElement(ElementDrawData*, const Vector3*, const float*, WeaponElement*, const float*) {
    return false;
  }
  virtual bool createDrawData(ElementDrawData** out) = 0;
  // Gives a flight state made by createDrawData back to its pool.
  virtual void destroyDrawData(ElementDrawData* d) = 0;
  virtual bool setAppearance(const AppearanceRecord& record);
  virtual void renderElement(ElementDrawData*) {}
  virtual void moveElement(ElementDrawData*, std::uint32_t, CCollisionObject*) {}
  virtual bool isExpired(std::uint32_t, ElementDrawData*) { return false; }
  // Drops one reference; at 0 the element deletes itself and the answer is true.
  virtual bool release();
  virtual ~WeaponElementDef();
  virtual void placeShotModels(const TCascadedNode&) {}
  virtual bool getExpiryDamage(ElementDrawData*, std::uint32_t, float*) { return false; }
  virtual bool stopsOnContact() { return false; }
  virtual void limitCollision(ElementDrawData*, std::uint8_t*) {}
  virtual void checkCollisions(ElementDrawData*, std::uint32_t) {}

  // --- contact effects (WeaponParticleEffects.cpp) ---
  // Plays, moves or pauses the contact effect of a fired element this step; true when one
  // was started or moved.
  bool updateContactEffects(ElementDrawData* d, std::uint32_t age, bool collisionEnabled);
  // The kind of surface the element touched in this step.
  std::uint32_t chooseContactSurface(ElementDrawData* d);
  // The flight direction contact effects are turned against.
  void getElementDirection(Vector3& out, ElementDrawData* d);
  // An active object of the owner's team within radius of the element's own object.
  bool findTeamObjectNear(const Vector3& position, float radius, std::uint32_t ownHandle);

  // --- firing cycle ---
  // The next shot of the burst is due.
  bool canFire();
  bool isRecoiling() const;
  bool isReloading() const;
  bool isAmmoFull() const;
  bool consumeShot(bool infiniteAmmo, std::uint8_t* fired);
  void consumeShots(std::int32_t n);
  bool reload(bool infiniteAmmo);
  void updateTimers(std::uint32_t frameTimeMs);
  void resetShotTimers();
  void endBurst();
  std::int32_t getDisplayShots(std::int32_t shots) const;
  void setShotsPerMagazine(std::int32_t n);
  void addAmmo(float fraction);
  void setRecoilCallback(RecoilCallback callback, std::uint32_t userValue);
  void notifyRecoil();
  // The shot record of burst index i (reported when i is not below NumberElementsPerShot);
  // null when the element has none.
  ShotRecord* getShot(std::int32_t i) const;
  void addReference() { ++referenceCount; }

  // --- shots and aiming ---
  // Builds NumberElementsPerShot shot records (clamped to 1..10); false when one cannot be
  // had or a shot model cannot be resolved.
  bool createShotRecords();
  // Places and aims one shot; false when prediction finds no intercept (nothing launched).
  bool launchShot(ShotRecord* shot, Vector3& launchPoint, const Vector3& targetPosition, const Vector3& targetVelocity,
                  Vector3& outDirection, Vector3& outAngles, float angleValue, float& shotSpeed);
  static void applyAccuracyScatter(Vector3& direction, float accuracy, float accuracyModifier);
  // (0, pitch, yaw) of a direction from a point.
  static void directionToAngles(Vector3& out, const Vector3& from, const Vector3& direction);

  // --- sounds ---
  void updateFiringSound();
  void updateChargeSounds(bool useGiven, float givenCharge);

  // --- launch effects (run by the particle files) ---
  void startLaunchEffects(const Vector3& launchPoint, const Vector3& launchAngles);
  void updateLaunchEffects(std::uint32_t frameTimeMs, const Vector3& launchPoint, const Vector3& targetPosition,
                           const Matrix3x3& launchRotation);
  void stopEffects();

  // The controller's targeting, or null.
  ElementTargeting* getTargeting() const;

  // --- identity and ownership ---
  std::int32_t kind;
  std::int32_t elementIndex = 0;  // its slot in the weapon
  std::int32_t referenceCount = 1;
  std::uint32_t targetHandle = 0;
  // Distance to the target a player weapon's acquisition found (65535 before a refresh).
  float targetDistance = 65535.0f;
  std::int32_t ownerTeam = 2;
  float angleValue = 0.0f;
  RecoilCallback recoilCallback = nullptr;
  RecoilRecord recoilRecord;
  ExpiryCallback expiryCallback = nullptr;
  std::uint32_t expiryCallbackValue = 0;
  std::uint32_t ownerPhysicsHandle = 0;
  Matrix3x3 givenLaunchOrientation;
  bool launchOrientationGiven = false;

  // --- firing parameters (ms) ---
  std::uint32_t RecoilTime = 0;
  std::uint32_t ReloadTime = 0;
  std::int32_t RecoilAnimType = 0;
  std::int32_t TotalMagazines = 0;
  std::int32_t ShotsPerMagazine = 0;
  float Accuracy = 1.0f;
  float accuracyModifier = 1.0f;
  std::int32_t FireDelay = 0;
  std::int32_t NumberElementsPerShot = 1;
  std::int32_t DelayIntervalStart = 0;
  std::int32_t DelayIntervalEnd = 0;
  float ShotDisplayModifier = 1.0f;
  std::int32_t AirTargetsPreferred = 0;
  std::int32_t AnyTargetsOK = 1;
  std::int32_t CanHurtTeam = 0;
  std::int32_t GSOContactWeapon = 0;
  std::int32_t ElementResourceCost = 0;
  bool ApplyRandomSpin = false;
  bool UsePrediction = false;
  bool UsePredictionSlowPath = false;
  float VadadDamageModifier = 1.0f;
  bool AICheckLineOfSight = true;
  // Non-zero: the fired elements show on the player machines' radars (a missile closing in).
  std::int32_t ShowOnRadar = 0;
  Vector3 OffsetOrientationMultiplier{1.0f, 1.0f, 1.0f};
  CRumbleEffect LaunchRumble;
  bool hasLaunchRumble = false;
  bool VisibleBeforeLaunch = false;

  // --- life and collision of fired elements ---
  std::uint32_t ExpireOnTimeMin = 10000;
  std::uint32_t ExpireOnTimeMax = 10000;
  float ExpireOnDistanceMin = 50000.0f;
  float ExpireOnDistanceMax = 50000.0f;
  bool FadeOutModel = false;
  std::uint32_t BeginFadeOut = 300000;
  std::uint32_t FadeOutDuration = 0;  // INSTANT: BeginFadeOutDuration
  Vector3 ModelRotationMin;
  Vector3 ModelRotationMax;
  std::int32_t collisionPrimitive = PRIMITIVE_SPHERE;

  // --- owned parts ---
  DamageRecord damage;
  ElementTrigger trigger;
  ElementController* controller = nullptr;
  ExpireEffect* expireEffect = nullptr;
  WeaponParticles elementParticles;
  WeaponParticles launchParticles;
  ContactObjectParticleEffects contactParticles;
  ShotRecord* shots[MAX_ELEMENT_PROJECTILES] = {};
  WeaponSoundHolder flightSound;
  WeaponSoundHolder chargingSound;
  WeaponSoundHolder fullyChargedSound;
  WeaponSoundHolder lockedOnSound;
  std::uint32_t modelHandle = 0;
  std::uint32_t modelTypeId = 0;
  std::uint32_t materialHandle = 0;

  // --- run-time state ---
  std::int32_t spareMagazines = 0;
  std::int32_t shotsLeft = 0;
  std::uint32_t recoilTimer = 0;
  std::uint32_t reloadTimer = 0;
  std::int32_t burstIndex = 0;
  bool inBurst = false;
  bool fireRequested = false;
  Vector3 currentLaunchPoint;
  std::int32_t firingSoundHandle = 0;
  std::int32_t chargingSoundHandle = 0;
  std::int32_t fullyChargedSoundHandle = 0;
  LiveLaunchEffect launchEffects[MAX_WEAPON_PARTICLES];
  bool teamObjectFound = false;

 protected:
  // The span the HUD's recoil fraction is measured over.
  virtual std::uint32_t displayRecoilSpan() const { return RecoilTime; }
};
