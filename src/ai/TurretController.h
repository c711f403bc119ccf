#pragma once
// CTurretController: turns a gun model so that its muzzle points at a target object or
// point. The model's class must be "GunTurret": its "Base" element turns about the vertical
// axis (yaw), its "Barrel" about its side axis (pitch), and "Muzzle" is where shots leave.
// Each axis turns at its own speed, optionally within an arc it never enters the rest of.
// Without a target the gun returns to its resting angles. An optional firing animation
// plays on the model without moving the aiming nodes.
//
//   turret.init(def);                // or initFromParameters(block)
//   turret.setGunModel(instance);    // once the model instance exists
//   turret.setTargetObject(handle);  // any time
//   turret.update(elapsedMs);        // every frame
//   if (turret.isAimed()) ...fire
#include "ai/TurretDef.h"
#include "R3Adudez/CascadedNode.h"
#include "utility/vectormath.h"

#include <cstdint>
#include <memory>

class CBlock;
class CModelAnim;
class CModelElement;
class CModelInst;

class CTurretController {
 public:
  static constexpr std::uint32_t TURRET_HASYAWCONTROL = 0x01;
  static constexpr std::uint32_t TURRET_HASPITCHCONTROL = 0x02;
  static constexpr std::uint32_t TURRET_HASPIVOT = 0x04;
  static constexpr std::uint32_t TURRET_YAWCONSTRAINED = 0x08;
  static constexpr std::uint32_t TURRET_PITCHCONSTRAINED = 0x10;
  static constexpr std::uint32_t TURRET_HOLDFIREOUTSIDE = 0x20;
  static const char* const s_pTurretClassName;

  CTurretController();
  ~CTurretController();
  CTurretController(const CTurretController&) = delete;
  CTurretController& operator=(const CTurretController&) = delete;

  // Reads the parameter-block keys (Yaw_speed, ...); false when a required key is missing or
  // does not read as its number, and then *failedKey (when given) names the first such key.
  bool initFromParameters(CBlock* pParamBlock, const char** failedKey = nullptr);
  bool init(const CTurretDef* pTurretDef);
  bool setGunModel(CModelInst* pGunModelInstance);
  static bool isTurretModel(CModelInst* pInstance);

  void setTargetObject(std::uint32_t handle);
  void setTargetPoint(const Vector3& point);
  void clearTarget() { d_hasTarget = false; }
  // False without a target, or when the target object has gone (the target is dropped then).
  bool getTargetPosition(Vector3& out);

  void update(std::uint32_t elapsedMs);
  bool isAimed();
  // The muzzle element's world transform.
  void getMuzzleTransform(TCascadedNode* out);
  void startFiringAnim();

  float getAimTolerance() const { return d_aimTolerance; }
  // Clamped to 1..90 degrees.
  void setAimTolerance(float degrees);

  // Turns an angle towards wanted by at most speed x elapsed: the shorter way, or within
  // the arc [lo, hi] when constrained. Reports in *inside whether wanted lay in the arc.
  // Radians, degrees per second, ms.
  static float turnTowards(float current, float wanted, float speed, bool constrained, float lo, float hi,
                           std::uint32_t elapsedMs, bool* inside);
  // Outside the arc from lo to hi (through 0 when lo > hi), all wrapped into [0, 2 pi].
  static bool isOutsideArc(float angle, float lo, float hi);
  static float midAngle(float a, float b);

  float getCurrentYaw() const { return d_currentYaw; }
  float getCurrentPitch() const { return d_currentPitch; }
  float getDefaultYaw() const { return d_defaultYaw; }
  float getDefaultPitch() const { return d_defaultPitch; }
  std::uint32_t getFlags() const { return d_flags; }
  bool isWithinLimits() const { return d_withinLimits; }
  CModelAnim* getFiringAnim() const { return d_pFiringAnim.get(); }
  bool isFiringAnimPlaying() const { return d_firingAnimPlaying; }

 private:
  void refreshAnimNodes();
  void turnStep(float wantedYaw, float wantedPitch, std::uint32_t elapsedMs);
  TCascadedNode* animNode(const CModelElement* element) const;

  CModelInst* d_pGunModelInstance = nullptr;
  CModelElement* d_pYawElement = nullptr;
  CModelElement* d_pPitchElement = nullptr;
  CModelElement* d_pMuzzleElement = nullptr;
  CModelElement* d_pPivotElement = nullptr;
  std::uint32_t d_yawElementId = 0;
  std::uint32_t d_pitchElementId = 0;
  float d_yawSpeed = 60.0f;  // degrees per second
  float d_pitchSpeed = 60.0f;
  float d_minYaw = 0.0f, d_maxYaw = 0.0f, d_minPitch = 0.0f, d_maxPitch = 0.0f;  // radians
  float d_defaultYaw = 0.0f, d_defaultPitch = 0.0f;
  float d_aimCos = 0.9f;
  float d_aimTolerance = 0.0f;  // degrees
  bool d_targetIsObject = false;
  std::uint32_t d_targetHandle = 0;
  Vector3 d_targetPoint{0.0f, 0.0f, 0.0f};
  bool d_hasTarget = false;
  float d_currentYaw = 0.0f, d_currentPitch = 0.0f;
  std::uint32_t d_flags = 0;
  std::unique_ptr<CModelAnim> d_pFiringAnim;
  bool d_firingAnimPlaying = false;
  bool d_firingAnimLooped = false;
  bool d_initialised = false;
  bool d_withinLimits = false;
  float d_animDuration = 0.0f;  // ms
};
