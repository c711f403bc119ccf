#pragma once
// CGenericStaticObject ("Generic_Static_Object", type 0x4000000; the level script also says
// "Building_EF", "Building_ISC" or "Reenergiser"): the component behind every piece of level
// scenery with a life of its own. Buildings and bunkers take damage and leave wrecks, turrets
// aim and fire at the closest enemy, re-energisers recharge the player machine, and carriers
// drive a unit of their own along a route, holding it at stops while the spawners they carry
// are busy. Each has a model instance, a collision shape and health; weapons, a brain (which
// senses within the activation range), a turret controller and a driven unit are optional.
//
//   component manager makes it -> readParameters (its block of the instance script)
//   after the whole script     -> postLoad: linkToParents, then postCreate (materials, unit)
//   every world update         -> update (wake children, fire), animate (position, death),
//                                 render (re-energiser colours, fade-in, hit highlight)
//   die / destroy(true)        -> wreck, death volley, queued for deletion with its children
//
// The object's transform is its own record (the real node); the model instance is placed
// from it. Its AI load share is remembered when added and taken off exactly at deletion.
#include "ai/Component.h"

#include <cstdint>
#include <deque>

class CBlock;
class CModelAnim;
class CModelInst;
class CTurretController;
class Weapon;

class CGenericStaticObject : public CComponent {
 public:
  static constexpr std::uint32_t TYPE_ID = COMPONENT_GENERIC_STATIC_OBJECT;
  static constexpr std::int32_t FULL_REGENERATION_MS = 9999999;
  static constexpr std::int32_t KIND_ORDINARY = 1;
  static constexpr std::int32_t KIND_REENERGISER = 2;
  static constexpr std::uint32_t NAME_SIZE = 32;
  static constexpr std::uint32_t MAT_ID_SIZE = 16;
  static constexpr std::uint32_t MATS_PER_ID = 5;
  static constexpr std::uint32_t NUM_ENERGY_MATS = 3;
  static constexpr std::int32_t MAX_VEHICLE_TYPE = 50;
  // The weapon's owner follows the carrier this many world updates after the load.
  static constexpr std::uint32_t CARRIER_CREDIT_UPDATES = 10;
  static constexpr std::uint32_t REVEAL_FADE_MS = 1500;
  static constexpr std::uint32_t TARGET_FORGET_MS = 3000;
  static constexpr std::uint32_t PLAYER_MACHINE_TYPE = 0x2000002;
  static constexpr std::uint32_t WEAPON_ELEMENT_TYPE = 0x1000004;
  static constexpr std::uint32_t GAME_CAMERA_TYPE = 0x6000006;
  static constexpr std::uint32_t AMMO_PICKUP_TYPE = 0x100000B;
  static constexpr std::uint32_t WRECK_FLAGS_ADDED = 0x18A;

  // A re-energiser's material entry: its on/off id and its charge-level id, five materials each.
  struct TEnergyMats {
    char onOffId[MAT_ID_SIZE] = {};
    std::uint32_t onOff[MATS_PER_ID] = {};
    char variableId[MAT_ID_SIZE] = {};
    std::uint32_t variable[MATS_PER_ID] = {};
  };

  CGenericStaticObject();
  ~CGenericStaticObject() override;

  // The object behind a game object, when it is one (by its type id).
  static CGenericStaticObject* from(CGameObject* object);

  const char* getTypeName() const override { return "Generic_Static_Object"; }
  bool readParameters(CBlock* block, std::uint32_t ownerHandle) override;
  void postLoad() override;
  bool loadState(CBlock* block) override;
  CBlock* saveState() override;

  // --- per world update (GenericStaticObject.cpp) ---
  void update(std::uint32_t stepMs) override;
  bool animate(std::uint32_t stepMs) override;
  void render() override;
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  void reportKill(CGameObject* victim) override { CGameObject::reportKill(victim); }
  void takeDamage(float amount, CGameObject* attacker) override;
  void die(void*) override { destroy(true); }
  void hide(void* data) override;
  void reveal(void* data) override;
  void stop(void* data) override;
  void go(void* data) override;
  void onInvulnerability(void* data) override;
  void wakeUp(void* data) override;
  void goToSleep(void* data) override;

  bool GetCurrentDirection(Vector3& out) override;
  bool GetCurrentSpeed(float& out) override;
  // The motion of the unit the root of its tree drives; none without one.
  Vector3 getStepMotion() override;
  bool isStatic() override { return d_static; }
  float getFadeDistance() override { return d_fadeDistance; }
  float getDrawDistance() override { return d_drawDistance; }
  float getMass() override;
  void addVelocity(float* velocityChange) override;
  void setVelocity(float* velocity) override;
  bool canAutoaim() const { return !d_invulnerable && d_canAutoaim; }
  bool canMissileLock() const { return !d_invulnerable && d_canMissileLock; }

  // --- component interface ---
  void wakeUp(bool force) override;
  using CComponent::goToSleep;
  void destroy(bool immediate) override;
  bool isAvailable(std::int32_t, std::int32_t) override { return true; }
  void setStatic(bool isStaticNow) override { d_static = isStaticNow; }
  void setRevealTime(std::int32_t t) override { d_revealTime = static_cast<std::uint32_t>(t); }
  bool isInvulnerable() override { return d_invulnerable; }
  bool givesAmmoOnDeath() override { return d_ammoOnDeath; }
  std::int32_t getRegenerate() override { return d_regenerate; }
  CBrain* getBrain() override { return d_pBrain; }

