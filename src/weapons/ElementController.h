#pragma once
// Motion controller of a weapon element definition: the speed law and steering of its fired
// elements, and the owner of its targeting. Keys absent from the weapons file give 0. The
// motion steps (ElementControllerMotion.cpp) read and write the element's draw data and ask
// the level's AI height map about the ground.
#include "utility/vectormath.h"
#include "weapons/ElementTargeting.h"
#include "weapons/WeaponMemory.h"

#include <cstdint>

struct ElementDrawData;
class TargetObjectsBuffer;

class ElementController {
 public:
  enum Kind : std::int32_t { Controller_INSTANT = 0, Controller_LINEAR = 1, Controller_TERRAIN = 2, Controller_PARTICLE = 3 };

  explicit ElementController(Kind k) : kind(k) {}
  // Deletes the owned targeting.
  virtual ~ElementController() { delete targeting; }
  ElementController(const ElementController&) = delete;
  ElementController& operator=(const ElementController&) = delete;

  // The element's new position after one logic step at this age (ms); INSTANT answers zero.
  virtual Vector3 move(ElementDrawData* d, std::uint32_t age);
  // Ground met since the last step; only LINEAR looks.
  virtual bool checkGroundContact(ElementDrawData*) { return false; }
  // The direction contact and expire effects are turned by.
  virtual void getImpactDirection(Vector3& out, ElementDrawData* d);
  // The object the next launched element homes on (0: none).
  std::uint32_t nextAimedAtObject();
  // The weapon's per-frame target acquisition, handed to the targeting.
  void acquireTargets(const Vector3& /*launchPosition*/, const Vector3& targetPosition, std::uint32_t frameTimeMs,
                      std::uint32_t candidate, std::int32_t buttonPhase, TargetObjectsBuffer* buffer) {
    if (targeting) targeting->acquireTargets(targetPosition, frameTimeMs, candidate, buttonPhase, buffer);
  }

  std::int32_t kind;
  float initSpeed = 0.0f;    // units per second; PARTICLE: InitVelocity
  float launchSpeed = 0.0f;  // the launcher's own speed, set at every trigger
  float redirectMultiplier = 30.0f;
  ElementTargeting* targeting = nullptr;
  bool groundCheck = false;
};

class InstantController final : public ElementController {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::INSTANT_CONTROLLER)
  InstantController() : ElementController(Controller_INSTANT) {}
};

class LinearController : public ElementController {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::LINEAR_CONTROLLER)
  LinearController() : ElementController(Controller_LINEAR) {}
  Vector3 move(ElementDrawData* d, std::uint32_t age) override;
  bool checkGroundContact(ElementDrawData* d) override;

  float acceleration = 0.0f;
  float maxSpeed = 0.0f;

 protected:
  explicit LinearController(Kind k) : ElementController(k) {}
  // initSpeed + launcher speed + acceleration x age, at most maxSpeed (no lower limit).
  float speedAt(ElementDrawData* d, std::uint32_t age) const;
  // direction += (desired - direction) / redirectMultiplier.
  void steer(ElementDrawData* d);
};

class TerrainController final : public LinearController {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::TERRAIN_CONTROLLER)
  TerrainController() : LinearController(Controller_TERRAIN) {}
  Vector3 move(ElementDrawData* d, std::uint32_t age) override;
  bool checkGroundContact(ElementDrawData*) override { return false; }

  float groundHeight = 0.0f;
  float maxAngleOfDecent = 0.0f;
  float forwardCheckDistance = 0.0f;
};

// In a namespace of its own: the particle systems' emitter controller has the same name.
namespace weapons {
class ParticleController final : public ElementController {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::PARTICLE_CONTROLLER)
  ParticleController() : ElementController(Controller_PARTICLE) {}
  Vector3 move(ElementDrawData* d, std::uint32_t age) override;
  void getImpactDirection(Vector3& out, ElementDrawData* d) override;

  float mass = 0.0f;
  float friction = 0.0f;
  float coeffRestitution = 0.0f;
  bool applyGravity = false;
  bool forceDeflectionsToXYPlane = false;
  Vector3 gravityForce;
};
}  // namespace weapons
