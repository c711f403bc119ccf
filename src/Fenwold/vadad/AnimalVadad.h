#pragma once
// ===========================================================================================
// AnimalVadad: the game object of the player machine, the armoured walker that changes into
// a jet, and of the AI-driven machines built the same way (ANIMAL_ISCVADAD, ANIMAL_EFVADAD).
// The object is thin: health, the energy shield, the collision cylinder and physics
// particle, a few sound handles and flags; its brain (CVadadBrain) owns motion, actuators,
// weapons and states. The object manager drives it; the HUD, cameras, game logic, pickups,
// wrecks, water and weapons read it through the queries below.
//
//   TVadadCreationRecord record{animalMgr, position, &player, defIndex};
//   objects->createObjectOfTypeWithHandle(&handle, ANIMAL_VADAD, 0, &record);   // the spawn
//   every logic step: update (brain, shield, death, warnings) ... animate (actuators)
//   released through the object manager: the destructor undoes the spawn's links
//
// A spawn that cannot build the machine (no definition, no mech data file, no models)
// returns false and leaves nothing registered.
// ===========================================================================================
#include "Fenwold/vadad/weapons/EnergyShield.h"
#include "ai/Animal.h"
#include "utility/vectormath.h"

#include <cstdarg>
#include <cstdint>

class CAnimalMgr;
class CVadadBrain;
class CGameCamera;
class CPhysicsParticle;
struct TPickupType;

// The creation record of a player machine, passed by pointer as the single creation argument.
struct TVadadCreationRecord {
  CAnimalMgr* animalMgr = nullptr;
  Vector3 position;  // x and y; z is ignored (the motion puts the machine on the ground)
  const std::int32_t* player = nullptr;  // null for an AI-driven machine
  std::uint32_t defIndex = 0;
  float heading = 0.0f;  // radians about z
};

// What the weapons' contact surfaces read of a player machine, human- or AI-driven: its
// energy-shield meter (full at 1.0) and its move mode. The weapons find it with dynamic_cast,
// so the bodies tests make for them can answer too.
class CShieldedBody {
 public:
  virtual ~CShieldedBody() = default;
  virtual float getEnergyShieldMeter() = 0;
  virtual std::int32_t getMoveMode() = 0;
};

class AnimalVadad : public CAnimal, public CShieldedBody {
 public:
  static constexpr std::uint32_t TYPE_ID = 0x02000002;
  // Health warnings: the warn10 radio message when health falls through this percentage.
  static constexpr std::int32_t WARN_PERCENT = 20;
  static constexpr std::int32_t WARN_TEXT_ID = 5;
  // The hover's physics particle: it keeps a contact's tangential motion, returns a tenth of
  // its normal motion, and has a mass of its own (see setHoverParticleMass).
  static constexpr float HOVER_TANGENTIAL_FACTOR = 1.0f;
  static constexpr float HOVER_BOUNCE_FACTOR = 0.1f;
  static constexpr float HOVER_PARTICLE_MASS = 0.1f;
  static constexpr float HOVER_PARTICLE_INVERSE_MASS = 10.0f;

  // kind: ANIMAL_VADAD, or the type of an AI-driven machine (the object still reports 0x2000002).
  explicit AnimalVadad(std::uint32_t kind = ANIMAL_VADAD);
  ~AnimalVadad() override;

