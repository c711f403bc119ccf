#pragma once
// ===========================================================================================
// CVadadBrain: the brain of the player machine (AnimalVadad), whether a player drives it or
// an AI does. It owns everything that makes the machine act: the motion object, the motion
// actuator, the two behaviour-state machines (the main one is this CBrain's own, so code
// written for AI brains finds it where it expects), the control masks, the sound registry,
// the particles and the rumble effects. The weapon set and the aim control are held by
// pointer and belong to their own classes.
//
//   CVadadBrain* brain = new CVadadBrain(machine);
//   brain->setup(defIndex);             // states, motion, actuator, controls
//   every logic step: brain->updateAI();   ...   brain->updateActuators();
//   delete brain;                       // states, motion, actuator and effects go with it
//
// An AI-driven machine is given pMechAIBrain by the animal manager: its actuator writes a map
// each step that the machine samples as a player's pad, through controls of its own (the
// left stick turns and walks, pad button 3 fires).
// ===========================================================================================
#include "Fenwold/flow/InputMap.h"
#include "Fenwold/vadad/Rumble.h"
#include "Fenwold/vadad/VadadControls.h"
#include "Fenwold/vadad/VadadMachineSounds.h"
#include "Fenwold/vadad/VadadParticles.h"
#include "Fenwold/vadad/VadadRadarFindings.h"
#include "Fenwold/vadad/VadadRadarList.h"
#include "Fenwold/vadad/VadadSfxRegistry.h"
#include "ai/Brain.h"
#include "ai/FState.h"
#include "global/WorldObjectBuffer.h"
#include "utility/vectormath.h"

#include <cstdint>

class CVadadMotion;
class CBlock;
class CVadadMotionActuator;
class CVadadTorsoActuator;
class CVadadWeaponSet;
class CWorldObjectBuffer;
class WeaponDesc;
class CEnergyShield;
class CAnimInstance;
class CPhysicsParticle;
class CWalkDirectly;

// The brain's aim ray: start, unit direction and length, at most maxLength.
struct TVadadAimRay {
  Vector3 start;
  Vector3 direction{1.0f, 0.0f, 0.0f};
  float length = 10000.0f;
  float maxLength = 10000.0f;
};

class CVadadBrain : public CBrain {
 public:
  // Debug output category of the brain's and the spawn's lines.
  static constexpr std::uint32_t DEBUG_MASK = 0xF000;
  // A transform blends the collision cylinder over this long.
  static constexpr float TRANSFORM_BLEND_MS = 1500.0f;
  // The auto-aim toggle acts at most once in this long.
  static constexpr std::uint32_t AUTO_AIM_TOGGLE_MS = 1000;
  static constexpr std::int32_t NUM_RUMBLES = 14;
  // The rumble effects, in their fixed order (two spares no block fills).
  enum Rumble : std::int32_t {
    MECH_LAND = 0, MECH_SHIELD_HIT = 1, MECH_BODY_HIT_MEDIUM = 2, MECH_BODY_HIT_LARGE = 3, SPARE_A = 4, SPARE_B = 5,
    JET_COLLISION_SMALL = 6, JET_COLLISION_LARGE = 7, TRANSFORM_TO_MECH = 8, TRANSFORM_TO_PLANE = 9, JET_BOOST = 10,
    MECH_JUMP = 11, MECH_LEFT_FOOT = 12, MECH_RIGHT_FOOT = 13,
  };
  // Block name of each rumble effect (null for the spares).
  static const char* const RUMBLE_BLOCKS[NUM_RUMBLES];

  // A body is required, as for every brain; the parts come with setup.
  explicit CVadadBrain(CGameObject* body);
  ~CVadadBrain() override;

  // --- the brain's operations ---
  void init() override {}
  // The definition's animation groups (the second required), motion object, actuator,
  // states and controls. False, with nothing made, for an index outside the table or a
  // definition without its second group.
  bool setup(std::uint32_t defIndex);
  // The states, the actuator and a motion object without animation; for setup and for
  // machines built by hand (tests, tools).
  void createParts(CAnimInstance* legs, CAnimInstance* torso, CPhysicsParticle* particle);
  // Registers the behaviour states: the walker, airborne, transformation and flight states
  // and death on the main machine (the flying state its default), free aim and aim idle on
  // the aim machine.
  void registerStates();
  void updateAI() override;
  void actuate() override { updateActuators(); }
  // After the motion object's animation: the actuators' step and the particle anchors.
  void updateActuators();
  std::int32_t drawDebug(std::int32_t /*x*/, std::int32_t y) override { return y; }
  CWorldState* getWorldState() override { return nullptr; }
  bool isOn() override { return true; }

