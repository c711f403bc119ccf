#pragma once
// The four effect types by their definition block names: each has a loader that builds the
// definition's data from its block and a creator that makes a live effect from that data.
#include "utility/vectormath.h"

#include <cstdint>

class CBlock;
class CEffect;
class CEffectManager;
struct EffectData;

// Allocates *data when it is null, then fills it; false when the block is unusable.
using EffectLoader = bool (*)(CEffectManager* manager, const CBlock* block, EffectData** data);
// Allocates and constructs the effect; null only when allocation fails.
using EffectCreator = CEffect* (*)(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                                   const Matrix3x3* orientation);

struct EffectTypeEntry {
  const char* blockName;
  EffectLoader loader;
  EffectCreator creator;
};

// The entry of a block name (ASCII case ignored), or null for a name of no type.
const EffectTypeEntry* FindEffectType(const char* blockName);
// Puts another loader and creator behind one of the four block names (tests' stub types);
// false for a name of no type.
bool SetEffectType(const char* blockName, EffectLoader loader, EffectCreator creator);
// Back to the program's own loaders and creators.
void ResetEffectTypes();

// Particle systems (ParticleSystem.h) and multi-effects (CMultiEffect.h).
bool LoadParticleSystemData(CEffectManager* manager, const CBlock* block, EffectData** data);
CEffect* CreateParticleSystem(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                              const Matrix3x3* orientation);
bool LoadMultiEffectData(CEffectManager* manager, const CBlock* block, EffectData** data);
CEffect* CreateMultiEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                           const Matrix3x3* orientation);
