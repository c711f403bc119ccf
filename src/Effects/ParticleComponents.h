#pragma once
// The three tables of particle-system components by type name (ASCII case ignored): the
// particle kinds, the controllers and the emitters. The drawn particle kinds plug into
// the kind table; until they do, their names refuse to load.
#include <cstdint>

class CBlock;
class ParticleSystem;
class Particles;
class ParticleController;
class ParticleEmitter;
struct ParticleData;
struct ControllerData;
struct EmitterData;

// Loaders allocate *data when it is null, then fill it; creators make the component.
struct ParticleKindEntry {
  const char* name;
  bool (*load)(const CBlock* block, ParticleData** data);
  Particles* (*create)(ParticleSystem* system, ParticleData* data, void* extra);
};
struct ControllerKindEntry {
  const char* name;
  bool (*load)(const CBlock* block, ControllerData** data);
  ParticleController* (*create)(ParticleSystem* system, ControllerData* data, void* extra);
};
struct EmitterKindEntry {
  const char* name;
  bool (*load)(const CBlock* block, EmitterData** data);
  ParticleEmitter* (*create)(ParticleSystem* system, EmitterData* data, void* extra);
};

// Null for a name of no kind; a particle kind with no loader yet is also null.
const ParticleKindEntry* FindParticleKind(const char* name);
const ControllerKindEntry* FindControllerKind(const char* name);
const EmitterKindEntry* FindEmitterKind(const char* name);

// Puts a loader and creator behind one of the four particle-kind names; false for a name
// of no kind.
bool SetParticleKind(const char* name, bool (*load)(const CBlock*, ParticleData**),
                     Particles* (*create)(ParticleSystem*, ParticleData*, void*));
// Back to the program's own kinds.
void ResetParticleKinds();

// Most particles one system may hold.
constexpr std::int32_t MAX_PARTICLE_COUNT = 1 << 20;

// The common keys of every particle kind: count (required, 1 to MAX_PARTICLE_COUNT) and lifespan.
bool LoadParticleData(const CBlock* block, ParticleData* data);
bool LoadDummyParticles(const CBlock* block, ParticleData** data);
Particles* CreateDummyParticles(ParticleSystem* system, ParticleData* data, void* extra);
