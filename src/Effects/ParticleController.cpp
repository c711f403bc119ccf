/*
 * Moves live particles once per step and settles the expired ones. Each Update loop walks the
 * slots in index order, moves those in the ALIVE state, passes EXPIRED ones to Expire and leaves
 * other states alone. The loaders fill one ControllerData record, which the controller keeps by
 * pointer and reads again on every step. An event fired at the system can end with the system and
 * the controller gone, so a false result must leave the loop without touching another member.
 */
#include "Effects/ParticleController.h"

#include "Effects/ParticleEmitter.h"
#include "Effects/ParticleRandom.h"
#include "Effects/ParticleSystem.h"
#include "Effects/Particles.h"
#include "R3Adudez/SceneCore.h"
#include "ai/WorldMgr.h"
#include "utility/vectormath.h"
#include "utility/blockFile.h"

#include <cmath>

namespace {

// A plain loop wraps the usual one box at a time; a particle many boxes away (or so far
// that adding a box no longer changes it) jumps by whole boxes instead.
constexpr int PLAIN_WRAPS = 8;

// Ground height and upward normal under (x, y); flat ground at 0 off the map or without one.
float groundAt(const CAIMap* map, float x, float y, Vector3* normal) {
  *normal = Vector3(0.0f, 0.0f, 1.0f);
  float h = 0.0f;
  // Both outputs are set again on failure, so flat ground results whatever the lookup wrote before
  // giving up.
  if (!map || !map->getHeightIfInside(x, y, &h, normal)) {
    h = 0.0f;
    *normal = Vector3(0.0f, 0.0f, 1.0f);
  }
  return h;
}

ControllerData* controllerRecord(ControllerData** data) {
  // A record that already exists is reused, so keys missing from the block keep their earlier
  // values; a new one starts from the struct's defaults. Nothing here deletes it.
  if (!*data) *data = new ControllerData;
  return *data;
}

void readFlag(const CBlock* block, const char* name, bool* out) {
  std::int32_t value = 0;
  // A missing key leaves *out alone, which is how the defaults survive.
  if (block->parseInt(name, &value)) *out = value != 0;
}

void readPercent(const CBlock* block, const char* name, float* out) {
  float value = 0.0f;
  // 80 in the block becomes 0.8.
  if (block->parseFloat(name, &value)) *out = value * 0.01f;
}

// The step's displacement: a particle's first step after birth covers a random part of
// its velocity, so that particles born together spread along their paths.
Vector3 Step(std::int32_t age, const Vector3& V, const Vector3& sv) {
  // One random factor serves all three axes, so the direction is kept; the system's own velocity
  // sv is applied in full.
  if (age == 1) return sv + V * RandomUniform(1.0f);
  return sv + V;
}

// Gravity and dampening on particle i's velocity, then its step; both stored and returned.
// Worked in locals and stored once: this is most of a falling particle's step.
void FallStep(Particles* particles, std::int32_t i, const Vector3& sv, const Vector3& gravity, float dampening,
              Vector3* V, Vector3* P) {
  // Gravity is added before dampening, so it is dampened too and the fall has a top speed: with
  // gravity -1 and dampening 0.5 the speed runs -0.5, -0.75, -0.875 towards -1.
  const Vector3 v = (particles->velocities[i] + gravity) * dampening;
  particles->velocities[i] = v;
  const Vector3 p = particles->positions[i] + Step(particles->ages[i], v, sv);
  particles->positions[i] = p;
  *V = v;
  *P = p;
}

}  // namespace

float WrapIntoBox(float R, float W) {
  // Written as !(W > 0) so that a NaN size is caught as well.
  if (!(W > 0.0f) || !std::isfinite(W) || !std::isfinite(R)) return R;
  const float half = W / 2.0f;
  // With W = 100, R = 130 becomes 30. Values exactly on either edge stay where they are.
  for (int n = 0; n < PLAIN_WRAPS && R < -half; ++n) R += W;
  for (int n = 0; n < PLAIN_WRAPS && R > half; ++n) R -= W;
  if (R < -half || R > half) {
    // With W = 100, R = 1030 leaves the loop above at 230; floor(2.8) = 2 boxes more gives 30. The
    // clamps below catch rounding at large values.
    R -= W * std::floor(R / W + 0.5f);
    if (R < -half) R = -half;
    if (R > half) R = half;
  }
  return R;
}

// The system must already have its particles, since their count is fixed here. respawn is copied,
// so SetRespawn changes this controller and not the record.
ParticleController::ParticleController(ParticleSystem* system, ControllerData* data)
    : count(system->GetParticles()->GetCount()), respawn(data->respawn), system(system), data(data) {}

