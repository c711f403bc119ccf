/*
 * Resolves the component names of a particle definition to pairs of load and create functions, and
 * reads the count and lifespan for the particle loaders. Controllers and emitters come from
 * constant tables, while particle kinds come from a mutable copy that SetParticleKind changes and
 * ResetParticleKinds restores. The three lookups share one linear search that ignores ASCII case.
 */
#include "Effects/ParticleComponents.h"

#include "Effects/DynamicMeshParticles.h"
#include "Effects/EffectNames.h"
#include "Effects/MeshParticles.h"
#include "Effects/ParticleController.h"
#include "Effects/ParticleEmitter.h"
#include "Effects/Particles.h"
#include "Effects/SpriteParticles.h"
#include "utility/Assert.h"
#include "utility/blockFile.h"

#include <array>

namespace {

constexpr std::array<ParticleKindEntry, 4> kProgramKinds = {{
    {"spriteparticles", LoadSpriteParticles, CreateSpriteParticles},
    {"meshparticles", LoadMeshParticles, CreateMeshParticles},
    {"dummyparticles", LoadDummyParticles, CreateDummyParticles},
    {"dynamicmeshparticles", LoadDynamicMeshParticles, CreateDynamicMeshParticles},
}};

std::array<ParticleKindEntry, 4> g_kinds = kProgramKinds;

constexpr std::array<ControllerKindEntry, 4> kControllers = {{
    {"gravitycontroller", LoadGravityController, CreateGravityController},
    {"attractioncontroller", LoadAttractionController, CreateAttractionController},
    {"gravitycontrollernocollision", LoadGravityControllerNoColl, CreateGravityControllerNoColl},
    {"wrappingspacecontroller", LoadWrappingController, CreateWrappingController},
}};

constexpr std::array<EmitterKindEntry, 6> kEmitters = {{
    {"fountainemitter", LoadFountainEmitter, CreateFountainEmitter},
    {"pointemitter", LoadPointEmitter, CreatePointEmitter},
    {"shapeemitter", LoadShapeEmitter, CreateShapeEmitter},
    {"volumeemitter", LoadVolumeEmitter, CreateVolumeEmitter},
    {"followemitter", LoadFollowEmitter, CreateFollowEmitter},
    {"dynamicshapeemitter", LoadDynamicShapeEmitter, CreateDynamicShapeEmitter},
}};

// A null name finds nothing, because SameEffectName is false for null.
template <typename Entry, std::size_t N>
const Entry* find(const std::array<Entry, N>& table, const char* name) {
  for (const Entry& entry : table)
    if (SameEffectName(entry.name, name)) return &entry;
  return nullptr;
}

}  // namespace

const ParticleKindEntry* FindParticleKind(const char* name) {
  const ParticleKindEntry* entry = find(g_kinds, name);
  // SetParticleKind can store null functions; an entry lacking either one counts as unknown, so a
  // caller may use both without checking.
  return entry && entry->load && entry->create ? entry : nullptr;
}

const ControllerKindEntry* FindControllerKind(const char* name) { return find(kControllers, name); }
const EmitterKindEntry* FindEmitterKind(const char* name) { return find(kEmitters, name); }

// Only replaces the functions of an existing kind: an unknown name adds no entry and gives false.
bool SetParticleKind(const char* name, bool (*load)(const CBlock*, ParticleData**),
                     Particles* (*create)(ParticleSystem*, ParticleData*, void*)) {
  for (ParticleKindEntry& entry : g_kinds) {
    if (!SameEffectName(entry.name, name)) continue;
    entry.load = load;
    entry.create = create;
    return true;
  }
  return false;
}

void ResetParticleKinds() { g_kinds = kProgramKinds; }

bool LoadParticleData(const CBlock* block, ParticleData* data) {
  // The count is required, unlike the lifespan: a block without one is refused.
  if (!block->parseInt("count", &data->count)) return false;
  // No particles would leave nothing to emit and arrays of no size; fewer cannot be made.
  if (data->count <= 0) {
    assertFailedMsg("A particle count must be at least 1", "count>0", __FILE__, __LINE__);
    return false;
  }
  // Six arrays of count entries are made per live system: a count from a damaged file
  // must not ask for gigabytes.
  if (data->count > MAX_PARTICLE_COUNT) {
    // A count equal to the limit still passes.
    assertFailedMsg("Too many particles in one system", "count<=MAX_PARTICLE_COUNT", __FILE__, __LINE__);
    return false;
  }
  // Set before the parse, whose result is ignored, so a block without a lifespan is accepted and a
  // value left from earlier use of the data does not survive.
  data->lifespan = -1;
  block->parseInt("lifespan", &data->lifespan);
  return true;
}

bool LoadDummyParticles(const CBlock* block, ParticleData** data) {
  // The plain base type is enough here, as this kind reads nothing beyond the common fields.
  if (!*data) *data = new ParticleData;
  return LoadParticleData(block, *data);
}

// No cast is needed, unlike in CreateMeshParticles, because DummyParticles takes the base type
// itself.
Particles* CreateDummyParticles(ParticleSystem* system, ParticleData* data, void*) {
  return new DummyParticles(system, data);
}
