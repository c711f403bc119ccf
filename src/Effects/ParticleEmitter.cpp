/*
 * Gives birth to particles in slots that are free or waiting for rebirth. Emit raises a running
 * allowance, walks the slots in index order and, for each one due, has the kind's Place draw a
 * start and Bear store it. The draws come in a fixed order, so adding, dropping or swapping one
 * shifts the numbers that later births receive. The loaders fill one EmitterData record, which the
 * emitters hold by pointer and read at each birth.
 */
#include "Effects/ParticleEmitter.h"

#include "Effects/ParticleRandom.h"
#include "Effects/ParticleSystem.h"
#include "Effects/Particles.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <cmath>

namespace {

// Redraws of a point inside an ellipse or ellipsoid. A finite shape is accepted within a
// handful of draws; the bound only keeps sizes that overflow the draw from looping for ever.
constexpr int MAX_REDRAWS = 1000;

// One axis's share of the ellipse test; an axis of size 0 (or not finite) has no extent to
// be inside of and is left out, so that the test cannot become 0/0.
float axisShare(float l, float size) {
  if (size == 0.0f || !std::isfinite(size)) return 0.0f;
  // size is the full width, so half of it is the radius. With both sizes 10, the point (3, 3)
  // gives 0.36 + 0.36 = 0.72 and is kept; (4.5, 4.5) gives 1.62 and is redrawn.
  const float q = l / (size / 2.0f);
  return q * q;
}

Vector3 randomSpreadVector(const Vector3& v) {
  // Three statements fix the order x, y, z; the order in which constructor arguments are evaluated
  // is left open by the language.
  const float x = RandomSpread(v.x);
  const float y = RandomSpread(v.y);
  const float z = RandomSpread(v.z);
  return Vector3(x, y, z);
}

// Within the shape: (S(X), S(Y), 0), redrawn inside the ellipse when eliptical.
Vector3 flatPoint(float X, float Y, bool eliptical) {
  Vector3 L;
  // A rectangle takes the first draw. If the bound runs out, the last draw is used even though it
  // lies outside.
  for (int draw = 0; draw < MAX_REDRAWS; ++draw) {
    L.x = RandomSpread(X);
    L.y = RandomSpread(Y);
    L.z = 0.0f;
    if (!eliptical || axisShare(L.x, X) + axisShare(L.y, Y) <= 1.0f) break;
  }
  return L;
}

template <typename Data>
Data* emitterRecord(Data** data) {
  if (!*data) *data = new Data;
  return *data;
}

void readStagger(const CBlock* block, EmitterData* d) { block->parseInt("stagger_frames", &d->stagger_frames); }

}  // namespace

ParticleEmitter::ParticleEmitter(ParticleSystem* system, EmitterData* data)
    : count(system->GetParticles()->GetCount()), system(system), data(data) {
  // A stagger of 0 or less would divide by zero or never give birth: all at once instead.
  const std::int32_t stagger = data->stagger_frames >= 1 ? data->stagger_frames : 1;
  // 100 particles over 4 frames give 25 births per step.
  rate = static_cast<float>(count) / static_cast<float>(stagger);
}

// The start is in place before the state turns ALIVE, so whatever SetState does at a birth sees
// the new position and velocity.
void ParticleEmitter::Bear(Particles* particles, std::int32_t i, const Vector3& P, const Vector3& V) {
  particles->SetPosition(i, &P);
  particles->SetVelocity(i, &V);
  particles->SetState(i, ParticleState::ALIVE);
}

void ParticleEmitter::Emit(const Vector3* p, const Matrix3x3* M) {
  // A fractional rate spreads unevenly but loses nothing: 10 particles at 2.5 per step are born as
  // 3, 2, 3 and 2. The allowance keeps growing after that.
  emitted += rate;
  Particles* particles = system->GetParticles();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t state = particles->GetState(i);
    // Rebirths ignore the allowance; it holds back only slots that were never used since they
    // became FREE. DEAD slots stay dead.
    if (state == ParticleState::RESPAWN || (state == ParticleState::FREE && static_cast<float>(i) < emitted)) {
      Vector3 P, V;
      Place(i, *p, *M, &P, &V);
      Bear(particles, i, P, V);
    }
  }
}

