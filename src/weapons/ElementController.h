#pragma once
// Motion controller of a weapon element definition: the speed law and steering of its fired
// elements, and the owner of its targeting. Here: the records with their fields (keys absent
// from the weapons file give 0) and the speeds the aiming reads; the motion steps belong to
// the controllers' own files.
#include "utility/vectormath.h"
#include "weapons/ElementTargeting.h"
#include "weapons/WeaponMemory.h"

#include <cstdint>

class ElementController {
 public:
  enum Kind : std::int32_t { Controller_INSTANT = 0, Controller_LINEAR = 1, Controller_TERRAIN = 2, Controller_PARTICLE = 3 };

  explicit ElementController(Kind k) : kind(k) {}
  // Deletes the owned targeting.
  virtual ~ElementController() { delete targeting; }
  ElementController(const ElementController&) = delete;
  ElementController& operator=(const ElementController&) = delete;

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

  float acceleration = 0.0f;
  float maxSpeed = 0.0f;

 protected:
  explicit LinearController(Kind k) : ElementController(k) {}
};

class TerrainController final : public LinearController {
 public:
  WEAPON_POOLED_RECORD(weapon_memory::TERRAIN_CONTROLLER)
  TerrainController() : LinearController(Controller_TERRAIN) {}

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

  float mass = 0.0f;
  float friction = 0.0f;
  float coeffRestitution = 0.0f;
  bool applyGravity = false;
  bool forceDeflectionsToXYPlane = false;
  Vector3 gravityForce;
};
}  // namespace weapons
