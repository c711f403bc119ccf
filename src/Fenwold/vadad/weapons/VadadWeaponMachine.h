#pragma once
// ===========================================================================================
// CVadadWeaponMachine: what the player machine's weapon set reads from and does to the
// machine that carries it. The weapon set never reaches into the brain, the motion object or
// the torso directly: it takes a snapshot of the machine (TVadadWeaponPose) when it needs one
// and calls the few operations below. CVadadBrainWeaponMachine answers them from the brain;
// tests answer them from plain values.
//
//   TVadadWeaponPose pose;
//   machine->readPose(&pose);
//   if (pose.moveMode == 0) machine->raiseAnimationEvent(11);
// ===========================================================================================
#include "utility/vectormath.h"

#include <cstdint>

class CBlock;
class CInputMap;
class CMechData;
class CVadadBrain;
class CVadadMotion;
class CWorldObjectBuffer;
class WeaponDesc;
struct CVadadControlRecord;
struct TAutoAim;

// The machine as the weapon set sees it in one frame.
struct TVadadWeaponPose {
  std::uint32_t handle = 0;      // the machine's object handle
  std::int32_t player = 0;       // its player's number
  std::int32_t team = 3;         // its object team (player + 3)
  std::int32_t moveMode = 0;     // 0 walking, 1 changing to jet, 2 changing to mech, 3 jet
  std::int32_t transformState = 0;
  std::int32_t controlStyle = 0;      // the brain's style (5 keyboard and mouse)
  std::int32_t linkControlStyle = 0;  // the player's style setting in the front-end link
  Vector3 position;                   // P
  Vector3 offset;                     // the model offset, before turning
  Matrix3x3 rotation;
  Matrix3x3 aimRotation;  // the torso's free aim, which the walker's guns turn with
  Vector3 front{1.0f, 0.0f, 0.0f};
  Vector3 side{0.0f, 1.0f, 0.0f};
  float roll = 0.0f;
  float yawRate = 0.0f;       // rad/s
  float forwardSpeed = 0.0f;  // m/s
  bool hasModel = true;
  Vector3 rightMount, leftMount, launchPoint;
  bool hasMeleePoints = false;
  Vector3 meleeA, meleeB;
  float groundHeight = 0.0f;
  bool standingOnObject = false;
  Vector3 aimPoint;             // the torso actuator's aim point
  std::int32_t motionState = 0;  // the motion actuator's state
  float damageTaken = 0.0f;
  // An AI-driven machine aims at its world state's target.
  bool aiDriven = false;
  bool aiHasWorldState = false;
  bool aiHasTarget = false;
  std::uint32_t aiTargetHandle = 0;
  Vector3 aiTargetPosition;
  const CInputMap* input = nullptr;
  const CVadadControlRecord* controls = nullptr;
  const CMechData* mechData = nullptr;
  const CWorldObjectBuffer* radar = nullptr;
  std::uint32_t frameTimeMs = 0;
  bool tracesShots = false;  // the shots of a player's machine go to the trace (QUARNEL_TRACE)

  // The base point B = P - rotation x offset.
  Vector3 basePoint() const { return position - rotation.transformRowVector(offset); }
};

class CVadadWeaponMachine {
 public:
  virtual ~CVadadWeaponMachine() = default;

  virtual void readPose(TVadadWeaponPose* out) = 0;

  // --- the motion object ---
  virtual void raiseAnimationEvent(std::int32_t id) = 0;
  // A melee animation state (a blow, or with hold the pause between blows); a blow already
  // shown plays on.
  virtual void requestMeleeAnimation(std::int32_t state, bool hold) = 0;
  virtual void startSecondaryWeaponAction() = 0;
  // The fire callback of the mech weapons: the recoil's value and flag.
  virtual void storeRecoil(std::uint32_t value, std::int32_t flag) = 0;
  // The secondary weapon's callback: its flaps close after their countdown.
  virtual void closeSecondaryWeaponLater() = 0;
  // The motion object's left-hand weapon name (the melee slot's name); null when none.
  virtual const char* leftHandWeaponName() = 0;

  // --- sounds and hints ---
  virtual std::int32_t playSound(std::int32_t id, const Vector3& at) = 0;
  virtual bool soundFinished(std::int32_t handle) = 0;
  virtual bool playHint(std::int32_t id, const char* sample) = 0;
  virtual bool isPickupInRange() = 0;
  virtual std::uint8_t& pickupHintGiven() = 0;
  virtual std::uint8_t& secondaryHintGiven() = 0;

  // --- the brain and the torso ---
  virtual void setAutoAimParams(const TAutoAim& autoAim) = 0;
  // The lists' current weapons changed (the brain keeps them for the torso and the HUD).
  virtual void currentWeaponsChanged(WeaponDesc* mech, WeaponDesc* plane) = 0;
  // The two jet contact weapons the brain fires on contact.
  virtual void setContactWeapons(WeaponDesc* jet, WeaponDesc* gso) = 0;
  // The jet's weapon mounts and particle anchors from its model (the weapons are loaded).
  virtual void placeWeaponMounts() {}
};

// The weapon set's machine over a brain: the only place that reads the brain's fields.
class CVadadBrainWeaponMachine : public CVadadWeaponMachine {
 public:
  explicit CVadadBrainWeaponMachine(CVadadBrain* brain) : brain(brain) {}

  void readPose(TVadadWeaponPose* out) override;
  void raiseAnimationEvent(std::int32_t id) override;
  void requestMeleeAnimation(std::int32_t state, bool hold) override;
  void startSecondaryWeaponAction() override;
  void storeRecoil(std::uint32_t value, std::int32_t flag) override;
  void closeSecondaryWeaponLater() override;
  const char* leftHandWeaponName() override;
  std::int32_t playSound(std::int32_t id, const Vector3& at) override;
  bool soundFinished(std::int32_t handle) override;
  bool playHint(std::int32_t id, const char* sample) override;
  bool isPickupInRange() override;
  std::uint8_t& pickupHintGiven() override;
  std::uint8_t& secondaryHintGiven() override;
  void setAutoAimParams(const TAutoAim& autoAim) override;
  void currentWeaponsChanged(WeaponDesc* mech, WeaponDesc* plane) override;
  void setContactWeapons(WeaponDesc* jet, WeaponDesc* gso) override;
  void placeWeaponMounts() override;
  bool findHandFromAim(const CVadadMotion& m);
  // An AI-driven machine's fields of the pose: its AI's world state and the target it holds.
  void readDriver(TVadadWeaponPose* out) const;

  CVadadBrain* brain;
  // The walker model's aim dummy (the right gun) and hand dummy (the left hand), and the
  // hand's place from the aim dummy in the model's rest pose, found once the model is known.
  static constexpr std::uint32_t AIM_DUMMY = 4;
  static constexpr std::uint32_t HAND_DUMMY = 7;
  bool handFromAimKnown = false;
  Vector3 handFromAim;
  // The hint flags of a machine without a brain (the brain keeps its own).
  std::uint8_t pickupHint = 0;
  std::uint8_t secondaryHint = 0;
  WeaponDesc* contactWeapons[2] = {nullptr, nullptr};
};
