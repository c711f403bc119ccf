#include "ParticleFixture.h"

#include "utility/blockFile.h"

bool LoadStubParticles(const CBlock* block, ParticleData** data) {
  if (!*data) *data = new StubParticleData;
  auto* stub = static_cast<StubParticleData*>(*data);
  block->parseFloat("radius", &stub->radius);
  return LoadParticleData(block, stub);
}

Particles* CreateStubParticles(ParticleSystem* system, ParticleData* data, void*) {
  return new StubParticles(system, data);
}