  // The driven unit's body follows: the object takes the unit's place (called by the unit's
  // animate, and by its own when it stands still).
  void positionAndAnimationStep(std::uint32_t stepMs);
  // Fires at the closest enemy the brain holds.
  void fireAtClosestEnemy();
  // A driven unit destroyed on its own (shot dead) takes its brain with it: the object lets go
  // of both and stands still. True when it did.
  bool dropDestroyedVehicle();
  // The driven unit is gone from the object manager (dropped at the next update).
  bool vehicleDestroyed() const;
  // Whether the object re-energises a machine of the team (its flags and what is left).
  bool regeneratesTeam(std::int32_t team) const;

  std::int32_t d_kind = KIND_ORDINARY;
  CModelInst* d_pModelInst = nullptr;
  std::uint32_t d_modelHandle = 0;
  std::uint32_t d_collisionHandle = 0;  // the collision object it made (0: none)
  CBrain* d_pBrain = nullptr;
  Weapon* d_pWeapons = nullptr;
  CTurretController* d_pTurretController = nullptr;
  CModelAnim* d_pAnimation = nullptr;
  bool d_alwaysAnimate = false;
  std::int32_t d_regenerate = FULL_REGENERATION_MS;
  TEnergyMats* d_pEnergyMats = nullptr;
  bool d_isMoving = false;
  std::int32_t d_vehicleType = 0;
  std::uint32_t d_vehicleHandle = 0;
  std::int32_t d_routeIdx = -1;
  char d_routeName[NAME_SIZE] = {};
  bool d_stopped = false;
  bool d_static = true;
  bool d_shootUnits = false;
  bool d_shootStatic = false;
  bool d_invulnerable = false;
  bool d_ammoOnDeath = false;
  std::int32_t d_activationRange = 0;
  std::int32_t d_shutdownRange = 0;
  float d_fadeDistance = -1.0f;
  float d_drawDistance = -1.0f;
  std::uint32_t d_wreckFlags = 0;
  std::uint32_t d_staticWreckModel = 0;  // model type id; 0: none
  bool d_hasStaticWreck = false;
  std::uint32_t d_revealTime = 0;
  bool d_mechCollideOnly = false;
  bool d_weaponCollideOnly = false;
  bool d_hurtMechOnCollide = false;
  std::int32_t d_damagePerFrame = 0;
  bool d_canAutoaim = true;
  bool d_canMissileLock = true;
  std::uint32_t d_engineSample = 0;
  float d_engineVolume = 1.0f;
  float d_engineMinDistance = 1000.0f;
  Weapon* d_pDeathWeapon = nullptr;
  std::int32_t d_maxHealth = 0;
  bool d_canPersist = false;
  // Set by the Can_Regen_ keys: values 3 to 6, value 1, value 0.
  bool regenPlayers = false;
  bool regenTeam1 = false;
  bool regenTeam0 = false;
  // Milliseconds of regeneration left (the machine's shield draws it down).
  std::int32_t regenerationLeft = 0;
  // Game objects the turret aimed at, newest first.
  std::deque<std::uint32_t> d_rememberedTargets;
  std::uint32_t d_lastTargetDrop = 0;

  // Behaviour state.
  std::uint32_t d_deathTime = 0;  // 0: none pending
  bool d_hitFlag = false;
  std::int64_t d_lastHighlightUpdate = -1000;
  bool d_engaged = false;
  bool d_enginePlaying = false;
  std::int32_t d_engineEffect = 0;
  std::uint32_t d_lastWeaponUpdate = 0;
  Vector3 d_cachedDirection{1.0f, 0.0f, 0.0f};
  float d_cachedSpeed = 0.0f;
  std::int64_t d_cachedUpdate = -1;
  std::uint32_t d_storedUParentHandle = 0;
  float d_smoothing = 0.5f;
  Vector3 d_interpolatedPosition;
  Vector3 d_boundsCentre;
  bool d_highlightShown = false;  // the last draw switched the highlight on (tests read it)
  std::int32_t d_aiLoadAdded = 0;
  TTransformRecord d_transform;

 private:
  bool readModelAndCollision(CBlock* block);
  bool readWeapons(CBlock* block);
  void readTurretOrAnimation(CBlock* block);
  bool readMotion(CBlock* block);
  void createBrain();
  bool readRegeneration(CBlock* block);
  bool readEnergyMaterials(CBlock* block);
  bool readPhysics(CBlock* block);
  void readOptionalFlags(CBlock* block);
  void findEnergyMaterials();
  void spawnDrivenUnit();
  // The unit driven by the root of the tree, or null.
  CAnimal* rootVehicle();
  void cacheMotion();
  void weaponStep();
  void engineSound(bool playing);
  void placeModel();
  // Whether the other object counts for the collision rules.
  bool collisionCounts(CGameObject* other) const;
  // A fired element's hit; false when the element may not hurt this object.
  bool weaponHit(CGameObject* element);
};
