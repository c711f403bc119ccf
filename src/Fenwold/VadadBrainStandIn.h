#pragma once
// STAND-IN for the player machine's brain (CVadadBrain): replaced by the brain of the player
// machine's game object when that is built. It holds only what the motion object reads and
// calls: the move mode and transformation phase, the hide flag, the sound registry, the
// particles, the two footstep rumbles, the aim target, the weapon stance and flag byte, the
// impact sound and the bounce direction after a plane collision. Its controls set-up is real
// and lives in VadadBrainControls.cpp, which the real brain keeps; the direct-walk planner's
// start only keeps the masks until the real brain's planner walks with them.
#include "Fenwold/VadadControls.h"
#include "utility/vectormath.h"

#include <cstdint>

class CVadadMotion;
class CVadadSfxRegistry;
class CVadadParticles;
class CRumbleEffect;
class CInputMap;
class CBlock;
class CVadadMotionActuator;
class CVadadTorsoActuator;
class CWorldObjectBuffer;
class WeaponDesc;
class CVadadWeaponSet;
class CEnergyShield;

// The brain's aim ray: start, unit direction and length, at most maxLength.
struct TVadadAimRay {
  Vector3 start;
  Vector3 direction{1.0f, 0.0f, 0.0f};
  float length = 10000.0f;
  float maxLength = 10000.0f;
};

class CVadadBrain {
 public:
  // Brain and motion object move mode together (defined with the motion object).
  void setMoveMode(std::int32_t mode);

  // Sound 8 for the walker; 10 for a plane faster than half its top speed, else 9.
  void playImpactSound(bool plane, float speed, float maxSpeed);
  // The direction to steer out along after a plane collision: straight out of the contact.
  Vector3 bounceDirection(const Vector3& normal, const Vector3& velocity) const;

  // ---- controls (VadadBrainControls.cpp) ----
  // data\ControlConfig.txt: the style now, and with BypassFrontEnd the file's bindings.
  void readControlConfig();
  // kind -1 a keyboard-and-mouse value, 1 a pad value; true when the binding was written.
  bool readControlBinding(CBlock* block, const char* action, std::uint32_t* binding, std::int32_t kind);
  // The style, the invert-aim setting and d_controls from the player's settings and bindings.
  void applyControlStyle();
  // The input map of the machine's player record (d_inputMap when set).
  CInputMap* playerInputMap();

  // The direct-walk planner's start: the brain and the masks it will press (forward,
  // backward, turn left, turn right, plane turn left, plane turn right); the direct-walk flag
  // cleared. The real brain's planner walks with them.
  struct TDirectWalk {
    CVadadBrain* brain = nullptr;
    std::uint32_t masks[6] = {};
  };
  void startDirectWalk(const std::uint32_t masks[6]);
  TDirectWalk directWalk;
  std::uint8_t directWalkFlag = 0;

  std::int32_t d_playerIndex = 0;
  std::int32_t d_controlStyle = 0;
  std::int32_t d_invertAim = 0;
  std::uint8_t d_autoAimEnabled = 1;
  CVadadControls d_controls;
  CInputMap* d_inputMap = nullptr;

  CVadadMotion* motion = nullptr;
  std::int32_t moveMode = 0;
  std::int32_t transformPhase = 0;  // 0, 1 or 2, set by the behaviour states
  std::uint8_t hideModel = 0;
  CVadadSfxRegistry* sfx = nullptr;
  CVadadParticles* particles = nullptr;
  CRumbleEffect* footstepRumble[2] = {nullptr, nullptr};
  CRumbleEffect* jumpRumble = nullptr;  // MechJumpRumble
  CRumbleEffect* landRumble = nullptr;  // MechLandRumble
  Vector3 aimTarget{0.0f, 0.0f, 0.0f};
  std::int32_t weaponStance = 0;
  std::uint8_t weaponFlag = 0;
  Vector3 planeWeaponPosition{0.0f, 0.0f, 0.0f};
  std::int32_t lastImpactSound = -1;

  // ---- what the behaviour states read and call ----
  // The keyboard-and-mouse mouse responses are not built yet: values pass unchanged.
  float mousePitchInput(float value, float /*band*/) const { return value; }
  float mouseYawInput(float value, float /*band*/) const { return value; }
  // rate + a yaw bias that grows by TwinStickYawAcceleration per second in the rate's
  // direction, clamped to +-TwinStickYawMaxSpeed.
  float accumulateTwinStickYaw(float rate);
  void resetTwinStickYaw() { twinStickYawBias = 0.0f; }
  // Twin stick and keyboard and mouse: the aim-indicator byte; otherwise whether the torso
  // actuator aims.
  bool isAimIndicatorOn() const;
  CVadadMotionActuator* d_pActuator = nullptr;
  CVadadTorsoActuator* d_pTorsoActuator = nullptr;
  CVadadWeaponSet* d_pWeaponSet = nullptr;
  std::uint8_t d_dead = 0;
  std::uint8_t deathSequenceOver = 0;
  void setDeathSequenceOver() { deathSequenceOver = 1; }
  // Vadad particle effect id (0..12), started when not running, respectively stopped.
  void startVadadParticle(std::int32_t id);
  void stopVadadParticle(std::int32_t id);
  CEnergyShield* d_pShield = nullptr;
  // The world manager's player-targetable flag and the player's HUD fade-out, kept here
  // until the brain's game object is built.
  std::uint8_t playerTargetable = 1;
  std::uint8_t hudFadedOut = 0;
  std::uint8_t d_aimIndicator = 0;
  float twinStickYawBias = 0.0f;

  // What the torso actuator reads and writes: the aim ray from the player's camera, the world
  // objects around the machine, the current mech and plane weapons (the weapon set's lists'
  // current entries) and the object whose compound auto-aim never takes (ground contact).
  TVadadAimRay d_aimRay;
  const CWorldObjectBuffer* worldObjects = nullptr;
  WeaponDesc* currentMechWeapon = nullptr;
  WeaponDesc* currentPlaneWeapon = nullptr;
  std::uint32_t aimExcludedHandle = 0;

  CRumbleEffect* transformToPlaneRumble = nullptr;  // TransformToPlaneRumble
  CRumbleEffect* transformToMechRumble = nullptr;   // TransformToMechRumble
};
