/*
 * Keeps the particles' parallel arrays, ages the living and counts those not yet dead, which
 * decides when the system ends.
 */
#include "Effects/Particles.h"

#include "Effects/ParticleSystem.h"
#include "utility/Assert.h"

Particles::Particles(ParticleSystem* system, ParticleData* data)
    : data(data),
      system(system),
      positions(new Vector3[data->count]),
      previousPositions(new Vector3[data->count]),
      states(new std::int32_t[data->count]()),
      previousStates(new std::int32_t[data->count]()),
      velocities(new Vector3[data->count]),
      ages(new std::int32_t[data->count]()),
      count(data->count),
      m_livingParticles(data->count) {
  for (std::int32_t i = 0; i < count; ++i) {
    positions[i] = previousPositions[i] = velocities[i] = Vector3(0.0f, 0.0f, 0.0f);
  }
}

Particles::~Particles() {
  delete[] positions;
  delete[] previousPositions;
  delete[] states;
  delete[] previousStates;
  delete[] velocities;
  delete[] ages;
}

void Particles::Update(const Vector3*, const Matrix3x3*) {
  const std::int32_t lifespan = data->lifespan;
  for (std::int32_t i = 0; i < count; ++i) {
    if (states[i] == ParticleState::ALIVE && lifespan >= 0) {
      ++ages[i];
      // With lifespan 3 a particle expires in the third update after its birth; with 0, in the
      // first.
      if (ages[i] >= lifespan) states[i] = ParticleState::EXPIRED;
    }
    previousPositions[i] = positions[i];
    previousStates[i] = states[i];
  }
}

void Particles::SetState(std::int32_t i, std::int32_t s) {
  states[i] = s;
  if (s == ParticleState::ALIVE) {
    previousPositions[i] = positions[i];
    ages[i] = 0;
  } else if (s == ParticleState::DEAD) {
    // Each call counts, even on a particle already dead, so DEAD must be set just once per
    // particle.
    --m_livingParticles;
  }
}

bool Particles::IsAlive() {
  ASSERT_TEXT(m_livingParticles >= 0, "m_livingParticles>=0");
  if (system->IsEmitterPaused() && m_livingParticles < count) {
    std::int32_t unborn = 0;
    // While paused, the unborn cannot be born and must not keep the system going: of 10 particles
    // with 4 dead, 6 unborn give 6 != 6, so it ends.
    for (std::int32_t i = 0; i < count; ++i) unborn += states[i] == ParticleState::FREE;
    return m_livingParticles != unborn;
  }
  return m_livingParticles != 0;
}
