#pragma once
// CAnimal: the game object of every AI-driven unit and the base of the player machine's.
// It ties the object to its brain (whose motion controller holds where the body is, where
// it heads and how fast), to its kind's definition slot in the animal manager, and to the
// optional parts a unit may have: a herd, a route through its path follower, a turret
// controller and a death weapon. The classes in ai/AnimalClasses.h decide the team, the
// set-up of the body and the answers to contacts and damage; the animal resource manager
// builds them from their type id.
//
//   the manager builds it            -> readParameters (instance script) or initialise (spawn)
//   once every object of the script exists, or right after a spawn -> postLoad (one-time set-up)
//   every logic step                 -> update (the brain thinks), animate (the body moves)
//   released through the object manager: the destructor undoes every link
//
// Live team-0 units are counted in s_numEnemies from initialisation to deletion; the level
// logic reads it to see that no enemies remain.
#include "GameObjects/LocalGameObject.h"
#include "ai/AnimalTypes.h"
#include "ai/Brain.h"
#include "utility/vectormath.h"

#include <cstdarg>
#include <cstdint>

class CAIWeapon;
class CAnimalMgr;
class CHerd;
class CObjAnimInstance;
class CTurretController;
class TAttachedEffects;
class Weapon;
struct TAnimalDefSlot;

// The two switches of a unit that the path follower's hold mode sets: the unit's stop request
// and its facing on hold. Every unit has them; the follower finds them with dynamic_cast, so
// the objects tests make for it can carry them too.
class CHoldingUnit {
 public:
  virtual ~CHoldingUnit() = default;
  bool d_stopRequested = false;
  bool d_faceOnHold = false;
};

// The creation record of a unit made in code (spawners, generic static objects, the level's
// roaming animals), passed by pointer as the single creation argument.
struct TAnimalCreationRecord {
  std::int32_t controllerIdx = 0;
  Vector3 position;
  CHerd* herd = nullptr;
  std::uint32_t defIndex = 0;  // below CAnimScriptDef::MAX_DEFS
  std::uint32_t ownerHandle = 0;  // non-zero: the unit is the vehicle body of that object
  const float* orientation = nullptr;  // three angles about x, y, z (radians)
};

class CAnimal : public CLocalGameObject, public CBrainOwner, public CHoldingUnit {
 public:
  static constexpr std::size_t NAME_SIZE = 64;
  static constexpr std::uint32_t CORPSE_DELAY_MS = 5000;

  CAnimal();
  // Undoes every link: weapons, enemy count, collision, brain, herd, animal manager, sound.
  ~CAnimal() override;

  static bool isAnimal(std::uint32_t typeId);
  // Live team-0 units.
  static inline std::int32_t s_numEnemies = 0;

  // --- game-object operations ---
  void update(std::uint32_t stepMs) override;
  bool animate(std::uint32_t stepMs) override;
  void render() override;
  std::uint32_t getRenderKey() override;
  bool initialise(std::uint32_t creator, std::va_list* args) override;
  bool readParameters(CBlock* block, std::uint32_t creator) override;
  void initialiseForNetwork() override;
  bool GetCurrentPosition(Vector3& out) override;
  bool GetCurrentDirection(Vector3& out) override;
  bool isTrackable() override;   // alive
  bool isTargetable() override;  // a free body, not a vehicle body
  bool GetCurrentSpeed(float& out) override;
  bool getOrientation(const Matrix3x3** out) override;
  bool GetCurrentVelocity(Vector3& out) override;
  bool isStatic() override { return false; }
  void postLoad() override;
  bool hasOwner() override { return d_ownerHandle != 0; }
  // A thinking unit that is still alive.
  bool canBeTargeted() override { return d_pBrain != nullptr && !isDead(); }
  float getFadeDistance() override;
  float getDrawDistance() override;
  void addVelocity(float* velocityChange) override;
  void setVelocity(float* velocity) override;
  void takeDamage(float amount, CGameObject* source) override;
  bool isDead() override;
  void die(void* data) override;
  void hide(void* data) override;
  void reveal(void* data) override;
  void stop(void* data) override;
  void go(void* data) override;
  void wakeUp(void* data) override;
  void goToSleep(void* data) override;
  virtual bool hookAnimal() { return true; }
  // The unit's debug text from (x, y); the next free line.
  virtual std::int32_t getDebugText(std::int32_t x, std::int32_t y) = 0;

