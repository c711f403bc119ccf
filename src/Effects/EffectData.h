#pragma once
// What every effect definition holds whatever its type: the instance limit, the fades and
// the screen rules. Loaded once per definition and shared read-only by its live effects;
// only KillIfOffScreen changes afterwards (the first instance seen on screen clears it).
#include <cstddef>
#include <cstdint>

class CBlock;
class CEffectManager;

// Effect names, with their terminator.
constexpr std::size_t EFFECTNAMELEN = 32;

// What CreateEffect does when a definition's MaxInstances is reached.
namespace EffectAbort {
constexpr std::int32_t KILL_FADE_FARTHEST = 0;
constexpr std::int32_t DESTROY_FARTHEST = 1;
constexpr std::int32_t CREATE_NOTHING = 2;
}  // namespace EffectAbort

// What happens to an effect beyond FadeFar.
namespace EffectFadeMode {
constexpr std::int32_t KILL = 0;
constexpr std::int32_t HIDE = 1;
constexpr std::int32_t ZERO_FADE = 2;
constexpr std::int32_t NONE = 3;  // no distance handling at all
}  // namespace EffectFadeMode

struct EffectData {
  virtual ~EffectData() = default;

  float EffectRadius = 0.0f;
  std::int32_t MaxInstances = 0;  // 0: no limit
  // Also the value of a limited definition that names no technique: refusing the new
  // effect is the one choice that never takes away an effect already on screen.
  std::int32_t AbortTechnique = EffectAbort::CREATE_NOTHING;
  std::int32_t KillFadeSpeed = 0;  // ms
  std::int32_t FadeMode = EffectFadeMode::NONE;
  float FadeNear = 0.0f;
  float FadeFar = 0.0f;
  bool KillIfOffScreen = false;
  bool RenderIfOnScreenOnly = false;
};

// Fills the common part from a definition block. A key out of range is reported and the
// field keeps its default. Always true.
bool LoadEffectData(CEffectManager* manager, const CBlock* block, EffectData* data);
