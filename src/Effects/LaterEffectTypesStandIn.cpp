// ===========================================================================================
// STAND-IN loaders and creators of particle systems and multi-effects, until those types
// exist: every definition of theirs is refused, so none can be precached or created.
// ===========================================================================================
#include "Effects/EffectTypes.h"

bool LoadParticleSystemData(CEffectManager*, const CBlock*, EffectData**) { return false; }

CEffect* CreateParticleSystem(CEffectManager*, EffectData*, void*, const Vector3*, const Matrix3x3*) {
  return nullptr;
}

bool LoadMultiEffectData(CEffectManager*, const CBlock*, EffectData**) { return false; }

CEffect* CreateMultiEffect(CEffectManager*, EffectData*, void*, const Vector3*, const Matrix3x3*) { return nullptr; }