  CBrain* getBrain() override { return d_pBrain; }
  // The unit's AI weapon, made by the brain for the armed kinds; null for the others.
  CAIWeapon* getWeaponDesc() const { return d_pWeaponDesc; }
  CObjAnimInstance* motion() const;

  // --- shared steps of the classes ---
  bool isHeld();
  bool createBrain();
  bool createCollision(void* modelInstance);
  bool readAnimalParameters(CBlock* block);
  bool initialiseFromRecord(std::va_list* args);
  void applyGrowth(const Vector3& position, const Vector3& orientation);
  void linkToWorld(void* modelInstance);
  void applyOrientation();
  void createDeathWeapon(std::uint32_t flags);
  // The attached effects of the definition, when it names any.
  void createAttachedEffects();
  bool playSound(std::uint32_t sample, bool interrupt, float minDistance, float volume);
  // The base set-up of postLoad, run once.
  void postCreateBase();
  // The turret controller of a body whose model is a gun turret, from the definition's TURRET.
  void createTurret();
  // A vehicle body's owner takes the body's place once it moved.
  void followedByOwner(std::uint32_t stepMs);
  // True (and the body queued for deletion) when the brain could not build the body.
  bool refuseUnbuiltBody();
  // Orientation and growth on the motion's body, then its collision; the body of a generic
  // static object instead starts inactive and out of collisions.
  void placeBody();
  // Sets the definition slot from an index; false for one outside 0..50 or inactive.
  bool takeDefinition(std::uint32_t defIndex);
  // Health and the interaction values from the definition.
  void takeDefinitionValues();
  // The step length of the game clock in ms (never 0).
  static std::uint32_t stepLengthMs();
  // Per logic step velocity of speed x direction (for the walker classes).
  Vector3 motionVelocity(float scale) const;
  void stopEngineSound();
  // Starts the definition's looping engine sample at the unit, or moves it along with it.
  void updateEngineSound();

  char d_herdName[NAME_SIZE] = {};
  char d_routeName[NAME_SIZE] = {};
  CAnimalMgr* d_pAnimalMgr = nullptr;
  Vector3 d_centre;
  Vector3 d_position;
  Vector3 d_orientation;
  CBrain* d_pBrain = nullptr;  // owned
  TAnimalDefSlot* d_pDef = nullptr;
  CHerd* d_pMyHerd = nullptr;
  // The herd's handle: a herd released before its members is not touched again.
  std::uint32_t d_herdHandle = 0;
  Weapon* d_pWeapon = nullptr;  // owned
  CAIWeapon* d_pWeaponDesc = nullptr;  // owned
  std::int32_t d_controllerIdx = 0;
  std::int32_t d_pathIdx = -1;
  CTurretController* d_pTurretController = nullptr;  // owned
  std::uint32_t d_engineSound = 0;
  bool d_engineSoundOn = false;
  std::uint32_t d_lastSound = 0;  // the last one-shot's sample slot plus one
  std::int32_t d_lastSoundEffect = 0;  // its playing effect (0: none)
  Weapon* d_pDeathWeapon = nullptr;  // owned
  bool d_isVehicleBody = false;
  std::int32_t d_stopWaypoint = -1;
  TAttachedEffects* d_pAttachedEffects = nullptr;  // owned; only when the definition names an effect
  std::int32_t d_unitClassValue = 0;
  bool d_permanentlyActive = false;
  bool d_postCreated = false;
  bool d_countedEnemy = false;  // counted in s_numEnemies
  bool d_knockback = false;
  Vector3 d_knockbackVelocity;
  std::uint32_t d_creator = 0;
  CCollisionObject* d_pCollision2 = nullptr;
  std::int32_t d_maxHealth = 0;
};