  // --- game-object operations ---
  const char* getTypeName() const override { return "AnimalVadad"; }
  void update(std::uint32_t stepMs) override;
  bool animate(std::uint32_t stepMs) override;
  bool initialise(std::uint32_t creator, std::va_list* args) override;
  // Contacts (AnimalVadadDamage.cpp): onContact tests the contact itself, onCollision takes
  // one the caller found; both hurt, splash, slow or push the machine by the other's kind.
  void onCollision(CGameObject* other, const Vector3& point, const Vector3& normal, LList* list) override;
  void onContact(CGameObject* other) override;
  // Once per step after the contacts: the step's gathered collisions, then impact damage: the
  // walker's from the contacts (less the landing allowance when it has just landed), the jet's
  // from its motion (what its crash into the ground or an object costs a step); the contacts'
  // blows do not reach the jet.
  void postCollision() override;
  bool needsPostCollision() override { return true; }
  // This machine's weapon killed the victim: Grisk charge, multiplayer score, kill warnings.
  void reportKill(CGameObject* victim) override;
  void postLoad() override { d_postCreated = true; }
  std::int32_t getDebugText(std::int32_t, std::int32_t y) override { return y; }
  void addVelocity(float* velocityChange) override;
  void setVelocity(float* velocity) override;
  // Damage from another object (the solver's impacts and the like) is impact damage: it is
  // gathered over the step's contacts and dealt once by postCollision.
  void takeDamage(float amount, CGameObject* source) override;
  // The one way damage reaches the machine: the guard's front factor, the jet's tilt, the
  // energy shield (not in jet mode), the hit's rumble and sound, then health (not below 0).
  // Nothing while the machine is not damageable, dead, or damage is off in the world.
  void takeHit(float amount, const Vector3& hitDirection);
  // Impact damage taken at the next postCollision (amount and source kept for the trace).
  void addImpactDamage(float amount, CGameObject* source);
  // The object of the last impact, null when it is gone or there was none.
  CGameObject* impactSource() const;
  // The fall damage the motion object holds goes through the shield to health (each update,
  // after the brain); the motion's pending value is cleared whatever happens.
  void applyFallDamage();
  // The damage smoke of the current mode by health: small below 50 %, medium below 30 %,
  // large below 10 %; the other modes' smoke stopped. Not on the first frame of a mode.
  void updateDamageEffects();
  bool isDead() override;
  // Alive and not manoeuvring (a roll, climb or dive): homing shots lose a manoeuvring machine.
  bool isTrackable() override;
  // The machine's travel (direction of motion and distance per logic step), not its facing:
  // what aimers lead and what a landing's fall speed is read from. Walking backwards travels
  // against the facing; standing still the direction is the facing.
  bool GetCurrentDirection(Vector3& out) override;
  bool GetCurrentSpeed(float& out) override;

  // --- what others read ---
  CVadadBrain* brain() const;
  CVadadBrain* GetVadadBrain() const { return brain(); }
  // The game camera's free-aim lock: never in control styles 0 and 5, else while the torso
  // aims freely.
  bool isAimLockShown() const;
  // The current weapon's camera zoom (0 without zoom).
  float getCameraZoom() const;
  // A pickup's weapon for the plane list or the mech list.
  void givePickupWeapon(bool isPlaneWeapon, const TPickupType& pickup);
  bool areWeaponsFull() const;
  void addWeaponAmmo(float fraction);
  std::uint32_t getPlayerNumber() const;
  // How far the machine moves this logic step (world units), from its motion.
  Vector3 getMotionVector() const { return getStepDisplacement(); }
  Vector3 getStepDisplacement() const;
  Vector3 getStepMotion() override { return getStepDisplacement(); }
  // The shield's energy: full shields count from 1.0.
  float getShieldMeter() const { return d_shield.getEnergy(); }
  float getEnergyShieldMeter() override { return getShieldMeter(); }
  std::int32_t getMoveMode() override;
  std::int32_t getMoveMode() const;
  // The walking top speed in world units: the water sizes its splashes by speed over it.
  float speedNormaliser() const;
  bool isDeathSequenceOver() const;
  void applyControlConfig();
  // Reloads and re-applies the mech data; health, brain, models and camera stay.
  void resetForRespawn();
  // Health and maximum health: the level's override when above 0, else the mech data's.
  void setHealthFromMechData();
  // The jet secondary's four launch offsets from the jet model's elements 0 to 3, and the
  // brain's particle anchors from its elements 9, 11, 17 and 18 (local positions). Nothing
  // changes without the jet model (reported) or without its first element of each group.
  void placeJetWeaponMounts();
  void placeParticleAnchors();
  std::uint32_t animalKind() const { return d_kind; }
  // In the jet, while a hostile fired element is close (the radar's finding): the missile
  // warning, restarted once it has finished, and the manoeuvre hint of the training levels.
  void showManoeuvreHint();
  // Each update: the hint to use a re-energiser the radar shows while health is low.
  void reEnergiserHint();
  // Where AI units aim at the machine: the middle of its collision body, or its position
  // before it has one.
  Vector3 getAimPoint();