// Sizes and velocity are copied into members, so an override touches this emitter and not the
// record.
DynamicShapeEmitter::DynamicShapeEmitter(ParticleSystem* system, EmitterData* data, void* extra)
    : ParticleEmitter(system, data), xSize(data->x_size), ySize(data->y_size), velocity(data->initial_velocity) {
  // The cast is unchecked: extra must point to a DynamicShapeOverride.
  const auto* override = static_cast<const DynamicShapeOverride*>(extra);
  ASSERTMSG(override, "No Extra Effect Data was passed in to a dynamic shape emitter!!");
  if (!override) return;
  // A clear flag keeps the block's value, so an override of 0 is a real 0.
  if (override->flags & DynamicShapeOverride::X_SIZE) xSize = override->x_size;
  if (override->flags & DynamicShapeOverride::Y_SIZE) ySize = override->y_size;
  if (override->flags & DynamicShapeOverride::VELOCITY) velocity = override->velocity;
}

void DynamicShapeEmitter::Place(std::int32_t, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) {
  // The point is turned by M but position_offset is added afterwards, along the world's axes; the
  // shape and volume kinds turn the offset too.
  const Vector3 L = flatPoint(xSize, ySize, data->eliptical);
  *P = L.multiplyByMatrix(M) + p + data->position_offset;
  *V = (velocity + randomSpreadVector(data->velocity_variation)).multiplyByMatrix(M);
}

void ShapeEmitter::Place(std::int32_t, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) {
  const float X = data->x_size, Y = data->y_size;
  Vector3 L;
  if (data->eliptical) {
    // Denser towards the centre: a random angle and two separate random radii.
    const float theta = RandomAngle();
    const float u = RandomUniform(1.0f);
    const float w = RandomUniform(1.0f);
    L = Vector3(std::sin(theta) * u * X / 2.0f, std::cos(theta) * w * Y / 2.0f, 0.0f);
  } else {
    L = flatPoint(X, Y, false);
  }
  *P = (L + data->position_offset).multiplyByMatrix(M) + p;
  *V = (data->initial_velocity + randomSpreadVector(data->velocity_variation)).multiplyByMatrix(M);
}

// Straight into the arrays, as a birth through SetState would leave them.
void ShapeEmitter::Bear(Particles* particles, std::int32_t i, const Vector3& P, const Vector3& V) {
  particles->positions[i] = P;
  particles->velocities[i] = V;
  particles->states[i] = ParticleState::ALIVE;
  // Without this the slot would keep the previous position of its former life.
  particles->previousPositions[i] = P;
  // Age restarts with each birth, because controllers treat age 1 as the first step.
  particles->ages[i] = 0;
}

void VolumeEmitter::Place(std::int32_t, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) {
  const float X = data->x_size, Y = data->y_size, Z = data->z_size;
  Vector3 L;
  // An ellipsoid fills about 52% of its box, so with even draws about two tries are enough. An
  // axis of size 0 leaves a flat ellipse.
  for (int draw = 0; draw < MAX_REDRAWS; ++draw) {
    L.x = RandomSpread(X);
    L.y = RandomSpread(Y);
    L.z = RandomSpread(Z);
    if (!data->eliptical || axisShare(L.x, X) + axisShare(L.y, Y) + axisShare(L.z, Z) <= 1.0f) break;
  }
  *P = (L + data->position_offset).multiplyByMatrix(M) + p;
  *V = data->initial_velocity.multiplyByMatrix(M);
}

