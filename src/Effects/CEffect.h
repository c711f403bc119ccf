#pragma once
// The base of every live effect: where it is, how faded, whether hidden or fading out, and
// the two-way event link through which a source effect hands point sets to a handler (a
// particle system to the trail that follows its particles). The effect manager creates,
// updates, draws and deletes effects; nothing else deletes one.
#include "Effects/EffectData.h"
#include "utility/vectormath.h"

#include <cstdint>

class CEffectManager;

// The effect types; their definition block names are PARTICLESYSTEM, MULTIEFFECT, TRAIL, POINTTRAIL.
namespace EffectType {
constexpr std::int32_t PARTICLE_SYSTEM = 0;
constexpr std::int32_t MULTI_EFFECT = 1;
constexpr std::int32_t TRAIL = 2;
constexpr std::int32_t POINT_TRAIL = 3;
}  // namespace EffectType

class CEffect {
 public:
  CEffect(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
          const Matrix3x3* orientation);
  // Tells its handler that the points end and its source that this handler is gone.
  virtual ~CEffect();
  CEffect(const CEffect&) = delete;
  CEffect& operator=(const CEffect&) = delete;

  virtual std::int32_t GetEffectType() = 0;
  virtual Vector3* GetPosition() { return &position; }
  virtual Matrix3x3* GetOrientation() { return &orientation; }
  virtual Vector3* GetVelocity() { return &velocity; }
  virtual void SetPosition(const Vector3* p) { position = *p; }
  virtual void SetOrientation(const Matrix3x3* M) { orientation = *M; }
  virtual void SetVelocity(const Vector3* v) { velocity = *v; }
  virtual void SetOffset(const Vector3* p, const Matrix3x3* M);
  virtual void GetOffset(Vector3* p, Matrix3x3* M);
  // False and nothing written for a type without a sphere.
  virtual bool GetBoundingSphere(Vector3* centre, float* radius);
  // Clamped to [0, 1].
  virtual void SetFadeFactor(float f);
  // Asks the manager to destroy this effect: it no longer exists afterwards.
  virtual void Kill();
  // False asks the manager to destroy the effect; a type without an update of its own ends at once.
  virtual bool Update() { return false; }
  // renderArgument: the fraction between the previous and the current logic step.
  virtual void Render(std::int32_t pass, float renderArgument) = 0;
  virtual void SetEventSource(CEffect* effect) { eventSource = effect; }
  virtual void SetFollowPoints(std::int32_t count, Vector3* points);
  virtual Vector3* GetFollowPoints() { return followPoints; }
  virtual std::int32_t GetFollowCount() { return followCount; }
  // Links both ways: the handler learns its source.
  virtual void SetEventHandler(CEffect* effect);
  virtual void PauseEmitter();
  virtual void UnpauseEmitter();
  virtual bool IsEmitterPaused();
  // Passes a point set to the handler, when there is one.
  virtual void SendEvent(std::int32_t count, Vector3* points);

  float GetFadeFactor() const { return fadeFactor; }
  void SetHidden(bool on) { hidden = on; }
  bool IsHidden() const { return hidden; }
  void SetKillTime(std::uint32_t ms) { killTime = ms; }
  std::uint32_t GetKillTime() const { return killTime; }
  bool KillIfOffScreen() const { return data->KillIfOffScreen; }
  void ClearKillIfOffScreen() { data->KillIfOffScreen = false; }
  bool RenderIfOnScreenOnly() const { return data->RenderIfOnScreenOnly; }
  EffectData* GetData() const { return data; }
  CEffect* GetEventHandler() const { return eventHandler; }
  CEffect* GetEventSource() const { return eventSource; }

 protected:
  Vector3* followPoints = nullptr;
  std::int32_t followCount = 0;
  CEffectManager* manager;
  Vector3 position;
  Vector3 velocity{0.0f, 0.0f, 0.0f};
  Matrix3x3 orientation;
  Vector3 offsetPosition{0.0f, 0.0f, 0.0f};
  Matrix3x3 offsetOrientation;
  float fadeFactor = 1.0f;
  bool hidden = false;
  std::uint32_t killTime = 0;  // game ms at which the kill fade began; 0: not fading out
  CEffect* eventHandler = nullptr;
  CEffect* eventSource = nullptr;
  EffectData* data;
};

// The part of a multi-effect the manager reaches into: its children, which it destroys
// before the multi-effect itself. A child's slot is null once the child is gone.
class CMultiEffectBase : public CEffect {
 public:
  using CEffect::CEffect;
  std::int32_t GetEffectType() override { return EffectType::MULTI_EFFECT; }
  std::int32_t GetChildCount() const { return childCount; }
  CEffect* GetChild(std::int32_t i) const { return children[i]; }

 protected:
  CEffect** children = nullptr;
  std::int32_t childCount = 0;
};
