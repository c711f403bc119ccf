#pragma once
// Controllers move the alive particles once per logic step and settle the expired ones:
// each fires the system's particle-death event and then waits for rebirth or dies.
// Four kinds, chosen by their block's type name.
#include "utility/vectormath.h"

#include <cstdint>

class CBlock;
class ParticleSystem;
class Particles;

// The keys of every controller kind; each kind reads its own.
struct ControllerData {
  bool respawn = true;
  Vector3 gravity{0.0f, 0.0f, -1.0f};
  bool kill_on_collision = false;
  float dampening = 1.0f;  // percentages stored as factors
  float collision_dampening = 1.0f;
  float collision_zdampening = 1.0f;
  bool hasCollisionPlane = false;
  float collision_plane = 0.0f;
  Vector3 position{0.0f, 0.0f, 0.0f};  // the attraction point, relative to the system
  float power = 0.1f;
  float falloff = 1.0f;
  float cutoff = 10.0f;
  Vector3 boxSize{100.0f, 100.0f, 100.0f};  // wrapping box per axis
  float wobblefreq = 0.0f;
  float wobblevariation = 0.0f;
  float wobbleamp = 0.0f;
};

class ParticleController {
 public:
  ParticleController(ParticleSystem* system, ControllerData* data);
  virtual ~ParticleController() = default;
  ParticleController(const ParticleController&) = delete;
  ParticleController& operator=(const ParticleController&) = delete;

  // One step with the system's position p and orientation M.
  virtual void Update(const Vector3* p, const Matrix3x3* M) = 0;
  virtual void SetRespawn(bool on) { respawn = on; }
  bool GetRespawn() const { return respawn; }

 protected:
  // An expired particle: the death event, then rebirth or death for good. False when the
  // event destroyed the system (and with it this controller): stop at once.
  bool Expire(std::int32_t i, bool callOnRespawn);

  std::int32_t count;
  bool respawn;
  ParticleSystem* system;
  ControllerData* data;
};

class GravityController : public ParticleController {
 public:
  using ParticleController::ParticleController;
  void Update(const Vector3* p, const Matrix3x3* M) override;
  bool HasCollided() const { return collided; }

 private:
  bool collided = false;  // one flag for all particles, kept between steps
};

class GravityControllerNoColl : public ParticleController {
 public:
  using ParticleController::ParticleController;
  void Update(const Vector3* p, const Matrix3x3* M) override;
};

class AttractionController : public ParticleController {
 public:
  using ParticleController::ParticleController;
  void Update(const Vector3* p, const Matrix3x3* M) override;
};

class WrappingController : public ParticleController {
 public:
  using ParticleController::ParticleController;
  void Update(const Vector3* p, const Matrix3x3* M) override;
  float GetPhase() const { return phase; }

 private:
  float phase = 0.0f;
};

// R moved into [-W/2, W/2] by whole box sizes; a size of 0 or less (or not finite) never
// wraps. Bounded whatever R is.
float WrapIntoBox(float R, float W);

bool LoadGravityController(const CBlock* block, ControllerData** data);
bool LoadGravityControllerNoColl(const CBlock* block, ControllerData** data);
bool LoadAttractionController(const CBlock* block, ControllerData** data);
bool LoadWrappingController(const CBlock* block, ControllerData** data);
ParticleController* CreateGravityController(ParticleSystem* system, ControllerData* data, void* extra);
ParticleController* CreateGravityControllerNoColl(ParticleSystem* system, ControllerData* data, void* extra);
ParticleController* CreateAttractionController(ParticleSystem* system, ControllerData* data, void* extra);
ParticleController* CreateWrappingController(ParticleSystem* system, ControllerData* data, void* extra);