bool ParticleController::Expire(std::int32_t i, bool callOnRespawn) {
  Particles* particles = system->GetParticles();
  Vector3 P;
  particles->GetPosition(&P, i);
  // The event goes first, while the slot is still EXPIRED; after a false result neither the
  // particles nor this object may be used.
  if (!system->FireParticleDeath(P)) return false;
  if (respawn) {
    // A RESPAWN slot is picked up by the next emission, while a DEAD one is passed over by it.
    particles->SetState(i, ParticleState::RESPAWN);
    if (callOnRespawn) particles->OnRespawn(i);
  } else {
    particles->SetState(i, ParticleState::DEAD);
  }
  return true;
}

void GravityController::Update(const Vector3*, const Matrix3x3*) {
  Particles* particles = system->GetParticles();
  const Vector3 sv = *system->GetVelocity();
  float planeZ = 0.0f;
  if (data->hasCollisionPlane) {
    Vector3 last;
    system->GetEmitter()->GetLastPosition(&last);
    // The base emitter reports the origin, which makes collision_plane an absolute height; a
    // fountain reports where it last emitted, so there the plane is relative to that.
    planeZ = last.z + data->collision_plane;
  }
  const CAIMap* map = getWorldMgr()->getAIMap();
  const Vector3 gravity = data->gravity;
  const float dampening = data->dampening;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t state = particles->GetState(i);
    if (state == ParticleState::ALIVE) {
      Vector3 V, P;
      FallStep(particles, i, sv, gravity, dampening, &V, &P);

      Vector3 n;
      float h = groundAt(map, P.x, P.y, &n);
      // The higher surface wins: ground 3, plane 5 and radius 1 put the limit at 6.
      if (data->hasCollisionPlane && planeZ > h) h = planeZ;
      const float limit = h + particles->GetCollisionRadius(i);
      if (P.z > limit) {
        // Any airborne slot ends the run, so with the flag clear, hits by slots 3, 4 and 6 with 5
        // in the air fire two events.
        collided = false;
        continue;
      }
      const Vector3 hit(P.x, P.y, limit);
      // One event for a run of particles hitting the ground, not one each.
      if (!collided) {
        collided = true;
        if (!system->FireCollision(hit)) return;
      }
      if (data->kill_on_collision) {
        if (!system->FireParticleDeath(P)) return;
        particles->SetState(i, respawn ? ParticleState::RESPAWN : ParticleState::DEAD);
      } else {
        // Mirrors the velocity about the surface, which needs a normal of unit length: (3, 0, -4)
        // on flat ground becomes (3, 0, 4). With both collision factors at 0.5 the bounce is (1.5,
        // 0, 1).
        const Vector3 reflected = V - n * (2.0f * V.dot(n));
        const float cd = data->collision_dampening;
        const Vector3 bounced(reflected.x * cd, reflected.y * cd, reflected.z * cd * data->collision_zdampening);
        particles->SetVelocity(i, &bounced);
        // Lifted back onto the surface, so that the next step does not start below it.
        particles->SetPosition(i, &hit);
        particles->OnBounce(i);
      }
    } else if (state == ParticleState::EXPIRED) {
      if (!Expire(i, true)) return;
    }
  }
}

// The same fall as GravityController without the ground lookup for each particle.
void GravityControllerNoColl::Update(const Vector3*, const Matrix3x3*) {
  Particles* particles = system->GetParticles();
  const Vector3 sv = *system->GetVelocity();
  const Vector3 gravity = data->gravity;
  const float dampening = data->dampening;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t state = particles->GetState(i);
    if (state == ParticleState::ALIVE) {
      Vector3 V, P;
      FallStep(particles, i, sv, gravity, dampening, &V, &P);
    } else if (state == ParticleState::EXPIRED) {
      if (!Expire(i, true)) return;
    }
  }
}

void AttractionController::Update(const Vector3* p, const Matrix3x3*) {
  Particles* particles = system->GetParticles();
  const Vector3 sv = *system->GetVelocity();
  // The point follows the system's position but is not turned by its orientation.
  const Vector3 target = *p + data->position;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t state = particles->GetState(i);
    if (state == ParticleState::ALIVE) {
      Vector3 V, P;
      particles->GetVelocity(&V, i);
      particles->GetPosition(&P, i);
      const Vector3 D = target - P;
      const float d = D.length();
      const float s = d / data->falloff;
      // On the attraction point itself there is no direction to pull in.
      if (s != 0.0f) {
        // cutoff is a lower bound on the scaled distance and so caps the pull. With power 100,
        // falloff 10 and cutoff 2, a distance of 50 gives 100 / 25 = 4, while a distance of 5 is
        // raised from 0.5 to 2 and gives 25.
        const float clamped = s > data->cutoff ? s : data->cutoff;
        const Vector3 direction = D * fastInvSqrt(D.lengthSquared());
        V = (V + direction * (data->power / (clamped * clamped))) * data->dampening;
        particles->SetVelocity(i, &V);
      }
      P += sv + V;
      particles->SetPosition(i, &P);
    } else if (state == ParticleState::EXPIRED) {
      if (!Expire(i, false)) return;
    }
  }
}