// Writes the same five arrays as the shape kind's birth; a new per-particle birth value would have
// to be added in both.
void VolumeEmitter::Bear(Particles* particles, std::int32_t i, const Vector3& P, const Vector3& V) {
  particles->positions[i] = P;
  particles->velocities[i] = V;
  particles->states[i] = ParticleState::ALIVE;
  particles->previousPositions[i] = P;
  particles->ages[i] = 0;
}

void PointEmitter::Place(std::int32_t, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) {
  *P = data->offset.multiplyByMatrix(M) + p;
  const float alpha = RandomAngle();
  const float beta = RandomAngle();
  RandomAngle();  // a third angle that the direction does not use, kept for the sequence
  const float speed = data->power + RandomSpread(data->variation);
  // D has length 1 for any pair of angles, so speed alone sets how fast the particle starts. The
  // direction is not turned by M; only the offset is.
  const Vector3 D(std::cos(alpha) * std::cos(beta), -std::cos(alpha) * std::sin(beta), std::sin(alpha));
  *V = D * speed;
}

// Starting from the system's position keeps the first births from being strung out from the
// origin.
FountainEmitter::FountainEmitter(ParticleSystem* system, EmitterData* data)
    : ParticleEmitter(system, data), last(*system->GetPosition()) {}

void FountainEmitter::Emit(const Vector3* p, const Matrix3x3* M) {
  ParticleEmitter::Emit(p, M);
  // Stored after the births, because Place still needs the old position; GetLastPosition then
  // hands out the new one.
  last = *p;
}

void FountainEmitter::Place(std::int32_t, const Vector3& p, const Matrix3x3& M, Vector3* P, Vector3* V) {
  // Spread along the way the system moved since the last emission.
  const float f = RandomUniform(1.0f);
  // With last at x = 0, p at x = 10 and f = 0.3 the birth lies at x = 3, before jitter and offset.
  const Vector3 jitter = randomSpreadVector(data->position_variation);
  *P = last * (1.0f - f) + p * f + jitter + data->offset.multiplyByMatrix(M);
  // Sideways spread goes on x and y and the main speed on z, all in the system's own frame before
  // M turns them.
  const float vx = RandomSpread(data->spread);
  const float vy = RandomSpread(data->spread);
  const float vz = data->power + RandomSpread(data->variation);
  *V = Vector3(vx, vy, vz).multiplyByMatrix(M);
}

void FollowEmitter::Emit(const Vector3* p, const Matrix3x3* M) {
  const Vector3* current = system->GetFollowPoints();
  const std::int32_t currentCount = system->GetFollowCount();
  // A different array or count cannot be matched point for point with the old copy. Taking the
  // current points as previous makes this step's births start on the points instead of along a
  // false path.
  if (resynchronise || current != points || currentCount != pointCount) {
    previous.clear();
    if (current && currentCount > 0) previous.assign(current, current + currentCount);
    points = current;
    pointCount = currentCount;
    resynchronise = false;
  }
  if (!points || pointCount <= 0) {
    // The allowance grows even with nothing to follow, so slots that fell due meanwhile are all
    // born in the first step with points. Returning here also keeps Place from dividing by a count
    // of 0.
    emitted += rate;
    return;
  }
  ParticleEmitter::Emit(p, M);
  // Copied after the births, so the next step can interpolate from here even when the array is
  // updated in place.
  previous.assign(points, points + pointCount);
}

void FollowEmitter::Restart() {
  ParticleEmitter::Restart();
  // Only marks the copy as stale; the next Emit takes a fresh one, from the points current at that
  // time.
  resynchronise = true;
}

void FollowEmitter::Place(std::int32_t, const Vector3&, const Matrix3x3& M, Vector3* P, Vector3* V) {
  // Emit has made sure that pointCount is above 0 and that previous holds as many points, so one k
  // fits both arrays.
  const std::int32_t k = visualRand() % pointCount;
  const float f = RandomUniform(1.0f);
  const Vector3 jitter = randomSpreadVector(data->position_variation);
  *P = previous[k] * (1.0f - f) + points[k] * f + jitter + data->position_offset;
  *V = (data->initial_velocity + randomSpreadVector(data->velocity_variation)).multiplyByMatrix(M);
}

