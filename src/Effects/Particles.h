#pragma once
// The particle kinds' base: fixed parallel arrays of positions, velocities, states and ages
// that emitters, controllers and the kind itself work on. Kinds that draw override Render
// and GetCollisionRadius; DummyParticles draws nothing and only carries points for a
// point consumer or for events.
#include "utility/vectormath.h"

#include <cstdint>

class ParticleSystem;

namespace ParticleState {
constexpr std::int32_t FREE = 0;     // not born yet
constexpr std::int32_t EXPIRED = 1;  // lifespan ran out; the controller handles it this step
constexpr std::int32_t ALIVE = 2;
constexpr std::int32_t RESPAWN = 3;  // waiting to be born again
constexpr std::int32_t DEAD = 4;     // gone for good
}  // namespace ParticleState

namespace ParticleKindType {
constexpr std::int32_t DUMMY = 0;
constexpr std::int32_t DYNAMIC_MESH = 1;
constexpr std::int32_t MESH = 3;
constexpr std::int32_t SPRITE = 4;
}  // namespace ParticleKindType

// A particle kind's definition data; the drawn kinds extend it.
struct ParticleData {
  virtual ~ParticleData() = default;
  // Draws nothing visible in the state a draw of `pass` runs in, so that the renderer makes
  // what the kind's draws need while the level loads rather than when a first one starts in play.
  virtual void WarmUpDraw(std::int32_t /*pass*/) const {}
  std::int32_t count = 0;
  std::int32_t lifespan = -1;  // steps from birth to expiry; -1 never expires
};

class Particles {
 public:
  // count must be at least 1 (the loader refuses less).
  Particles(ParticleSystem* system, ParticleData* data);
  virtual ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  virtual std::int32_t GetType() = 0;
  virtual void Render(std::int32_t pass, float t) = 0;
  // Ageing: an alive particle with a lifespan expires when its age reaches it; then the
  // previous positions and states catch up.
  virtual void Update(const Vector3* position, const Matrix3x3* orientation);
  // The accessors are plain reads and writes of the arrays, the same for every kind: a
  // controller calls several per particle per step, so they are not virtual.
  void SetPosition(std::int32_t i, const Vector3* p) { positions[i] = *p; }
  void GetPosition(Vector3* p, std::int32_t i) const { *p = positions[i]; }
  void SetVelocity(std::int32_t i, const Vector3* v) { velocities[i] = *v; }
  void GetVelocity(Vector3* v, std::int32_t i) const { *v = velocities[i]; }
  // Birth resets the previous position and the age; death counts one fewer living.
  void SetState(std::int32_t i, std::int32_t s);
  std::int32_t GetState(std::int32_t i) const { return states[i]; }
  std::int32_t GetAge(std::int32_t i) const { return ages[i]; }
  // Height above the ground at which particle i collides.
  virtual float GetCollisionRadius(std::int32_t i) = 0;
  virtual void OnBounce(std::int32_t) {}
  virtual void OnRespawn(std::int32_t) {}
  bool IsAlive();
  Vector3* GetPositions() { return positions; }

  std::int32_t GetCount() const { return count; }
  std::int32_t GetLivingParticles() const { return m_livingParticles; }
  const Vector3* GetPreviousPositions() const { return previousPositions; }
  const std::int32_t* GetPreviousStates() const { return previousStates; }

  // Written directly by the shape and volume emitters, which own no accessors of their own.
  ParticleData* data;
  ParticleSystem* system;
  Vector3* positions;
  Vector3* previousPositions;
  std::int32_t* states;
  std::int32_t* previousStates;
  Vector3* velocities;
  std::int32_t* ages;

 protected:
  std::int32_t count;
  std::int32_t m_livingParticles;
};

class DummyParticles : public Particles {
 public:
  using Particles::Particles;
  std::int32_t GetType() override { return ParticleKindType::DUMMY; }
  void Render(std::int32_t, float) override {}
  float GetCollisionRadius(std::int32_t) override { return 0.0f; }
};
