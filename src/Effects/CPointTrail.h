#pragma once
// A ribbon behind each followed point, drawn twice (widened along the camera's left axis
// and along its up axis) so that it has width from any view. It fades along its length and,
// once its points go away, over a death clock of logic steps with its history frozen.
#include "Effects/CEffect.h"
#include "Effects/TrailData.h"
#include "Effects/TrailHistory.h"

class CPointTrail : public CEffect {
 public:
  CPointTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
              const Matrix3x3* orientation);

  std::int32_t GetEffectType() override { return EffectType::POINT_TRAIL; }
  // Points: starts following (a second, different set is reported and replaces the first).
  // Null: starts dying.
  void SetFollowPoints(std::int32_t count, Vector3* points) override;
  // Before it is given points a point trail only waits: true, nothing changed.
  bool Update() override;
  void Render(std::int32_t pass, float t) override;
  bool GetBoundingSphere(Vector3* centre, float* radius) override;

  float GetScroll() const { return scroll; }
  bool IsDying() const { return dying; }
  std::int32_t GetDeathCountdown() const { return deathCountdown; }
  std::int32_t GetStartupCountdown() const { return startupCountdown; }
  // The lengthwise weight of history step j, before the fade factor.
  float StepWeight(std::int32_t j) const;

 private:
  PointTrailData* trailData;
  float scroll = 0.0f;  // kept in (-1, 1)
  bool dying = false;
  std::int32_t deathCountdown = 0;
  std::int32_t startupCountdown;  // history steps not yet filled by real positions
  std::int32_t m_vbId = -1;       // -1 until points are given
  TrailHistory history;           // trail_length + 1 steps
  Vector3 boundsCentre{0.0f, 0.0f, 0.0f};
  float boundsRadius = 0.0f;
};

CEffect* CreatePointTrail(CEffectManager* manager, EffectData* data, void* extra, const Vector3* position,
                          const Matrix3x3* orientation);