  // --- move mode (defined with the motion object) ---
  // Brain and motion object move mode together.
  void setMoveMode(std::int32_t mode);

  // --- the collision cylinder's size through a transform ---
  struct TCylinder {
    float height = 0.0f, radius = 0.0f;
    Vector3 offset{0.0f, 0.0f, 0.0f};
  };
  // One step of the blend: the cylinder for the transformation phase and the time since it
  // began (world units). The phase is sampled here, so a new transform restarts the blend.
  TCylinder stepCylinderBlend(std::uint32_t stepMs);

  // --- inputs of the behaviour states ---
  // Keyboard-and-mouse style only (others return the value): the mouse's distance from the
  // screen centre beyond the dead zone as t in 0..1, giving -t^2 / +t^2 for pitch and
  // 500 t^2 with the offset's sign for yaw.
  float mousePitchInput(float value, float band = 0.0f) const;
  float mouseYawInput(float value, float band = 0.0f) const;
  // A turn ramp that grows by TwinStickYawAcceleration per second toward the rate's side
  // (a rate of 0 or less ramps down); the ramp alone in the keyboard-and-mouse style, else
  // rate + ramp; clamped to +-TwinStickYawMaxSpeed.
  float accumulateTwinStickYaw(float rate);
  void resetTwinStickYaw() { twinStickYawBias = 0.0f; }
  // Twin stick and keyboard and mouse: the aim-indicator byte; otherwise the aim control's
  // engagement.
  bool isAimIndicatorOn() const;

  // --- sounds, particles ---
  // The direction to steer out along after a plane collision: straight out of the contact.
  Vector3 bounceDirection(const Vector3& normal, const Vector3& velocity) const;
  // Vadad particle effect id (0..12), started when not running, respectively stopped.
  void startVadadParticle(std::int32_t id);
  void stopVadadParticle(std::int32_t id);
  void setDeathSequenceOver() { deathSequenceOver = 1; }
  // The jet's particle anchors follow the machine: each local anchor turned by the motion
  // object's orientation and added to its position (the last one also carries the machine's
  // turned offset); the particle set's attachment records take them.
  void moveParticleAnchors();
  bool isDead() const { return d_dead != 0; }
  bool isDeathSequenceOver() const { return deathSequenceOver != 0; }

  // --- radio lines and machine sounds (VadadBrainHints.cpp) ---
  // A training level's hint on this player's HUD; true when it was queued (only on a
  // training level). The caller keeps the hint's given flag.
  bool playHint(std::int32_t textId, const char* sampleName);
  // "Auto-aim on" or "off" as d_autoAimEnabled says: text only at a level's start, with
  // speech after the pilot's toggle.
  void announceAutoAim(bool textOnly);
  // The alarm at the machine's position, unless the last one still sounds.
  void startLowHealthSound();
  // A contact this step: the walker's knock, or in the jet the loud crash above half the top
  // speed (velocity in metres per second), else the middle one.
  void playCollisionSound(const Vector3& velocity, const Vector3& position);
  // The kind's rumble, and its sound unless that kind's last one still plays.
  void playCollisionRumbleAndSound(const Vector3& velocity, const Vector3& position, std::int32_t kind);
  // The jet struck something (the ground, respectively a static object): the contact
  // weapon fires at the point. A weapon the file did not name is skipped.
  void fireJetContactWeapon(const Vector3& point);
  void fireJetStaticContactWeapon(const Vector3& point);
  // Each step after the actuators: both contact weapons aim at the last contact point.
  void updateContactWeapons();

  // Each hint is given at most once per machine.
  std::uint8_t reEnergiserHintGiven = 0;
  std::uint8_t pickupHintGiven = 0;
  std::uint8_t secondaryHintGiven = 0;
  std::uint8_t manoeuvreHintGiven = 0;
  // The re-energiser the radar shows holds its full charge.
  bool isReEnergiserReady() const;
  CVadadMachineSounds machineSounds;
  // Where the contact weapons (the weapon set's) aim: the last contact point.
  Vector3 contactWeaponTarget{0.0f, 0.0f, 0.0f};