bool LoadDynamicShapeEmitter(const CBlock* block, EmitterData** data) {
  EmitterData* d = emitterRecord(data);
  readStagger(block, d);
  block->parseVector("initial_velocity", &d->initial_velocity);
  block->parseVector("velocity_variation", &d->velocity_variation);
  block->parseVector("position_offset", &d->position_offset);
  block->parseFloat("x_size", &d->x_size);
  block->parseFloat("y_size", &d->y_size);
  std::int32_t flag = 0;
  // The flag changes only when the key is there; any value but 0 means true.
  if (block->parseInt("eliptical", &flag)) d->eliptical = flag != 0;
  return true;
}

bool LoadShapeEmitter(const CBlock* block, EmitterData** data) { return LoadDynamicShapeEmitter(block, data); }

// velocity_variation is not read, as volume births all start with the same velocity.
bool LoadVolumeEmitter(const CBlock* block, EmitterData** data) {
  EmitterData* d = emitterRecord(data);
  readStagger(block, d);
  block->parseVector("initial_velocity", &d->initial_velocity);
  block->parseVector("position_offset", &d->position_offset);
  block->parseFloat("x_size", &d->x_size);
  block->parseFloat("y_size", &d->y_size);
  block->parseFloat("z_size", &d->z_size);
  std::int32_t flag = 0;
  if (block->parseInt("eliptical", &flag)) d->eliptical = flag != 0;
  return true;
}

bool LoadPointEmitter(const CBlock* block, EmitterData** data) {
  EmitterData* d = emitterRecord(data);
  // Set before parsing, because the struct's default power of 0 would leave particles standing
  // still. A reused record is reset to these values as well.
  d->power = 5.0f;
  d->variation = 2.5f;
  readStagger(block, d);
  block->parseFloat("power", &d->power);
  block->parseFloat("variation", &d->variation);
  block->parseVector("offset", &d->offset);
  return true;
}

bool LoadFountainEmitter(const CBlock* block, EmitterData** data) {
  EmitterData* d = emitterRecord(data);
  // The fountain has its own defaults, double those of the point kind.
  d->power = 10.0f;
  d->variation = 5.0f;
  readStagger(block, d);
  block->parseVector("position_variation", &d->position_variation);
  block->parseFloat("power", &d->power);
  block->parseFloat("variation", &d->variation);
  block->parseFloat("spread", &d->spread);
  block->parseVector("offset", &d->offset);
  return true;
}

bool LoadFollowEmitter(const CBlock* block, EmitterData** data) {
  EmitterData* d = emitterRecord(data);
  readStagger(block, d);
  block->parseVector("initial_velocity", &d->initial_velocity);
  block->parseVector("velocity_variation", &d->velocity_variation);
  block->parseVector("position_offset", &d->position_offset);
  block->parseVector("position_variation", &d->position_variation);
  return true;
}

// Of the six creators, this one alone passes extra on.
ParticleEmitter* CreateDynamicShapeEmitter(ParticleSystem* system, EmitterData* data, void* extra) {
  return new DynamicShapeEmitter(system, data, extra);
}
ParticleEmitter* CreateShapeEmitter(ParticleSystem* system, EmitterData* data, void*) {
  return new ShapeEmitter(system, data);
}
ParticleEmitter* CreateVolumeEmitter(ParticleSystem* system, EmitterData* data, void*) {
  return new VolumeEmitter(system, data);
}
ParticleEmitter* CreatePointEmitter(ParticleSystem* system, EmitterData* data, void*) {
  return new PointEmitter(system, data);
}
ParticleEmitter* CreateFountainEmitter(ParticleSystem* system, EmitterData* data, void*) {
  return new FountainEmitter(system, data);
}
ParticleEmitter* CreateFollowEmitter(ParticleSystem* system, EmitterData* data, void*) {
  return new FollowEmitter(system, data);
}