  // Spawn: ordered steps, each false when the machine cannot be built (nothing stays made).
  bool spawn(std::uint32_t creator, const TVadadCreationRecord& record);

  std::uint32_t d_kind;
  CEnergyShield d_shield;
  float d_frontDamageFactor = 1.0f;
  float d_pendingImpactDamage = 0.0f;
  float d_lastImpactAmount = 0.0f;
  std::uint32_t d_lastImpactSource = 0;
  // Where the machine was last touched by a solid body: the walker's damage smoke rises there.
  Vector3 d_lastHitPoint;
  bool d_hasHitPoint = false;
  // d_moveMode seen by the previous damage-effect pass.
  std::int32_t d_previousMoveMode = 0;
  std::uint8_t d_damageable = 1;
  std::int32_t d_warningPeriod = 5000;
  std::int32_t d_previousHealth = 0;
  std::int32_t d_shieldHitSound = -1;
  std::int32_t d_bodyHitSound = -1;
  std::uint8_t d_announceAutoAim = 0;
  // The missile warning of the manoeuvre hint (VadadSFX 14), -1 none.
  std::int32_t d_manoeuvreSound = -1;
  Vector3 d_aimOffset;
  std::int32_t d_player = -1;  // -1: AI-driven
  CGameCamera* d_pGameCamera = nullptr;
  std::uint32_t d_gameCameraHandle = 0;
  std::uint32_t d_planeModelHandle = 0;
  std::uint32_t d_handModelHandle = 0;
  bool d_inUpdateList = false;

 private:
  // The spawn's parts in order; each false on a refusal (undone by the destructor).
  bool spawnBody(std::uint32_t creator, const TVadadCreationRecord& record);
  bool spawnMechData();
  bool spawnModels();
  void spawnPlacement(const TVadadCreationRecord& record);
  void spawnCombat();
  void spawnCamera();
  // Mass, damage threshold, energy to damage and velocities from the mech data.
  void copyCommonParameters();
  // The hover's particle on the machine's collision body and position, at rest, with the
  // hover's factors and mass (spawn); the mass alone (respawn).
  void setUpHoverParticle(CPhysicsParticle* particle);
  static void setHoverParticleMass(CPhysicsParticle* particle);
  // Death by health: deletion for teams 0 and 1, a death for players.
  void die();
  void healthWarnings();
  // AnimalVadadDamage.cpp: the parts of the contact handling.
  void contactWeaponElement(CGameObject* element, const Vector3& hitDirection);
  void contactMeleeWeapon(CGameObject* weapon);
  void contactWater(CGameObject* water, const Vector3& point, const Vector3& normal);
  void contactSolid(CGameObject* other, const Vector3& point, const Vector3& normal, float time, LList* list);
  void reportContacts(CGameObject* other, const Vector3& point, const Vector3& normal, float time, LList* list);
  // A generic static object coming down on the machine from above.
  bool isCrushedBy(CGameObject* other);
  // Credits the owner with the kill when this hit took health from above 0 to 0 or below.
  void creditKill(std::uint32_t ownerHandle, std::int32_t healthBefore);
};

// The walker's speed factor in water: 1 dry, falling to 0 when the surface reaches
// depthForZero above the machine's base.
float waterDepthFactor(float surfaceHeight, float baseHeight, float depthForZero);
// Whether a damage smoke effect (0 small, 1 medium, 2 large) runs at p per cent health.
bool damageEffectRuns(std::int32_t size, std::int32_t healthPercent);