  // --- rumble (from the mech configuration's blocks) ---
  // Each present block into its effect for the machine's player, then onto the active list.
  void readRumbleEffects(const char* configFile);
  // The particle effects of the mech configuration's VadadParticleEffects block.
  void readParticleEffects(const char* configFile);

  // --- controls (VadadBrainControls.cpp) ---
  // data\ControlConfig.txt: the style now, and with BypassFrontEnd the file's bindings.
  void readControlConfig();
  // kind -1 a keyboard-and-mouse value, 1 a pad value; true when the binding was written.
  bool readControlBinding(CBlock* block, const char* action, std::uint32_t* binding, std::int32_t kind);
  // The style, the invert-aim setting and d_controls from the player's settings and bindings.
  void applyControlStyle();
  // The input the states read: this step's copy while the brain updates (and after it for an
  // AI-driven machine), else d_inputMap when set, else the machine's player record's map.
  CInputMap* playerInputMap();

  // The direct-walk planner's start: the brain and the masks it will press (forward,
  // backward, turn left, turn right, plane turn left, plane turn right); the direct-walk flag
  // cleared.
  struct TDirectWalk {
    CVadadBrain* brain = nullptr;
    std::uint32_t masks[6] = {};
  };
  void startDirectWalk(const std::uint32_t masks[6]);
  TDirectWalk directWalk;
  std::uint8_t directWalkFlag = 0;

  // --- the rim warden (VadadRimWarden.cpp) ---
  // A machine closer to the land's edge than this share of its side is walked back in:
  // the same share at which the AI's fliers turn back, just inside the walker's clamp.
  static constexpr float RIM_MARGIN_SHARE = 1.0f / 12.0f;
  // The planner over the landscape tree's extent; none without a landscape.
  void createRimWarden();
  // One step on the input the states will read: outside the margin (and upright) the input
  // becomes the walk back towards the land's centre and the rim and direct-walk flags are
  // raised; inside it the input is left alone and both flags drop.
  void stepRimWarden(CInputMap& input, bool upright);
  // Whether a point lies inside the margin of the warden's land (true without a warden).
  bool isInsideRim(const Vector3& position) const;
  CWalkDirectly* d_pRimWarden = nullptr;  // owned
  std::uint8_t rimFlag = 0;

  // The input the states read in the last logic step (the vertical axis inverted as asked).
  const CInputMap& stepInputMap() const { return stepInput; }
  // The input the driving AI wrote this step; null for a player's machine or an AI without
  // its walker actuator.
  const CInputMap* aiInputMap() const;
  // Whether the machine's states, shots, move modes and hurts go to the trace (QUARNEL_TRACE):
  // a player's machine only. The trace tells a run what its player did; lines alike from the
  // machines the AI drives made the computer's walker's shots and walks pass for the player's.
  bool tracesPlay() const { return pMechAIBrain == nullptr; }

  // --- fields ---
  std::int32_t d_playerIndex = 0;
  std::int32_t d_controlStyle = 0;
  std::int32_t d_invertAim = 0;
  std::uint8_t d_autoAimEnabled = 1;
  CVadadControls d_controls;
  CInputMap* d_inputMap = nullptr;  // not owned; tests and tools feed input through it

  CVadadMotion* motion = nullptr;  // owned once createParts made it (CAIBase deletes it)
  std::int32_t moveMode = 0;
  std::int32_t transformPhase = 0;  // 0, 1 or 2, set by the behaviour states
  std::uint8_t hideModel = 0;
  CVadadSfxRegistry* sfx = nullptr;             // the own registry unless a caller swaps it
  CVadadParticles* particles = nullptr;         // the own set unless a caller swaps it
  CRumbleEffect* footstepRumble[2] = {nullptr, nullptr};  // left, right foot
  CRumbleEffect* jumpRumble = nullptr;          // MechJumpRumble
  CRumbleEffect* landRumble = nullptr;          // MechLandRumble
  CRumbleEffect* transformToPlaneRumble = nullptr;
  CRumbleEffect* transformToMechRumble = nullptr;
  Vector3 aimTarget{0.0f, 0.0f, 0.0f};
  std::int32_t weaponStance = 0;
  std::uint8_t weaponFlag = 0;
  Vector3 planeWeaponPosition{0.0f, 0.0f, 0.0f};
  std::int32_t lastImpactSound = -1;  // the kind of the last collision sound chosen
  // The four particle anchors on the jet model (its elements 9, 11, 17 and 18, placed when
  // the weapons are loaded) and where they stand in the world after the last update.
  static constexpr std::int32_t NUM_PARTICLE_ANCHORS = 4;
  Vector3 localParticleAnchors[NUM_PARTICLE_ANCHORS];
  Vector3 worldParticleAnchors[NUM_PARTICLE_ANCHORS];

