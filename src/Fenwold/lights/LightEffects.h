#pragma once
// Light effects: the dynamic lights that weapons and AI units switch on and off. Each is
// an entry of a fixed pool addressed by a 16-bit handle and can, at once, drive a hardware
// light through the light manager, project a coloured lightmap splat onto the ground and
// tint tree clumps (CalcLightEffectColour). Effects fade in when switched on and out when
// switched off, and can be destroyed at once or at the end of their fade-out.
//
//   CreateLightEffects(32);                         // level load
//   std::uint16_t h; CreateLightEffect(props, &h); SetLightEffectOn(h, true);
//   UpdateLightEffects(stepMs);                     // once per logic step
//   RenderLightEffects();                           // once per view
//   DestroyLightEffect(h, false);                   // fades out, then frees itself
//   DestroyLightEffects();                          // level unload
#include "Fenwold/lights/LightMaps.h"
#include "utility/vectormath.h"

#include <cstdint>

class CSceneLight;

constexpr std::uint16_t INVALID_LIGHT = 0xFFFF;

// The parts an effect can have (LightEffectProperties::effects).
constexpr std::uint16_t LIGHTEFFECT_HARDWARE = 1;
constexpr std::uint16_t LIGHTEFFECT_LIGHTMAP = 2;
constexpr std::uint16_t LIGHTEFFECT_TREECOLOUR = 4;
// Defined for callers, never taken into effect.
constexpr std::uint16_t LIGHTEFFECT_UNUSED_8 = 8;
constexpr std::uint16_t LIGHTEFFECT_UNUSED_16 = 16;

// A light effect's own numbering of light kinds (not the hardware light's, not a splat's).
// Stored in a byte: values beyond these are reported where they matter.
enum class LightEffectType : std::uint8_t { Directional = 0, Point = 1, Spot = 2 };

struct LightEffectProperties {
  std::uint16_t effects = 0;
  LightEffectType type = LightEffectType::Directional;
  Vector3 position;
  Vector3 direction;  // directional and spot lights
  float ambient[3] = {};
  float diffuse[3] = {};
  float range = 0;
  float innerCone = 0, outerCone = 0;  // spot angles, radians
  std::uint8_t priority = 0;           // ahead of every other light; no tree colour
  std::uint32_t fadeInDelay = 0;       // ms, 0: on at once
  std::uint32_t fadeOutDelay = 0;      // ms, 0: off at once
  float splatMinWidth = 0, splatMinHeight = 0;
  std::uint8_t customLightmap = 0;     // use lightmapIndex instead of the type's lightmap
  std::uint32_t lightmapIndex = 0;
};

struct LightEffect {
  static constexpr std::uint32_t STATE_FADINGIN = 1;
  static constexpr std::uint32_t STATE_FADINGOUT = 2;
  static constexpr std::uint32_t STATE_MARKEDFORDEATH = 4;

  LightEffectProperties properties;  // as last applied; effects holds what took effect
  CSceneLight* pD3DLight = nullptr;  // owned through the light manager
  LightMapSplat lightmap;
  std::uint8_t on = 0;
  std::uint8_t used = 0;
  std::uint32_t state = 0;
  float fadeProgress = 0;  // 0..1, scales every colour the effect gives
  std::uint16_t previous = INVALID_LIGHT, next = INVALID_LIGHT;
};

// The pool of maxLights (below 0xFFFF) entries, with the lightmaps loaded.
bool CreateLightEffects(std::uint32_t maxLights);
void DestroyLightEffects();
// Every effect destroyed at once and the pool as new; false without a pool.
bool KillAllLightEffects();
void UpdateLightEffects(std::uint32_t stepMs);
void RenderLightEffects();

// False without a pool, for INVALID_LIGHT, a handle beyond the pool or a free entry.
bool IsLightEffectValid(std::uint16_t lightHandle);
// False when the pool is full or nothing asked for takes effect. Off until SetLightEffectOn.
bool CreateLightEffect(const LightEffectProperties& properties, std::uint16_t* pLightHandle);
void DestroyLightEffect(std::uint16_t lightHandle, bool immediate);
void SetLightEffectOn(std::uint16_t lightHandle, bool on);
bool GetLightEffectProperties(std::uint16_t lightHandle, LightEffectProperties* pProperties);
bool SetLightEffectProperties(std::uint16_t lightHandle, const LightEffectProperties& lightProperties);
// The tree-clump tint at a point: 0x00RRGGBB, mid grey without effects.
std::uint32_t CalcLightEffectColour(const Vector3& point);

// Inspection: the entry of a handle (null without a pool or beyond it), the entries in use.
const LightEffect* PeekLightEffect(std::uint16_t lightHandle);
std::uint16_t GetNumLightEffects();
// The pool gone without its checks and the lightmaps unloaded (test fixtures).
void ResetLightEffects();
