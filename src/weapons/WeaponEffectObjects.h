#pragma once
// How the weapon code reaches effect objects: the effect-object manager's id and the live
// object behind a handle (null for 0, a released handle or another kind of resource).
#include <cstdint>

class CParticleSystemEffect;

constexpr std::uint32_t EFFECT_OBJECT_MANAGER = 0x05000000;

CParticleSystemEffect* acquireEffectObject(std::uint32_t handle);
// A trail, point trail or multi-effect: the kinds that follow trail points.
bool followsTrailPoints(const CParticleSystemEffect* effect);