  // Hides CAIBase's actuator of the AI units: the machine's actuator is its own kind.
  CVadadMotionActuator* d_pActuator = nullptr;  // owned once createParts made it
  CVadadTorsoActuator* d_pTorsoActuator = nullptr;  // owned once createParts made it
  CVadadWeaponSet* d_pWeaponSet = nullptr;      // owned once createParts made it
  CEnergyShield* d_pShield = nullptr;           // not owned: the game object's
  std::uint8_t d_dead = 0;
  std::uint8_t deathSequenceOver = 0;
  // The world manager's player-targetable flag and the player's HUD fade-out as the death
  // state last set them.
  std::uint8_t playerTargetable = 1;
  std::uint8_t hudFadedOut = 0;
  std::uint8_t d_aimIndicator = 0;
  float twinStickYawBias = 0.0f;

  CBrain* pMechAIBrain = nullptr;  // owned: the AI that drives an AI-driven machine

  CFStateMgr aimMachine{true};
  CFStateData mainStep, aimStep;
  std::int32_t previousTransformPhase = 0;
  float transformElapsedMs = 0.0f;
  std::uint32_t autoAimToggleMs = 0;
  // Control style 0 allows the auto-aim toggle.
  std::uint8_t autoAimToggleAllowed = 0;
  float damageTaken = 0.0f;

  // What the torso actuator reads and writes: the aim ray from the player's camera, the world
  // objects around the machine, the current mech and plane weapons (the weapon set's lists'
  // current entries) and the object whose compound auto-aim never takes (ground contact).
  TVadadAimRay d_aimRay;
  const CWorldObjectBuffer* worldObjects = &d_radarBuffer;
  WeaponDesc* currentMechWeapon = nullptr;
  WeaponDesc* currentPlaneWeapon = nullptr;
  std::uint32_t aimExcludedHandle = 0;
  TCylinder cylinder;  // the last blended cylinder (world units)

  // --- the radar (VadadBrainRadar.cpp) ---
  // The world objects around the machine (worldObjects points here unless a caller hands in
  // another buffer) and the radar contacts picked out of them for the HUD.
  CWorldObjectBuffer d_radarBuffer;
  CVadadRadarList radarList;
  // Both read their range from the mech configuration's VadadRadar block; the machine's own
  // handle centres the gathering.
  void readRadarSettings(const char* configFile, std::uint32_t ownHandle);
  // Once per logic step: the contacts from what the buffer gathered last step, then a new
  // gathering, then the radar's findings. A buffer that was never given its machine gathers
  // nothing.
  void updateRadar();
  // What the radar tells the machine, found in updateRadar from this step's own state (the HUD
  // only shows it): a hostile missile closing in (read by the manoeuvre hint in the jet), the
  // re-energiser in view (0: none) and an ammunition source on the radar. The setters stand
  // for a step in tests and for a caller that knows better for one step.
  CVadadRadarFindings radarFindings;
  void setEnemyCloseInJet(bool close) { d_enemyCloseInJet = close ? 1 : 0; }
  void setReEnergiserHandle(std::uint32_t handle) { d_reEnergiserHandle = handle; }
  void setPickupInRange(bool flag) { pickupInRange = flag ? 1 : 0; }
  bool isPickupInRange() const { return pickupInRange != 0; }
  std::uint8_t d_enemyCloseInJet = 0;
  std::uint32_t d_reEnergiserHandle = 0;
  std::uint8_t pickupInRange = 0;

  CVadadSfxRegistry ownSfx;
  CVadadParticles ownParticles;
  CRumbleEffect rumbles[NUM_RUMBLES];

 private:
  bool ownsParts = false;
  // This step's input with the vertical axis inverted as the style asks, for the states.
  CInputMap stepInput;
  bool stepInputActive = false;
  // An AI-driven machine's pad: its driver's map of each step sampled onto it.
  CInputMap driverPad;
};