void WrappingController::Update(const Vector3*, const Matrix3x3*) {
  Particles* particles = system->GetParticles();
  const Vector3 sv = *system->GetVelocity();
  const Vector3 camera = Scene.cameraPosition;
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t state = particles->GetState(i);
    if (state == ParticleState::ALIVE) {
      Vector3 V, P;
      particles->GetVelocity(&V, i);
      particles->GetPosition(&P, i);
      const Vector3 Q = P + Step(particles->GetAge(i), V, sv);
      // The box is centred on the camera, so particles leaving one side as it moves come back on
      // the other.
      Vector3 R = Q - camera;
      R.x = WrapIntoBox(R.x, data->boxSize.x);
      R.y = WrapIntoBox(R.y, data->boxSize.y);
      R.z = WrapIntoBox(R.z, data->boxSize.z);
      P = camera + R;
      // Using i for x and count - i for y gives the two axes different phases. The wobble is added
      // after wrapping, so a particle may stand slightly outside the box until the next step.
      P.x += std::sin(static_cast<float>(i) * data->wobblevariation + phase) * data->wobbleamp;
      P.y += std::sin(static_cast<float>(count - i) * data->wobblevariation + phase) * data->wobbleamp;
      particles->SetPosition(i, &P);
    } else if (state == ParticleState::EXPIRED) {
      if (!Expire(i, true)) return;
    }
  }
  // Advanced once per step, after the loop, so that all particles of a step share one phase.
  phase += data->wobblefreq;
}

bool LoadGravityController(const CBlock* block, ControllerData** data) {
  ControllerData* d = controllerRecord(data);
  readFlag(block, "respawn", &d->respawn);
  block->parseVector("gravity", &d->gravity);
  readFlag(block, "kill_on_collision", &d->kill_on_collision);
  readPercent(block, "dampening", &d->dampening);
  readPercent(block, "collision_dampening", &d->collision_dampening);
  readPercent(block, "collision_zdampening", &d->collision_zdampening);
  // The key's presence switches the plane on, so a height of 0 is usable.
  d->hasCollisionPlane = block->parseFloat("collision_plane", &d->collision_plane);
  return true;
}

bool LoadGravityControllerNoColl(const CBlock* block, ControllerData** data) {
  ControllerData* d = controllerRecord(data);
  readFlag(block, "respawn", &d->respawn);
  block->parseVector("gravity", &d->gravity);
  readPercent(block, "dampening", &d->dampening);
  return true;
}

bool LoadAttractionController(const CBlock* block, ControllerData** data) {
  ControllerData* d = controllerRecord(data);
  block->parseVector("position", &d->position);
  readFlag(block, "respawn", &d->respawn);
  // power, falloff and cutoff are taken as written; only dampening is a percentage.
  block->parseFloat("power", &d->power);
  block->parseFloat("falloff", &d->falloff);
  block->parseFloat("cutoff", &d->cutoff);
  readPercent(block, "dampening", &d->dampening);
  return true;
}

bool LoadWrappingController(const CBlock* block, ControllerData** data) {
  ControllerData* d = controllerRecord(data);
  readFlag(block, "respawn", &d->respawn);
  // A size of 0 or less turns wrapping off for that axis alone.
  block->parseFloat("x", &d->boxSize.x);
  block->parseFloat("y", &d->boxSize.y);
  block->parseFloat("z", &d->boxSize.z);
  block->parseFloat("wobblefreq", &d->wobblefreq);
  block->parseFloat("wobblevariation", &d->wobblevariation);
  block->parseFloat("wobbleamp", &d->wobbleamp);
  return true;
}

// The controller keeps the data pointer, so the record must outlive it.
ParticleController* CreateGravityController(ParticleSystem* system, ControllerData* data, void*) {
  return new GravityController(system, data);
}
ParticleController* CreateGravityControllerNoColl(ParticleSystem* system, ControllerData* data, void*) {
  return new GravityControllerNoColl(system, data);
}
ParticleController* CreateAttractionController(ParticleSystem* system, ControllerData* data, void*) {
  return new AttractionController(system, data);
}
ParticleController* CreateWrappingController(ParticleSystem* system, ControllerData* data, void*) {
  return new WrappingController(system, data);
}
